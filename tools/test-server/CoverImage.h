#pragma once

#include <cstdint>
#include <filesystem>

namespace testserver {

// Draws a small cover (diagonal bands in two colours picked from pattern) and writes it as JPEG
// or PNG. Throws platform::Failure (Io) when the file can't be written.
void WriteJpegCover(const std::filesystem::path& file, std::uint64_t pattern);
void WritePngCover(const std::filesystem::path& file, std::uint64_t pattern);

} // namespace testserver
