/*
 * Builds the XML bodies of the operation replies from the library, each one a server-response root
 * with status and version attributes and one child that holds the listing. Begin opens the root
 * with the attributes the fault switches allow, each reply adds its elements through XmlText, and
 * End adds the XML declaration. Song and album elements share their attribute sets through the two
 * attribute helpers, so every reply describes a song the same way. Search and the failed replies
 * are also shaped here by the switches.
 */
#include "Replies.h"

#include "XmlText.h"

#include <cstdio>
#include <map>

namespace testserver {

namespace {

    // The status attribute reads "ok" or "failed", upper-cased under upperStatus and left out
    // entirely under noStatus; xmlns always comes first and version last. The root is left open
    // for the caller.
    XmlText Begin(bool ok, const FaultSwitches& switches)
    {
        std::string status = ok ? "ok" : "failed";
        if (switches.upperStatus)
            status = ok ? "OK" : "FAILED";
        XmlText::Attributes attributes { { "xmlns", std::string(ServerNamespace) } };
        if (!switches.noStatus)
            attributes.emplace_back("status", status);
        attributes.emplace_back("version", std::string(InterfaceVersion));
        XmlText xml;
        xml.Open("server-response", attributes);
        return xml;
    }

    // Places the XML declaration before the text that Finish gives and ends the body with a
    // newline.
    std::string End(XmlText& xml)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + xml.Finish() + "\n";
    }

    // Year, genre and coverArt appear only when the song has them; every other attribute is always
    // present, with the content type and suffix fixed to MP3.
    XmlText::Attributes SongAttributes(const Song& song, const FaultSwitches& switches)
    {
        XmlText::Attributes attributes {
            { "id", song.id },
            { "parent", song.parentId },
            { "title", song.title },
            { "isDir", "false" },
            { "album", song.album },
            { "artist", song.artist },
            { "track", std::to_string(song.track) },
        };
        if (!song.year.empty())
            attributes.emplace_back("year", song.year);
        if (!song.genre.empty())
            attributes.emplace_back("genre", song.genre);
        if (!song.coverId.empty())
            attributes.emplace_back("coverArt", song.coverId);
        attributes.emplace_back("size", std::to_string(song.size));
        attributes.emplace_back("contentType", "audio/mpeg");
        attributes.emplace_back("suffix", "mp3");
        attributes.emplace_back("duration", std::to_string(song.durationSeconds));
        // Some servers give the bit rate in bits per second instead of kilobits.
        long long bitRate = switches.bitsPerSecond ? song.bitRate * 1000LL : song.bitRate;
        attributes.emplace_back("bitRate", std::to_string(bitRate));
        return attributes;
    }

    XmlText::Attributes AlbumAttributes(const Album& album)
    {
        XmlText::Attributes attributes {
            { "id", album.id },
            { "parent", album.parentId },
            { "title", album.name },
            { "isDir", "true" },
            { "artist", album.artist },
        };
        if (!album.coverId.empty())
            attributes.emplace_back("coverArt", album.coverId);
        if (!album.year.empty())
            attributes.emplace_back("year", album.year);
        if (!album.genre.empty())
            attributes.emplace_back("genre", album.genre);
        return attributes;
    }

    // foldedPart must already be case-folded, as the search parts are; only the text is folded
    // here. An empty part matches every text, which is how an absent filter matches everything.
    bool Contains(const std::string& text, const std::string& foldedPart)
    {
        return foldedPart.empty() || FoldCase(text).find(foldedPart) != std::string::npos;
    }

} // namespace

std::string FailedReply(ErrorCode code, std::string_view message, const FaultSwitches& switches)
{
    auto xml = Begin(false, switches);
    std::string text(message);
    // The given message is replaced, not extended, when longError is set.
    if (switches.longError > 0) {
        // Lines of 39 bytes with characters of two, three and four bytes in them.
        text.clear();
        // Each line is 5 bytes of "line ", 9 digits, 15 bytes of " of the error: ", then 2, 3 and
        // 4 bytes of UTF-8 and a newline, which is 39; 64 bytes leave room for the terminator.
        char line[64];
        for (long long i = 0; i < switches.longError; ++i) {
            std::snprintf(
                line, sizeof line, "line %09lld of the error: \u00e9\u20ac\U0001F3B5\n", i);
            text += line;
        }
    }
    // The code is written as its number, for example NotFound as "70".
    xml.Empty("error", { { "code", std::to_string(static_cast<int>(code)) }, { "message", text } });
    return End(xml);
}

