#pragma once

#include "core/RequestConstant.h"

#include <string_view>

// The music server's HTTP interface: every request template, parameter prefix, reply query and
// the success value, in one place. Templates take {0} server address, {1} request constant,
// {2} user name, {3} encoded password and, where an operation has one, {4} its value (see
// RequestScheme.h for how each value is encoded).

inline constexpr std::string_view IndexRequestTemplate
    = "{0}/rest/getIndexes.view?v={1}&c=calyxo&u={2}&p={3}";
inline constexpr std::string_view FolderRequestTemplate
    = "{0}/rest/getMusicDirectory.view?v={1}&c=calyxo&u={2}&p={3}&id={4}";
inline constexpr std::string_view PlaylistsRequestTemplate
    = "{0}/rest/getPlaylists.view?v={1}&c=calyxo&u={2}&p={3}";
inline constexpr std::string_view PlaylistEntriesRequestTemplate
    = "{0}/rest/getPlaylist.view?v={1}&c=calyxo&u={2}&p={3}&id={4}";
inline constexpr std::string_view SearchRequestTemplate
    = "{0}/rest/search.view?v={1}&c=calyxo&u={2}&p={3}{4}";
inline constexpr std::string_view RandomSongsRequestTemplate
    = "{0}/rest/getRandomSongs.view?v={1}&c=calyxo&u={2}&p={3}{4}";
inline constexpr std::string_view StreamRequestTemplate
    = "{0}/rest/stream.view?v={1}&c=calyxo&u={2}&p={3}&id={4}";
inline constexpr std::string_view CoverImageRequestTemplate
    = "{0}/rest/getCoverArt.view?v={1}&c=calyxo&u={2}&p={3}&id={4}";

// Parameter prefixes of the search and random-songs values, in the order they are sent. Only the
// text after '=' is encoded.
inline constexpr std::string_view SearchArtistPrefix = "&artist=";
inline constexpr std::string_view SearchAlbumPrefix = "&album=";
inline constexpr std::string_view SearchTitlePrefix = "&title=";
inline constexpr std::string_view RandomGenrePrefix = "&genre=";
inline constexpr std::string_view RandomFromYearPrefix = "&fromYear=";
inline constexpr std::string_view RandomToYearPrefix = "&toYear=";
inline constexpr std::string_view RandomSizePrefix = "&size=";

// The prefix every prefixed query uses; it is bound to the namespace of each reply's own root.
inline constexpr char QueryPrefix = 's';

// The status of a successful reply. The index and playlists compare it in lower case and let a
// reply without a status pass; search and random lists want it exactly, on every element the
// status element query selects, and read the server's text from that element's first child.
inline constexpr std::string_view SuccessValue = "ok";
inline constexpr std::string_view StatusAttribute = "status";
inline constexpr std::string_view ErrorMessageAttribute = "message";

// Reply queries. They start at /* so that neither the root's name nor its namespace matters.
inline constexpr std::string_view StatusQuery = "/*/@status";
inline constexpr std::string_view ErrorMessageQuery = "/*/s:error/@message";
inline constexpr std::string_view IndexStampQuery = "/*/s:indexes/@lastModified";
inline constexpr std::string_view IndexEntryNamesQuery = "/*/s:indexes/s:index/@name";
// Around an index entry's title written as an XPath string literal (XPathStringLiteral).
inline constexpr std::string_view IndexEntryChildrenQueryStart = "/*/s:indexes/s:index[@name=";
inline constexpr std::string_view IndexEntryChildrenQueryEnd = "]/s:artist";
inline constexpr std::string_view FolderChildrenQuery = "/*/s:directory/s:child";
inline constexpr std::string_view PlaylistsStatusQuery = "/*/@status";
inline constexpr std::string_view PlaylistsErrorMessageQuery
    = "/*/*[local-name()='error']/@message";
inline constexpr std::string_view PlaylistElementsQuery
    = "/*/*[local-name()='playlists']/*[local-name()='playlist']";
inline constexpr std::string_view PlaylistEntriesQuery = "/*/s:playlist/s:entry";
inline constexpr std::string_view StatusElementQuery = "/*";
inline constexpr std::string_view SearchResultsQuery = "/*/s:searchResult/s:match";
inline constexpr std::string_view RandomSongsQuery = "/*/s:randomSongs/s:song";
