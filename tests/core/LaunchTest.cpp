/*
 * Exercises the application delegate's launch and exit inside a temporary documents folder. A test
 * writes settings, queue or trust files, launches through fixtures::LaunchController, and reads
 * the controller's state on the UI thread through driver->Run. The fixture terminates a launched
 * app in TearDown unless the test already did, so exit-time saving can be checked. Further tests
 * compare the outlet table and the event wiring, with its place among the launch steps, against
 * fixed lists, and check the layout of some views.
 */
#include "TemporaryDocuments.h"

#include "app/AppEntry.h"
#include "core/AppDelegate.h"
#include "core/CertificateTrust.h"
#include "core/DefaultServer.h"
#include "core/DocumentsLayout.h"
#include "core/NavContDelegate.h"
#include "core/SettingsConversions.h"
#include "core/StateFiles.h"
#include "fixtures/LaunchedApp.h"
#include "platform/foundation/Failure.h"
#include "platform/runtime/ClassInfo.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UISlider.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/testing/UITestDriver.h"
#include "playback/PlaybackController.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace {

std::string SettingsWith(const std::string& members)
{
    // Wraps the given members in a settings document holding one AppSettings record, the shape of
    // the settings file.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AppSettingsList>\n  <AppSettings>\n"
        + members + "\n  </AppSettings>\n</AppSettingsList>\n";
}

std::vector<std::shared_ptr<NavItem>> TwoSongs()
{
    // Both items are marked as non-folders so they can stand as queue entries.
    auto first = std::make_shared<NavItem>("First song", "song-1");
    first->isFolder = false;
    auto second = std::make_shared<NavItem>("Second song", "song-2");
    second->isFolder = false;
    return { first, second };
}

std::vector<std::string> EntryIds(const std::vector<std::shared_ptr<NavItem>>& items)
{
    // Queues are compared by entry id alone, in order.
    std::vector<std::string> ids;
    for (const auto& item : items)
        ids.push_back(item->entryId);
    return ids;
}

class LaunchTest : public TemporaryDocuments {
protected:
    void SetUp() override
    {
        TemporaryDocuments::SetUp();
        // The documents folder is created up front so tests can write files into it before launch.
        std::filesystem::create_directories(documents);
    }

    void TearDown() override
    {
        // The app is terminated only once: a test that already called Terminate has set
        // terminated, and driver stays null when Launch never ran.
        if (driver && !terminated)
            driver->Terminate();
        driver.reset();
        TemporaryDocuments::TearDown();
    }

    void Launch()
    {
        // LaunchController fills driver and returns the delegate. The ASSERT inside this helper
        // only returns from it, so callers wrap Launch in ASSERT_NO_FATAL_FAILURE.
        controller = fixtures::LaunchController(driver);
        ASSERT_NE(controller, nullptr);
    }

    int Terminate()
    {
        terminated = true;
        return driver->Terminate();
    }

    std::vector<std::shared_ptr<NavItem>> Queue()
    {
        // The items are copied under the queue's monitor on the UI thread, so the test gets a
        // snapshot rather than a live list.
        return driver->Run([&] {
            std::lock_guard lock(controller->model.queue->monitor);
            return controller->model.queue->items;
        });
    }

    std::filesystem::path QueuePath() const { return documents / QueueFile; }

    std::unique_ptr<UITestDriver> driver;
    std::shared_ptr<AppDelegate> controller;
    bool terminated = false;
};

