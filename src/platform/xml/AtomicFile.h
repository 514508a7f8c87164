#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

namespace platform {

// Replaces the file at `path` with `contents` so that readers and a crash see either the old
// file or the complete new one: the bytes go to a temporary file in the same folder, which is
// flushed to disk, renamed over `path`, and then the folder itself is flushed.
//
// Fails with Io. A failure before the rename leaves the previous file exactly as it was (or no
// file when there was none) and removes the temporary file; a failure to flush the folder after
// the rename is reported too, though the new file is then already in place. The new file is
// readable and writable by its owner only. Safe from any thread; two writers of the same path
// at once end with one of the two contents.
void WriteFileAtomically(const std::filesystem::path& path, std::string_view contents);
// The same, for contents made piece by piece: produce is called once and hands each piece, in
// order, to the function it is given. What produce throws fails the write before the rename.
using FilePieces = std::function<void(std::string_view)>;
void WriteFileAtomically(
    const std::filesystem::path& path, const std::function<void(const FilePieces& write)>& produce);

// The same, except that a file already holding exactly what produce makes is left as it is (when
// it is a regular file of this user's, readable and writable by its owner only, as the new one
// would be): nothing is written, flushed or renamed. The pieces are compared with the file as
// they are made and written from the first difference on, so it takes one pass either way.
void ReplaceFileIfChanged(
    const std::filesystem::path& path, const std::function<void(const FilePieces& write)>& produce);

// Removes the temporary files that writes of `path` killed before their rename left in its
// folder; other files are left alone. Call it only while no write of `path` runs. Fails with
// Io when the folder cannot be read; a file that cannot be removed stays.
void RemoveLeftoverTemporaryFiles(const std::filesystem::path& path);

} // namespace platform
