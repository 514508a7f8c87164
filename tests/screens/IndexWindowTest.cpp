#include "app/AppEntry.h"
#include "core/AppDelegate.h"
#include "core/DocumentsLayout.h"
#include "fixtures/LaunchedApp.h"
#include "fixtures/TestServer.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/UIView.h"
#include "platform/ui/testing/UITestDriver.h"
#include "screens/IndexList.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace platform;

namespace {

// The launched program with its settings pointing at a fixture server.
class IndexWindowTest : public fixtures::LaunchedAgainstServer {
protected:
    // The saved address ends in a slash, as a person may type it.
    void LaunchWith(fixtures::TestServerOptions options = {})
    {
        server.emplace(std::move(options));
        LaunchFromSettings([](fixtures::SettingsProfile& profile) { profile.address += "/"; });
    }

    bool Busy()
    {
        return driver->Run([&] {
            return !app->darkOverlayMain()->isHidden() || app->waitIconMain()->isAnimating()
                || !app->btnCancelNowPlayingActivity()->isHidden()
                || !app->toolbarQueue()->isUserInteractionEnabled()
                || !app->vwQueueAndControls()->isUserInteractionEnabled();
        });
    }
};

// The index button shows the server's index as a pushed list; its now-playing button comes back
// to a queue table that shows the queue as it is now.
TEST_F(IndexWindowTest, TheIndexButtonPushesTheServersIndexAndNowPlayingComesBack)
{
    LaunchWith();
    driver->Click(app->btnArtists());
    EXPECT_TRUE(driver->WaitFor([&] {
        auto top = app->ncMain()->topViewController();
        return app->ncMain()->viewControllers().size() == 2
            && top->navigationItem()->title() == std::string(IndexListTitle);
    }));
    driver->Settle();
    auto rows = driver->Run([&] {
        auto table = app->ncMain()->topViewController()->Outlet<UITableView>("tbl1");
        return table->numberOfRowsInSection(0);
    });
    EXPECT_GT(rows, 0);
    EXPECT_FALSE(driver->VisibleAlertTitle());

    // Queued behind the queue table's back while the list is shown.
    {
        std::lock_guard lock(app->model.queue->monitor);
        app->model.queue->items.push_back(std::make_shared<NavItem>("Queued", "q1"));
    }
    driver->Click(driver->Run([&] {
        return app->ncMain()->topViewController()->navigationItem()->rightBarButtonItem();
    }));
    EXPECT_TRUE(driver->WaitFor([&] { return app->ncMain()->viewControllers().size() == 1; }));
    EXPECT_EQ(driver->Run([&] { return app->tblQueue()->numberOfRowsInSection(0); }), 1);
    EXPECT_TRUE(driver->IsEnabled(app->btnPlay()));
}

// The busy overlay's cancel button, while the server holds back its reply.
TEST_F(IndexWindowTest, TheCancelButtonEndsADelayedFetchWithoutAList)
{
    fixtures::TestServerOptions options;
    options.arguments = { "--delay-ms", "1500" };
    LaunchWith(options);
    driver->Click(app->btnArtists());
    ASSERT_TRUE(Busy());
    EXPECT_TRUE(driver->Run([&] { return fixtures::ListsOf(*app).activeWorker->IsBusy(); }));

    driver->Tap(app->btnCancelNowPlayingActivity());
    EXPECT_FALSE(Busy()) << "the overlay is gone at once, before the reply";
    auto worker = driver->Run([&] { return fixtures::ListsOf(*app).indexWorker; });
    EXPECT_TRUE(worker->CancellationPending());
    ASSERT_TRUE(worker->WaitUntilEnded(std::chrono::seconds(30)));
    driver->Settle();
    EXPECT_EQ(Levels(), 1u);
    EXPECT_FALSE(driver->VisibleAlertTitle());
    EXPECT_FALSE(Busy());
    EXPECT_EQ(driver->EscapedFailures(), 0);
}

} // namespace
