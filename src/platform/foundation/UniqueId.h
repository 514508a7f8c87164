#pragma once

#include <string>

namespace platform {

// A new random (version 4) unique identifier as 36 lower-case characters in groups of
// 8-4-4-4-12 hexadecimal digits, e.g. "3f2b8c1e-07d4-4a9b-b6e2-5c0d9f1a2e34". 122 of its bits are
// random, drawn from a per-thread generator seeded by the system's random device. Safe from any
// thread.
std::string NewUniqueId();

} // namespace platform
