#pragma once

#include <filesystem>

namespace platform {

// The folder that holds the program's state files and caches: $CALYXO_HOME when set, otherwise
// $XDG_DATA_HOME/calyxo, otherwise ~/.local/share/calyxo. Missing folders on the way are created
// readable by the user only (0700); an existing folder's permissions are never changed.
// The folders are made by the first call for a place; later calls touch no file. Fails with an Io
// failure when the folder can't be made. Safe from any thread.
std::filesystem::path DocumentsFolder();

// Takes an exclusive lock on file (created when missing) and holds it until the process ends,
// so a second process asking for the same file learns that the first still runs. Returns false
// when another process holds the lock. Fails with an Io failure when the file can't be opened.
// Call once, before any thread that could start another program exists.
bool HoldLockForProcess(const std::filesystem::path& file);

} // namespace platform
