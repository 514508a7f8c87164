// The settings screen of the launched program, under a private Secret Service (see
// tests/platform/secrets/with-secret-service) so that passwords reach the protected store.

#include "forms/SettingsScreen.h"
#include "core/AppDelegate.h"
#include "core/DocumentsLayout.h"
#include "core/PasswordEncoding.h"
#include "core/SettingsConversions.h"
#include "core/StateFiles.h"
#include "fixtures/LaunchedApp.h"
#include "forms/DialogViewController.h"
#include "forms/FormBinding.h"
#include "forms/FormRoot.h"
#include "forms/FormSection.h"
#include "forms/RadioElement.h"
#include "forms/SettingsController.h"
#include "forms/SliderElement.h"
#include "forms/SwitchElement.h"
#include "forms/TextElement.h"
#include "forms/TextEntryElement.h"
#include "platform/render/ScreenLayout.h"
#include "platform/secrets/PasswordStore.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UISwitch.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/testing/UITestDriver.h"
#include "playback/PlaybackController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Each case runs bytes through to text. Units step by 1000, one decimal is kept with no trailing
// zero, and a tie rounds to even, so 1.25e9 gives "1.2 GB" but 1.35e9 gives "1.4 GB". 1'560 bytes
// is 1.56 KB and shows as "1.6 KB", 1'000'001 shows as "1 MB", and zero bytes still names KB.
TEST(CacheUsageText, CountThenTotalInTheLargestUnitItExceeds)
{
    struct Case {
        std::int64_t files;
        double bytes;
        std::string text;
    };
    for (const Case& c : std::initializer_list<Case> {
             { 3, 2.5e9, "3 cached, 2.5 GB in all" },
             { 0, 1e9, "0 cached, 1000 MB in all" }, // exactly a unit stays in the smaller one
             { 7, 1'000'001, "7 cached, 1 MB in all" },
             { 1, 1'000'000, "1 cached, 1000 KB in all" },
             { 0, 0, "0 cached, 0 KB in all" },
             { 2, 1.25e9, "2 cached, 1.2 GB in all" }, // a half goes to the even neighbour
             { 2, 1.35e9, "2 cached, 1.4 GB in all" },
             { 4, 1'560, "4 cached, 1.6 KB in all" },
         })
        EXPECT_EQ(CacheUsageText(c.files, c.bytes), c.text) << c.bytes;
}

// Makes any missing parent folders first, so a test can drop files into cache subfolders that do
// not exist yet; the content is size bytes of 'x'.
void WriteFile(const fs::path& path, std::size_t size)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
}

// Reads the whole file as raw bytes so that a test can search the saved settings for strings.
std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Gives row r of section s of a form as type R, or null when the row is of another type, which the
// tests' ASSERT_TRUE checks then catch.
template <typename R> std::shared_ptr<R> RowAs(const std::shared_ptr<FormRoot>& root, int s, int r)
{
    return std::dynamic_pointer_cast<R>(root->SectionAt(s)->RowAt(r));
}

// The launched program with a settings file written before launch.
class SettingsScreen : public testing::Test {
protected:
    // The private Secret Service must answer first, or passwords would not reach the protected
    // store and the password checks would prove nothing. The stored record becomes the only
    // profile in the settings file before launch, so the program starts from it. Failed assertions
    // here end only this helper, which is why tests wrap the call in ASSERT_NO_FATAL_FAILURE.
    void Launch(const AppSettings& stored)
    {
        ASSERT_TRUE(PasswordStore(home.Path()).IsProtected())
            << "the private Secret Service did not answer";
        SaveSettingsProfiles({ stored }, SettingsFile);
        app = fixtures::LaunchController(driver);
        ASSERT_TRUE(app);
        nav = driver->Run([&] { return app->ncMain(); });
    }
    void TearDown() override { fixtures::EndProgram(driver, app); }

    // The settings screen's controller. Main thread.
    SettingsController& Settings()
    {
        return static_cast<SettingsController&>(*app->settingsScreen);
    }

