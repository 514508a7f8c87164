// Every fault switch does what it says, set through the control endpoint or the command line,
// and the statistics report what the client sent.

#include "ReplySupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

namespace fs = std::filesystem;
using namespace replies;
using platform::Failure;
using platform::FailureKind;

// Each test gets a fresh server. SetUp walks from the index to the first artist, then to that
// artist's first album with cover art, then to the album's first song, and reads the song's file
// so streamed bytes can be compared exactly.
class Faults : public ::testing::Test {
protected:
    fixtures::TestServer server;
    std::string artistId;
    std::string albumId;
    std::string coverId;
    std::string songId;
    std::string songBytes;

    void SetUp() override
    {
        auto artist
            = Fetch(server.Address("index")).Select("/*/s:indexes/s:index/s:artist").front();
        artistId = Attribute(artist, "id");
        auto album = Fetch(server.Address("folder", artistId))
                         .Select("/*/s:directory/s:child[@coverArt]")
                         .front();
        albumId = Attribute(album, "id");
        coverId = Attribute(album, "coverArt");
        auto song
            = Fetch(server.Address("folder", albumId)).Select("/*/s:directory/s:child").front();
        songId = Attribute(song, "id");
        // The path follows the library layout: artist name, then album title, then the song's file
        // name.
        songBytes = ReadFile(server.LibraryFolder() / Attribute(artist, "name")
            / Attribute(album, "title") / SongFileName(song));
        // The file must be long enough that the offsets used below (5000, 7000, 9000, 15000) all
        // lie inside it.
        ASSERT_GT(songBytes.size(), 20000u);
    }

    platform::HttpResponse Stream(std::optional<std::int64_t> from = std::nullopt)
    {
        platform::HttpRequest request(server.Address("stream", songId));
        // With a start offset, the range runs to 999999999, far past any test file, so it reaches
        // the end. Without one, no range is sent.
        if (from)
            request.SetRange(*from, 999999999);
        return request.GetResponse();
    }
};

// Reads exactly count bytes (fewer only at the end of the body).
std::string ReadBytes(platform::HttpResponse& response, std::size_t count)
{
    std::string bytes;
    char buffer[4096];
    while (bytes.size() < count) {
        // Never asking for more than is still wanted leaves later bytes in the response, so a
        // following ReadWholeBody sees exactly the rest. A read of 0 means the body has ended.
        auto n = response.Read(buffer, std::min(sizeof buffer, count - bytes.size()));
        if (n == 0)
            break;
        bytes.append(buffer, n);
    }
    return bytes;
}

FailureKind KindOf(const std::function<void()>& action)
{
    try {
        // Only Failure is caught; other exceptions go up to gtest.
        action();
    } catch (const Failure& failure) {
        return failure.Kind();
    }
    // If nothing is thrown, a failure is recorded and General is returned, which also fails any
    // comparison with another kind.
    ADD_FAILURE() << "no failure";
    return FailureKind::General;
}

TEST_F(Faults, DelayHoldsRepliesBackUntilReleased)
{
    server.Set("delay-ms=600000");
    platform::HttpRequest request(server.Address("index"));
    // The 600000 ms delay far outlasts the 300 ms timeout, so loading must end in Timeout rather
    // than a reply.
    request.SetTimeout(std::chrono::milliseconds(300));
    EXPECT_EQ(KindOf([&] { platform::LoadBody(request, platform::XmlReplyLimitBytes); }),
        FailureKind::Timeout);
    // Once the delay is lifted, an ordinary request succeeds again.
    server.Release("delay-ms");
    EXPECT_EQ(Status(Fetch(server.Address("index"))), "ok");
}

TEST_F(Faults, StallHoldsAStreamAfterItsBytesUntilReleased)
{
    server.Set("stall-after=5000");
    auto response = Stream();
    EXPECT_EQ(ReadBytes(response, 5000), songBytes.substr(0, 5000));
    // This waits until the server counts one stalled stream, so the stats check below does not
    // race the stall.
    server.AwaitStalled(1);
    EXPECT_NE(server.Stats().find("stalled=\"1\""), std::string::npos);
    server.Release("stall-after");
    // After release, the held response continues exactly where reading stopped: the whole file
    // minus its first 5000 bytes.
    EXPECT_EQ(platform::ReadWholeBody(response, songBytes.size()), songBytes.substr(5000));
}