std::string IndexReply(const Library& library, const FaultSwitches& switches)
{
    // The map sorts the index groups by their letter; within one group artists keep the library's
    // order.
    std::map<std::string, std::vector<const Artist*>> letters;
    for (const auto& artist : library.Artists())
        letters[IndexLetter(artist.name)].push_back(&artist);
    auto xml = Begin(true, switches);
    XmlText::Attributes indexes;
    // lastModified carries the library's stamp unless noStamp asks for a reply without it.
    if (!switches.noStamp)
        indexes.emplace_back("lastModified", std::to_string(library.Stamp()));
    xml.Open("indexes", indexes);
    for (const auto& [letter, artists] : letters) {
        xml.Open("index", { { "name", letter } });
        for (const auto* artist : artists)
            xml.Empty("artist", { { "id", artist->id }, { "name", artist->name } });
        xml.Close();
    }
    return End(xml);
}

std::string FolderReply(
    const Library& library, const std::string& id, const FaultSwitches& switches)
{
    // An id is looked up as an artist first and only then as an album, so an artist listing wins
    // if both share an id.
    if (const auto* artist = library.FindArtist(id)) {
        auto xml = Begin(true, switches);
        xml.Open("directory", { { "id", artist->id }, { "name", artist->name } });
        for (const auto& album : artist->albums)
            xml.Empty("child", AlbumAttributes(album));
        // folderCycle adds a child that carries the directory's own id, so a client that walks
        // into it comes back to the same folder.
        if (switches.folderCycle)
            xml.Empty(
                "child", { { "id", artist->id }, { "title", artist->name }, { "isDir", "true" } });
        return End(xml);
    }
    if (const auto* album = library.FindAlbum(id)) {
        auto xml = Begin(true, switches);
        xml.Open("directory",
            { { "id", album->id }, { "parent", album->parentId }, { "name", album->name } });
        for (const auto& song : album->songs)
            xml.Empty("child", SongAttributes(song, switches));
        // For an album the extra child is the album itself, with the same attributes its artist's
        // listing gives it.
        if (switches.folderCycle)
            xml.Empty("child", AlbumAttributes(*album));
        return End(xml);
    }
    return FailedReply(ErrorCode::NotFound, "Folder not found", switches);
}

std::string PlaylistsReply(const Library& library, const FaultSwitches& switches)
{
    auto xml = Begin(true, switches);
    xml.Open("playlists");
    for (const auto& playlist : library.Playlists()) {
        // The playlist duration is the sum of its entries' seconds, summed in long long.
        long long duration = 0;
        for (const auto* song : playlist.entries)
            duration += song->durationSeconds;
        xml.Empty("playlist",
            { { "id", playlist.id }, { "name", playlist.name },
                { "songCount", std::to_string(playlist.entries.size()) },
                { "duration", std::to_string(duration) } });
    }
    return End(xml);
}

std::string PlaylistReply(
    const Library& library, const std::string& id, const FaultSwitches& switches)
{
    const auto* playlist = library.FindPlaylist(id);
    if (!playlist)
        return FailedReply(ErrorCode::NotFound, "Playlist not found", switches);
    auto xml = Begin(true, switches);
    xml.Open("playlist", { { "id", playlist->id }, { "name", playlist->name } });
    for (const auto* song : playlist->entries)
        xml.Empty("entry", SongAttributes(*song, switches));
    return End(xml);
}

std::string SearchReply(const Library& library, const std::string& artist, const std::string& album,
    const std::string& title, const FaultSwitches& switches)
{
    // Each filter is folded once here rather than once for every song.
    auto artistPart = FoldCase(artist);
    auto albumPart = FoldCase(album);
    auto titlePart = FoldCase(title);
    std::vector<const Song*> matches;
    for (const auto* song : library.Songs())
        if (Contains(song->artist, artistPart) && Contains(song->album, albumPart)
            && Contains(song->title, titlePart))
            matches.push_back(song);
    auto xml = Begin(true, switches);
    // Every match is listed at once, so offset is always 0 and totalHits equals the number of
    // match elements.
    xml.Open(
        "searchResult", { { "offset", "0" }, { "totalHits", std::to_string(matches.size()) } });
    for (const auto* song : matches)
        xml.Empty("match", SongAttributes(*song, switches));
    return End(xml);
}

// The songs arrive already chosen and in order; this only writes them out.
std::string RandomReply(const std::vector<const Song*>& songs, const FaultSwitches& switches)
{
    auto xml = Begin(true, switches);
    xml.Open("randomSongs");
    for (const auto* song : songs)
        xml.Empty("song", SongAttributes(*song, switches));
    return End(xml);
}

} // namespace testserver
