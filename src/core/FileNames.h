#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

// Whether a name taken from server data (an id, a cover id) may name a file in one of our
// folders: not empty, not "." or "..", no "/" or "\", no NUL. Anything else could reach outside
// its folder, so callers treat it as "not cacheable" or "not a favourite" and touch no file.
bool IsFileName(std::string_view name);

// The file `name` in `folder`, or nothing when IsFileName refuses the name.
std::optional<std::filesystem::path> FileInFolder(
    const std::filesystem::path& folder, std::string_view name);
