#pragma once

#include <string_view>

// The playlists level: its title, its two fixed entries and the name of its cached answer.
inline constexpr std::string_view PlaylistsScreenTitle = "Playlists";
inline constexpr std::string_view FavoritesEntryTitle = "Favourites";
inline constexpr std::string_view RandomListEntryTitle = "Random List";
// {0} is the server address. Never begins like the index or playlist-entry answers.
inline constexpr std::string_view PlaylistsCacheFileFormat = "playlists-{0}";
// The attributes of a playlist element of the server's reply.
inline constexpr std::string_view PlaylistNameAttribute = "name";
inline constexpr std::string_view PlaylistIdAttribute = "id";
