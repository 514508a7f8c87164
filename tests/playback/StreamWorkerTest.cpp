// The stream worker in the launched program, headless: tracks from the audio cache and from a
// server that misbehaves on request, with the queue set up directly.

#include "PlayerTestSupport.h"

#include "app/AppEntry.h"
#include "core/AppDelegate.h"
#include "core/DocumentsLayout.h"
#include "core/NavItem.h"
#include "core/ServerInterface.h"
#include "core/XmlReply.h"
#include "fixtures/LaunchedApp.h"
#include "fixtures/ServerStats.h"
#include "fixtures/TestServer.h"
#include "platform/audio/AudioSession.h"
#include "platform/foundation/BackgroundWorker.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISlider.h"
#include "platform/ui/testing/UITestDriver.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlSelection.h"
#include "playback/AudioCache.h"
#include "playback/PlaybackController.h"
#include "playback/StartRequest.h"
#include "playback/StreamWorkerRules.h"
#include "screens/Alerts.h"
#include "support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>
#include <tuple>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::Clock;
using platform::UIAlertView;
using platform::UITestDriver;

namespace {

constexpr const char* EncodedSecret = "enc:736563726574"; // "secret"

std::shared_ptr<NavItem> Song(const std::string& id, int seconds = 30)
{
    auto song = std::make_shared<NavItem>("Song " + id, id);
    song->isFolder = false;
    song->durationSeconds = seconds;
    return song;
}

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteText(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Every attempt counts: these tests end downloads on purpose and watch them resume.
int StreamRequests(const fixtures::TestServer& server)
{
    return fixtures::Attempts(server, "stream");
}

using fixtures::LastRangeOf;

// Every song the server has, as the program reads them.
std::vector<std::shared_ptr<NavItem>> ServerSongs(const fixtures::TestServer& server)
{
    std::string reply
        = platform::LoadBody(platform::HttpRequest(server.Address("search")), 1 << 24);
    auto document = platform::XmlDocument::Parse(reply);
    std::vector<std::shared_ptr<NavItem>> songs;
    for (const auto& match : SelectReply(document).Select(SearchResultsQuery))
        songs.push_back(NavItemFromXml(match));
    return songs;
}

std::vector<std::shared_ptr<NavItem>> LongSongs(
    const fixtures::TestServer& server, std::size_t count)
{
    std::vector<std::shared_ptr<NavItem>> found;
    for (const auto& song : ServerSongs(server))
        if (song->durationSeconds >= 30 && found.size() < count)
            found.push_back(song);
    return found;
}

std::string ServerBytes(const fixtures::TestServer& server, const std::string& id)
{
    return platform::LoadBody(platform::HttpRequest(server.Address("stream", id)), 1 << 26);
}

std::vector<std::string> FilesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error); !error && it != fs::directory_iterator();
         it.increment(error))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string PartialName(const std::string& id) { return id + ".partial"; }

std::uint32_t SessionValue(platform::AudioPropertyId property)
{
    std::uint32_t value = 0;
    std::uint32_t size = sizeof value;
    EXPECT_EQ(platform::AudioSessionGetProperty(property, &size, &value), platform::AudioStatusOk);
    return value;
}

} // namespace

// The launched program with its account pointed at a test server.
class StreamWorkerTest : public testing::Test {
protected:
    void SetUp() override { home.emplace("calyxo-stream"); }

    void TearDown() override
    {
        if (app) {
            app->StopPlayback(true);
            for (const auto& slot : { app->model.player.load(), app->model.nextPlayer.load() }) {
                if (slot) {
                    EXPECT_TRUE(WaitUntil([&] { return slot->cleanedUp.load(); }));
                }
            }
        }
        fixtures::EndProgram(driver, app);
        recording.reset();
        server.reset();
        loopback.reset();
    }

    void Launch(const std::string& address, std::int64_t cacheLimitGb)
    {
        app = fixtures::LaunchController(driver);
        ASSERT_TRUE(app);
        fixtures::UseAccount(*driver, *app, { address, "tester", EncodedSecret }, cacheLimitGb);
    }

    // Until the state holds, looked at on the main thread between the program's own actions; the
    // time-out is real time, so the faster program clock never makes it give up early.
    bool WaitUntil(const std::function<bool()>& condition, std::chrono::seconds timeout = 90s)
    {
        return driver->WaitFor(condition, timeout);
    }

    // A download that ends deletes its partial file as its last step, after the queue moved on.
    bool NoPartialFileIn(const fs::path& folder)
    {
        return WaitUntil([&] {
            for (const auto& name : FilesIn(folder))
                if (name.ends_with(".partial"))
                    return false;
            return true;
        });
    }

    void SetQueue(const std::vector<std::shared_ptr<NavItem>>& entries)
    {
        {
            std::lock_guard lock(app->model.queue->monitor);
            app->model.queue->items = entries;
        }
        app->RefreshQueueTable(false);
    }

    // The player of the current entry once there is one.
    std::shared_ptr<StreamingPlayback> CurrentPlayer()
    {
        std::shared_ptr<StreamingPlayback> current;
        EXPECT_TRUE(WaitUntil([&] { return (current = app->model.player.load()) != nullptr; }));
        return current;
    }

    bool SliderEnabled()
    {
        return driver->Run([&] { return app->sldSeek()->isEnabled(); });
    }
    void SetSliderEnabled(bool enabled)
    {
        driver->Run([&] { app->sldSeek()->setEnabled(enabled); });
    }

    fs::path Cache() const { return home->Path() / AudioCacheFolder; }

    std::optional<fixtures::TemporaryHome> home;
    std::optional<fixtures::TestServer> server;
    std::optional<nettest::LoopbackServer> loopback;
    std::unique_ptr<UITestDriver> driver;
    std::shared_ptr<AppDelegate> app;
    std::optional<audiotest::RecordedOutput> recording; // closed once the program has ended
};

// With a bound of 0 the tracks stream, the cache stays as it was and nothing is fetched ahead:
// the second entry starts only when the first has ended.
TEST_F(StreamWorkerTest, ABoundOfZeroWritesNoCacheFileEvictsNothingAndFetchesNothingAhead)
{
    server.emplace();
    auto songs = LongSongs(*server, 2);
    ASSERT_EQ(songs.size(), 2u);
    fs::create_directories(Cache());
    WriteText(Cache() / "older-track", std::string(4096, 'x'));
    fs::last_write_time(Cache() / "older-track", fs::file_time_type::clock::now() - 1000h);
    ASSERT_NO_FATAL_FAILURE(Launch(server->BaseUrl(), 0));
    SetQueue(songs);
    int before = StreamRequests(*server);

    app->StartTrack({ .index = 0 });
    auto first = CurrentPlayer();
    ASSERT_TRUE(WaitUntil([&] {
        auto current = app->model.player.load();
        return current && current != first && current->item == songs[1] && current->stopping;
    }));
    EXPECT_EQ(app->model.nextPlayer.load(), nullptr);
    EXPECT_EQ(StreamRequests(*server) - before, 2);
    EXPECT_EQ(FilesIn(Cache()), std::vector<std::string> { "older-track" });
}