TEST_F(LaunchTest, FirstStartUsesTheDefaultsAndShowsAnEmptyQueueWithNothingToPlay)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    struct Seen {
        std::string serverAddress, userName, encodedPassword;
        std::int32_t maxQueueLength;
        std::int64_t cacheLimitGb;
        bool restoreQueue, markCachedTracks, pauseOnRouteChange;
        std::int32_t currentIndex, playState;
        bool timerEnabled, timerAutoReset;
    };
    // All values are read in one Run call, so they come from the same moment on the UI thread.
    Seen seen = driver->Run([&] {
        auto& c = *controller;
        return Seen { c.model.Account().serverAddress, c.model.Account().userName,
            c.model.Account().encodedPassword, c.model.maxQueueLength, c.model.cacheLimitGb.load(),
            c.restoreQueue, c.model.markCachedTracks, PlaybackOf(c).pauseOnRouteChange,
            c.model.currentIndex.load(), c.model.playState.load(),
            PlaybackOf(c).startDelayTimer.Enabled(), PlaybackOf(c).startDelayTimer.AutoReset() };
    });
    EXPECT_EQ(seen.serverAddress, DefaultServerAddress);
    EXPECT_EQ(seen.userName, DefaultServerUserName);
    EXPECT_EQ(seen.encodedPassword, "enc:");
    EXPECT_EQ(seen.maxQueueLength, 100);
    EXPECT_EQ(seen.cacheLimitGb, 1);
    EXPECT_TRUE(seen.restoreQueue);
    EXPECT_TRUE(seen.markCachedTracks);
    EXPECT_FALSE(seen.pauseOnRouteChange);
    // With an empty queue the current index is -1 and the play state is 0.
    EXPECT_EQ(seen.currentIndex, -1);
    EXPECT_EQ(seen.playState, 0);
    EXPECT_FALSE(seen.timerEnabled);
    EXPECT_FALSE(seen.timerAutoReset);
    EXPECT_TRUE(Queue().empty());
    EXPECT_TRUE(CertificateTrust::Shared().TrustedCertificates().empty());

    // With nothing queued, the play, shuffle, repeat and stop buttons start disabled, while the
    // artists button is enabled.
    for (const char* name : { "btnPlay", "btnShuffle", "btnRepeat", "btnStop" })
        EXPECT_FALSE(
            driver->IsEnabled(driver->Outlet<UIBarButtonItem>(Ref<Object>(controller), name)))
            << name;
    EXPECT_TRUE(
        driver->IsEnabled(driver->Outlet<UIBarButtonItem>(Ref<Object>(controller), "btnArtists")));

    driver->Run([&] {
        EXPECT_TRUE(controller->btnCancelNowPlayingActivity()->isHidden());
        EXPECT_TRUE(controller->lblTimeLabel()->isHidden());
        for (const auto& label : { controller->lblTrackTitle(), controller->lblWatermark(),
                 controller->lblArtist(), controller->lblAlbum(), controller->lblTrackInfo(),
                 controller->lblTimeLeft(), controller->lblBuffer() })
            EXPECT_EQ(label->text().value_or(""), "");

        // The queue and its controls cover the track information and fill the screen.
        CGRect queueFrame = controller->vwQueueAndControls()->frame();
        EXPECT_EQ(queueFrame.origin.x, 0);
        EXPECT_EQ(queueFrame.origin.y, 0);
        EXPECT_EQ(queueFrame.size.width, 320);
        EXPECT_EQ(queueFrame.size.height, 416);
        // The track-information panel keeps its height of 107 even though the queue view covers
        // it.
        EXPECT_EQ(controller->vwTrackInfo()->frame().size.height, 107);
        CGRect overlay = controller->darkOverlayMain()->frame();
        EXPECT_EQ(overlay.origin.x, 0);
        EXPECT_EQ(overlay.origin.y, 0);
        EXPECT_EQ(overlay.size.height, 416);

        // The queue screen is the first screen, shown in the key window below the status strip.
        auto navigation = controller->ncMain();
        EXPECT_EQ(navigation->topViewController(), controller->vcNowPlaying());
        EXPECT_EQ(navigation->view()->superview(), controller->window());
        EXPECT_EQ(navigation->view()->frame().origin.y, 20);
        EXPECT_EQ(UIWindow::keyWindow(), controller->window().Shared());
    });
}

