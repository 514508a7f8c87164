// Each operation of the fixture server answers with what the served library folder holds.

#include "ReplySupport.h"
#include "fixtures/ServerReplies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace {

namespace fs = std::filesystem;
using namespace replies;
using platform::XPathStringLiteral;

// Each test gets its own fixtures::TestServer; root is initialised from that server, and members
// are initialised in declaration order, so server must stay declared above root.
class ServedLibrary : public ::testing::Test {
protected:
    fixtures::TestServer server;
    fs::path root = server.LibraryFolder();

    // Fetches the index and returns the artist elements of every letter in reply order; the
    // folder, playlist and stream tests start their walks from these.
    std::vector<platform::XmlNavigator> ArtistsOfIndex()
    {
        auto reply = Fetch(server.Address("index"));
        return reply.Select("/*/s:indexes/s:index/s:artist");
    }
};

// Reads album.txt as key=value lines and splits at the first '=' only, so "year=1999=x" gives key
// "year" and value "1999=x". Lines without '=' are skipped, a later duplicate key overwrites an
// earlier one, and a missing file gives an empty map because the first getline already fails.
std::map<std::string, std::string> AlbumInfo(const fs::path& albumFolder)
{
    std::map<std::string, std::string> info;
    std::ifstream in(albumFolder / "album.txt");
    std::string line;
    while (std::getline(in, line))
        if (auto eq = line.find('='); eq != std::string::npos)
            info[line.substr(0, eq)] = line.substr(eq + 1);
    return info;
}

// The folder tests expect a coverArt attribute exactly when one of these two files exists in the
// album folder.
bool HasCoverFile(const fs::path& albumFolder)
{
    return fs::exists(albumFolder / "cover.jpg") || fs::exists(albumFolder / "cover.png");
}

TEST_F(ServedLibrary, IndexListsEveryArtistOnceUnderItsLetterWithAStamp)
{
    auto reply = Fetch(server.Address("index"));
    EXPECT_EQ(Status(reply), "ok");
    EXPECT_EQ(reply.Root().NamespaceUri(), "urn:calyxo:test-server");
    // lastModified must appear once and be a positive number; std::stoll throws on text that is no
    // number, which also fails the test.
    auto stamp = reply.Select("/*/s:indexes/@lastModified");
    ASSERT_EQ(stamp.size(), 1u);
    EXPECT_GT(std::stoll(stamp[0].Value()), 0);

    auto letters = Values(reply.Select("/*/s:indexes/s:index"), "name");
    // The expected letters include quote characters and a non-ASCII letter, compared in the order
    // the reply gives them.
    EXPECT_EQ(letters, (std::vector<std::string> { "\"", "#", "'", "Ø" }));
    std::vector<std::string> artists;
    // XPathStringLiteral lets letters such as '"' and "'" sit inside the predicate. Each letter is
    // selected separately, so an artist filed under two letters would appear twice here.
    for (const auto& letter : letters)
        for (const auto& artist :
            reply.Select("/*/s:indexes/s:index[@name=" + XPathStringLiteral(letter) + "]/s:artist"))
            artists.push_back(Attribute(artist, "name"));
    // After sorting, the list must equal FolderNames(root), so a duplicated, missing or extra
    // artist changes the comparison.
    std::sort(artists.begin(), artists.end());
    EXPECT_EQ(artists, FolderNames(root));
    // Names beginning with a digit are filed under '#', and the angle brackets in the name come
    // back as the literal characters.
    EXPECT_EQ(Values(reply.Select("/*/s:indexes/s:index[@name='#']/s:artist"), "name"),
        (std::vector<std::string> { "50 Fathoms", "9 Volt <Collective>" }));
}

