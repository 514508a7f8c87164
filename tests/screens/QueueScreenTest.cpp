// The queue screen of the launched program, with a queue restored from its file.

#include "screens/QueueScreen.h"
#include "app/AppEntry.h"
#include "core/AppDelegate.h"
#include "core/DocumentsLayout.h"
#include "core/StateFiles.h"
#include "fixtures/LaunchedApp.h"
#include "fixtures/Pictures.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/testing/UITestDriver.h"
#include "playback/StreamingPlayback.h"
#include "screens/Alerts.h"
#include "screens/NavTableViewDataSource.h"
#include "screens/NowPlayingTableViewDataSource.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

namespace fs = std::filesystem;
using namespace platform;

namespace {

// A non-folder entry whose artist and album are made from its title, so a row's detail line can be
// predicted. The id is passed separately, which lets two entries share one track.
std::shared_ptr<NavItem> Song(const std::string& title, const std::string& id)
{
    auto song = std::make_shared<NavItem>(title, id);
    song->isFolder = false;
    song->artist = "Artist " + title;
    song->album = "Album " + title;
    return song;
}

// Section 0, the only section these tests use.
NSIndexPath Row(int row) { return NSIndexPath::indexPathForRow(row, 0); }

class QueueScreenTest : public testing::Test {
protected:
    // A fresh home for each test; the favourite and cache files below are made and checked under
    // its Path().
    void SetUp() override { home.emplace("calyxo-queue"); }

    // Runs after every test; EndProgram gets the driver and app as they stand.
    void TearDown() override { fixtures::EndProgram(driver, app); }

    // Launches with these entries in the queue file (none: no file).
    void Launch(const std::vector<std::shared_ptr<NavItem>>& entries)
    {
        // An empty list writes no file at all, so the program starts without a saved queue rather
        // than with an empty one.
        if (!entries.empty())
            SaveQueue(entries, QueueFile);
        // MovesAndDeletesKeepTheCurrentEntry tests driver to launch only once, so it relies on
        // this call leaving driver set.
        app = fixtures::LaunchController(driver);
        // An ASSERT here leaves only Launch; callers that need the program afterwards wrap the
        // call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(app);
        table = app->tblQueue();
    }

    // Entries "0" .. "n-1", each its own track.
    void LaunchWith(int count)
    {
        // For a count of 3: titles "0", "1" and "2" with ids "t0", "t1" and "t2", all distinct.
        std::vector<std::shared_ptr<NavItem>> entries;
        for (int i = 0; i < count; ++i)
            entries.push_back(Song(std::to_string(i), "t" + std::to_string(i)));
        Launch(entries);
    }

    std::vector<std::string> QueueTitles()
    {
        // Reads the model's queue, not the table, under the queue's monitor; comparing it with
        // Rows() shows whether the table kept up.
        std::lock_guard lock(app->model.queue->monitor);
        std::vector<std::string> titles;
        for (const auto& entry : app->model.queue->items)
            titles.push_back(entry->title);
        return titles;
    }

    int Rows()
    {
        // Table calls go through driver->Run, which runs them on the main thread and hands back
        // the result.
        return driver->Run([&] { return table->numberOfRowsInSection(0); });
    }

    Ref<UITableViewCell> Cell(int row)
    {
        // Null when the row has no cell on screen, because the table makes cells only for visible
        // rows.
        return driver->Run([&] { return table->cellForRowAtIndexPath(Row(row)); });
    }

    // A placeholder player (it never plays) whose item is the queue's entry at index.
    void PlayEntry(int index)
    {
        // The item is the queue's own entry object, so the screen can tell this entry apart from
        // another that carries the same track.
        auto playing = std::make_shared<StreamingPlayback>(true);
        std::lock_guard lock(app->model.queue->monitor);
        playing->item = app->model.queue->items.at(static_cast<std::size_t>(index));
        // Replaces the model's player directly, without starting anything.
        app->model.player.store(playing);
    }