TEST_F(LaunchTest, SavedStateIsLoadedAndTheSelectedProfileCopied)
{
    // The settings select the second server slot, so that slot's address, user and password become
    // the account.
    WriteText(documents / SettingsFile, SettingsWith(R"(
    <server2>
      <address>http://music.example:8080/</address>
      <userName>anna</userName>
      <password>pw</password>
    </server2>
    <selectedServer>Server2</selectedServer>
    <markCachedTracks>false</markCachedTracks>
    <pauseOnRouteChange>true</pauseOnRouteChange>)"));
    auto songs = TwoSongs();
    SaveQueue(songs, QueueFile);
    // The trusted list file is read at launch; only the host of its one entry is checked below.
    SaveTrustedCertificates({ { "music.example", "certificate text" } }, TrustedCertificatesFile);

    ASSERT_NO_FATAL_FAILURE(Launch());
    struct Seen {
        std::string serverAddress, userName, encodedPassword;
        bool markCachedTracks, pauseOnRouteChange;
    };
    Seen seen = driver->Run([&] {
        auto& c = *controller;
        return Seen { c.model.Account().serverAddress, c.model.Account().userName,
            c.model.Account().encodedPassword, c.model.markCachedTracks,
            PlaybackOf(c).pauseOnRouteChange };
    });
    // The trailing slash of the stored address is dropped when the profile is copied into the
    // account.
    EXPECT_EQ(seen.serverAddress, "http://music.example:8080");
    EXPECT_EQ(seen.userName, "anna");
    // The plain stored password pw reaches the account in its encoded form.
    EXPECT_EQ(seen.encodedPassword, "enc:7077");
    EXPECT_FALSE(seen.markCachedTracks);
    EXPECT_TRUE(seen.pauseOnRouteChange);
    EXPECT_EQ(EntryIds(Queue()), EntryIds(songs));
    auto trusted = CertificateTrust::Shared().TrustedCertificates();
    ASSERT_EQ(trusted.size(), 1u);
    EXPECT_EQ(trusted[0].host, "music.example");
}

TEST_F(LaunchTest, AnUnreadableSettingsRecordSelectsTheDefaultProfileNotTheFirst)
{
    // A slot with no name fails the whole read, so the launch starts from the defaults.
    WriteText(documents / SettingsFile, SettingsWith(R"(
    <server1><address>http://first.example</address><userName>first</userName></server1>
    <selectedServer>Server8</selectedServer>
    <maxQueueLength>42</maxQueueLength>)"));
    // Neither the first slot nor the stored maxQueueLength of 42 is used, so the defaults stand,
    // including the length of 100.
    ASSERT_NO_FATAL_FAILURE(Launch());
    auto [address, user, length] = driver->Run([&] {
        return std::tuple(controller->model.Account().serverAddress,
            controller->model.Account().userName, controller->model.maxQueueLength.load());
    });
    EXPECT_EQ(address, DefaultServerAddress);
    EXPECT_EQ(user, DefaultServerUserName);
    EXPECT_EQ(length, 100);
}

// One pair of stored limits, given as raw text, with the integers launch should make of them.
struct StoredLimits {
    const char* name;
    const char* maxQueueLength;
    const char* cacheLimitGb;
    std::int32_t expectedQueueLength;
    std::int64_t expectedCacheLimitGb;
};

void PrintTo(const StoredLimits& limits, std::ostream* out) { *out << limits.name; }

// Reuses the launch fixture with a parameter, so each case gets a fresh documents folder and an
// exit in TearDown.
class StoredLimitsTest : public LaunchTest, public testing::WithParamInterface<StoredLimits> { };

TEST_P(StoredLimitsTest, FloatsBecomeIntegersByTruncationWithinRange)
{
    const StoredLimits& limits = GetParam();
    // Both values are written as raw element text, so forms such as 99.9 or nan reach the
    // conversion unchanged.
    WriteText(documents / SettingsFile,
        SettingsWith(std::string("<maxQueueLength>") + limits.maxQueueLength
            + "</maxQueueLength><cacheLimitGb>" + limits.cacheLimitGb + "</cacheLimitGb>"));
    ASSERT_NO_FATAL_FAILURE(Launch());
    auto [length, limit] = driver->Run([&] {
        return std::pair(
            controller->model.maxQueueLength.load(), controller->model.cacheLimitGb.load());
    });
    EXPECT_EQ(length, limits.expectedQueueLength);
    EXPECT_EQ(limit, limits.expectedCacheLimitGb);
}

// Worked cases: 99.9 truncates to 99 and 1.9 to 1, while 0.5 becomes 0 and nan becomes 0. 1e30
// clamps to the int32 maximum for the queue and to MaxCacheLimitGb for the cache. -1e30 clamps to
// the int32 minimum and to minus MaxCacheLimitGb.
INSTANTIATE_TEST_SUITE_P(Launch, StoredLimitsTest,
    testing::Values(StoredLimits { "Fractions", "99.9", "1.9", 99, 1 },
        StoredLimits { "BelowOne", "0.5", "0.5", 0, 0 },
        StoredLimits { "NotANumber", "nan", "nan", 0, 0 },
        StoredLimits {
            "Huge", "1e30", "1e30", std::numeric_limits<std::int32_t>::max(), MaxCacheLimitGb },
        StoredLimits { "HugeNegative", "-1e30", "-1e30", std::numeric_limits<std::int32_t>::min(),
            -MaxCacheLimitGb }),
    [](const testing::TestParamInfo<StoredLimits>& info) { return info.param.name; });

TEST_F(LaunchTest, ExitSavesTheQueueAsItIsThen)
{
    auto songs = TwoSongs();
    SaveQueue(songs, QueueFile);
    ASSERT_NO_FATAL_FAILURE(Launch());
    auto added = std::make_shared<NavItem>("Third song", "song-3");
    // The queue is changed in place under its monitor: the first song is removed and a third one
    // appended. Exit must save this state, not the one loaded at launch.
    driver->Run([&] {
        std::lock_guard lock(controller->model.queue->monitor);
        controller->model.queue->items.erase(controller->model.queue->items.begin());
        controller->model.queue->items.push_back(added);
    });
    EXPECT_EQ(Terminate(), 0);

    auto saved = LoadQueue(QueueFile);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(EntryIds(*saved), (std::vector { songs[1]->entryId, added->entryId }));
    // No file but the queue is left in the folder (the queue rows make the favourites folder).
    std::vector<std::string> names;
    // Only regular files are listed, so folders such as the favourites folder are left out of the
    // comparison.
    for (const auto& entry : std::filesystem::directory_iterator(documents))
        if (!entry.is_directory())
            names.push_back(entry.path().filename().string());
    // The queue file is the only file left in the folder.
    EXPECT_EQ(names, std::vector<std::string> { std::string(QueueFile) });
}

TEST_F(LaunchTest, FirstStartSavesAnEmptyQueueAtExit)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    EXPECT_EQ(Terminate(), 0);
    // Even with an empty queue a file is written at exit, and it loads as an empty list.
    auto saved = LoadQueue(QueueFile);
    ASSERT_TRUE(saved.has_value());
    EXPECT_TRUE(saved->empty());
}

TEST_F(LaunchTest, WithRestoreOffTheQueueStartsEmptyAndItsFileIsGoneAfterExit)
{
    WriteText(documents / SettingsFile, SettingsWith("<restoreQueue>false</restoreQueue>"));
    SaveQueue(TwoSongs(), QueueFile);
    ASSERT_TRUE(std::filesystem::exists(QueuePath()));

    ASSERT_NO_FATAL_FAILURE(Launch());
    // restoreQueue comes from the settings, and with it off the two saved songs are not loaded.
    EXPECT_FALSE(driver->Run([&] { return controller->restoreQueue; }));
    EXPECT_TRUE(Queue().empty());
    EXPECT_EQ(Terminate(), 0);
    // With restore off, exit removes the queue file rather than saving an empty one.
    EXPECT_FALSE(std::filesystem::exists(QueuePath()));
}

TEST_F(LaunchTest, ADamagedQueueFileSurvivesBesideTheQueueSavedAtExit)
{
    SaveQueue(TwoSongs(), QueueFile);
    std::string whole = ReadText(QueuePath());
    // Cutting the saved text in half leaves a file that cannot be read as a queue.
    std::string damaged = whole.substr(0, whole.size() / 2);
    WriteText(QueuePath(), damaged);
    // A file already sits at the name the damaged queue is moved to; the checks below expect it to
    // be replaced by the damaged text.
    std::filesystem::path kept = documents / "queue.xml.unreadable";
    WriteText(kept, "kept from an older run");

    // stderr is captured across launch and exit so the mentions of the moved file can be counted.
    testing::internal::CaptureStderr();
    ASSERT_NO_FATAL_FAILURE(Launch());
    EXPECT_TRUE(Queue().empty());
    EXPECT_EQ(Terminate(), 0);
    std::string console = testing::internal::GetCapturedStderr();

    // The damaged text now sits under the .unreadable name, and exit saved a fresh empty queue
    // under the usual name.
    EXPECT_EQ(ReadText(kept), damaged);
    auto saved = LoadQueue(QueueFile);
    ASSERT_TRUE(saved.has_value());
    EXPECT_TRUE(saved->empty());
    std::size_t first = console.find("queue.xml.unreadable");
    EXPECT_NE(first, std::string::npos) << console;
    // The name appears in the console exactly once: one report of the move, with no second mention
    // at exit.
    EXPECT_EQ(console.find("queue.xml.unreadable", first + 1), std::string::npos) << console;
}

TEST_F(LaunchTest, LaunchRemovesTheTemporaryFilesOfSavesKilledMidwayAndNothingElse)
{
    // Each leftover is a dot, a state file's name, a dot and six letters or digits. Each of the
    // others breaks one part of that pattern: five or seven characters, a hyphen, an unknown file
    // name, no leading dot, or the unreadable suffix.
    const std::vector<std::string> leftovers
        = { ".queue.xml.Ab12Cd", ".settings.xml.zz90ZZ", ".trusted-certificates.xml.000000" };
    const std::vector<std::string> others = { ".queue.xml.Ab12C", ".queue.xml.Ab-2Cd",
        ".queue.xml.Ab12Cde", ".other.xml.Ab12Cd", "queue.xml.Ab12Cd", ".queue.xml.unreadable" };
    for (const auto& name : leftovers)
        WriteText(documents / name, "<half a save");
    for (const auto& name : others)
        WriteText(documents / name, "not ours");
    std::filesystem::create_directories(documents / FavoritesFolder);
    // A matching name inside the favourites folder must survive, since only the documents folder
    // itself is cleaned.
    WriteText(documents / FavoritesFolder / ".s1.Ab12Cd", "a favourite's own file");

    ASSERT_NO_FATAL_FAILURE(Launch());
    for (const auto& name : leftovers)
        EXPECT_FALSE(std::filesystem::exists(documents / name)) << name;
    for (const auto& name : others)
        EXPECT_EQ(ReadText(documents / name), "not ours") << name;
    EXPECT_TRUE(std::filesystem::exists(documents / FavoritesFolder / ".s1.Ab12Cd"));
}

// The application delegate's outlets in their order of declaration, with their classes.
const std::vector<std::pair<std::string, std::string>> ExpectedOutlets = {
    { "window", "UIWindow" },
    { "vcNowPlaying", "UIViewController" },
    { "ncMain", "UINavigationController" },
    { "tblQueue", "UITableView" },
    { "imgNowPlayingCover", "UIImageView" },
    { "btnPlay", "UIBarButtonItem" },
    { "btnArtists", "UIBarButtonItem" },
    { "btnPlaylists", "UIBarButtonItem" },
    { "lblTimeLeft", "UILabel" },
    { "lblTrackTitle", "UILabel" },
    { "lblAlbum", "UILabel" },
    { "lblArtist", "UILabel" },
    { "lblTrackInfo", "UILabel" },
    { "btnStop", "UIBarButtonItem" },
    { "btnSearch", "UIBarButtonItem" },
    { "vcSearch", "UIViewController" },
    { "tblSearchResult", "UITableView" },
    { "btnQueueAll", "UIBarButtonItem" },
    { "btnEdit", "UIBarButtonItem" },
    { "btnClearQueue", "UIBarButtonItem" },
    { "tbPlaybackControl", "UIToolbar" },
    { "waitIconMain", "UIActivityIndicatorView" },
    { "lblTimeLabel", "UILabel" },
    { "vwQueueAndControls", "UIView" },
    { "navheaderNowPlaying", "UINavigationItem" },
    { "toolbarQueue", "UIToolbar" },
    { "darkOverlayMain", "UILabel" },
    { "lblWatermark", "UILabel" },
    { "waitSearch", "UIActivityIndicatorView" },
    { "btnPlayAllSearchResult", "UIBarButtonItem" },
    { "btnCancelNowPlayingActivity", "UIButton" },
    { "imgWatermark", "UIImageView" },
    { "scrollviewTitleTrack", "UIScrollView" },
    { "btnSettings", "UIBarButtonItem" },
    { "btnNowPlayingCover", "UIButton" },
    { "btnRepeat", "UIBarButtonItem" },
    { "btnShuffle", "UIBarButtonItem" },
    { "lblNowPlayingOverlay", "UILabel" },
    { "btnShowPlaylist", "UIBarButtonItem" },
    { "imgNowPlaying2", "UIImageView" },
    { "btnSkipNext", "UIButton" },
    { "btnSkipPrevious", "UIButton" },
    { "btnPause2", "UIButton" },
    { "vcNowPlaying2", "UIViewController" },
    { "imgNowPlaying2Reflection", "UIImageView" },
    { "vwSeek", "UIView" },
    { "btnRepeat2", "UIButton" },
    { "btnShuffle2", "UIButton" },
    { "lblRemainingTime2", "UILabel" },
    { "lblSongTime2", "UILabel" },
    { "sldSeek", "UISlider" },
    { "btnNowPlaying2", "UIButton" },
    { "lblAlbum2", "UILabel" },
    { "lblArtist2", "UILabel" },
    { "lblBitrate2", "UILabel" },
    { "lblGenre2", "UILabel" },
    { "lblYear2", "UILabel" },
    { "txtSearchAlbum", "UITextField" },
    { "txtSearchArtist", "UITextField" },
    { "txtSearchSong", "UITextField" },
    { "lblTitle2", "UILabel" },
    { "svAlbum2", "UIScrollView" },
    { "svArtist2", "UIScrollView" },
    { "svGenre2", "UIScrollView" },
    { "svTitle2", "UIScrollView" },
    { "lblTotalTime2", "UILabel" },
    { "vwTrackInfo", "UIView" },
    { "imgFavorite2", "UIImageView" },
    { "btnFavorite2", "UIButton" },
    { "lblTrack2", "UILabel" },
    { "navBarNowPlaying2", "UINavigationBar" },
    { "navItemNowPlaying2", "UINavigationItem" },
    { "tblRandomPlaylist", "UITableView" },
    { "txtFromYear", "UITextField" },
    { "txtGenre", "UITextField" },
    { "txtListSize", "UITextField" },
    { "txtToYear", "UITextField" },
    { "waitRandomPlaylist", "UIActivityIndicatorView" },
    { "vcRandomPlaylist", "UIViewController" },
    { "btnGetRandomPlaylist", "UIButton" },
    { "btnPlayAllRandom", "UIBarButtonItem" },
    { "btnQueueAllRandom", "UIBarButtonItem" },
    { "btnHideSongInfo", "UIButton" },
    { "lblBuffer", "UILabel" },
    { "lblNextBuffer", "UILabel" },
    { "vwInfo2", "UIView" },
    { "imgReflectionEffect", "UIImageView" },
};

TEST_F(LaunchTest, TheMainFileConnectsEveryOutletWithItsClass)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    std::vector<std::pair<std::string, std::string>> declared;
    // Ivars lists the outlets in declaration order with their declared class names, so the
    // comparison covers order, names and classes.
    for (const auto& ivar : AppDelegate::StaticClass().Ivars())
        declared.emplace_back(ivar.name, ivar.DeclaredClassName());
    EXPECT_EQ(declared, ExpectedOutlets);

    driver->Run([&] {
        for (const auto& [name, className] : ExpectedOutlets) {
            // Each outlet must be connected by the main file and be of its declared class;
            // IsKindOfClass also accepts a subclass.
            Ref<Object> connected = controller->Outlet(name);
            ASSERT_TRUE(connected) << name << " is not connected";
            EXPECT_TRUE(connected->IsKindOfClass(className)) << name;
        }
        // The screens are where the code looks for them.
        EXPECT_EQ(controller->tblQueue()->superview(), controller->vwQueueAndControls());
        EXPECT_EQ(controller->lblTrackTitle()->superview(), controller->scrollviewTitleTrack());
        // The show-playlist button must be the very object that serves as the right button of the
        // second now-playing item.
        EXPECT_EQ(controller->btnShowPlaylist().Shared(),
            controller->navItemNowPlaying2()->rightBarButtonItem().Shared());
        auto delegate = controller->ncMain()->delegate();
        // The navigation controller must have a delegate, and it must be a NavContDelegate.
        EXPECT_TRUE(delegate && delegate->IsKindOfClass("NavContDelegate"));
    });
}