// Walks artist, album and song replies and checks each against the files on disk; the counters are
// checked against the library's totals at the end.
TEST_F(ServedLibrary, FoldersHoldTheAlbumsAndSongsOfTheLibraryFolder)
{
    int albumsWithoutCover = 0;
    int longSongs = 0;
    int songs = 0;
    for (const auto& artist : ArtistsOfIndex()) {
        auto artistName = Attribute(artist, "name");
        auto folder = Fetch(server.Address("folder", Attribute(artist, "id")));
        // ASSERT stops this artist's checks on a failed reply instead of selecting children from
        // an error reply.
        ASSERT_EQ(Status(folder), "ok") << artistName;
        auto albums = folder.Select("/*/s:directory/s:child");
        EXPECT_EQ(Values(albums, "title"), FolderNames(root / artistName)) << artistName;
        for (const auto& album : albums) {
            auto albumName = Attribute(album, "title");
            auto albumFolder = root / artistName / albumName;
            auto info = AlbumInfo(albumFolder);
            EXPECT_EQ(Attribute(album, "isDir"), "true");
            EXPECT_EQ(Attribute(album, "artist"), artistName);
            // Cover presence must match the files; albums without a cover are counted for the
            // total checked below.
            EXPECT_EQ(album.HasAttribute("coverArt"), HasCoverFile(albumFolder)) << albumName;
            albumsWithoutCover += album.HasAttribute("coverArt") ? 0 : 1;

            auto contents = Fetch(server.Address("folder", Attribute(album, "id")));
            auto children = contents.Select("/*/s:directory/s:child");
            // Every album must hold exactly three songs; ASSERT ends the test before per-song
            // checks run on a wrong list.
            ASSERT_EQ(children.size(), 3u) << albumName;
            for (const auto& song : children) {
                auto title = Attribute(song, "title");
                auto file = albumFolder / SongFileName(song);
                // ASSERT here because fs::file_size below throws for a missing file.
                ASSERT_TRUE(fs::exists(file)) << file;
                EXPECT_EQ(Attribute(song, "isDir"), "false");
                EXPECT_EQ(Attribute(song, "album"), albumName);
                EXPECT_EQ(Attribute(song, "artist"), artistName);
                EXPECT_EQ(Attribute(song, "size"), std::to_string(fs::file_size(file))) << title;
                // operator[] inserts an empty value when album.txt lacks the key, so the expected
                // value is then an empty string.
                EXPECT_EQ(Attribute(song, "year"), info["year"]);
                EXPECT_EQ(Attribute(song, "genre"), info["genre"]);
                // Each song must carry the same coverArt value as its album, including when the
                // album has none.
                EXPECT_EQ(song.Attribute("coverArt"), album.Attribute("coverArt"));
                auto duration = Attribute(song, "duration");
                // The library's songs last either 3 or 30 seconds; any other value is printed with
                // its title.
                EXPECT_TRUE(duration == "3" || duration == "30") << title << " lasts " << duration;
                EXPECT_GT(std::stoi(Attribute(song, "bitRate")), 0);
                longSongs += duration == "30" ? 1 : 0;
                ++songs;
            }
        }
    }
    // 30 songs at three per album means 10 albums in all; 5 songs last 30 seconds and exactly one
    // album has no cover.
    EXPECT_EQ(songs, 30);
    EXPECT_EQ(longSongs, 5);
    EXPECT_EQ(albumsWithoutCover, 1);
}

// The tests' own reading of a reply gives each attribute as the server meant it: references
// decoded, whichever quotes, in the reply's namespace or none, at any depth.
TEST(ServerReplies, ElementsGiveEveryAttributeDecoded)
{
    // Mixes double and single quotes, named and numeric references, a nested child, and an element
    // named "children" that merely begins with "child".
    const std::string reply
        = "<r xmlns='urn:x'><child id=\"1\" title=\"Rock &amp; Roll &lt;3&gt;\"/>"
          "<list><child id='2' title='&#201;t&#xE9; &quot;Indien&quot;'>"
          "<child id=\"3\"/></child></list><children id=\"4\"/></r>";
    // Three maps come back in document order (ids 1, 2 and 3): the nested child follows its parent
    // and "children" is not matched.
    const auto found = fixtures::Elements(reply, "child");
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].at("title"), "Rock & Roll <3>");
    // Decimal and hexadecimal character references come back as UTF-8 bytes, and &quot; as a plain
    // quote.
    EXPECT_EQ(found[1].at("title"), "\xc3\x89t\xc3\xa9 \"Indien\"");
    EXPECT_EQ(found[2].at("id"), "3");
    // An absent attribute has no entry in the map, not an empty one.
    EXPECT_EQ(found[2].count("title"), 0u);
}