TEST_F(Faults, DropClosesTheConnectionAfterItsBytes)
{
    server.Set("drop-after=7000");
    for (std::optional<std::int64_t> from :
        { std::optional<std::int64_t>(), std::optional<std::int64_t>(100) }) {
        auto response = Stream(from);
        std::string received;
        EXPECT_EQ(KindOf([&] {
            char buffer[4096];
            // The loop reads until Read throws; the Network kind shows the connection closed
            // early, not a clean end.
            while (auto n = response.Read(buffer, sizeof buffer))
                received.append(buffer, n);
        }),
            FailureKind::Network);
        // The 7000 bytes are counted from what is sent, so the request starting at 100 gets file
        // bytes 100 to 7099.
        EXPECT_EQ(received, songBytes.substr(from.value_or(0), 7000));
    }
}

// A cut ends every stream of the song at the same byte, resumed or not; other songs are whole.
TEST_F(Faults, CutEndsTheNamedSongsStreamsAtOneByteOfTheFile)
{
    auto songs = Fetch(server.Address("folder", albumId)).Select("/*/s:directory/s:child");
    ASSERT_GE(songs.size(), 2u);
    std::string otherId = Attribute(songs[1], "id");
    server.Set("cut-at=9000&fault-songs=" + songId);
    for (std::int64_t from : { 0, 100, 9000, 15000 }) {
        SCOPED_TRACE(from);
        auto response = Stream(from);
        std::string received;
        EXPECT_EQ(KindOf([&] {
            char buffer[4096];
            while (auto n = response.Read(buffer, sizeof buffer))
                received.append(buffer, n);
        }),
            FailureKind::Network);
        // The cut is a file offset. From 0 a stream gets 9000 bytes, from 100 it gets 8900, and
        // from 9000 or 15000 it gets nothing before the network failure.
        EXPECT_EQ(received, from < 9000 ? songBytes.substr(std::size_t(from), 9000 - from) : "");
    }
    auto other = platform::HttpRequest(server.Address("stream", otherId)).GetResponse();
    // The second song is not named in fault-songs, so it streams past the cut; the 1 << 26 limit
    // only caps the read.
    EXPECT_GT(platform::ReadWholeBody(other, 1 << 26).size(), 9000u);
}

TEST_F(Faults, WholeReplyFaultsHitOnlyTheNamedOperations)
{
    server.Set("answer-500=index");
    try {
        platform::LoadBody(
            platform::HttpRequest(server.Address("index")), platform::XmlReplyLimitBytes);
        ADD_FAILURE() << "a 500 was read as a reply";
    } catch (const platform::HttpStatusFailure& failure) {
        // The HTTP status reaches the caller as a thrown HttpStatusFailure instead of a body to
        // parse.
        EXPECT_EQ(failure.Status(), 500);
    }
    EXPECT_EQ(Status(Fetch(server.Address("folder", artistId))), "ok");

    server.Set("answer-500=stream,cover");
    // One comma-separated value names several operations at once.
    EXPECT_EQ(Stream().StatusCode(), 500);
    EXPECT_EQ(
        platform::HttpRequest(server.Address("cover", coverId)).GetResponse().StatusCode(), 500);
    server.Release("answer-500");
    EXPECT_EQ(Status(Fetch(server.Address("index"))), "ok");

    server.Set("malformed=index,folder");
    for (const auto& address : { server.Address("index"), server.Address("folder", albumId) }) {
        auto body
            = platform::LoadBody(platform::HttpRequest(address), platform::XmlReplyLimitBytes);
        // The body arrives over HTTP without error; only XML parsing fails, with kind Format.
        EXPECT_EQ(KindOf([&] { platform::XmlDocument::Parse(body); }), FailureKind::Format);
    }
    EXPECT_EQ(Status(Fetch(server.Address("playlists"))), "ok");
    server.Release("malformed");

    server.Set("refuse=search");
    auto refused = Fetch(server.Address("search", "&title=dawn"));
    EXPECT_EQ(Status(refused), "failed");
    // A refusal is a well-formed reply with status failed and code 50; the operation not named
    // (random) still answers ok.
    EXPECT_EQ(ErrorCode(refused), "50");
    EXPECT_EQ(refused.Select("/*/s:error/@message").size(), 1u);
    EXPECT_EQ(Status(Fetch(server.Address("random", ""))), "ok");

    // A long error text: that many lines of 39 bytes, with several-byte characters in each.
    server.Set("long-error=1000");
    auto flood = Fetch(server.Address("search", "&title=dawn"));
    std::string message = flood.Select("/*/s:error/@message").front().Value();
    // Each line is 29 ASCII bytes plus characters of 2, 3 and 4 bytes plus the newline, 39 in all,
    // so 1000 lines make 39000 bytes.
    EXPECT_EQ(message.size(), 39'000u);
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1000);
    EXPECT_TRUE(message.starts_with("line 000000000 of the error: \u00e9\u20ac\U0001F3B5\n"));
}