// A button on the information panel must leave what lies beside it to be seen: the favourite
// button once covered the favourite mark.
TEST_F(LaunchTest, NoButtonOfTheInformationPanelLiesOverAnotherOfItsViews)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    // This is a strict overlap test, so frames that only share an edge do not overlap. For
    // example, x 0 width 10 against x 10: 10 < 10 fails, so no overlap.
    auto overlap = [](CGRect a, CGRect b) {
        return a.origin.x < b.origin.x + b.size.width && b.origin.x < a.origin.x + a.size.width
            && a.origin.y < b.origin.y + b.size.height && b.origin.y < a.origin.y + a.size.height;
    };
    driver->Run([&] {
        const auto& views = controller->vwInfo2()->subviews();
        ASSERT_FALSE(views.empty());
        // Every button is checked against every other subview, buttons included, so two
        // overlapping buttons fail twice, once from each side.
        for (const auto& button : views) {
            if (!dynamic_cast<UIButton*>(button.get()))
                continue;
            for (const auto& other : views) {
                if (other == button)
                    continue;
                EXPECT_FALSE(overlap(button->frame(), other->frame()))
                    << button->DisplayedText().value_or("a button") << " lies over a view at x "
                    << other->frame().origin.x << ", y " << other->frame().origin.y;
            }
        }
    });
}

