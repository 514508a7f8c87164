// The queue screen of the launched program, with a queue restored from its file.

#include "core/AppDelegate.h"
#include "core/AppEntry.h"
#include "core/DocumentsLayout.h"
#include "core/StateFiles.h"
#include "platform/graphics/UIColor.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/testing/UITestDriver.h"
#include "screens/Alerts.h"
#include "screens/NavTableViewDataSource.h"
#include "screens/NowPlayingTableViewDataSource.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace platform;

namespace {

std::shared_ptr<NavItem> Song(const std::string& title, const std::string& id)
{
    auto song = std::make_shared<NavItem>(title, id);
    song->isFolder = false;
    song->artist = "Artist " + title;
    song->album = "Album " + title;
    return song;
}

NSIndexPath Row(int row) { return NSIndexPath::indexPathForRow(row, 0); }

class QueueScreenTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "calyxo-queue-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        home = pattern;
        setenv("CALYXO_HOME", home.c_str(), 1);
        RegisterApplicationClasses();
    }

    void TearDown() override
    {
        app.reset();
        if (driver) {
            EXPECT_EQ(driver->Terminate(), 0);
        }
        driver.reset();
        std::error_code error;
        fs::remove_all(home, error);
    }

    // Launches with these entries in the queue file (none: no file).
    void Launch(const std::vector<std::shared_ptr<NavItem>>& entries)
    {
        if (!entries.empty())
            SaveQueue(entries, QueueFile);
        driver = UITestDriver::LaunchApplication({ "calyxo" });
        ASSERT_FALSE(driver->LaunchFailed());
        app = driver->Run([] {
            return UIApplication::sharedApplication()->delegate().As<AppDelegate>().Shared();
        });
        ASSERT_TRUE(app);
        table = app->tblQueue();
    }

    // Entries "0" .. "n-1", each its own track.
    void LaunchWith(int count)
    {
        std::vector<std::shared_ptr<NavItem>> entries;
        for (int i = 0; i < count; ++i)
            entries.push_back(Song(std::to_string(i), "t" + std::to_string(i)));
        Launch(entries);
    }

    std::vector<std::string> QueueTitles()
    {
        std::lock_guard lock(app->queue->monitor);
        std::vector<std::string> titles;
        for (const auto& entry : app->queue->items)
            titles.push_back(entry->title);
        return titles;
    }

    int Rows()
    {
        return driver->Run([&] { return table->numberOfRowsInSection(0); });
    }

    Ref<UITableViewCell> Cell(int row)
    {
        return driver->Run([&] { return table->cellForRowAtIndexPath(Row(row)); });
    }

    // The tag of the row's star, or 0 when it has none.
    int StarTag(int row)
    {
        return driver->Run([&] {
            auto cell = table->cellForRowAtIndexPath(Row(row));
            for (const auto& view : cell->subviews())
                if (view->tag() == FavoriteOffTag || view->tag() == FavoriteOnTag)
                    return view->tag();
            return 0;
        });
    }

    Ref<UIView> Part(int row, int tag)
    {
        return driver->Run([&]() -> Ref<UIView> {
            for (const auto& view : table->cellForRowAtIndexPath(Row(row))->subviews())
                if (view->tag() == tag)
                    return view;
            return nullptr;
        });
    }

    void SetCurrent(int index)
    {
        driver->Run([&] {
            app->currentIndex = index;
            table->setEditing(true, false);
            // The data source asks anew which rows can be edited.
            table->reloadData();
        });
    }

    fs::path home;
    std::unique_ptr<UITestDriver> driver;
    std::shared_ptr<AppDelegate> app;
    Ref<UITableView> table;
};

TEST_F(QueueScreenTest, AnEmptyQueueShowsNoRowsAndDisablesTheTransport)
{
    Launch({});
    EXPECT_EQ(Rows(), 0);
    // Enabled behind its back, a refresh from this (worker) thread disables them again.
    driver->Run([&] {
        for (const auto& item : { app->btnPlay(), app->btnShuffle(), app->btnRepeat(), app->btnStop() })
            item->setEnabled(true);
    });
    app->RefreshQueueTable(false);
    for (const auto& item : { app->btnPlay(), app->btnShuffle(), app->btnRepeat(), app->btnStop() })
        EXPECT_FALSE(driver->IsEnabled(item));
}