TEST_F(Faults, NoLengthSendsBodiesWithoutContentLength)
{
    server.Set("no-length=index,stream");
    auto index = platform::HttpRequest(server.Address("index")).GetResponse();
    EXPECT_EQ(index.ContentLength(), std::nullopt);
    // Without a length, the body is read until the connection ends, still capped by the limit.
    auto body = platform::ReadWholeBody(index, platform::XmlReplyLimitBytes);
    EXPECT_EQ(
        Attribute(platform::XmlSelection(platform::XmlDocument::Parse(body), 's').Root(), "status"),
        "ok");

    auto stream = Stream();
    EXPECT_EQ(stream.ContentLength(), std::nullopt);
    EXPECT_EQ(platform::ReadWholeBody(stream, songBytes.size()), songBytes);

    auto folder = platform::HttpRequest(server.Address("folder", albumId)).GetResponse();
    // folder is not named in the switch, so it keeps its Content-Length.
    EXPECT_NE(folder.ContentLength(), std::nullopt);
}

TEST_F(Faults, IgnoreRangeAnswersTheWholeSong)
{
    server.Set("ignore-range=1");
    auto response = Stream(1000);
    // Although bytes from 1000 were asked for, the reply is a plain 200 starting at offset 0 with
    // the whole file.
    EXPECT_EQ(response.StatusCode(), 200);
    EXPECT_EQ(response.FirstByteOffset(), 0);
    EXPECT_EQ(platform::ReadWholeBody(response, songBytes.size()), songBytes);
}

TEST_F(Faults, ReplyShapeSwitches)
{
    server.Set("no-stamp=1");
    auto index = Fetch(server.Address("index"));
    // Only the lastModified stamp goes; the index entries stay.
    EXPECT_TRUE(index.Select("/*/s:indexes/@lastModified").empty());
    EXPECT_FALSE(index.Select("/*/s:indexes/s:index").empty());

    server.Set("upper-status=1");
    EXPECT_EQ(Status(Fetch(server.Address("index"))), "OK");
    // Upper-casing applies to failed replies as well as ok ones.
    EXPECT_EQ(Status(Fetch(server.Address("folder", "no-such-folder"))), "FAILED");

    server.Set("folder-cycle=1");
    // With the cycle on, each folder lists itself among its children, marked as a folder.
    for (const auto& id : { artistId, albumId }) {
        auto children = Fetch(server.Address("folder", id)).Select("/*/s:directory/s:child");
        auto ids = Values(children, "id");
        EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
        EXPECT_EQ(Attribute(Fetch(server.Address("folder", id))
                                .Select("/*/s:directory/s:child[@id='" + id + "']")
                                .at(0),
                      "isDir"),
            "true");
    }

    // Release with no name clears every switch, so the stamp returns and the status is lower-case
    // again.
    server.Release();
    auto plain = Fetch(server.Address("index"));
    EXPECT_EQ(Status(plain), "ok");
    EXPECT_EQ(plain.Select("/*/s:indexes/@lastModified").size(), 1u);
}

TEST_F(Faults, BodiesOfTheWrongKind)
{
    // Two switches are set in one call by joining them with '&'.
    server.Set("cover-not-image=1&stream-xml=1");
    auto cover = platform::HttpRequest(server.Address("cover", coverId)).GetResponse();
    EXPECT_EQ(cover.StatusCode(), 200);
    auto image = platform::ReadWholeBody(cover, platform::CoverLimitBytes);
    // The cover still answers 200, but its body starts with neither of the two leading byte
    // sequences compared here.
    EXPECT_NE(image.substr(0, 3), "\xFF\xD8\xFF");
    EXPECT_NE(image.substr(0, 4), "\x89PNG");

    auto stream = Stream(0);
    // Only the first 8 characters are compared, so parameters after the type do not matter.
    EXPECT_EQ(stream.ContentType().substr(0, 8), "text/xml");
    auto reply = platform::XmlSelection(
        platform::XmlDocument::Parse(platform::ReadWholeBody(stream, 65536)), 's');
    EXPECT_EQ(Status(reply), "failed");
}