    // The rows on screen whose cell shows the playing mark.
    std::vector<int> MarkedRows()
    {
        // A cell counts as marked when its image view has an image. The rows are sorted so the
        // result does not depend on the order of visibleCells.
        return driver->Run([&] {
            std::vector<int> rows;
            for (const auto& cell : table->visibleCells())
                if (cell->imageView()->image())
                    rows.push_back(table->indexPathForCell(*cell)->row);
            std::sort(rows.begin(), rows.end());
            return rows;
        });
    }

    // The tag of the row's star, or 0 when it has none.
    int StarTag(int row)
    {
        return driver->Run([&] {
            auto cell = table->cellForRowAtIndexPath(Row(row));
            // Either star tag counts, and the first subview that has one decides.
            for (const auto& view : cell->subviews())
                if (view->tag() == FavoriteOffTag || view->tag() == FavoriteOnTag)
                    return view->tag();
            return 0;
        });
    }

    UIColor TitleColor(int row)
    {
        return driver->Run(
            [&] { return table->cellForRowAtIndexPath(Row(row))->textLabel()->textColor(); });
    }

    Ref<UIView> Part(int row, int tag)
    {
        // The first subview with the tag, or null when there is none. It is used for the favourite
        // button and the star.
        return driver->Run([&]() -> Ref<UIView> {
            for (const auto& view : table->cellForRowAtIndexPath(Row(row))->subviews())
                if (view->tag() == tag)
                    return view;
            return nullptr;
        });
    }

    void SetCurrent(int index)
    {
        // Runs on the main thread, where the data source reads currentIndex. Edit mode is switched
        // on without animation.
        driver->Run([&] {
            app->model.currentIndex = index;
            table->setEditing(true, false);
            // The data source asks anew which rows can be edited.
            table->reloadData();
        });
    }

