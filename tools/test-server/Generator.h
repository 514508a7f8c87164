#pragma once

#include <cstdint>
#include <filesystem>

namespace testserver {

// The file that marks a folder as a generated library; a folder with it may be replaced by a new
// generation, any other non-empty folder never is.
inline constexpr const char* GeneratedMarker = ".calyxo-library";

// Makes a library of artists × 2 albums × 3 songs in folder: MP3 files (3 s each, every sixth
// 30 s) encoded by `lame` from distinct tones, at most one encoder per processor at once; JPEG
// and PNG covers (one album without); genres and years varied by seed. Names carry quotes,
// ampersands, angle brackets, non-ASCII letters and leading digits.
//
// The library is made beside folder and moved into place at the end, so a folder is either a
// complete library or untouched. Throws platform::Failure when the folder holds something other
// than a generated library, or when writing or encoding fails.
void GenerateLibrary(const std::filesystem::path& folder, int artists, std::uint64_t seed);

} // namespace testserver