TEST_F(LaunchTest, OutletAccessorsReadTheCurrentConnectionAndCheckItsClass)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    driver->Run([&] {
        // A subclass of the declared class reads as it is; a replaced connection reads anew.
        auto replacement = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
        // vwSeek is declared as a UIView, so both a plain view and a UILabel read back as the very
        // object stored.
        controller->SetIvar("vwSeek", replacement);
        EXPECT_EQ(controller->vwSeek().Shared(), replacement);
        auto label = std::make_shared<UILabel>(CGRectMake(0, 0, 10, 10));
        controller->SetIvar("vwSeek", label);
        EXPECT_EQ(controller->vwSeek().Get(), label.get());

        // A null connection reads as nothing rather than throwing.
        controller->SetIvar("vwSeek", nullptr);
        EXPECT_TRUE(controller->vwSeek().IsNothing());

        // lblBuffer is declared as a UILabel, so a plain UIView stored there makes the accessor
        // throw an InvalidCast failure.
        controller->SetIvar("lblBuffer", replacement);
        try {
            controller->lblBuffer();
            ADD_FAILURE() << "a view read as a label";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.Kind(), FailureKind::InvalidCast);
        }
    });
}

TEST_F(LaunchTest, TheNavigationDelegateLetsScreensBeShown)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    // The search screen is pushed without animation, and Settle lets the navigation finish before
    // the top screen is read.
    driver->Run(
        [&] { controller->ncMain()->pushViewController(controller->vcSearch().Shared(), false); });
    driver->Settle();
    EXPECT_EQ(driver->Run([&] { return controller->ncMain()->topViewController(); }),
        driver->Run([&] { return controller->vcSearch(); }));
}

