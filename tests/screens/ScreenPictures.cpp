// Not a check but a program: pictures of every screen of the launched program against the
// fixture server, for people to look at, written into the folder it is given
// (`scripts/run --pictures DIR`). It is no test case, so that a skipped test always means a
// missing device.

#include "core/AppDelegate.h"
#include "fixtures/LaunchedApp.h"
#include "platform/render/Snapshot.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewController.h"
#include "playback/StartRequest.h"
#include "playback/StopDisplay.h"
#include "playback/StreamingPlayback.h"
#include "screens/Alerts.h"
#include "screens/GeneralAlertDelegate.h"
#include "screens/ViewControllerForList.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using namespace platform;
using namespace std::chrono_literals;

namespace {

// Set by main from its one argument before RUN_ALL_TESTS runs, resolved by fs::absolute against
// the working directory at start; SetUp copies it into each test's folder.
fs::path picturesFolder;

// Launches the program against the fixture server and drives it screen by screen, writing a
// picture at each stop; every step relies on the screen the step before it left on top.
class ScreenPicturesTest : public fixtures::LaunchedAgainstServer {
protected:
    // create_directories makes any missing parents and does nothing for a folder that already
    // exists; a fatal failure in Launch ends SetUp, so gtest skips the test body.
    void SetUp() override
    {
        folder = picturesFolder;
        fs::create_directories(folder);
        ASSERT_NO_FATAL_FAILURE(Launch({}, 1));
    }

    // Settles first so the picture shows the screen after its pending layout and animation, then
    // writes NAME.png into the folder inside driver->Run, like every other touch of the views
    // here.
    void Picture(const std::string& name)
    {
        driver->Settle();
        driver->Run([&] { render::WriteScreenSnapshot(folder / (name + ".png"), 2); });
    }

    // True only when a top screen exists, its "tbl1" table accepts touches and its "waitIcon1"
    // indicator has stopped; with no top screen it is false, so a wait keeps polling instead of
    // failing.
    bool TopIsIdle()
    {
        return driver->Run([&] {
            auto screen = Top();
            return screen && screen->Outlet<UITableView>("tbl1")->isUserInteractionEnabled()
                && !screen->Outlet<UIActivityIndicatorView>("waitIcon1")->isAnimating();
        });
    }

    // Every row on screen shows an image (its cover).
    bool CoversShown()
    {
        // Any visible row without a cell or without an image makes this false; an empty table is
        // also false, so a list that has not drawn its rows yet never counts as showing covers.
        return driver->Run([&] {
            Ref<UITableView> table = Top()->Outlet<UITableView>("tbl1");
            auto rows = table->indexPathsForVisibleRows();
            for (const auto& path : rows) {
                auto cell = table->cellForRowAtIndexPath(path);
                if (!cell || !cell->imageView()->image())
                    return false;
            }
            return !rows.empty();
        });
    }

    // Pops ncMain to its root without animation, then settles so the next click finds that root
    // screen in place.
    void PopToQueue()
    {
        driver->Run([&] { app->ncMain()->popToRootViewControllerAnimated(false); });
        driver->Settle();
    }

