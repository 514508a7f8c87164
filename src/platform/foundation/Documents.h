#pragma once

#include <filesystem>

namespace platform {

// The folder that holds the program's state files and caches: $CALYXO_HOME when set, otherwise
// $XDG_DATA_HOME/calyxo, otherwise ~/.local/share/calyxo. Missing folders on the way are created
// readable by the user only (0700); an existing folder's permissions are never changed.
// The folders are made by the first call for a place; later calls touch no file. Fails with an Io
// failure when the folder can't be made. Safe from any thread.
std::filesystem::path DocumentsFolder();

} // namespace platform