TEST(FaultSwitches, ComeFromTheCommandLineToo)
{
    fixtures::TestServer server(With([](auto& o) {
        // Switches that take a value read the next argument, while --upper-status stands alone.
        o.arguments = { "--refuse", "index", "--upper-status", "--delay-ms", "0" };
    }));
    auto reply = Fetch(server.Address("index"));
    EXPECT_EQ(Status(reply), "FAILED");
    EXPECT_EQ(ErrorCode(reply), "50");
}

TEST(FaultSwitches, UnknownNamesAndBadValuesAreRefused)
{
    fixtures::TestServer server;
    for (const char* setting :
        { "no-such-switch=1", "drop-after=many", "refuse=everything", "delay-ms=-5" })
        EXPECT_THROW(server.Set(setting), Failure) << setting;
    EXPECT_THROW(server.Release("no-such-switch"), Failure);
    // A bad command-line value makes construction itself throw.
    EXPECT_THROW(fixtures::TestServer(With([](auto& o) {
        o.arguments = { "--stall-after", "soon" };
    })),
        Failure);
}

TEST_F(Faults, StatsCountRequestsAndKeepTheLastQueryAndRange)
{
    Fetch(server.Address("index"));
    // Counts are compared with this snapshot, so requests made before it do not matter.
    auto before = platform::XmlSelection(platform::XmlDocument::Parse(server.Stats()), 's');
    auto count = [](const platform::XmlSelection& stats, const std::string& operation) {
        return std::stoi(
            stats.Select("/*/s:operation[@name='" + operation + "']/@count").at(0).Value());
    };
    auto address = server.Address("stream", songId);
    platform::HttpRequest request(address);
    request.SetRange(5, 999999999);
    auto response = request.GetResponse();
    platform::ReadWholeBody(response, songBytes.size());
    Fetch(server.Address("index"));
    // After the snapshot, stream has been requested twice (ranged, then plain) and index once.
    Stream();

    auto stats = platform::XmlSelection(platform::XmlDocument::Parse(server.Stats()), 's');
    EXPECT_EQ(count(stats, "index"), count(before, "index") + 1);
    EXPECT_EQ(count(stats, "stream"), count(before, "stream") + 2);
    EXPECT_EQ(count(stats, "cover"), 0);
    auto last = stats.Select("/*/s:last").at(0);
    EXPECT_EQ(Attribute(last, "operation"), "stream");
    EXPECT_EQ(Attribute(last, "query"), address.substr(address.find('?') + 1));
    // The latest request overall was the plain stream, so the server-wide last entry has no range.
    EXPECT_EQ(Attribute(last, "range"), "");

    platform::HttpRequest ranged(address);
    ranged.SetRange(5, 999999999);
    // The response is closed without its body being read, yet the request still updates the last
    // range.
    ranged.GetResponse().Close();
    EXPECT_EQ(Attribute(platform::XmlSelection(platform::XmlDocument::Parse(server.Stats()), 's')
                            .Select("/*/s:last")
                            .at(0),
                  "range"),
        "bytes=5-999999999");

    // Each operation keeps its own latest query and range, whatever came after it.
    Fetch(server.Address("index"));
    stats = platform::XmlSelection(platform::XmlDocument::Parse(server.Stats()), 's');
    auto stream = stats.Select("/*/s:operation[@name='stream']").at(0);
    // A later index request leaves stream's own latest query and range as they were.
    EXPECT_EQ(Attribute(stream, "lastRange"), "bytes=5-999999999");
    EXPECT_EQ(Attribute(stream, "lastQuery"), address.substr(address.find('?') + 1));
    // index was never requested with a range, so its lastRange stays empty.
    EXPECT_EQ(Attribute(stats.Select("/*/s:operation[@name='index']").at(0), "lastRange"), "");
}

} // namespace