    // Clicks the settings button and gives the form on top.
    std::shared_ptr<FormRoot> Open()
    {
        // The button is fetched on the main thread but clicked through the driver, and Settle lets
        // the push finish before the top controller is read. If the top is not a dialog the test
        // fails and null comes back.
        driver->Click(driver->Run([&] { return app->btnSettings(); }));
        driver->Settle();
        auto top = driver->Run([&] { return nav->topViewController().As<DialogViewController>(); });
        EXPECT_TRUE(top);
        return top ? top->ShownRoot() : nullptr;
    }
    void BackToQueue()
    {
        // Leaving the settings form this way is what makes the program apply and save the edits,
        // as the tests check right after this call.
        driver->PressBack(nav);
        driver->Settle();
    }
    void AddQueueEntry()
    {
        // The queue's items are changed only under its monitor and on the main thread.
        driver->Run([&] {
            std::lock_guard lock(app->model.queue->monitor);
            app->model.queue->items.push_back(std::make_shared<NavItem>("Song", "song-1"));
        });
    }
    std::size_t QueueLength()
    {
        return driver->Run([&] {
            std::lock_guard lock(app->model.queue->monitor);
            return app->model.queue->items.size();
        });
    }
    AppSettings Saved()
    {
        // Reads the file the program wrote. Exactly one profile is expected, and a default record
        // comes back on failure so that the caller's own checks still run.
        auto list = LoadSettingsProfiles(SettingsFile);
        EXPECT_TRUE(list && list->size() == 1);
        return list && !list->empty() ? list->front() : AppSettings {};
    }

    fixtures::TemporaryHome home { "calyxo-settings" };
    std::unique_ptr<UITestDriver> driver;
    std::shared_ptr<AppDelegate> app;
    Ref<UINavigationController> nav;
};

// Two servers filled in, with the second in use. Its address ends in a slash, which lets the tests
// tell the stored address from the one the model uses.
AppSettings TwoServers()
{
    AppSettings stored;
    stored.server1 = { "One", "http://one.example:4040", "ann", "pw-one" };
    stored.server2 = { "Two", "http://two.example:4040/", "ben", "pw-two" };
    stored.selectedServer = ServerSlot::Server2;
    stored.maxQueueLength = 250.0f;
    stored.cacheLimitGb = 3.0f;
    stored.pauseOnRouteChange = true;
    return stored;
}