TEST_F(ServedLibrary, IdsStayTheSameForACopyServedByAnotherRun)
{
    // A second server serving a copy of the library from another folder; the test requires it to
    // hand out the same ids for the same content.
    fixtures::TestServer copy(With([](auto& o) { o.copyLibrary = true; }));
    EXPECT_NE(copy.LibraryFolder(), server.LibraryFolder());
    EXPECT_EQ(Values(ArtistsOfIndex(), "id"),
        Values(Fetch(copy.Address("index")).Select("/*/s:indexes/s:index/s:artist"), "id"));
    // Besides the artist ids, the child ids inside the first artist's folder must match between
    // the two servers.
    auto firstArtist = Attribute(ArtistsOfIndex().front(), "id");
    EXPECT_EQ(
        Values(Fetch(server.Address("folder", firstArtist)).Select("/*/s:directory/s:child"), "id"),
        Values(Fetch(copy.Address("folder", firstArtist)).Select("/*/s:directory/s:child"), "id"));
}

TEST_F(ServedLibrary, PlaylistsAndTheirEntries)
{
    auto reply = Fetch(server.Address("playlists"));
    EXPECT_EQ(Attribute(reply.Root(), "status"), "ok");
    // local-name() selects the elements whatever their namespace, unlike the s: prefix used
    // elsewhere.
    auto playlists = reply.Select("/*/*[local-name()='playlists']/*[local-name()='playlist']");
    EXPECT_EQ(Values(playlists, "id"), (std::vector<std::string> { "p1", "p2", "p3", "p4" }));
    EXPECT_EQ(Values(playlists, "name"),
        (std::vector<std::string> { "Evening", "Everything & More", "Long \"Takes\"", "Empty" }));

    std::map<std::string, std::vector<platform::XmlNavigator>> entries;
    for (const auto& id : Values(playlists, "id"))
        entries[id] = Fetch(server.Address("playlist", id)).Select("/*/s:playlist/s:entry");
    // p2 holds all 30 songs, p4 is empty, and p3 holds 5 entries, each lasting 30 seconds,
    // matching the long songs counted in the folder test.
    EXPECT_EQ(entries["p1"].size(), 8u);
    EXPECT_EQ(entries["p2"].size(), 30u);
    EXPECT_EQ(entries["p4"].size(), 0u);
    // ASSERT so the loop below never runs over a wrong-sized list.
    ASSERT_EQ(entries["p3"].size(), 5u);
    for (const auto& entry : entries["p3"]) {
        EXPECT_EQ(Attribute(entry, "duration"), "30");
        EXPECT_EQ(Attribute(entry, "isDir"), "false");
        EXPECT_FALSE(Attribute(entry, "id").empty());
    }
}

// One search case: empty filter strings are left out of the query, and titles is a multiset
// because match order is not checked.
struct SearchCase {
    const char* name;
    std::string artist;
    std::string album;
    std::string title;
    std::multiset<std::string> titles;
};

// Lets gtest print a failing case by its name.
void PrintTo(const SearchCase& c, std::ostream* out) { *out << c.name; }

// Each parameter runs against its own server.
class SearchFilters : public ::testing::TestWithParam<SearchCase> {
protected:
    fixtures::TestServer server;
};

TEST_P(SearchFilters, MatchSongsByCaseInsensitiveSubstrings)
{
    const auto& c = GetParam();
    // Each non-empty filter is appended as "&name=value" with the value encoded; with all three
    // empty the search carries no filter.
    std::string suffix;
    if (!c.artist.empty())
        suffix += "&artist=" + fixtures::EncodeQueryComponent(c.artist);
    if (!c.album.empty())
        suffix += "&album=" + fixtures::EncodeQueryComponent(c.album);
    if (!c.title.empty())
        suffix += "&title=" + fixtures::EncodeQueryComponent(c.title);
    auto reply = Fetch(server.Address("search", suffix));
    EXPECT_EQ(Status(reply), "ok");
    auto matches = reply.Select("/*/s:searchResult/s:match");
    auto titles = Values(matches, "title");
    EXPECT_EQ(std::multiset<std::string>(titles.begin(), titles.end()), c.titles);
    // totalHits must equal the number of match elements, so "NothingMatches" expects "0".
    EXPECT_EQ(Attribute(reply.Select("/*/s:searchResult").at(0), "totalHits"),
        std::to_string(matches.size()));
}