struct CachedCase {
    const char* name;
    float startFraction;
};

void PrintTo(const CachedCase& c, std::ostream* os) { *os << c.name; }

class CachedTrack : public StreamWorkerTest, public testing::WithParamInterface<CachedCase> { };

// A cached track plays from its file without asking the server, seekable and marked whole; a
// start fraction skips the chunks that end more than one chunk before its byte, which the
// packets heard show.
TEST_P(CachedTrack, PlaysFromTheFileFromTheChunkOfItsStartFraction)
{
    fixtures::TemporaryFolder folder;
    fs::path wav = folder / "played.wav";
    recording.emplace(wav);
    playertest::Bytes mp3 = audiotest::ReadFile(playertest::MakeNarrowFrameMp3(folder, 60.0));
    fs::create_directories(Cache());
    audiotest::WriteFile(Cache() / "cached-track", mp3);

    loopback.emplace();
    ASSERT_NO_FATAL_FAILURE(Launch(loopback->Url(""), 1));
    SetSliderEnabled(false);
    // Something else set the session meanwhile; each track sets it for playback again.
    std::uint32_t other = platform::FourCharCode("solo");
    std::uint32_t speaker = 1;
    platform::AudioSessionSetProperty(
        platform::AudioSessionPropertyAudioCategory, sizeof other, &other);
    platform::AudioSessionSetProperty(
        platform::AudioSessionPropertyOverrideAudioRoute, sizeof speaker, &speaker);
    SetQueue({ Song("cached-track", 60) });
    app->StartTrack({ .index = 0, .startFraction = GetParam().startFraction });

    auto current = CurrentPlayer();
    ASSERT_TRUE(WaitUntil([&] { return current->started.load(); }));
    EXPECT_EQ(SessionValue(platform::AudioSessionPropertyAudioCategory),
        platform::AudioSessionCategoryMediaPlayback);
    EXPECT_EQ(SessionValue(platform::AudioSessionPropertyOverrideAudioRoute),
        platform::AudioSessionOverrideAudioRouteNone);
    // Showing the new track disables the slider until the display's next tick finds the track
    // cached.
    EXPECT_TRUE(WaitUntil([&] { return SliderEnabled(); }));
    EXPECT_TRUE(current->fullyCached);
    EXPECT_EQ(current->StatusText(), CachedStatusText(std::int64_t(mp3.size())));
    ASSERT_TRUE(WaitUntil([&] { return current->cleanedUp.load(); }));
    EXPECT_EQ(loopback->Requests(), 0);

    // Which chunk feeding began with, told by the number of packets played.
    std::int64_t startByte = std::int64_t(GetParam().startFraction * double(mp3.size()));
    std::size_t firstFed = 0;
    while (startByte - std::int64_t(firstFed + StreamChunkBytes) > StreamChunkBytes)
        firstFed += StreamChunkBytes;
    auto packetsFrom = [&](std::size_t offset) {
        playertest::Bytes rest(mp3.begin() + std::ptrdiff_t(offset), mp3.end());
        return double(audiotest::Parse(rest, StreamChunkBytes).packets.size());
    };
    audiotest::Pcm played = audiotest::ReadWav(wav);
    double packetsPlayed = double(played.samples.size()) / 576.0;
    EXPECT_NEAR(packetsPlayed, packetsFrom(firstFed), 2.0);
    if (firstFed > 0) {
        EXPECT_GT(packetsFrom(firstFed - StreamChunkBytes) - packetsPlayed, 50.0);
    }
    EXPECT_GT(packetsPlayed - packetsFrom(firstFed + StreamChunkBytes), 50.0);
}

INSTANTIATE_TEST_SUITE_P(StartFractions, CachedTrack,
    testing::Values(CachedCase { "FromTheBeginning", 0.0f }, CachedCase { "FromTheMiddle", 0.5f }),
    [](const testing::TestParamInfo<CachedCase>& p) { return std::string(p.param.name); });

struct ResumeCase {
    const char* name;
    const char* extraSwitches;
};

void PrintTo(const ResumeCase& c, std::ostream* os) { *os << c.name; }

class ResumedDownload : public StreamWorkerTest, public testing::WithParamInterface<ResumeCase> { };

// A stalled answer times out; the next attempt asks from the bytes already received, and the
// cache file is the server's track byte for byte, whether the server answers the range or sends
// the whole track again.
TEST_P(ResumedDownload, ContinuesFromTheReceivedCountIntoAnExactCacheFile)
{
    server.emplace();
    auto songs = LongSongs(*server, 1);
    ASSERT_EQ(songs.size(), 1u);
    std::string bytes = ServerBytes(*server, songs[0]->id);
    // Past the middle, so an answered range never reaches the stall point again.
    std::size_t stallAt = bytes.size() * 3 / 5;
    server->Set("stall-after=" + std::to_string(stallAt) + GetParam().extraSwitches);
    ASSERT_NO_FATAL_FAILURE(Launch(server->BaseUrl(), 1));
    SetSliderEnabled(true);
    SetQueue(songs);
    int before = StreamRequests(*server);

    app->StartTrack({ .index = 0 });
    auto current = CurrentPlayer();
    server->AwaitStalled(1);
    EXPECT_FALSE(SliderEnabled());
    EXPECT_FALSE(current->fullyCached);
    ASSERT_TRUE(WaitUntil([&] { return StreamRequests(*server) - before >= 2; }));
    EXPECT_EQ(LastRangeOf(*server, "stream"), "bytes=" + std::to_string(stallAt) + "-999999999");
    server->Release("stall-after");

    fs::path cached = Cache() / songs[0]->id;
    ASSERT_TRUE(WaitUntil([&] { return current->fullyCached.load(); }));
    EXPECT_EQ(ReadText(cached), bytes);
    EXPECT_FALSE(fs::exists(Cache() / PartialName(songs[0]->id)));
    EXPECT_EQ(current->StatusText(), CachedStatusText(std::int64_t(bytes.size())));
}

INSTANTIATE_TEST_SUITE_P(Servers, ResumedDownload,
    testing::Values(
        ResumeCase { "RangeAnswered", "" }, ResumeCase { "RangeIgnored", "&ignore-range=1" }),
    [](const testing::TestParamInfo<ResumeCase>& p) { return std::string(p.param.name); });

