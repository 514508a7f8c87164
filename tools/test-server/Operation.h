/*
 * Names the eight operations the server answers and gives each its statistics and fault-switch
 * name and its request path. The table lists them in enumeration order, so an operation's numeric
 * value is also its index there, in per-operation switch arrays and in statistics.
 */
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace testserver {

enum class Operation { Index, Folder, Playlists, Playlist, Search, Random, Stream, Cover };

inline constexpr std::size_t OperationCount = 8;

struct OperationInfo {
    Operation operation;
    std::string_view name; // as fault switches and the statistics name it
    std::string_view path;
};

// Entries must stay in the order of the enumeration, because OperationName indexes this array by
// the enumeration's value; a reordered row would give an operation another's name and path.
inline constexpr std::array<OperationInfo, OperationCount> Operations { {
    { Operation::Index, "index", "/rest/getIndexes.view" },
    { Operation::Folder, "folder", "/rest/getMusicDirectory.view" },
    { Operation::Playlists, "playlists", "/rest/getPlaylists.view" },
    { Operation::Playlist, "playlist", "/rest/getPlaylist.view" },
    { Operation::Search, "search", "/rest/search.view" },
    { Operation::Random, "random", "/rest/getRandomSongs.view" },
    { Operation::Stream, "stream", "/rest/stream.view" },
    { Operation::Cover, "cover", "/rest/getCoverArt.view" },
} };

inline std::string_view OperationName(Operation operation)
{
    return Operations[static_cast<std::size_t>(operation)].name;
}

// Linear search over the eight names; an unknown name such as "all" or "" gives nullopt, which
// callers must handle themselves.
inline std::optional<Operation> OperationNamed(std::string_view name)
{
    for (const auto& info : Operations)
        if (info.name == name)
            return info.operation;
    return std::nullopt;
}

} // namespace testserver