    // Optional so that SetUp can make a new one for each test.
    std::optional<fixtures::TemporaryHome> home;
    // Empty until a launch fills it.
    std::unique_ptr<UITestDriver> driver;
    std::shared_ptr<AppDelegate> app;
    Ref<UITableView> table;
};

TEST_F(QueueScreenTest, AnEmptyQueueShowsNoRowsAndDisablesTheTransport)
{
    ASSERT_NO_FATAL_FAILURE(Launch({}));
    // No file means no entries and therefore no rows.
    EXPECT_EQ(Rows(), 0);
    // Enabled behind its back, a refresh from this (worker) thread disables them again.
    driver->Run([&] {
        for (const auto& item :
            { app->btnPlay(), app->btnShuffle(), app->btnRepeat(), app->btnStop() })
            item->setEnabled(true);
    });
    app->RefreshQueueTable(false);
    // IsEnabled reads the state of each item through the driver.
    for (const auto& item : { app->btnPlay(), app->btnShuffle(), app->btnRepeat(), app->btnStop() })
        EXPECT_FALSE(driver->IsEnabled(item));
}

TEST_F(QueueScreenTest, ARestoredQueueShowsOneCellPerEntry)
{
    LaunchWith(3);
    ASSERT_EQ(Rows(), 3);
    auto cell = Cell(1);
    ASSERT_TRUE(cell);
    // Row 1 holds entry "1", so its title is "1" and its detail line joins the artist and album
    // that Song made from that title.
    EXPECT_EQ(driver->Text(cell->textLabel()), "1");
    EXPECT_EQ(driver->Text(cell->detailTextLabel()),
        "Artist 1" + std::string(ArtistAlbumSeparator) + "Album 1");
    // NavCellId names the kind of cell used for queue rows.
    EXPECT_EQ(cell->reuseIdentifier(), std::string(NavCellId));
    EXPECT_FALSE(driver->Image(cell->imageView())) << "nothing plays";
    EXPECT_EQ(StarTag(1), FavoriteOffTag);
    auto button = Part(1, FavoriteButtonTag);
    ASSERT_TRUE(button);
    // The favourite button is 40 points wide.
    EXPECT_EQ(button->frame().size.width, 40);
    // A queue with entries enables the transport buttons that an empty queue disables.
    EXPECT_TRUE(driver->IsEnabled(app->btnPlay()));
    EXPECT_TRUE(driver->IsEnabled(app->btnShuffle()));
    EXPECT_TRUE(driver->IsEnabled(app->btnRepeat()));
}

// With the fifth entry current, a move or delete elsewhere keeps currentIndex on that entry.
TEST_F(QueueScreenTest, MovesAndDeletesKeepTheCurrentEntry)
{
    // Each case acts on eight entries with the fifth, index 4, current. Moves: 6 to 2 puts an
    // entry before it, giving 5; 1 to 7 takes one from before it and puts it after, giving 3; 5 to
    // 6 stays wholly after it, giving 4. Deletes: row 2 lies before it, giving 3; row 6 lies after
    // it, giving 4.
    struct Case {
        bool move;
        int from;
        int to; // unused for a delete
        int expected;
    };
    for (const Case& c : { Case { true, 6, 2, 5 }, Case { true, 1, 7, 3 }, Case { true, 5, 6, 4 },
             Case { false, 2, 0, 3 }, Case { false, 6, 0, 4 } }) {
        // Names the case in any failure from this loop.
        SCOPED_TRACE(testing::Message() << (c.move ? "move " : "delete ") << c.from);
        // Only the first case launches; later cases reuse the running program.
        if (!driver)
            LaunchWith(8);
        {
            // Each case restores the same eight entries, so no case sees the moves of an earlier
            // one.
            std::lock_guard lock(app->model.queue->monitor);
            app->model.queue->items.clear();
            for (int i = 0; i < 8; ++i)
                app->model.queue->items.push_back(Song(std::to_string(i), "t" + std::to_string(i)));
        }
        // The table must show the restored entries before rows are moved or deleted.
        app->RefreshQueueTable(false);
        SetCurrent(4);
        auto before = QueueTitles();
        if (c.move)
            driver->MoveRow(table, Row(c.from), Row(c.to));
        else
            driver->DeleteRow(table, Row(c.from));
        EXPECT_EQ(app->model.currentIndex, c.expected);
        auto after = QueueTitles();
        // The entry at the new index is the one that was fifth before.
        EXPECT_EQ(after[static_cast<std::size_t>(app->model.currentIndex)], before[4]);
        EXPECT_EQ(Rows(), static_cast<int>(after.size()));
        // A move leaves the moved entry at its target row; a delete leaves seven entries.
        if (c.move)
            EXPECT_EQ(
                after[static_cast<std::size_t>(c.to)], before[static_cast<std::size_t>(c.from)]);
        else
            EXPECT_EQ(after.size(), 7u);
    }
}

TEST_F(QueueScreenTest, TheCurrentRowCanBeNeitherDeletedNorMoved)
{
    LaunchWith(6);
    SetCurrent(4);
    auto before = QueueTitles();
    // Both calls target the current row. The queue and the index must stay exactly as they were.
    driver->DeleteRow(table, Row(4));
    driver->MoveRow(table, Row(4), Row(0));
    EXPECT_EQ(QueueTitles(), before);
    EXPECT_EQ(app->model.currentIndex, 4);
}

// A worker shortened the queue behind the table's back: the row callbacks drop the failure and
// the table keeps taking touches.
TEST_F(QueueScreenTest, ARowGoneFromTheQueueLeavesTheTableUsable)
{
    LaunchWith(5);
    {
        std::lock_guard lock(app->model.queue->monitor);
        // The model now has 2 entries while the table still shows 5, as after a worker changed the
        // queue without a reload.
        app->model.queue->items.resize(2);
    }
    // Row 4 has a cell but no entry behind it.
    driver->TapRow(table, Row(4));
    EXPECT_TRUE(driver->Run([&] { return table->isUserInteractionEnabled(); }));
    EXPECT_EQ(app->model.player.load(), nullptr) << "a row that is gone plays nothing";
    // Edit mode lets the delete and the move reach the rows; both name rows past the model's end.
    driver->Run([&] { table->setEditing(true, false); });
    driver->DeleteRow(table, Row(4));
    driver->MoveRow(table, Row(3), Row(0));
    driver->Run([&] { table->setEditing(false, false); });
    EXPECT_TRUE(driver->Run([&] { return table->isUserInteractionEnabled(); }));
    // Neither the delete nor the move changed the two remaining entries.
    EXPECT_EQ(QueueTitles(), (std::vector<std::string> { "0", "1" }));
    // Failures in the row callbacks were caught inside the program; none escaped to the driver.
    EXPECT_EQ(driver->EscapedFailures(), 0);
}

// The mark follows the player's entry, not its track: the same track stands twice.
TEST_F(QueueScreenTest, ReloadingRowsMovesThePlayingMarkToThePlayersEntry)
{
    // Entries 0 and 2 carry the same track id "same" but are separate entries.
    ASSERT_NO_FATAL_FAILURE(
        Launch({ Song("A", "same"), Song("B", "b"), Song("A again", "same"), Song("C", "c") }));
    EXPECT_EQ(MarkedRows(), std::vector<int> {});

    // Only row 2 is marked, although row 0 has the same track.
    PlayEntry(2);
    QueueScreenOf(*app).ReloadQueueRows(false);
    EXPECT_EQ(MarkedRows(), std::vector<int> { 2 });

    PlayEntry(0);
    // The mark moves when true is passed, just as with false.
    QueueScreenOf(*app).ReloadQueueRows(true);
    EXPECT_EQ(MarkedRows(), std::vector<int> { 0 });

    // Without a player, no row is marked.
    app->model.player.store(nullptr);
    QueueScreenOf(*app).ReloadQueueRows(false);
    EXPECT_EQ(MarkedRows(), std::vector<int> {});
    EXPECT_EQ(driver->EscapedFailures(), 0);
}

// Only rows on screen are reloaded; the others get their mark when their cells are made.
TEST_F(QueueScreenTest, ReloadingRowsTouchesOnlyTheRowsOnScreen)
{
    // Row 35 of 40 starts below the screen, so it has no cell.
    LaunchWith(40);
    auto onScreen = [&](int row) {
        return driver->Run(
            [&] { return static_cast<bool>(table->cellForRowAtIndexPath(Row(row))); });
    };
    ASSERT_FALSE(onScreen(35));
    // Scrolls without animation, so row 35 is on screen when the reload runs.
    driver->Run(
        [&] { table->scrollToRowAtIndexPath(Row(35), UITableViewScrollPositionMiddle, false); });
    PlayEntry(35);
    QueueScreenOf(*app).ReloadQueueRows(false);
    EXPECT_EQ(MarkedRows(), std::vector<int> { 35 });
    // Marked rows off screen are left to the cells made when they come back.
    PlayEntry(0);
    QueueScreenOf(*app).ReloadQueueRows(false);
    EXPECT_EQ(MarkedRows(), std::vector<int> {});
    // Scrolling back makes a new cell for row 0, which takes the mark as it is made.
    driver->Run(
        [&] { table->scrollToRowAtIndexPath(Row(0), UITableViewScrollPositionTop, false); });
    EXPECT_EQ(MarkedRows(), std::vector<int> { 0 });
}

TEST_F(QueueScreenTest, AStaleFavouriteButtonIsEnabledAgain)
{
    LaunchWith(5);
    // Taken while the queue still has five entries, so the button belongs to row 4.
    auto button = Part(4, FavoriteButtonTag).As<UIControl>();
    ASSERT_TRUE(button);
    {
        std::lock_guard lock(app->model.queue->monitor);
        // The button's row now has no entry behind it.
        app->model.queue->items.resize(2);
    }
    driver->Tap(button);
    // Even with its entry gone, the tap leaves the button enabled, and no favourite file is
    // written for "t4".
    EXPECT_TRUE(driver->IsEnabled(button));
    EXPECT_FALSE(fs::exists(home->Path() / FavoritesFolder / "t4"));
    EXPECT_EQ(driver->EscapedFailures(), 0);
}

TEST_F(QueueScreenTest, TheStarOfATrackTwiceInTheQueueChangesInBothRows)
{
    // Rows 0 and 2 share the track id "same"; row 1 has another.
    ASSERT_NO_FATAL_FAILURE(
        Launch({ Song("A", "same"), Song("B", "other"), Song("A again", "same") }));
    auto tap = [&] { driver->Tap(Part(0, FavoriteButtonTag).As<UIControl>()); };
    tap();
    // One tap stars both rows that have the track and no other row, and writes a favourite file
    // named after the track id.
    EXPECT_EQ(StarTag(0), FavoriteOnTag);
    EXPECT_EQ(StarTag(2), FavoriteOnTag);
    EXPECT_EQ(StarTag(1), FavoriteOffTag);
    EXPECT_TRUE(fs::exists(home->Path() / FavoritesFolder / "same"));
    // The button is enabled again after its tap.
    EXPECT_TRUE(driver->IsEnabled(Part(0, FavoriteButtonTag).As<UIControl>()));
    // A second tap clears the star in both rows and removes the file.
    tap();
    EXPECT_EQ(StarTag(0), FavoriteOffTag);
    EXPECT_EQ(StarTag(2), FavoriteOffTag);
    EXPECT_FALSE(fs::exists(home->Path() / FavoritesFolder / "same"));
}

TEST_F(QueueScreenTest, CompletelyCachedSongsAreColouredWhileTheOptionIsOn)
{
    // A file named exactly after the id marks a complete download. "partial.download" has another
    // name, so it must not count for "partial".
    fs::create_directories(home->Path() / AudioCacheFolder);
    std::ofstream(home->Path() / AudioCacheFolder / "cached") << "audio";
    std::ofstream(home->Path() / AudioCacheFolder / "partial.download") << "aud";
    ASSERT_NO_FATAL_FAILURE(Launch({ Song("Cached", "cached"), Song("Partial", "partial") }));
    // The colour of a cached title: red 0, green 80 and blue 167 out of 255, fully opaque.
    const UIColor blue = UIColor::colorWithRed(0, 80 / 255.0, 167 / 255.0, 1);
    EXPECT_EQ(TitleColor(0), blue);
    EXPECT_EQ(TitleColor(1), UIColor::blackColor());
    // The option is changed on the main thread, and the refresh then redraws the titles without
    // the colour.
    driver->Run([&] { app->model.markCachedTracks = false; });
    app->RefreshQueueTable(false);
    EXPECT_EQ(TitleColor(0), UIColor::blackColor());
}

// The marks are kept in memory; files added and removed after the rows were first drawn must
// still show on the next refresh.
TEST_F(QueueScreenTest, MarksFollowFavouriteAndCacheFilesAddedAndRemoved)
{
    Launch({ Song("A", "a"), Song("B", "b") });
    const UIColor blue = UIColor::colorWithRed(0, 80 / 255.0, 167 / 255.0, 1);
    EXPECT_EQ(StarTag(0), FavoriteOffTag);
    EXPECT_EQ(TitleColor(1), UIColor::blackColor());

    // These files are created after the first drawing, under the home the program uses.
    const fs::path favorite = home->Path() / FavoritesFolder / "a";
    const fs::path cached = home->Path() / AudioCacheFolder / "b";
    fs::create_directories(favorite.parent_path());
    fs::create_directories(cached.parent_path());
    std::ofstream(favorite) << "<a/>";
    // Written under a name ending in ".partial", not the bare track id, like a download still
    // under way.
    std::ofstream(cached.string() + ".partial") << "audio";
    app->RefreshQueueTable(false);
    EXPECT_EQ(StarTag(0), FavoriteOnTag);
    EXPECT_EQ(TitleColor(1), UIColor::blackColor()) << "a download in progress is not cached yet";
    // The rename makes the complete file appear under the track id.
    fs::rename(cached.string() + ".partial", cached);
    app->RefreshQueueTable(false);
    EXPECT_EQ(TitleColor(1), blue);
    // Each file marks only its own row: b is cached but not starred, and a is starred but not
    // cached.
    EXPECT_EQ(StarTag(1), FavoriteOffTag);
    EXPECT_EQ(TitleColor(0), UIColor::blackColor());

    // Removing both files clears both marks at the next refresh, even though the marks are kept in
    // memory.
    fs::remove(favorite);
    fs::remove(cached);
    app->RefreshQueueTable(false);
    EXPECT_EQ(StarTag(0), FavoriteOffTag);
    EXPECT_EQ(TitleColor(1), UIColor::blackColor());
}

TEST_F(QueueScreenTest, ClearingAnEmptyQueueAsksNothing)
{
    ASSERT_NO_FATAL_FAILURE(Launch({}));
    // With nothing to clear, the button shows no question.
    driver->Click(app->btnClearQueue());
    EXPECT_FALSE(driver->VisibleAlertTitle());
}

TEST_F(QueueScreenTest, TheClearQuestionEmptiesTheQueueOnlyWhenConfirmed)
{
    LaunchWith(3);
    // A placeholder player on entry 1, so its disposal can be checked.
    PlayEntry(1);
    auto playing = app->model.player.load();
    driver->Click(app->btnClearQueue());
    // The question is showing, with AlertTitle as its title.
    ASSERT_EQ(driver->VisibleAlertTitle(), std::string(AlertTitle));
    // Declining keeps the queue, the rows and the player.
    EXPECT_TRUE(driver->AnswerAlert(std::string(ClearQueueDeclineTitle)));
    EXPECT_EQ(QueueTitles().size(), 3u);
    EXPECT_EQ(Rows(), 3);
    EXPECT_FALSE(playing->disposed) << "declining leaves playback alone";

    driver->Click(app->btnClearQueue());
    // Confirming disposes of the player and empties both the queue and the table. With no entries,
    // the play button is disabled.
    EXPECT_TRUE(driver->AnswerAlert(std::string(ClearQueueConfirmTitle)));
    EXPECT_TRUE(playing->disposed) << "nothing plays";
    EXPECT_TRUE(QueueTitles().empty());
    EXPECT_EQ(Rows(), 0);
    EXPECT_FALSE(driver->IsEnabled(app->btnPlay()));
}

TEST_F(QueueScreenTest, ClearingWithoutASenderAsksNothing)
{
    LaunchWith(2);
    // This call takes no sender and shows no question; it empties the queue and the table at once.
    app->ClearQueueWithoutConfirmation();
    EXPECT_FALSE(driver->VisibleAlertTitle());
    EXPECT_TRUE(QueueTitles().empty());
    EXPECT_EQ(Rows(), 0);
}

TEST_F(QueueScreenTest, EditModeHidesStarsAndDisablesTheOtherButtons)
{
    LaunchWith(3);
    // The five bar items besides the edit button, fetched anew at each call so every check reads
    // the current items.
    auto others = [&] {
        return std::vector { app->btnSearch(), app->btnArtists(), app->btnPlaylists(),
            app->btnClearQueue(), app->btnSettings() };
    };
    auto editImage = [&] { return driver->Run([&] { return app->btnEdit()->image(); }); };
    // The images are compared with fixtures::SamePicture rather than by identity.
    EXPECT_TRUE(fixtures::SamePicture(editImage(), UIImage::imageNamed(EditButtonImage)));
    // Entering edit mode swaps the image, puts the table into editing, hides row 0's star and
    // favourite button, and disables the other items.
    driver->Click(app->btnEdit());
    EXPECT_TRUE(fixtures::SamePicture(editImage(), UIImage::imageNamed(EditDoneButtonImage)));
    EXPECT_TRUE(driver->Run([&] { return table->isEditing(); }));
    EXPECT_TRUE(Part(0, FavoriteOffTag)->isHidden());
    EXPECT_TRUE(Part(0, FavoriteButtonTag)->isHidden());
    for (const auto& item : others())
        EXPECT_FALSE(driver->IsEnabled(item));

    // Leaving edit mode undoes each of these.
    driver->Click(app->btnEdit());
    EXPECT_TRUE(fixtures::SamePicture(editImage(), UIImage::imageNamed(EditButtonImage)));
    EXPECT_FALSE(driver->Run([&] { return table->isEditing(); }));
    EXPECT_FALSE(Part(0, FavoriteOffTag)->isHidden());
    EXPECT_FALSE(Part(0, FavoriteButtonTag)->isHidden());
    for (const auto& item : others())
        EXPECT_TRUE(driver->IsEnabled(item));
}

// Cells that left the screen in edit mode come back as they left it; cells made new in edit
// mode show their star and button.
TEST_F(QueueScreenTest, AReusedCellKeepsTheHiddenStateItLeftWith)
{
    LaunchWith(40);
    // Edit mode is on before any scrolling, so every cell on screen hides its star and button.
    driver->Click(app->btnEdit());
    // For each visible cell, the flag is true only when every star-off and favourite-button
    // subview is visible.
    auto shown = [&] {
        return driver->Run([&] {
            std::vector<std::pair<std::shared_ptr<UITableViewCell>, bool>> cells;
            for (const auto& cell : table->visibleCells()) {
                bool starShown = true;
                for (const auto& view : cell->subviews())
                    if (view->tag() == FavoriteOffTag || view->tag() == FavoriteButtonTag)
                        starShown = starShown && !view->isHidden();
                cells.emplace_back(cell, starShown);
            }
            return cells;
        });
    };
    // The cell objects seen hidden, kept to tell reused cells from new ones after the scroll.
    std::set<std::shared_ptr<UITableViewCell>> hidden;
    for (const auto& [cell, starShown] : shown()) {
        EXPECT_FALSE(starShown);
        hidden.insert(cell);
    }
    ASSERT_FALSE(hidden.empty());

    // Scrolling to row 39 sends the first cells off screen and brings in new rows, some of them
    // through reused cells.
    driver->Run(
        [&] { table->scrollToRowAtIndexPath(Row(39), UITableViewScrollPositionTop, false); });
    int reused = 0;
    for (const auto& [cell, starShown] : shown()) {
        bool wasHidden = hidden.contains(cell);
        reused += wasHidden ? 1 : 0;
        // A reused cell stays hidden, while a new cell shows its star and button. The title names
        // the row in a failure.
        EXPECT_EQ(starShown, !wasHidden) << driver->Text(cell->textLabel()).value_or("");
    }
    // At least one cell must have been reused; otherwise the reuse half of the rule went untested.
    EXPECT_GT(reused, 0);
}

// The queue button of the second now-playing screen comes back to a queue table that shows the
// queue as it is now.
TEST_F(QueueScreenTest, TheQueueButtonOfTheSecondScreenComesBackToTheQueueAsItIsNow)
{
    LaunchWith(2);
    // The second now-playing screen is shown modally over the main navigation.
    driver->Run(
        [&] { app->ncMain()->presentModalViewController(app->vcNowPlaying2().Shared(), false); });
    {
        // An entry is added to the model with no table reload.
        std::lock_guard lock(app->model.queue->monitor);
        app->model.queue->items.push_back(Song("late", "t-late"));
    }
    driver->Click(app->btnShowPlaylist());
    // The queue button dismisses the modal screen.
    EXPECT_TRUE(driver->WaitFor([&] { return !app->ncMain()->modalViewController(); }));
    // The table was reloaded on return and shows the added row.
    EXPECT_EQ(Rows(), 3);
    EXPECT_EQ(driver->Text(Cell(2)->textLabel()), "late");
}

} // namespace