// The settings form closes with another user for the same server while a download waits to
// resume: the account changes on the main thread, yet the resumed attempt asks as the account the
// download started with (the server refuses the other user), so the track still arrives whole.
TEST_F(StreamWorkerTest, SettingsClosingMidDownloadLeaveTheResumedAttemptOnItsAccount)
{
    server.emplace();
    auto songs = LongSongs(*server, 1);
    ASSERT_EQ(songs.size(), 1u);
    std::string bytes = ServerBytes(*server, songs[0]->id);
    std::size_t stallAt = bytes.size() * 3 / 5;
    server->Set("stall-after=" + std::to_string(stallAt));
    fixtures::WriteSettings(home->Path(), { server->BaseUrl(), "someone-else", "wrong", 1 });
    ASSERT_NO_FATAL_FAILURE(Launch(server->BaseUrl(), 1));
    SetQueue(songs);
    int before = StreamRequests(*server);

    app->StartTrack({ .index = 0 });
    auto current = CurrentPlayer();
    server->AwaitStalled(1);
    auto nav = driver->Run([&] { return app->ncMain(); });
    driver->Click(driver->Run([&] { return app->btnSettings(); }));
    driver->Settle();
    driver->PressBack(nav);
    driver->Settle();
    ASSERT_TRUE(WaitUntil([&] { return app->model.Account().userName == "someone-else"; }));

    ASSERT_TRUE(WaitUntil([&] { return StreamRequests(*server) - before >= 2; }));
    EXPECT_EQ(LastRangeOf(*server, "stream"), "bytes=" + std::to_string(stallAt) + "-999999999");
    server->Release("stall-after");
    ASSERT_TRUE(WaitUntil([&] { return current->fullyCached.load(); }));
    EXPECT_EQ(ReadText(Cache() / songs[0]->id), bytes);
}

// A link that breaks again and again but brings more each time: each reconnect resumes where the
// last one ended, however many it takes, so the track arrives whole, is cached byte for byte and
// plays to its end, where the next entry takes over.
TEST_F(StreamWorkerTest, AFlappingLinkThatKeepsDeliveringPlaysTheTrackToItsEnd)
{
    server.emplace();
    auto songs = LongSongs(*server, 2);
    ASSERT_EQ(songs.size(), 2u);
    std::string bytes = ServerBytes(*server, songs[0]->id);
    // More reconnects than a download has attempts.
    std::int64_t dropAt = std::int64_t(bytes.size()) / 5;
    server->Set("drop-after=" + std::to_string(dropAt) + "&fault-songs=" + songs[0]->id);
    ASSERT_NO_FATAL_FAILURE(Launch(server->BaseUrl(), 1));
    SetQueue(songs);

    app->StartTrack({ .index = 0 });
    auto first = CurrentPlayer();
    ASSERT_TRUE(WaitUntil([&] {
        auto current = app->model.player.load();
        return current && current != first && current->item == songs[1];
    }));
    EXPECT_TRUE(first->stopping);
    EXPECT_FALSE(first->fetchFailed);
    ASSERT_TRUE(WaitUntil([&] { return first->fullyCached.load(); }));
    EXPECT_TRUE(ReadText(Cache() / songs[0]->id) == bytes);
    EXPECT_EQ(first->StatusText(), CachedStatusText(std::int64_t(bytes.size())));
}

struct BrokenLinkCase {
    const char* name;
    const char* extraSwitches;
};

void PrintTo(const BrokenLinkCase& c, std::ostream* os) { *os << c.name; }

class BrokenLink : public StreamWorkerTest, public testing::WithParamInterface<BrokenLinkCase> { };

// The middle entry's link breaks half way for good: it plays what came, a console line names it,
// and the queue goes on to the third entry by itself; nothing of the broken track is cached.
TEST_P(BrokenLink, PlaysWhatCameAndTheQueueGoesOn)
{
    server.emplace();
    auto songs = LongSongs(*server, 3);
    ASSERT_EQ(songs.size(), 3u);
    std::size_t size = ServerBytes(*server, songs[1]->id).size();
    server->Set("cut-at=" + std::to_string(size / 2) + "&fault-songs=" + songs[1]->id
        + GetParam().extraSwitches);
    ASSERT_NO_FATAL_FAILURE(Launch(server->BaseUrl(), 1));
    SetQueue(songs);

    testing::internal::CaptureStderr();
    app->StartTrack({ .index = 0 });
    bool third = WaitUntil([&] {
        auto current = app->model.player.load();
        return current && current->item == songs[2] && current->started;
    });
    std::string console = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(third) << "index " << app->model.currentIndex << "\n" << console;
    EXPECT_NE(console.find("\"" + songs[1]->title + "\""), std::string::npos) << console;
    EXPECT_EQ(app->model.currentIndex, 2);
    EXPECT_FALSE(fs::exists(Cache() / songs[1]->id));
}

INSTANTIATE_TEST_SUITE_P(Bodies, BrokenLink,
    testing::Values(BrokenLinkCase { "LengthLongerThanTheBody", "" },
        BrokenLinkCase { "ChunkedBodyCutShort", "&no-length=stream" }),
    [](const testing::TestParamInfo<BrokenLinkCase>& p) { return std::string(p.param.name); });

struct CutBodyCase {
    const char* name;
    bool announceLength;
    bool serverHasOnlyHalf; // every answer ends half way; else the link drops there once
    bool cached;
};

void PrintTo(const CutBodyCase& c, std::ostream* os) { *os << c.name; }

class CutBody : public StreamWorkerTest, public testing::WithParamInterface<CutBodyCase> { };