// The last argument names each instantiated test after its case, and names such as
// "AllFiltersMustMatch" require songs to match every given filter at once.
INSTANTIATE_TEST_SUITE_P(Library, SearchFilters,
    ::testing::Values(
        SearchCase { "TitleInAnyCase", "", "", "DAWN", { "Dawn", "Dawn 2", "Dawn 3" } },
        SearchCase { "NonAsciiLettersFoldToo", "", "", "échappée", { "Échappée", "Échappée 2" } },
        SearchCase {
            "QuotesInTheText", "", "", "it's \"over\"", { "It's \"Over\"", "It's \"Over\" 2" } },
        SearchCase { "ArtistOnly", "ØRSTED &", "", "",
            { "Dawn", "Rock & Roll", "Don't Stop", "\"Hello\"", "It's \"Over\"", "<Intro>" } },
        SearchCase { "AlbumWithAngleBrackets", "", "roll <live>", "",
            { "\"Hello\"", "It's \"Over\"", "<Intro>" } },
        SearchCase { "AllFiltersMustMatch", "blue", "fine", "dawn", { "Dawn 2" } },
        SearchCase { "NothingMatches", "", "", "no such song", {} }),
    [](const auto& info) { return info.param.name; });

// Ids of the random songs in reply order; suffix is appended to the request as given.
std::vector<std::string> RandomIds(const fixtures::TestServer& server, const std::string& suffix)
{
    return Values(Fetch(server.Address("random", suffix)).Select("/*/s:randomSongs/s:song"), "id");
}

TEST_F(ServedLibrary, RandomSongsHonourGenreYearsAndSize)
{
    // A size of 100 exceeds the matches, so all 6 rock songs come back.
    auto rock
        = Fetch(server.Address("random", "&genre=rock&size=100")).Select("/*/s:randomSongs/s:song");
    EXPECT_EQ(rock.size(), 6u);
    for (const auto& song : rock)
        EXPECT_EQ(Attribute(song, "genre"), "Rock");

    // Both year bounds count as inside the range; 9 songs fall in it.
    auto years = Fetch(server.Address("random", "&fromYear=1990&toYear=2010&size=100"))
                     .Select("/*/s:randomSongs/s:song");
    EXPECT_EQ(years.size(), 9u);
    for (const auto& song : years) {
        int year = std::stoi(Attribute(song, "year"));
        EXPECT_TRUE(year >= 1990 && year <= 2010) << year;
    }

    auto four = RandomIds(server, "&size=4");
    EXPECT_EQ(four.size(), 4u);
    // Four distinct ids: one reply never repeats a song.
    EXPECT_EQ(std::set<std::string>(four.begin(), four.end()).size(), 4u);
    // Without a size parameter the reply holds 10 songs.
    EXPECT_EQ(RandomIds(server, "").size(), 10u);

    // A year that is no number gives a failed reply.
    auto bad = Fetch(server.Address("random", "&fromYear=soon"));
    EXPECT_EQ(Status(bad), "failed");
}

// The test requires the fixture's default server to reproduce the sequence of a server started
// with seed 1, successive requests to one server to differ, and seed 2 to give another first list.
TEST_F(ServedLibrary, RandomSongsFollowTheSeed)
{
    fixtures::TestServer same(With([](auto& o) { o.seed = 1; }));
    fixtures::TestServer other(With([](auto& o) { o.seed = 2; }));
    auto first = RandomIds(server, "&size=10");
    auto second = RandomIds(server, "&size=10");
    EXPECT_EQ(first, RandomIds(same, "&size=10"));
    EXPECT_EQ(second, RandomIds(same, "&size=10"));
    EXPECT_NE(first, second);
    EXPECT_NE(first, RandomIds(other, "&size=10"));
}

class Streams : public ServedLibrary {
protected:
    std::string songId;
    fs::path songFile;

    // Picks the first song of the first album of the first artist and records its id and file
    // path.
    void SetUp() override
    {
        auto artist = ArtistsOfIndex().front();
        auto album = Fetch(server.Address("folder", Attribute(artist, "id")))
                         .Select("/*/s:directory/s:child")
                         .front();
        auto song = Fetch(server.Address("folder", Attribute(album, "id")))
                        .Select("/*/s:directory/s:child")
                        .front();
        songId = Attribute(song, "id");
        // The path is built from the names in the replies, as the folder test does.
        songFile
            = root / Attribute(artist, "name") / Attribute(album, "title") / SongFileName(song);
    }
};

TEST_F(Streams, WholeSongWithItsLength)
{
    auto expected = ReadFile(songFile);
    // The test requires the song file to be larger than 8192 bytes.
    ASSERT_GT(expected.size(), 8192u);
    auto response = platform::HttpRequest(server.Address("stream", songId)).GetResponse();
    EXPECT_EQ(response.StatusCode(), 200);
    EXPECT_EQ(response.ContentType(), "audio/mpeg");
    EXPECT_EQ(response.ContentLength(), static_cast<std::int64_t>(expected.size()));
    // The read limit is one byte more than the file, and the body must equal the file exactly.
    EXPECT_EQ(platform::ReadWholeBody(response, expected.size() + 1), expected);
}