// One expected wiring: the control's outlet name, the event mask, the handler as a member pointer,
// and the handler's name for failure messages.
struct WiringRow {
    const char* control;
    unsigned event;
    AppDelegate::EventHandler handler;
    const char* handlerName;
};

// Expands to the member pointer and its spelled name, filling two fields of a row.
#define HANDLER(name) &AppDelegate::name, #name
// Short names for the four event values used in the table below.
constexpr unsigned Clicked = AppDelegate::ItemClicked;
constexpr unsigned Touched = UIControlEventTouchUpInside;
constexpr unsigned EditingEnded = UIControlEventEditingDidEnd;
constexpr unsigned Editing = UIControlEventAllEditingEvents;

// Every control event launch connects to the controller, in the order launch connects them.
const std::vector<WiringRow> LaunchWiring = {
    { "btnNowPlaying2", Touched, HANDLER(ToggleSongInfoPanel) },
    { "btnShuffle", Clicked, HANDLER(OnShuffleClicked) },
    { "btnRepeat", Clicked, HANDLER(OnRepeatClicked) },
    { "btnShuffle2", Touched, HANDLER(OnShuffleClicked) },
    { "btnRepeat2", Touched, HANDLER(OnRepeatClicked) },
    { "btnSkipNext", Touched, HANDLER(OnSkipNextTouched) },
    { "btnSkipPrevious", Touched, HANDLER(OnSkipPreviousTouched) },
    { "btnPause2", Touched, HANDLER(OnPlayPauseClicked) },
    { "txtGenre", EditingEnded, HANDLER(StartRandomPlaylistRequest) },
    { "txtFromYear", EditingEnded, HANDLER(StartRandomPlaylistRequest) },
    { "txtToYear", EditingEnded, HANDLER(StartRandomPlaylistRequest) },
    { "txtListSize", EditingEnded, HANDLER(StartRandomPlaylistRequest) },
    { "txtGenre", Editing, HANDLER(OnRandomFieldEditing) },
    { "txtFromYear", Editing, HANDLER(OnRandomFieldEditing) },
    { "txtToYear", Editing, HANDLER(OnRandomFieldEditing) },
    { "txtListSize", Editing, HANDLER(OnRandomFieldEditing) },
    { "btnGetRandomPlaylist", Touched, HANDLER(OnGetRandomPlaylistTouched) },
    { "txtSearchAlbum", EditingEnded, HANDLER(StartSearchRequest) },
    { "txtSearchArtist", EditingEnded, HANDLER(StartSearchRequest) },
    { "txtSearchSong", EditingEnded, HANDLER(StartSearchRequest) },
    { "txtSearchAlbum", Editing, HANDLER(OnSearchFieldEditing) },
    { "txtSearchArtist", Editing, HANDLER(OnSearchFieldEditing) },
    { "txtSearchSong", Editing, HANDLER(OnSearchFieldEditing) },
    { "btnArtists", Clicked, HANDLER(OnArtistsClicked) },
    { "btnPlay", Clicked, HANDLER(OnPlayPauseClicked) },
    { "btnClearQueue", Clicked, HANDLER(ClearQueue) },
    { "btnStop", Clicked, HANDLER(OnStopClicked) },
    { "btnPlaylists", Clicked, HANDLER(OnPlaylistsClicked) },
    { "btnQueueAll", Clicked, HANDLER(QueueAllSearchResults) },
    { "btnSearch", Clicked, HANDLER(OnSearchClicked) },
    { "btnEdit", Clicked, HANDLER(OnEditClicked) },
    { "btnPlayAllSearchResult", Clicked, HANDLER(OnPlayAllSearchResultsClicked) },
    { "btnCancelNowPlayingActivity", Touched, HANDLER(OnCancelActivityTouched) },
    { "btnSettings", Clicked, HANDLER(OnSettingsClicked) },
    { "btnShowPlaylist", Clicked, HANDLER(OnShowPlaylistClicked) },
    { "sldSeek", Touched, HANDLER(OnSeekSliderReleased) },
    { "btnFavorite2", Touched, HANDLER(OnFavoriteTouched) },
    { "btnQueueAllRandom", Clicked, HANDLER(OnQueueAllRandomClicked) },
    { "btnPlayAllRandom", Clicked, HANDLER(OnPlayAllRandomClicked) },
    { "btnNowPlayingCover", Touched, HANDLER(OnNowPlayingCoverTouched) },
    { "btnHideSongInfo", Touched, HANDLER(OnHideSongInfoTouched) },
};
#undef HANDLER