TEST_F(QueueScreenTest, ARestoredQueueShowsOneCellPerEntry)
{
    LaunchWith(3);
    ASSERT_EQ(Rows(), 3);
    auto cell = Cell(1);
    ASSERT_TRUE(cell);
    EXPECT_EQ(driver->Text(cell->textLabel()), "1");
    EXPECT_EQ(driver->Text(cell->detailTextLabel()),
        "Artist 1" + std::string(ArtistAlbumSeparator) + "Album 1");
    EXPECT_EQ(cell->reuseIdentifier(), std::string(NavCellId));
    EXPECT_FALSE(driver->Image(cell->imageView())) << "nothing plays";
    EXPECT_EQ(StarTag(1), FavoriteOffTag);
    auto button = Part(1, FavoriteButtonTag);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->frame().size.width, 40);
    EXPECT_TRUE(driver->IsEnabled(app->btnPlay()));
    EXPECT_TRUE(driver->IsEnabled(app->btnShuffle()));
    EXPECT_TRUE(driver->IsEnabled(app->btnRepeat()));
}

// With the fifth entry current, a move or delete elsewhere keeps currentIndex on that entry.
TEST_F(QueueScreenTest, MovesAndDeletesKeepTheCurrentEntry)
{
    struct Case {
        bool move;
        int from;
        int to; // unused for a delete
        int expected;
    };
    for (const Case& c : { Case { true, 6, 2, 5 }, Case { true, 1, 7, 3 }, Case { true, 5, 6, 4 },
             Case { false, 2, 0, 3 }, Case { false, 6, 0, 4 } }) {
        SCOPED_TRACE(testing::Message() << (c.move ? "move " : "delete ") << c.from);
        if (!driver)
            LaunchWith(8);
        {
            std::lock_guard lock(app->queue->monitor);
            app->queue->items.clear();
            for (int i = 0; i < 8; ++i)
                app->queue->items.push_back(Song(std::to_string(i), "t" + std::to_string(i)));
        }
        app->RefreshQueueTable(false);
        SetCurrent(4);
        auto before = QueueTitles();
        if (c.move)
            driver->MoveRow(table, Row(c.from), Row(c.to));
        else
            driver->DeleteRow(table, Row(c.from));
        EXPECT_EQ(app->currentIndex, c.expected);
        auto after = QueueTitles();
        EXPECT_EQ(after[static_cast<std::size_t>(app->currentIndex)], before[4]);
        EXPECT_EQ(Rows(), static_cast<int>(after.size()));
        if (c.move)
            EXPECT_EQ(after[static_cast<std::size_t>(c.to)], before[static_cast<std::size_t>(c.from)]);
        else
            EXPECT_EQ(after.size(), 7u);
    }
}

TEST_F(QueueScreenTest, TheCurrentRowCanBeNeitherDeletedNorMoved)
{
    LaunchWith(6);
    SetCurrent(4);
    auto before = QueueTitles();
    driver->DeleteRow(table, Row(4));
    driver->MoveRow(table, Row(4), Row(0));
    EXPECT_EQ(QueueTitles(), before);
    EXPECT_EQ(app->currentIndex, 4);
}

// A worker shortened the queue behind the table's back: the row callbacks drop the failure and
// the table keeps taking touches.
TEST_F(QueueScreenTest, ARowGoneFromTheQueueLeavesTheTableUsable)
{
    LaunchWith(5);
    driver->Run([&] { table->setEditing(true, false); });
    {
        std::lock_guard lock(app->queue->monitor);
        app->queue->items.resize(2);
    }
    driver->DeleteRow(table, Row(4));
    driver->MoveRow(table, Row(3), Row(0));
    driver->Run([&] { table->setEditing(false, false); });
    driver->TapRow(table, Row(1));
    EXPECT_TRUE(driver->Run([&] { return table->isUserInteractionEnabled(); }));
    EXPECT_EQ(QueueTitles(), (std::vector<std::string> { "0", "1" }));
    EXPECT_EQ(driver->EscapedFailures(), 0);
}