TEST_F(Streams, RangeFromAnOffsetGivesTheRestWithContentRange)
{
    auto expected = ReadFile(songFile);
    platform::HttpRequest request(server.Address("stream", songId));
    // The end lies far past the file end; the reply must run from byte 1000 to the real end, e.g.
    // 1000 bytes fewer than the whole file.
    request.SetRange(1000, 999999999);
    auto response = request.GetResponse();
    EXPECT_EQ(response.StatusCode(), 206);
    EXPECT_EQ(response.FirstByteOffset(), 1000);
    EXPECT_EQ(response.TotalSize(), static_cast<std::int64_t>(expected.size()));
    EXPECT_EQ(response.ContentLength(), static_cast<std::int64_t>(expected.size() - 1000));
    EXPECT_EQ(platform::ReadWholeBody(response, expected.size()), expected.substr(1000));
}

TEST_F(Streams, RangeBeyondTheEndIsUnsatisfiable)
{
    auto size = static_cast<std::int64_t>(fs::file_size(songFile));
    // A first byte at exactly the file size and one 5000 bytes beyond must both be answered with
    // 416.
    for (std::int64_t first : { size, size + 5000 }) {
        platform::HttpRequest request(server.Address("stream", songId));
        request.SetRange(first, 999999999);
        auto response = request.GetResponse();
        EXPECT_EQ(response.StatusCode(), 416) << first;
    }
}

TEST_F(ServedLibrary, CoversAreJpegOrPngImages)
{
    std::set<std::string> types;
    for (const auto& artist : ArtistsOfIndex())
        for (const auto& album : Fetch(server.Address("folder", Attribute(artist, "id")))
                                     .Select("/*/s:directory/s:child")) {
            // Albums without coverArt have no cover to fetch.
            if (!album.HasAttribute("coverArt"))
                continue;
            auto response
                = platform::HttpRequest(server.Address("cover", Attribute(album, "coverArt")))
                      .GetResponse();
            EXPECT_EQ(response.StatusCode(), 200);
            auto type = response.ContentType();
            auto body = platform::ReadWholeBody(response, platform::CoverLimitBytes);
            types.insert(type);
            // JPEG data begins with FF D8 FF and PNG data with its eight-byte signature; any other
            // type is checked against PNG and printed.
            if (type == "image/jpeg")
                EXPECT_EQ(body.substr(0, 3), "\xFF\xD8\xFF");
            else
                EXPECT_EQ(body.substr(0, 8), "\x89PNG\r\n\x1A\n") << type;
        }
    // The library must hold at least one cover of each type.
    EXPECT_EQ(types, (std::set<std::string> { "image/jpeg", "image/png" }));
}

TEST_F(ServedLibrary, UnknownIdsAndMissingParametersGetFailedReplies)
{
    struct Case {
        std::string address;
        std::string code;
    };
    // The playlists address carries no id, so renaming its method turns it into a folder request
    // without an id.
    std::string withoutId = server.Address("playlists");
    withoutId.replace(
        withoutId.find("getPlaylists"), std::string("getPlaylists").size(), "getMusicDirectory");
    std::string withoutVersion = server.Address("index");
    // Removes the version parameter together with its separator, 8 characters in all.
    withoutVersion.replace(withoutVersion.find("v=1.2.0&"), 8, "");
    // Unknown ids, including a cover id that climbs out of the folder, must give code 70; missing
    // parameters give code 10.
    for (const auto& c : { Case { server.Address("folder", "al-none"), "70" },
             Case { server.Address("playlist", "p99"), "70" },
             Case { server.Address("stream", "s-none"), "70" },
             Case { server.Address("cover", "../cover.jpg"), "70" }, Case { withoutId, "10" },
             Case { withoutVersion, "10" } }) {
        auto reply = Fetch(c.address);
        EXPECT_EQ(Status(reply), "failed") << c.address;
        EXPECT_EQ(ErrorCode(reply), c.code) << c.address;
        // Each failed reply must carry exactly one error message.
        EXPECT_EQ(reply.Select("/*/s:error/@message").size(), 1u);
    }
}

} // namespace
