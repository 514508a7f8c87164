#pragma once

#include <filesystem>
#include <string_view>

namespace platform {

// Whether a file (anything but a folder) of the name lies directly in the folder, answered from
// memory, so a table can ask for every row it draws: each folder is listed once, made when
// missing, and then kept current from the kernel's change notices, which are read before every
// answer, so a change made just before asking is seen. Where notices can't be had, the file
// system is asked instead. Any thread.
bool FolderHoldsFile(const std::filesystem::path& folder, std::string_view name);

} // namespace platform