// A body that ends half way without an HTTP error is no whole track, whatever the answer said:
// the rest is asked for, and only a track as long as the entry says becomes a cache file. The cut
// lies between two frames, so only the length can tell.
TEST_P(CutBody, BecomesACacheFileOnlyWhenTheRestCame)
{
    fixtures::TemporaryFolder folder;
    playertest::Bytes mp3 = audiotest::ReadFile(playertest::MakeNarrowFrameMp3(folder, 20.0));
    std::string whole(mp3.begin(), mp3.end());
    std::size_t half
        = whole.size() / playertest::NarrowFrameBytes / 2 * playertest::NarrowFrameBytes;
    loopback.emplace();
    nettest::Resource resource(std::make_shared<const std::string>(
        GetParam().serverHasOnlyHalf ? whole.substr(0, half) : whole));
    resource.contentType = "audio/mpeg";
    resource.announceLength = GetParam().announceLength;
    if (!GetParam().serverHasOnlyHalf)
        resource.dropAfter = half;
    loopback->Serve("/rest/stream.view", resource);
    Launch(loopback->Url(""), 1);
    auto song = Song("cut", 20);
    song->size = std::int64_t(whole.size());
    SetQueue({ song });

    app->StartTrack({ .index = 0 });
    auto current = CurrentPlayer();
    ASSERT_TRUE(
        WaitUntil([&] { return current->stopping && !fs::exists(Cache() / "cut.partial"); }));
    EXPECT_GE(loopback->Requests(), 2);
    if (GetParam().cached) {
        EXPECT_TRUE(ReadText(Cache() / "cut") == whole);
        EXPECT_TRUE(current->fullyCached);
    } else {
        EXPECT_FALSE(fs::exists(Cache() / "cut"));
        EXPECT_FALSE(current->fullyCached);
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, CutBody,
    testing::Values(CutBodyCase { "ShortContentLength", true, true, false },
        CutBodyCase { "NoLengthClosedHalfWay", false, true, false },
        CutBodyCase { "NoLengthClosedHalfWayThenResumed", false, false, true }),
    [](const testing::TestParamInfo<CutBodyCase>& p) { return std::string(p.param.name); });

struct OtherFileCase {
    const char* name;
    bool sameSize; // then only the entity tag tells the two apart
};

void PrintTo(const OtherFileCase& c, std::ostream* os) { *os << c.name; }

class OtherFileOnResume : public StreamWorkerTest,
                          public testing::WithParamInterface<OtherFileCase> { };

// The track changed on the server between a broken answer and its resume: the download starts
// over from the first byte, and the cache file is the new track alone, never the two spliced.
TEST_P(OtherFileOnResume, StartsOverInsteadOfSplicing)
{
    fixtures::TemporaryFolder folder;
    playertest::Bytes mp3 = audiotest::ReadFile(playertest::MakeNarrowFrameMp3(folder, 20.0));
    std::string before(mp3.begin(), mp3.end());
    std::size_t half
        = before.size() / playertest::NarrowFrameBytes / 2 * playertest::NarrowFrameBytes;
    // Its frames in another order, or more of them.
    std::string after = GetParam().sameSize ? before.substr(half) + before.substr(0, half)
                                            : before + before.substr(0, half);
    loopback.emplace();
    nettest::Resource changed(std::make_shared<const std::string>(after));
    changed.contentType = "audio/mpeg";
    changed.entityTag = GetParam().sameSize ? "\"two\"" : "";
    nettest::Resource first(std::make_shared<const std::string>(before));
    first.contentType = "audio/mpeg";
    first.entityTag = GetParam().sameSize ? "\"one\"" : "";
    first.dropAfter = half;
    first.afterFirst = std::make_shared<const nettest::Resource>(changed);
    loopback->Serve("/rest/stream.view", first);
    Launch(loopback->Url(""), 1);
    SetQueue({ Song("changed", 20) });

    app->StartTrack({ .index = 0 });
    auto current = CurrentPlayer();
    ASSERT_TRUE(WaitUntil([&] { return current->fullyCached.load(); }));
    EXPECT_TRUE(ReadText(Cache() / "changed") == after);
    EXPECT_EQ(loopback->Requests(), 3);
    EXPECT_EQ(loopback->LastRangeHeader(), "bytes=0-999999999");
}

INSTANTIATE_TEST_SUITE_P(Changes, OtherFileOnResume,
    testing::Values(OtherFileCase { "OtherSize", false }, OtherFileCase { "OtherEntityTag", true }),
    [](const testing::TestParamInfo<OtherFileCase>& p) { return std::string(p.param.name); });

// Error answers are failed attempts: nothing is fed, nothing cached, and after three of them the
// queue moves on, to its end.
TEST_F(StreamWorkerTest, ErrorAnswersOnEveryAttemptMoveOnWithNothingFedOrCached)
{
    server.emplace();
    auto songs = LongSongs(*server, 2);
    ASSERT_EQ(songs.size(), 2u);
    server->Set("answer-500=stream");
    ASSERT_NO_FATAL_FAILURE(Launch(server->BaseUrl(), 1));
    SetQueue(songs);
    int before = StreamRequests(*server);

    app->StartTrack({ .index = 0 });
    auto first = CurrentPlayer();
    ASSERT_TRUE(WaitUntil([&] {
        return StreamRequests(*server) - before == 6 && app->model.playState == 0
            && app->model.currentIndex == -1;
    }));
    auto last = app->model.player.load();
    ASSERT_TRUE(last);
    EXPECT_NE(last, first);
    EXPECT_EQ(last->item, songs[1]);
    for (const auto& played : { first, last })
        EXPECT_EQ(played->StatusText(), BufferPlaceholder);
    EXPECT_TRUE(NoPartialFileIn(Cache()));
    EXPECT_EQ(FilesIn(Cache()), std::vector<std::string> {});
}

namespace {

// The text of the failed reply the server gives in place of a track it does not have.
std::string RefusalText(const fixtures::TestServer& server, const std::string& id)
{
    auto reply = platform::XmlDocument::Parse(
        platform::LoadBody(platform::HttpRequest(server.Address("stream", id)), 1 << 20));
    return ServerErrorText(SelectReply(reply), ErrorMessageQuery).value_or("");
}

} // namespace

// An entry the server answers with its own error reply is said at once, in the server's words,
// while the queue goes on to the entries after it.
TEST_F(StreamWorkerTest, AnEntryTheServerRefusesIsSaidAtOnceInItsWordsAsTheQueueGoesOn)
{
    server.emplace();
    auto songs = LongSongs(*server, 1);
    ASSERT_EQ(songs.size(), 1u);
    const std::string refusal = RefusalText(*server, "no-such-track");
    ASSERT_FALSE(refusal.empty());
    // The entry after it streams halfway and waits there, so playback stays on it.
    server->Set("stall-after=" + std::to_string(ServerBytes(*server, songs[0]->id).size() / 2));
    Launch(server->BaseUrl(), 1);
    SetQueue({ Song("no-such-track"), songs[0] });

    testing::internal::CaptureStderr();
    app->PlayOrPause(0);
    const bool said = WaitUntil([&] {
        return app->model.currentIndex == 1
            && driver->Run([] { return bool(UIAlertView::VisibleAlert()); });
    });
    std::string console = testing::internal::GetCapturedStderr();
    server->Release("stall-after");
    ASSERT_TRUE(said) << "index " << app->model.currentIndex << "\n" << console;
    auto [message, waiting] = driver->Run([] {
        return std::tuple(
            UIAlertView::VisibleAlert()->message().value_or(""), UIAlertView::WaitingAlertCount());
    });
    EXPECT_EQ(message, ServerTextForAlert(refusal));
    EXPECT_EQ(waiting, 0);
    EXPECT_NE(console.find("Could not fetch \"Song no-such-track\""), std::string::npos) << console;
    EXPECT_NE(console.find("the server answered: " + refusal), std::string::npos) << console;
    EXPECT_EQ(console.find("too few for a track"), std::string::npos) << console;
}

// However many entries a play request walks past unfetched, it says so once; a new request says
// so again, but never stacks a second alert on one still up.
TEST_F(StreamWorkerTest, EachPlayRequestSaysOnceThatItsEntriesCouldNotBeFetched)
{
    server.emplace();
    const std::string refusal = RefusalText(*server, "gone-1");
    Launch(server->BaseUrl(), 1);
    SetQueue({ Song("gone-1"), Song("gone-2"), Song("gone-3") });

    auto walk = [&] {
        const int before = StreamRequests(*server);
        app->PlayOrPause(0);
        return WaitUntil([&] {
            return StreamRequests(*server) - before >= 3 && app->model.playState == 0
                && app->model.currentIndex == -1;
        });
    };
    auto alerts = [&] {
        return driver->Run([] {
            auto shown = UIAlertView::VisibleAlert();
            return std::tuple(shown ? shown->message().value_or("") : std::string("(none)"),
                UIAlertView::WaitingAlertCount());
        });
    };
    const auto once = std::tuple(ServerTextForAlert(refusal), 0);
    ASSERT_TRUE(walk());
    EXPECT_EQ(alerts(), once);
    // Again while that alert is still up.
    ASSERT_TRUE(walk());
    EXPECT_EQ(alerts(), once);
    // And once it was dismissed.
    EXPECT_TRUE(driver->AnswerAlert(std::string(DismissButtonTitle)));
    ASSERT_TRUE(walk());
    EXPECT_EQ(alerts(), once);
    EXPECT_TRUE(driver->AnswerAlert(std::string(DismissButtonTitle)));
}

struct TextBodyCase {
    const char* name;
    bool honourRanges; // the server answers the range with 206, else with 200
};

void PrintTo(const TextBodyCase& c, std::ostream* os) { *os << c.name; }

class TextBody : public StreamWorkerTest, public testing::WithParamInterface<TextBodyCase> { };

// An XML answer long enough to count as a track is the server's words, never a cache file. The
// request asks for the whole range on a connection of its own.
TEST_P(TextBody, IsNeverCached)
{
    std::string reply
        = "<?xml version=\"1.0\"?><r status=\"failed\">" + std::string(10'000, ' ') + "</r>";
    loopback.emplace();
    nettest::Resource resource(std::make_shared<const std::string>(reply));
    resource.contentType = "text/xml; charset=utf-8";
    resource.honourRanges = GetParam().honourRanges;
    loopback->Serve("/rest/stream.view", resource);
    ASSERT_NO_FATAL_FAILURE(Launch(loopback->Url(""), 1));
    SetQueue({ Song("xml-answer") });

    app->StartTrack({ .index = 0 });
    auto current = CurrentPlayer();
    fs::path partial = Cache() / PartialName("xml-answer");
    ASSERT_TRUE(WaitUntil([&] { return current->stopping && !fs::exists(partial); }));
    EXPECT_FALSE(fs::exists(Cache() / "xml-answer"));
    EXPECT_FALSE(current->fullyCached);
    EXPECT_EQ(loopback->Requests(), 1);
    EXPECT_EQ(loopback->LastRangeHeader(), "bytes=0-999999999");
    EXPECT_EQ(loopback->LastConnectionHeader(), "close");
}

INSTANTIATE_TEST_SUITE_P(Answers, TextBody,
    testing::Values(TextBodyCase { "PartialContent", true }, TextBodyCase { "WholeBody", false }),
    [](const testing::TestParamInfo<TextBodyCase>& p) { return std::string(p.param.name); });

struct UnsafeIdCase {
    const char* name;
    const char* id;
};

void PrintTo(const UnsafeIdCase& c, std::ostream* os) { *os << c.name; }

class UnsafeId : public StreamWorkerTest, public testing::WithParamInterface<UnsafeIdCase> { };

// An id that could name a file outside the cache folder streams and plays, and no file is made
// for it anywhere.
TEST_P(UnsafeId, StreamsWithoutACacheFile)
{
    fixtures::TemporaryFolder folder;
    auto files = audiotest::MakeFixture(folder, audiotest::Fixture::Cbr128Stereo, 3.0);
    playertest::Bytes mp3 = audiotest::ReadFile(files.mp3);
    loopback.emplace();
    nettest::Resource resource(
        std::make_shared<const std::string>(std::string(mp3.begin(), mp3.end())));
    resource.contentType = "audio/mpeg";
    loopback->Serve("/rest/stream.view", resource);
    ASSERT_NO_FATAL_FAILURE(Launch(loopback->Url(""), 1));
    SetQueue({ Song(GetParam().id, 3) });

    app->StartTrack({ .index = 0 });
    auto current = CurrentPlayer();
    // Fed to its end, played and released.
    ASSERT_TRUE(WaitUntil([&] { return current->stopping && current->cleanedUp; }));
    EXPECT_EQ(current->StatusText(), DownloadStatusText(std::int64_t(mp3.size()), 100));
    EXPECT_EQ(loopback->Requests(), 1);
    EXPECT_FALSE(current->fullyCached);
    EXPECT_EQ(FilesIn(Cache()), std::vector<std::string> {});
    for (const auto& entry : fs::recursive_directory_iterator(home->Path())) {
        std::string name = entry.path().filename().string();
        EXPECT_EQ(name.find("escape"), std::string::npos) << entry.path();
        EXPECT_EQ(name.find(".partial"), std::string::npos) << entry.path();
    }
}

INSTANTIATE_TEST_SUITE_P(Ids, UnsafeId,
    testing::Values(UnsafeIdCase { "ParentFolder", "../escape" },
        UnsafeIdCase { "Subfolder", "sub/escape" }, UnsafeIdCase { "DotDot", ".." },
        UnsafeIdCase { "Empty", "" }),
    [](const testing::TestParamInfo<UnsafeIdCase>& p) { return std::string(p.param.name); });

// A download of fewer than 8,192 bytes is no track: 5 s later the queue moves on, and nothing of
// it is cached.
TEST_F(StreamWorkerTest, ATrackUnderEightKilobytesMovesOnAfterFiveSeconds)
{
    loopback.emplace();
    nettest::Resource resource(std::make_shared<const std::string>(std::string(1000, '\0')));
    resource.contentType = "audio/mpeg";
    loopback->Serve("/rest/stream.view", resource);
    ASSERT_NO_FATAL_FAILURE(Launch(loopback->Url(""), 1));
    SetQueue({ Song("short-a"), Song("short-b") });

    Clock::time_point started = Clock::now();
    app->StartTrack({ .index = 0 });
    auto first = CurrentPlayer();
    ASSERT_TRUE(WaitUntil([&] { return loopback->Requests() >= 2; }));
    EXPECT_GE(Clock::now() - started, 5s);
    // The second is as short, and the queue ends after it.
    ASSERT_TRUE(
        WaitUntil([&] { return app->model.currentIndex == -1 && app->model.playState == 0; }));
    EXPECT_GE(Clock::now() - started, 10s);
    EXPECT_TRUE(first->disposed);
    EXPECT_EQ(loopback->Requests(), 2);
    EXPECT_TRUE(NoPartialFileIn(Cache()));
    EXPECT_EQ(FilesIn(Cache()), std::vector<std::string> {});
}

// A player fetched ahead stops reading once its buffers are full; replaced by another, its feed
// loop ends and its unfinished download is deleted, while the new one's stays.
TEST_F(StreamWorkerTest, ThePartialFileIsDeletedWhenThePlayerIsReplaced)
{
    fixtures::TemporaryFolder folder;
    playertest::Bytes mp3 = audiotest::ReadFile(playertest::MakeNarrowFrameMp3(folder, 600.0));
    // Larger than all the buffers of a player hold.
    std::size_t ringBytes = StreamingPlayback::BufferCount
        * StreamingPlayback::PacketDescriptionCount * playertest::NarrowFrameBytes;
    ASSERT_GT(mp3.size(), ringBytes + 4 * StreamChunkBytes);
    loopback.emplace();
    nettest::Resource resource(
        std::make_shared<const std::string>(std::string(mp3.begin(), mp3.end())));
    resource.contentType = "audio/mpeg";
    loopback->Serve("/rest/stream.view", resource);
    ASSERT_NO_FATAL_FAILURE(Launch(loopback->Url(""), 1));
    SetQueue({ Song("now"), Song("ahead-a"), Song("ahead-b") });

    app->StartTrack({ .index = 1, .prefetch = true });
    fs::path partialA = Cache() / PartialName("ahead-a");
    ASSERT_TRUE(WaitUntil([&] {
        std::error_code error;
        return fs::file_size(partialA, error) >= ringBytes && !error;
    }));
    auto replaced = app->model.nextPlayer.load();
    ASSERT_TRUE(replaced);
    EXPECT_TRUE(replaced->holdPaused);

    app->StartTrack({ .index = 2, .prefetch = true });
    ASSERT_TRUE(WaitUntil([&] { return !fs::exists(partialA); }));
    EXPECT_TRUE(replaced->disposed);
    EXPECT_FALSE(fs::exists(Cache() / "ahead-a"));
    EXPECT_TRUE(WaitUntil([&] { return fs::exists(Cache() / PartialName("ahead-b")); }));
}

// A player let go while its worker is on the way to its download: the download that replaced it
// already writes the track's partial file, which the late one leaves alone, so the whole track
// still becomes the cache file.
TEST_F(StreamWorkerTest, ADownloadLetGoLeavesThePartialFileOfTheOneThatReplacedIt)
{
    server.emplace();
    auto songs = LongSongs(*server, 1);
    ASSERT_EQ(songs.size(), 1u);
    std::string bytes = ServerBytes(*server, songs[0]->id);
    // Past the middle, so an answered range never reaches the stall point again.
    server->Set("stall-after=" + std::to_string(bytes.size() * 3 / 5));
    ASSERT_NO_FATAL_FAILURE(Launch(server->BaseUrl(), 1));
    SetQueue(songs);

    app->StartTrack({ .index = 0 });
    auto current = CurrentPlayer();
    server->AwaitStalled(1);
    ASSERT_TRUE(fs::exists(Cache() / PartialName(songs[0]->id)));
    auto letGo = std::make_shared<StreamingPlayback>();
    letGo->item = songs[0];
    letGo->Shutdown();
    auto worker = platform::BackgroundWorker::Create();
    PlaybackOf(*app).DownloadAndStream(*worker, letGo);
    server->Release("stall-after");

    // The feed ends once the download has kept or deleted its file.
    ASSERT_TRUE(WaitUntil([&] { return current->feedEnded.load(); }));
    EXPECT_TRUE(current->fullyCached);
    EXPECT_TRUE(ReadText(Cache() / songs[0]->id) == bytes);
    EXPECT_FALSE(fs::exists(Cache() / PartialName(songs[0]->id)));
    EXPECT_TRUE(WaitUntil([&] { return letGo->cleanedUp.load(); }));
}

struct SameTrackCase {
    const char* name;
    int repeatMode;
    bool entryTwice; // the queue holds the same entry object twice
};

void PrintTo(const SameTrackCase& c, std::ostream* os) { *os << c.name; }

class SameTrackNext : public StreamWorkerTest,
                      public testing::WithParamInterface<SameTrackCase> { };

// When the next entry is the playing one again, nothing is fetched ahead: the next buffer label
// shows what the current one does.
TEST_P(SameTrackNext, CopiesTheBufferLabelInsteadOfFetchingAhead)
{
    server.emplace();
    auto songs = LongSongs(*server, 1);
    ASSERT_EQ(songs.size(), 1u);
    ASSERT_NO_FATAL_FAILURE(Launch(server->BaseUrl(), 1));
    app->model.repeatMode = GetParam().repeatMode;
    if (GetParam().entryTwice)
        SetQueue({ songs[0], songs[0] });
    else
        SetQueue({ songs[0] });
    int before = StreamRequests(*server);

    app->StartTrack({ .index = 0 });
    auto current = CurrentPlayer();
    // Past the download's own reset of the label.
    ASSERT_TRUE(WaitUntil([&] { return current->StatusText() != BufferPlaceholder; }));
    // The display writes the current track's label every second (and, with repeat off, the
    // placeholder into the next one), so the copy shows as the two labels agreeing.
    ASSERT_TRUE(WaitUntil([&] {
        return driver->Run([&] {
            const auto shown = app->lblBuffer()->text().value_or("");
            return !shown.empty() && shown != BufferPlaceholder
                && app->lblNextBuffer()->text() == shown;
        });
    }));
    EXPECT_EQ(app->model.player.load(), current);
    EXPECT_EQ(app->model.nextPlayer.load(), nullptr);
    EXPECT_EQ(StreamRequests(*server) - before, 1);
}

INSTANTIATE_TEST_SUITE_P(Queues, SameTrackNext,
    testing::Values(
        SameTrackCase { "RepeatOne", 1, false }, SameTrackCase { "SameEntryTwice", 0, true }),
    [](const testing::TestParamInfo<SameTrackCase>& p) { return std::string(p.param.name); });

struct EvictionCase {
    const char* name;
    bool otherFileToEvict; // besides the playing track, an older file that can make the room
    bool aheadCached; // so the track fetched ahead gets its cache file
};

void PrintTo(const EvictionCase& c, std::ostream* os) { *os << c.name; }

class EvictionWhilePlaying : public StreamWorkerTest,
                             public testing::WithParamInterface<EvictionCase> { };

// Making room for the track fetched ahead never deletes the cached track that plays, even when it
// is the oldest file; when only that file could make the room, the track ahead streams without a
// cache file.
TEST_P(EvictionWhilePlaying, LeavesThePlayingTracksFile)
{
    fixtures::TemporaryFolder folder;
    playertest::Bytes playing = audiotest::ReadFile(playertest::MakeNarrowFrameMp3(folder, 60.0));
    playertest::Bytes ahead = audiotest::ReadFile(playertest::MakeNarrowFrameMp3(folder, 10.0));
    fs::create_directories(Cache());
    audiotest::WriteFile(Cache() / "playing", playing);
    fs::last_write_time(Cache() / "playing", fs::file_time_type::clock::now() - 3h);
    if (GetParam().otherFileToEvict) {
        // Sparse: the cache is all but full, so the room needs more than the playing file.
        std::int64_t filler = 1'000'000'000 - 5'000'000 - std::int64_t(playing.size());
        {
            std::ofstream(Cache() / "filler").put('x');
        }
        fs::resize_file(Cache() / "filler", std::uintmax_t(filler));
        fs::last_write_time(Cache() / "filler", fs::file_time_type::clock::now() - 1h);
    }
    loopback.emplace();
    nettest::Resource resource(
        std::make_shared<const std::string>(std::string(ahead.begin(), ahead.end())));
    resource.contentType = "audio/mpeg";
    loopback->Serve("/rest/stream.view", resource);
    ASSERT_NO_FATAL_FAILURE(Launch(loopback->Url(""), 1));
    if (!GetParam().otherFileToEvict)
        app->model.cacheReserveBytes = 1'000'000'000 - std::int32_t(playing.size() / 2);
    SetQueue({ Song("playing", 60), Song("ahead", 10) });

    app->StartTrack({ .index = 0 });
    auto current = CurrentPlayer();
    ASSERT_TRUE(WaitUntil([&] { return current->started.load(); }));
    // Paused, the track stays the one that plays however long a loaded machine takes to get to
    // the next entry, which the program itself fetches ahead once the track is fed.
    current->Pause();
    std::shared_ptr<StreamingPlayback> held;
    ASSERT_TRUE(WaitUntil([&] {
        held = app->model.nextPlayer.load();
        return held && held->stopping;
    }));
    EXPECT_EQ(app->model.player.load(), current);
    EXPECT_EQ(loopback->Requests(), 1);
    EXPECT_TRUE(NoPartialFileIn(Cache()));
    EXPECT_EQ(ReadText(Cache() / "playing"), std::string(playing.begin(), playing.end()));
    if (GetParam().aheadCached) {
        EXPECT_TRUE(WaitUntil([&] { return fs::exists(Cache() / "ahead"); }));
        EXPECT_EQ(FilesIn(Cache()), (std::vector<std::string> { "ahead", "playing" }));
    } else {
        EXPECT_EQ(FilesIn(Cache()), std::vector<std::string> { "playing" });
    }
}

INSTANTIATE_TEST_SUITE_P(Caches, EvictionWhilePlaying,
    testing::Values(EvictionCase { "AnotherFileMakesTheRoom", true, true },
        EvictionCase { "OnlyThePlayingFileWould", false, false }),
    [](const testing::TestParamInfo<EvictionCase>& p) { return std::string(p.param.name); });

// A track larger than the room made for every download gets room of its own size: the cache stays
// within its bound once the track is cached.
TEST_F(StreamWorkerTest, ATrackLargerThanTheReserveKeepsTheCacheWithinItsBound)
{
    fixtures::TemporaryFolder folder;
    playertest::Bytes mp3 = audiotest::ReadFile(playertest::MakeNarrowFrameMp3(folder, 60.0));
    const std::int32_t reserve = 50'000;
    ASSERT_GT(mp3.size(), 2u * reserve);
    const std::int64_t bound = 1'000'000'000;
    fs::create_directories(Cache());
    // Sparse, and leaving more than the reserve free but less than the track.
    {
        std::ofstream(Cache() / "older").put('x');
    }
    fs::resize_file(Cache() / "older", std::uintmax_t(bound - 2 * reserve));
    fs::last_write_time(Cache() / "older", fs::file_time_type::clock::now() - 1h);
    loopback.emplace();
    nettest::Resource resource(
        std::make_shared<const std::string>(std::string(mp3.begin(), mp3.end())));
    resource.contentType = "audio/mpeg";
    loopback->Serve("/rest/stream.view", resource);
    ASSERT_NO_FATAL_FAILURE(Launch(loopback->Url(""), 1));
    app->model.cacheReserveBytes = reserve;
    SetQueue({ Song("large", 60) });

    app->StartTrack({ .index = 0 });
    auto current = CurrentPlayer();
    ASSERT_TRUE(WaitUntil([&] { return current->fullyCached.load(); }));
    EXPECT_EQ(FilesIn(Cache()), std::vector<std::string> { "large" });
    EXPECT_LE(GetDirectorySize(Cache()), bound);
}

// A server that announces a track larger than the whole bound empties nothing: the track
// streams uncached and every cached file stays.
TEST_F(StreamWorkerTest, AnAnnouncedLengthAboveTheBoundEvictsNothing)
{
    fixtures::TemporaryFolder folder;
    playertest::Bytes mp3 = audiotest::ReadFile(playertest::MakeNarrowFrameMp3(folder, 10.0));
    fs::create_directories(Cache());
    std::vector<std::string> cached;
    for (int i = 0; i < 10; ++i) {
        cached.push_back("cached-" + std::to_string(i));
        WriteText(Cache() / cached.back(), std::string(4096, 'x'));
        fs::last_write_time(
            Cache() / cached.back(), fs::file_time_type::clock::now() - 1h * (10 - i));
    }
    loopback.emplace();
    nettest::Resource resource(
        std::make_shared<const std::string>(std::string(mp3.begin(), mp3.end())));
    resource.contentType = "audio/mpeg";
    resource.toldSize = 10'000'000'000;
    loopback->Serve("/rest/stream.view", resource);
    Launch(loopback->Url(""), 1);
    SetQueue({ Song("huge", 10) });

    app->StartTrack({ .index = 0 });
    auto current = CurrentPlayer();
    ASSERT_TRUE(
        WaitUntil([&] { return current->stopping && !fs::exists(Cache() / "huge.partial"); }));
    EXPECT_EQ(FilesIn(Cache()), cached);
}

struct GrowingCase {
    const char* name;
    bool olderFileToEvict; // besides a file in use that fills the cache all but a little
};

void PrintTo(const GrowingCase& c, std::ostream* os) { *os << c.name; }

class GrowingDownload : public StreamWorkerTest,
                        public testing::WithParamInterface<GrowingCase> { };

// A download without a length makes room as it grows, so the folder never passes its bound:
// older files go, and when only a file in use could make the room, the track goes on uncached.
TEST_P(GrowingDownload, KeepsTheFolderWithinItsBound)
{
    fixtures::TemporaryFolder folder;
    playertest::Bytes mp3 = audiotest::ReadFile(playertest::MakeNarrowFrameMp3(folder, 300.0));
    const std::int64_t body = std::int64_t(mp3.size());
    const std::int64_t bound = 1'000'000'000;
    fs::create_directories(Cache());
    // Sparse files: the cache is all but full at no cost.
    auto sparse = [&](const std::string& name, std::int64_t size, std::chrono::hours age) {
        {
            std::ofstream(Cache() / name).put('x');
        }
        fs::resize_file(Cache() / name, std::uintmax_t(size));
        fs::last_write_time(Cache() / name, fs::file_time_type::clock::now() - age);
    };
    std::int64_t older = GetParam().olderFileToEvict ? body : 0;
    sparse("in-use", bound - body / 4 - older, 2h);
    if (older > 0)
        sparse("older", older, 1h);
    CacheFileInUse held(Cache() / "in-use");
    loopback.emplace();
    nettest::Resource resource(
        std::make_shared<const std::string>(std::string(mp3.begin(), mp3.end())));
    resource.contentType = "audio/mpeg";
    resource.announceLength = false;
    loopback->Serve("/rest/stream.view", resource);
    Launch(loopback->Url(""), 1);
    app->model.cacheReserveBytes = std::int32_t(body / 16);
    SetQueue({ Song("growing", 300) });

    std::int64_t largest = 0;
    app->StartTrack({ .index = 0 });
    auto current = CurrentPlayer();
    ASSERT_TRUE(WaitUntil([&] {
        largest = std::max(largest, GetDirectorySize(Cache()));
        return current->stopping && !fs::exists(Cache() / "growing.partial");
    }));
    EXPECT_LE(largest, bound);
    EXPECT_LE(GetDirectorySize(Cache()), bound);
    EXPECT_TRUE(fs::exists(Cache() / "in-use"));
    EXPECT_EQ(fs::exists(Cache() / "growing"), GetParam().olderFileToEvict);
}

INSTANTIATE_TEST_SUITE_P(Caches, GrowingDownload,
    testing::Values(GrowingCase { "OlderFilesMakeTheRoom", true },
        GrowingCase { "OnlyAFileInUseWould", false }),
    [](const testing::TestParamInfo<GrowingCase>& p) { return std::string(p.param.name); });

struct BodyCase {
    const char* name;
    std::function<std::string(const std::string& mp3)> body;
    bool cached;
};

void PrintTo(const BodyCase& c, std::ostream* os) { *os << c.name; }

class BodyKinds : public StreamWorkerTest, public testing::WithParamInterface<BodyCase> { };

// Only a body of MP3 frames and tags becomes a cache file; one with anything else in it is fed
// to the player all the same, and leaves no file.
TEST_P(BodyKinds, OnlyAnMp3BodyBecomesACacheFile)
{
    fixtures::TemporaryFolder folder;
    auto files = audiotest::MakeFixture(folder, audiotest::Fixture::Id3Picture, 3.0);
    playertest::Bytes mp3 = audiotest::ReadFile(files.mp3);
    std::string body = GetParam().body(std::string(mp3.begin(), mp3.end()));
    loopback.emplace();
    nettest::Resource resource(std::make_shared<const std::string>(body));
    resource.contentType = "audio/mpeg";
    loopback->Serve("/rest/stream.view", resource);
    ASSERT_NO_FATAL_FAILURE(Launch(loopback->Url(""), 1));
    SetQueue({ Song("body", 3) });

    app->StartTrack({ .index = 0 });
    auto current = CurrentPlayer();
    ASSERT_TRUE(
        WaitUntil([&] { return current->stopping && !fs::exists(Cache() / "body.partial"); }));
    EXPECT_EQ(fs::exists(Cache() / "body"), GetParam().cached);
    if (GetParam().cached) {
        EXPECT_TRUE(WaitUntil([&] {
            return current->fullyCached
                && current->StatusText() == CachedStatusText(std::int64_t(body.size()));
        }));
    } else {
        EXPECT_FALSE(current->fullyCached);
        EXPECT_EQ(current->StatusText(), DownloadStatusText(std::int64_t(body.size()), 100));
    }
}

std::string ApeTag()
{
    std::string footer = "APETAGEX";
    auto little = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            footer.push_back(char((v >> (8 * i)) & 0xFF));
    };
    little(2000); // version
    little(32); // the footer alone
    little(0); // no items
    little(0); // flags: a footer
    footer.append(8, '\0');
    return footer;
}

INSTANTIATE_TEST_SUITE_P(Bodies, BodyKinds,
    testing::Values(
        BodyCase { "Mp3WithTags", [](const std::string& mp3) { return mp3 + ApeTag(); }, true },
        BodyCase { "RandomBytes",
            [](const std::string& mp3) {
                std::string random(mp3.size(), '\0');
                std::uint32_t state = 12345;
                for (char& c : random) {
                    state = state * 1664525u + 1013904223u;
                    c = char(state >> 24);
                }
                return random;
            },
            false },
        BodyCase { "TurnsIntoAPageHalfWay",
            [](const std::string& mp3) {
                std::string page = mp3.substr(0, mp3.size() / 2);
                while (page.size() < mp3.size())
                    page += "<html><body><p>The service is down for "
                            "maintenance.</p></body></html>\n";
                return page;
            },
            false }),
    [](const testing::TestParamInfo<BodyCase>& p) { return std::string(p.param.name); });

struct UnreachableCase {
    const char* name;
    int repeatMode;
    int secondTries; // how often the second entry was tried before playback stopped
};

void PrintTo(const UnreachableCase& c, std::ostream* os) { *os << c.name; }

class UnreachableServer : public StreamWorkerTest,
                          public testing::WithParamInterface<UnreachableCase> { };

// With the server out of reach every entry fails in turn, each with a line naming it; playback
// then stops (with the queue repeated, after one pass; with one entry repeated, after its one
// try) and says so once.
TEST_P(UnreachableServer, StopsWithOneAlertAndALinePerTrack)
{
    // Bound but not listening: every connection to it is refused.
    int refusing = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(refusing, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(refusing, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(refusing, reinterpret_cast<sockaddr*>(&address), &length), 0);
    ASSERT_NO_FATAL_FAILURE(
        Launch("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)), 1));
    app->model.repeatMode = GetParam().repeatMode;
    SetQueue({ Song("first"), Song("second") });

    testing::internal::CaptureStderr();
    app->PlayOrPause(0);
    bool stopped = WaitUntil([&] {
        return app->model.playState == 0 && app->model.currentIndex == -1
            && driver->Run([] { return bool(UIAlertView::VisibleAlert()); });
    });
    std::string console = testing::internal::GetCapturedStderr();
    ::close(refusing);
    ASSERT_TRUE(stopped) << "play state " << app->model.playState << ", index "
                         << app->model.currentIndex << "\n"
                         << console;
    auto count = [&](const std::string& text) {
        int n = 0;
        for (auto at = console.find(text); at != std::string::npos; at = console.find(text, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("Could not fetch \"Song first\""), 1) << console;
    EXPECT_EQ(count("Could not fetch \"Song second\""), GetParam().secondTries) << console;
    auto [title, message, waiting] = driver->Run([] {
        auto alert = UIAlertView::VisibleAlert();
        return std::tuple(alert->title(), alert->message(), UIAlertView::WaitingAlertCount());
    });
    EXPECT_EQ(title, std::string(AlertTitle));
    EXPECT_EQ(message, std::string(NoAnswerMessage));
    EXPECT_EQ(waiting, 0);
    EXPECT_TRUE(driver->AnswerAlert(std::string(DismissButtonTitle)));
}

INSTANTIATE_TEST_SUITE_P(Repeats, UnreachableServer,
    testing::Values(UnreachableCase { "RepeatOff", 0, 1 }, UnreachableCase { "RepeatOne", 1, 0 },
        UnreachableCase { "RepeatAll", 2, 1 }),
    [](const testing::TestParamInfo<UnreachableCase>& p) { return std::string(p.param.name); });
