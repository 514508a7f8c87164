/*
 * Checks names taken from server data before they become file paths.
 */
#include "core/FileNames.h"

bool IsFileName(std::string_view name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // The three-character view keeps the NUL, where a plain C string would end.
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::optional<std::filesystem::path> FileInFolder(
    const std::filesystem::path& folder, std::string_view name)
{
    if (!IsFileName(name))
        return std::nullopt;
    return folder / std::filesystem::path(name);
}
