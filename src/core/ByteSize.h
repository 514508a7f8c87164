#pragma once

#include <cstdint>
#include <string>

// A byte count for the buffer labels: above 1,000,000,000 bytes in gigabytes ("1.2 GB"),
// otherwise in megabytes ("1000.0 MB", "0.0 MB", "-5.0 MB"); one decimal, halves to the even
// digit. Any thread.
std::string FormatByteSize(std::int64_t bytes);
