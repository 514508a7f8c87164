#include "core/AppDelegate.h"
#include "core/AppEntry.h"
#include "core/DocumentsLayout.h"
#include "core/IndexFetch.h"
#include "fixtures/TestServer.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/testing/UITestDriver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace platform;

// The launched program: its index button shows the server's index as a pushed list.
TEST(IndexWindowTest, TheIndexButtonOfTheQueueScreenPushesTheServersIndex)
{
    std::string pattern = (fs::temp_directory_path() / "calyxo-window-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    fs::path documents = fs::path(pattern) / "documents";
    fs::create_directories(documents);
    setenv("CALYXO_HOME", documents.c_str(), 1);

    fixtures::TestServer server;
    {
        std::ofstream settings(documents / SettingsFile);
        settings << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AppSettingsList><AppSettings>"
                 << "<server1><address>" << server.BaseUrl() << "/</address>"
                 << "<userName>tester</userName><password>secret</password></server1>"
                 << "</AppSettings></AppSettingsList>\n";
    }

    RegisterApplicationClasses();
    auto driver = UITestDriver::LaunchApplication({ "calyxo" });
    ASSERT_FALSE(driver->LaunchFailed());
    auto app = driver->Run(
        [] { return UIApplication::sharedApplication()->delegate().As<AppDelegate>().Shared(); });
    ASSERT_TRUE(app);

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

    app.reset();
    EXPECT_EQ(driver->Terminate(), 0);
    driver.reset();
    std::error_code error;
    fs::remove_all(pattern, error);
}