TEST_F(SettingsScreen, OpeningShowsTheStoredValuesAndTheCacheUsage)
{
    ASSERT_NO_FATAL_FAILURE(Launch(TwoServers()));
    WriteFile(home.Path() / AudioCacheFolder / "a", 1500);
    WriteFile(home.Path() / AudioCacheFolder / "b", 500);
    WriteFile(home.Path() / AudioCacheFolder / "sub" / "c", 9000); // not counted
    WriteFile(home.Path() / CoverCacheFolder / "a", 1000);

    auto root = Open();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->Caption, std::string(SettingsTitle));
    // Row i of the first section is the form of slot i+1, so row 1 is Server2, the server in use.
    // Its rows 1 to 3 hold the address, the user and the password.
    auto second = RowAs<FormRoot>(root, 0, 1);
    ASSERT_TRUE(second);
    EXPECT_EQ(RowAs<TextEntryElement>(second, 0, 1)->Text, "http://two.example:4040/");
    EXPECT_EQ(RowAs<TextEntryElement>(second, 0, 2)->Text, "ben");
    auto password = RowAs<TextEntryElement>(second, 0, 3);
    EXPECT_TRUE(password->IsSecure);
    EXPECT_EQ(password->Text, "pw-two"); // from the protected store, shown only as a secure entry
    // Row 5 of the first section chooses the slot; choice 1 is the second of five, matching
    // ServerSlot::Server2.
    auto slots = RowAs<FormRoot>(root, 0, 5);
    EXPECT_EQ(slots->SelectedChoice(), 1);
    // The choices read as the rows above them do.
    ASSERT_EQ(slots->SectionAt(0)->RowCount(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(RowAs<RadioElement>(slots, 0, i)->Caption, "Server " + std::to_string(i + 1));
    // Section 1 holds the queue length slider, and section 2 holds the cache bound slider and the
    // usage line, each shown at the stored value.
    EXPECT_EQ(RowAs<SliderElement>(root, 1, 0)->Position, 250.0f);
    EXPECT_EQ(RowAs<SliderElement>(root, 2, 0)->Position, 3.0f);
    // Only the two files at the top of the audio cache are counted. The total adds their 2000
    // bytes to the cover cache's 1000, so 3000 bytes gives "3 KB".
    EXPECT_EQ(RowAs<TextElement>(root, 2, 1)->DetailText, "2 cached, 3 KB in all");
    EXPECT_TRUE(RowAs<SwitchElement>(root, 3, 1)->IsOn);
    // The binding exists while the screen is open; the closing test checks that it is gone
    // afterwards.
    EXPECT_TRUE(driver->Run([&] { return Settings().settingsBinding != nullptr; }));
}

TEST_F(SettingsScreen, ClosingAppliesTheEditsAndSavesThemWithoutThePassword)
{
    ASSERT_NO_FATAL_FAILURE(Launch(TwoServers()));
    AddQueueEntry();
    WriteFile(home.Path() / AnswerCacheFolder / "index-old", 10);
    WriteFile(home.Path() / AnswerCacheFolder / "folder-x-1", 10);
    auto root = Open();
    ASSERT_TRUE(root);
    // The edits go straight into the elements on the main thread, as typing would leave them,
    // before the screen is closed.
    driver->Run([&] {
        auto second = RowAs<FormRoot>(root, 0, 1);
        RowAs<TextEntryElement>(second, 0, 1)->Text = "https://new.example:4443/";
        RowAs<TextEntryElement>(second, 0, 2)->Text = "cara";
        RowAs<TextEntryElement>(second, 0, 3)->Text = "n3w-s3cret";
        RowAs<SliderElement>(root, 1, 0)->Position = 42.9f;
        RowAs<SliderElement>(root, 2, 0)->Position = 2.5f;
        RowAs<SwitchElement>(root, 3, 0)->IsOn = false;
        RowAs<SwitchElement>(root, 3, 1)->IsOn = false;
        RowAs<SwitchElement>(root, 3, 2)->IsOn = false;
    });
    BackToQueue();

    driver->Run([&] {
        // The model takes the address without its trailing slash and the password in encoded form,
        // while the saved file keeps the slash.
        EXPECT_EQ(app->model.Account().serverAddress, "https://new.example:4443");
        EXPECT_EQ(app->model.Account().userName, "cara");
        EXPECT_EQ(app->model.Account().encodedPassword, EncodedPasswordField("n3w-s3cret"));
        // The queue length is cut toward zero, so 42.9 gives 42, while the cache bound rounds. The
        // two sliders are converted differently.
        EXPECT_EQ(app->model.maxQueueLength, 42);
        EXPECT_EQ(app->model.cacheLimitGb, 2); // 2.5 rounds to the even neighbour
        EXPECT_FALSE(app->model.markCachedTracks);
        EXPECT_FALSE(PlaybackOf(*app).pauseOnRouteChange);
        EXPECT_FALSE(app->restoreQueue);
        // Closing drops the settings state and its binding, and brings the now-playing screen back
        // to the top.
        EXPECT_FALSE(app->settings);
        EXPECT_FALSE(Settings().settingsBinding);
        EXPECT_EQ(app->ncMain()->topViewController(), app->vcNowPlaying());
    });

    // The saved file names the slot and holds no password at all, neither the new one nor the old
    // "pw-" ones. The new password is read back from the protected store instead.
    std::string file = ReadText(home.Path() / SettingsFile);
    EXPECT_NE(file.find("https://new.example:4443/"), std::string::npos) << file;
    EXPECT_NE(file.find(">Server2<"), std::string::npos) << "the slot's stored name: " << file;
    EXPECT_EQ(file.find("s3cret"), std::string::npos) << file;
    EXPECT_EQ(file.find("pw-"), std::string::npos) << file;
    EXPECT_EQ(PasswordStore(home.Path()).Read(1), "n3w-s3cret");
    // The saved record keeps the raw slider value 42.9, but the cache bound is saved rounded to 2.
    // Server1 still loads with its old password, though no password is in the file.
    AppSettings saved = Saved();
    EXPECT_EQ(saved.cacheLimitGb, 2.0f);
    EXPECT_EQ(saved.maxQueueLength, 42.9f);
    EXPECT_EQ(saved.server2.userName, "cara");
    EXPECT_EQ(saved.server1.password, "pw-one");

    // The address of the server in use changed: the queue and the index answers go.
    EXPECT_EQ(QueueLength(), 0u);
    // Only the index answers go; "folder-x-1" shows that other answer files survive the change of
    // address.
    EXPECT_FALSE(fs::exists(home.Path() / AnswerCacheFolder / "index-old"));
    EXPECT_TRUE(fs::exists(home.Path() / AnswerCacheFolder / "folder-x-1"));

    // Opening again reads the saved record.
    root = Open();
    ASSERT_TRUE(root);
    // The reopened form shows the saved user, and the cache slider stands at the rounded 2, not
    // 2.5.
    EXPECT_EQ(RowAs<TextEntryElement>(RowAs<FormRoot>(root, 0, 1), 0, 2)->Text, "cara");
    EXPECT_EQ(RowAs<SliderElement>(root, 2, 0)->Position, 2.0f);
}

TEST_F(SettingsScreen, OnlyAChangeOfTheServerInUseClearsTheQueueAndTheIndexAnswers)
{
    // Each case edits the open form, closes it and checks whether the queue and the index answer
    // file were cleared. The cases run in order on one launch, so each starts from what the one
    // before it saved.
    struct Case {
        const char* what;
        std::function<void(const std::shared_ptr<FormRoot>&)> edit;
        bool cleared;
    };
    const std::vector<Case> cases {
        { "user and password of the server in use",
            [](const auto& root) {
                auto second = RowAs<FormRoot>(root, 0, 1);
                RowAs<TextEntryElement>(second, 0, 2)->Text = "other";
                RowAs<TextEntryElement>(second, 0, 3)->Text = "other-pw";
            },
            false },
        { "the address of a server not in use",
            [](const auto& root) {
                RowAs<TextEntryElement>(RowAs<FormRoot>(root, 0, 0), 0, 1)->Text = "http://x";
            },
            false },
        { "the trailing slash of the address in use, which requests drop anyway",
            [](const auto& root) {
                // Dropping only the slash leaves the address the model uses unchanged, so nothing
                // is cleared.
                RowAs<TextEntryElement>(RowAs<FormRoot>(root, 0, 1), 0, 1)->Text
                    = "http://two.example:4040";
            },
            false },
        { "another slot with the same address",
            [](const auto& root) {
                // Slot 3 gets the very address in use and becomes the selected slot. The address
                // matches, yet the change of slot alone clears.
                RowAs<TextEntryElement>(RowAs<FormRoot>(root, 0, 2), 0, 1)->Text
                    = "http://two.example:4040/";
                RowAs<FormRoot>(root, 0, 5)->SetSelectedChoice(2);
            },
            true },
    };
    ASSERT_NO_FATAL_FAILURE(Launch(TwoServers()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every round refills the queue and rewrites the index answer file, and empties the queue
        // at its end, so each case starts with one entry and the file present.
        AddQueueEntry();
        WriteFile(home.Path() / AnswerCacheFolder / "index-old", 10);
        auto root = Open();
        ASSERT_TRUE(root);
        driver->Run([&] { c.edit(root); });
        BackToQueue();
        // A cleared case must leave the queue empty and the file gone; in any other case both
        // survive.
        EXPECT_EQ(QueueLength() == 0, c.cleared);
        EXPECT_EQ(!fs::exists(home.Path() / AnswerCacheFolder / "index-old"), c.cleared);
        driver->Run([&] {
            std::lock_guard lock(app->model.queue->monitor);
            app->model.queue->items.clear();
        });
    }
    driver->Run([&] {
        // The third slot is in use now, with its own (default) account.
        EXPECT_EQ(app->model.Account().serverAddress, "http://two.example:4040");
        EXPECT_EQ(app->model.Account().userName, DefaultServerUserName);
        EXPECT_EQ(app->model.Account().encodedPassword, EncodedPasswordField(""));
    });
}

// The comparisons are strict, so rectangles that only share an edge, such as a caption ending
// where a field begins, do not count as overlapping.
bool Overlap(CGRect a, CGRect b)
{
    return a.origin.x < b.origin.x + b.size.width && b.origin.x < a.origin.x + a.size.width
        && a.origin.y < b.origin.y + b.size.height && b.origin.y < a.origin.y + a.size.height;
}

// Every row of a form on screen, as laid out: nothing in a row overlaps; a switch or a field
// keeps the row's trailing margin and the caption's frame runs up to it; every caption is whole.
void ExpectRowsLaidOutWhole(UITableView& table)
{
    for (int s = 0; s < table.numberOfSections(); ++s)
        for (int r = 0; r < table.numberOfRowsInSection(s); ++r) {
            const NSIndexPath path { s, r };
            // Each row is scrolled into view without animation before its cell is taken, so every
            // row is checked as it is laid out on screen.
            table.scrollToRowAtIndexPath(path, UITableViewScrollPositionNone, false);
            Ref<UITableViewCell> cell = table.cellForRowAtIndexPath(path);
            ASSERT_TRUE(cell);
            const Ref<UILabel>& caption = cell->textLabel();
            SCOPED_TRACE(caption->text().value_or("row without a caption"));
            std::vector<CGRect> frames;
            // Only labels that have text take part, and each must fit its frame without
            // truncation.
            for (const auto& label : { caption, cell->detailTextLabel() })
                if (label && label->text() && !label->text()->empty()) {
                    frames.push_back(label->frame());
                    EXPECT_FALSE(render::FitLabel(*label).truncated);
                }
            // The trailing line is the content width less the cell's text margin. Every other
            // subview must end before it, with 0.01 allowed for float error.
            const CGFloat trailing
                = cell->contentView()->frame().size.width - UITableViewCell::TextMargin;
            // The caption, detail and image views are skipped here because the labels were already
            // collected above.
            for (const auto& held : cell->contentView()->subviews()) {
                if (held.get() == caption.Get() || held.get() == cell->detailTextLabel().Get()
                    || held.get() == cell->imageView().Get())
                    continue;
                CGRect f = held->frame();
                EXPECT_LE(f.origin.x + f.size.width, trailing + 0.01);
                // A switch or a text field must end exactly at the trailing line, and a caption
                // beside it must reach to within 8 points of the control's start.
                if (dynamic_cast<UISwitch*>(held.get()) || dynamic_cast<UITextField*>(held.get())) {
                    EXPECT_DOUBLE_EQ(f.origin.x + f.size.width, trailing);
                    if (caption->text()) {
                        CGFloat end = caption->frame().origin.x + caption->frame().size.width;
                        EXPECT_GE(end, f.origin.x - 8) << "the caption uses the room up to it";
                    }
                }
                frames.push_back(f);
            }
            // Every pair of collected frames, labels and controls alike, is compared once.
            for (std::size_t i = 0; i < frames.size(); ++i)
                for (std::size_t j = i + 1; j < frames.size(); ++j)
                    EXPECT_FALSE(Overlap(frames[i], frames[j]))
                        << "frames " << i << " and " << j << " overlap";
        }
}

TEST_F(SettingsScreen, RowsShowWholeCaptionsBesideControlsAtTheirTrailingMargin)
{
    Launch(TwoServers());
    ASSERT_TRUE(Open());
    // The settings dialog now on top, whose table is checked on the main thread.
    auto form = driver->Run([&] { return nav->topViewController().As<DialogViewController>(); });
    driver->Run([&] { ExpectRowsLaidOutWhole(*form->FormTable()); });

    // A server's form: captions beside their text fields.
    driver->TapRow(form->FormTable(), NSIndexPath::indexPathForRow(0, 0));
    // Row 0 of the first section is the first server's form. Settle lets its push finish, and the
    // new top must be a second dialog.
    driver->Settle();
    auto server = driver->Run([&] { return nav->topViewController().As<DialogViewController>(); });
    ASSERT_TRUE(server);
    ASSERT_NE(server, form);
    driver->Run([&] { ExpectRowsLaidOutWhole(*server->FormTable()); });
}

TEST_F(SettingsScreen, ANestedScreenAppliesNothingUntilTheQueueScreenIsBack)
{
    ASSERT_NO_FATAL_FAILURE(Launch(TwoServers()));
    auto root = Open();
    ASSERT_TRUE(root);
    // The settings form itself, kept so it can be told apart from the nested server form after
    // going back.
    auto form = driver->Run([&] { return nav->topViewController(); });
    // The change to 7 is only made in the element. Row 1 then opens the second server's form, and
    // going back from it returns to the settings form, not to the queue.
    driver->Run([&] { RowAs<SliderElement>(root, 1, 0)->Position = 7.0f; });
    driver->TapRow(
        form.As<DialogViewController>()->FormTable(), NSIndexPath::indexPathForRow(1, 0));
    driver->Settle();
    ASSERT_NE(driver->Run([&] { return nav->topViewController(); }), form);
    driver->PressBack(nav);
    driver->Settle();
    ASSERT_EQ(driver->Run([&] { return nav->topViewController(); }), form);
    // Coming back from a nested form leaves the model at 250, keeps the screen and its binding
    // alive, and leaves the file unchanged. Only leaving the settings form applies and saves the
    // 7.
    driver->Run([&] {
        EXPECT_EQ(app->model.maxQueueLength, 250);
        EXPECT_TRUE(app->settings);
        EXPECT_TRUE(Settings().settingsBinding);
    });
    EXPECT_EQ(Saved().maxQueueLength, 250.0f);

    BackToQueue();
    driver->Run([&] {
        EXPECT_EQ(app->model.maxQueueLength, 7);
        EXPECT_FALSE(app->settings);
    });
    EXPECT_EQ(Saved().maxQueueLength, 7.0f);
}

TEST_F(SettingsScreen, ABoundOfZeroEmptiesOnlyTheCacheFoldersOwnFiles)
{
    ASSERT_NO_FATAL_FAILURE(Launch(TwoServers()));
    // Files directly in the cache folders should go, including a partial download and a symlink. A
    // file in a cache subfolder, files elsewhere in the documents folder and the settings file
    // should stay.
    const fs::path docs = home.Path();
    WriteFile(docs / AudioCacheFolder / "track", 100);
    WriteFile(docs / AudioCacheFolder / "track.partial", 100);
    WriteFile(docs / CoverCacheFolder / "track", 100);
    WriteFile(docs / AnswerCacheFolder / "folder-a-1", 100);
    WriteFile(docs / AudioCacheFolder / "sub" / "kept", 100);
    WriteFile(docs / "favorites" / "fav", 100);
    WriteFile(docs / "outside", 100);
    // The link points at a file outside the caches, and removing the link must not remove its
    // target.
    fs::create_symlink(docs / "outside", docs / CoverCacheFolder / "link");

    auto root = Open();
    ASSERT_TRUE(root);
    // 0.4 rounds to a bound of 0, which empties the caches.
    driver->Run([&] { RowAs<SliderElement>(root, 2, 0)->Position = 0.4f; });
    BackToQueue();

    driver->Run([&] {
        EXPECT_EQ(app->model.cacheLimitGb, 0);
        EXPECT_EQ(app->ncMain()->topViewController(), app->vcNowPlaying());
    });
    EXPECT_EQ(Saved().cacheLimitGb, 0.0f);
    for (const char* gone : { "audio-cache/track", "audio-cache/track.partial", "cover-cache/track",
             "answer-cache/folder-a-1" })
        EXPECT_FALSE(fs::exists(docs / gone)) << gone;
    // symlink_status looks at the link itself; fs::exists on the path would follow it to the
    // target, which still exists.
    EXPECT_FALSE(fs::exists(fs::symlink_status(docs / CoverCacheFolder / "link")));
    for (const char* kept :
        { "audio-cache/sub/kept", "favorites/fav", "outside", SettingsFile.data() })
        EXPECT_TRUE(fs::exists(docs / kept)) << kept;
    // The audio cache folder itself stays, holding only its subfolder.
    EXPECT_TRUE(fs::is_directory(docs / AudioCacheFolder));
}

TEST_F(SettingsScreen, StoredNumbersOutOfRangeAreClampedOnTheWayToTheController)
{
    struct Case {
        float queue;
        float cacheGb;
        std::int32_t queueApplied;
        std::int64_t cacheApplied;
    };
    // 1e12 does not fit in int32 and clamps to its max, and 1e30 clamps to MaxCacheLimitGb; the
    // negative values clamp to int32's min and to -MaxCacheLimitGb. -5.7 is cut to -5, while 3.5
    // rounds to the even 4.
    const std::vector<Case> cases {
        { 1e12f, 1e30f, std::numeric_limits<std::int32_t>::max(), MaxCacheLimitGb },
        { -1e12f, -1e30f, std::numeric_limits<std::int32_t>::min(), -MaxCacheLimitGb },
        { -5.7f, 3.5f, -5, 4 },
    };
    AppSettings stored = TwoServers();
    ASSERT_NO_FATAL_FAILURE(Launch(stored));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.queue);
        stored.maxQueueLength = c.queue;
        stored.cacheLimitGb = c.cacheGb;
        // The file is rewritten while the program runs. Opening the screen reads it again, and
        // closing applies the values to the model.
        SaveSettingsProfiles({ stored }, SettingsFile);
        ASSERT_TRUE(Open());
        BackToQueue();
        driver->Run([&] {
            EXPECT_EQ(app->model.maxQueueLength, c.queueApplied);
            EXPECT_EQ(app->model.cacheLimitGb, c.cacheApplied);
        });
    }
}

} // namespace
