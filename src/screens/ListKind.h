#pragma once

#include <cstdint>

// Which list a level shows; the folder fetch and the row menu branch on it.
enum class ListKind : std::int32_t {
    Index = 0, // the top-level index
    Folder = 1, // a folder level
    Playlists = 2, // the server's playlists
    RandomList = 3, // only for the row menu of the random-list table
};