    fs::path folder;
};

// The ASSERTs stop the run when a screen never becomes ready, while the waits for covers and
// playback position are unchecked: after 30 s the picture is taken anyway, so a missing cover
// shows in the picture rather than ending the run.
TEST_F(ScreenPicturesTest, EveryScreen)
{
    Picture("01-queue-empty");

    driver->Click(app->btnArtists());
    ASSERT_TRUE(driver->WaitFor([&] { return Levels() == 2 && TopIsIdle(); }, 30s));
    Picture("02-index");
    // The first index row's text, or empty when its label has none; it becomes the search term
    // further down, so the search screen is pictured with results.
    std::string artist = driver->Run([&] {
        Ref<UITableView> table = Top()->Outlet<UITableView>("tbl1");
        return table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0))
            ->textLabel()
            ->text()
            .value_or("");
    });

    // Tapping the first index row pushes a third level; covers are waited for separately because
    // they arrive after the rows.
    driver->TapRow(TopTable(), NSIndexPath::indexPathForRow(0, 0));
    ASSERT_TRUE(driver->WaitFor([&] { return Levels() == 3 && TopIsIdle(); }, 30s));
    driver->WaitFor([&] { return CoversShown(); }, 30s);
    Picture("03-folder-with-covers");

    // An artist's albums: a longer title between the back and right buttons, and covers.
    driver->TapRow(TopTable(), NSIndexPath::indexPathForRow(0, 0));
    ASSERT_TRUE(driver->WaitFor([&] { return Levels() == 4 && TopIsIdle(); }, 30s));
    // The same albums screen is pictured twice: before its covers arrive and after.
    Picture("03a-albums-first-draw");
    driver->WaitFor([&] { return CoversShown(); }, 30s);
    Picture("03b-albums-with-covers");
    // Goes back to the third level so the row menu below opens on the folder list.
    driver->PressBack(app->ncMain());
    driver->Settle();

    // The accessory button opens the row menu as an alert; answering it with the add-to-queue
    // title queues the row, and the wait allows 60 s for the list to turn idle again.
    driver->TapAccessoryButton(TopTable(), NSIndexPath::indexPathForRow(0, 0));
    ASSERT_TRUE(driver->WaitFor([] { return bool(UIAlertView::VisibleAlert()); }));
    Picture("04-row-menu");
    ASSERT_TRUE(driver->AnswerAlert(std::string(AddToQueueTitle)));
    ASSERT_TRUE(driver->WaitFor([&] { return TopIsIdle(); }, 60s));

    // Shows a general-failure alert directly, so it can be pictured without making the server
    // fail.
    driver->Run([&] {
        auto delegate = std::make_shared<GeneralAlertDelegate>();
        delegate->kind = AlertKind::GeneralFailure;
        std::make_shared<UIAlertView>(std::string(AlertTitle), std::string(NoAnswerMessage),
            delegate, std::string(DismissButtonTitle), std::vector<std::string> {})
            ->show();
    });
    Picture("05-alert");
    ASSERT_TRUE(driver->AnswerAlert(std::string(DismissButtonTitle)));

    // The artist is set without typing; the empty Type and EndEditing then leave the field, which
    // starts the search, and the picture waits for the search spinner to stop.
    PopToQueue();
    driver->Click(app->btnSearch());
    driver->Settle();
    driver->Run([&] { app->txtSearchArtist()->setText(artist); });
    driver->Type(app->txtSearchArtist(), "");
    driver->EndEditing(app->txtSearchArtist());
    ASSERT_TRUE(driver->WaitFor(
        [&] { return driver->Run([&] { return !app->waitSearch()->isAnimating(); }); }, 30s));
    Picture("06-search-with-results");

    PopToQueue();
    // The random-list screen is pushed straight onto ncMain, not reached through a button.
    driver->Run(
        [&] { app->ncMain()->pushViewController(app->vcRandomPlaylist().Shared(), false); });
    driver->Settle();
    driver->Tap(app->btnGetRandomPlaylist());
    ASSERT_TRUE(driver->WaitFor(
        [&] {
            return driver->Run([&] {
                return !app->waitRandomPlaylist()->isAnimating()
                    && app->tblRandomPlaylist()->numberOfRowsInSection(0) > 0;
            });
        },
        30s));
    Picture("07-random-list");

    PopToQueue();
    driver->Click(app->btnSettings());
    driver->Settle();
    Picture("08-settings");
    // Scrolls the settings table to its bottom: the top view itself if it is a table, otherwise
    // the last table among its subviews. The offset is content height minus frame height, e.g. 900
    // - 600 = 300, and 0 when the content is shorter than the frame.
    driver->Run([&] {
        auto table = std::dynamic_pointer_cast<UITableView>(
            app->ncMain()->topViewController()->view().Shared());
        if (!table)
            for (const auto& child : app->ncMain()->topViewController()->view()->subviews())
                if (auto t = std::dynamic_pointer_cast<UITableView>(child))
                    table = t;
        if (table)
            table->setContentOffset(CGPointMake(
                0, std::max(0.0, table->contentSize().height - table->frame().size.height)));
    });
    Picture("09-settings-switches");
    // Back to the top, so row 0 is on screen for the tap that opens the server form.
    driver->Run([&] {
        app->ncMain()->topViewController()->view().As<UITableView>()->setContentOffset(
            CGPointMake(0, 0));
    });
    driver->TapRow(
        driver->Run([&] { return app->ncMain()->topViewController()->view().As<UITableView>(); }),
        NSIndexPath::indexPathForRow(0, 0));
    Picture("09a-server-form");
    // Two backs: the first leaves the form, the second the settings screen.
    driver->PressBack(app->ncMain());
    driver->Settle();
    driver->PressBack(app->ncMain());
    driver->Settle();
    // Closing the form applied the stored profile, which names no fixture server.
    fixtures::UseServer(*driver, *app, *server, 1);

    // Waits up to 60 s for a player that has started and has not been disposed before waiting on
    // its position.
    app->StartTrack({ .index = 0 });
    ASSERT_TRUE(driver->WaitFor(
        [&] {
            auto now = app->model.player.load();
            return now && now->started && !now->disposed;
        },
        60s));
    driver->WaitFor([&] { return app->model.player.load()->positionSeconds >= 2; }, 30s);
    // Waits, with WaitFor's default limit, until the queue-and-controls panel has moved to
    // TrackInfoRevealPoints, so the picture shows it at rest.
    driver->WaitFor(
        [&] { return app->vwQueueAndControls()->frame().origin.y == TrackInfoRevealPoints; });
    Picture("10-queue-playing");
    driver->Tap(driver->Run([&] { return app->btnNowPlayingCover(); }));
    Picture("11-now-playing");
    // The second tap opens the information panel; the wait ends once vwInfo2 sits at y 44.
    driver->Tap(driver->Run([&] { return app->btnNowPlaying2(); }));
    driver->WaitFor(
        [&] { return driver->Run([&] { return app->vwInfo2()->frame().origin.y == 44; }); });
    Picture("12-now-playing-information");
}

} // namespace

// InitGoogleTest removes gtest's own flags from argv first, so argc counts only what is left;
// exactly the folder must remain, or the program prints its usage and exits with 2.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    picturesFolder = fs::absolute(argv[1]);
    // What the test cases of the screens run with; the bundle of this build unless told another.
    setenv("CALYXO_RESOURCES", CALYXO_PICTURES_BUNDLE, 0);
    setenv("CALYXO_AUDIO", "null", 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/calyxo-no-bus", 1);
    setenv("LANG", "C.UTF-8", 1);
    return RUN_ALL_TESTS();
}