TEST_F(LaunchTest, LaunchWiresItsEventRowsInOrderAroundItsOtherSteps)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    // launchSteps pairs each step name with the number of rows already wired when the step ran.
    // Button images run after row 1, control states through volume views after row 34, and
    // connection settings after row 35.
    auto [wired, steps] = driver->Run([&] {
        std::vector<std::string> controls;
        // Each wired control is mapped back to its outlet by object identity; a control that no
        // outlet holds shows as <not an outlet>.
        for (const auto& row : controller->wiredEvents) {
            std::string name = "<not an outlet>";
            for (const auto& [outlet, className] : ExpectedOutlets)
                if (controller->Outlet(outlet).Get() == row.control.Get())
                    name = outlet;
            controls.push_back(name);
        }
        return std::pair(std::pair(controls, controller->wiredEvents), controller->launchSteps);
    });
    const auto& [controls, rows] = wired;
    // The counts are checked first, then each row by position, so the order of wiring matters.
    ASSERT_EQ(rows.size(), LaunchWiring.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const WiringRow& expected = LaunchWiring[i];
        // Each failure message carries the row number, counted from one, and the expected control
        // and handler.
        SCOPED_TRACE(testing::Message()
            << "row " << i + 1 << ": " << expected.control << " " << expected.handlerName);
        EXPECT_EQ(controls[i], expected.control);
        EXPECT_EQ(rows[i].events, expected.event);
        // Handlers are compared as member pointers, so a row passes only with the very same member
        // function.
        EXPECT_TRUE(rows[i].handler == expected.handler);
    }

    // The button images come after the first row; the rest of the first block comes before the
    // controls get their first states and the saved queue comes back; the list button before
    // the connection settings.
    EXPECT_EQ(steps,
        (std::vector<std::pair<std::string, std::size_t>> { { "button images", 1 },
            { "control states", 34 }, { "queue restore", 34 }, { "audio session", 34 },
            { "volume views", 34 }, { "connection settings", 35 } }));
}

TEST_F(LaunchTest, WiredEventsReachTheControllerWithAndWithoutTheirSender)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    // The search button's handler takes its sender, the edit button's takes none.
    driver->Click(driver->Outlet<UIBarButtonItem>(Ref<Object>(controller), "btnSearch"));
    // The search handler pushes the search screen, and WaitFor keeps polling until that screen is
    // on top.
    EXPECT_TRUE(driver->WaitFor([&] {
        return driver->Run([&] {
            return controller->ncMain()->topViewController().Shared()
                == controller->vcSearch().Shared();
        });
    }));
    // Returns to the root screen and settles before the edit button is clicked.
    driver->Run([&] { controller->ncMain()->popToRootViewControllerAnimated(false); });
    driver->Settle();
    driver->Click(driver->Outlet<UIBarButtonItem>(Ref<Object>(controller), "btnEdit"));
    // The edit handler, which takes no sender, puts the queue table into editing.
    EXPECT_TRUE(driver->Run([&] { return controller->tblQueue()->isEditing(); }));
}

} // namespace