TEST_F(QueueScreenTest, TheStarOfATrackTwiceInTheQueueChangesInBothRows)
{
    Launch({ Song("A", "same"), Song("B", "other"), Song("A again", "same") });
    auto tap = [&] { driver->Tap(Part(0, FavoriteButtonTag).As<UIControl>()); };
    tap();
    EXPECT_EQ(StarTag(0), FavoriteOnTag);
    EXPECT_EQ(StarTag(2), FavoriteOnTag);
    EXPECT_EQ(StarTag(1), FavoriteOffTag);
    EXPECT_TRUE(fs::exists(home / FavoritesFolder / "same"));
    EXPECT_TRUE(driver->IsEnabled(Part(0, FavoriteButtonTag).As<UIControl>()));
    tap();
    EXPECT_EQ(StarTag(0), FavoriteOffTag);
    EXPECT_EQ(StarTag(2), FavoriteOffTag);
    EXPECT_FALSE(fs::exists(home / FavoritesFolder / "same"));
}

TEST_F(QueueScreenTest, CompletelyCachedSongsAreColouredWhileTheOptionIsOn)
{
    fs::create_directories(home / AudioCacheFolder);
    std::ofstream(home / AudioCacheFolder / "cached") << "audio";
    std::ofstream(home / AudioCacheFolder / "partial.download") << "aud";
    Launch({ Song("Cached", "cached"), Song("Partial", "partial") });
    const UIColor blue = UIColor::colorWithRed(0, 80 / 255.0, 167 / 255.0, 1);
    auto color = [&](int row) {
        return driver->Run([&] { return table->cellForRowAtIndexPath(Row(row))->textLabel()->textColor(); });
    };
    EXPECT_EQ(color(0), blue);
    EXPECT_EQ(color(1), UIColor::blackColor());
    driver->Run([&] { app->markCachedTracks = false; });
    app->RefreshQueueTable(false);
    EXPECT_EQ(color(0), UIColor::blackColor());
}

TEST_F(QueueScreenTest, ClearingAnEmptyQueueAsksNothing)
{
    Launch({});
    driver->Click(app->btnClearQueue());
    EXPECT_FALSE(driver->VisibleAlertTitle());
}

TEST_F(QueueScreenTest, TheClearQuestionEmptiesTheQueueOnlyWhenConfirmed)
{
    LaunchWith(3);
    driver->Click(app->btnClearQueue());
    ASSERT_EQ(driver->VisibleAlertTitle(), std::string(AlertTitle));
    EXPECT_TRUE(driver->AnswerAlert(std::string(ClearQueueDeclineTitle)));
    EXPECT_EQ(QueueTitles().size(), 3u);
    EXPECT_EQ(Rows(), 3);

    driver->Click(app->btnClearQueue());
    EXPECT_TRUE(driver->AnswerAlert(std::string(ClearQueueConfirmTitle)));
    EXPECT_TRUE(QueueTitles().empty());
    EXPECT_EQ(Rows(), 0);
    EXPECT_FALSE(driver->IsEnabled(app->btnPlay()));
}

TEST_F(QueueScreenTest, ClearingWithoutASenderAsksNothing)
{
    LaunchWith(2);
    app->ClearQueueWithoutConfirmation();
    EXPECT_FALSE(driver->VisibleAlertTitle());
    EXPECT_TRUE(QueueTitles().empty());
    EXPECT_EQ(Rows(), 0);
}

TEST_F(QueueScreenTest, EditModeHidesStarsAndDisablesTheOtherButtons)
{
    LaunchWith(3);
    auto others = [&] {
        return std::vector { app->btnSearch(), app->btnArtists(), app->btnPlaylists(),
            app->btnClearQueue(), app->btnSettings() };
    };
    driver->Click(app->btnEdit());
    EXPECT_TRUE(driver->Run([&] { return table->isEditing(); }));
    EXPECT_TRUE(Part(0, FavoriteOffTag)->isHidden());
    EXPECT_TRUE(Part(0, FavoriteButtonTag)->isHidden());
    for (const auto& item : others())
        EXPECT_FALSE(driver->IsEnabled(item));

    driver->Click(app->btnEdit());
    EXPECT_FALSE(driver->Run([&] { return table->isEditing(); }));
    EXPECT_FALSE(Part(0, FavoriteOffTag)->isHidden());
    EXPECT_FALSE(Part(0, FavoriteButtonTag)->isHidden());
    for (const auto& item : others())
        EXPECT_TRUE(driver->IsEnabled(item));
}

} // namespace
