/*
 * Tests the index fetch of the main window's controller against a fixture server, a loopback
 * server that serves chosen bytes, or no server at all. SetUp points CALYXO_HOME at a fresh
 * temporary folder, so each test starts with its own documents and an empty answer cache. A test
 * calls Open before any fetch, clicks the index button and waits for the index worker to end. It
 * then checks the pushed list, any alert, the busy state and the cache files. These files are
 * named by IndexAnswerName, then "@" and the reply's stamp, and some tests write them in advance.
 * Close, also run by TearDown, waits for a running worker, dismisses alerts and releases the
 * controller, and every read of screen state goes through driver->Run.
 */
#include "app/AppEntry.h"
#include "core/AppDelegate.h"
#include "core/CertificateTrust.h"
#include "core/DocumentsLayout.h"
#include "core/IndexAnswerCache.h"
#include "core/RequestScheme.h"
#include "core/ServerInterface.h"
#include "core/SettingsConversions.h"
#include "fixtures/LaunchedApp.h"
#include "fixtures/ServerStats.h"
#include "fixtures/TestServer.h"
#include "platform/foundation/Clock.h"
#include "platform/net/HttpResponse.h"
#include "platform/net/Url.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/testing/UITestDriver.h"
#include "platform/xml/XmlSelection.h"
#include "screens/Alerts.h"
#include "screens/IndexList.h"
#include "screens/NavTableViewDataSource.h"
#include "screens/ViewControllerForList.h"
#include "support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;
using namespace platform;

namespace {

// Seeds cache files before the controller opens; binary mode writes the text byte for byte, and
// any file already there is replaced.
void WriteText(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// The index a reply lists, in order, read straight from the reply.
std::vector<std::string> IndexNames(const std::string& replyText)
{
    XmlSelection reply(XmlDocument::Parse(replyText), 's');
    std::vector<std::string> names;
    // Names come in the order the query selects them, so a comparison with the screen's titles
    // also checks their order.
    for (const auto& node : reply.Select(IndexEntryNamesQuery))
        names.push_back(node.Value());
    return names;
}

// stampAttribute is spliced raw into the indexes tag, so "" gives no stamp at all; for example
// ("lastModified=\"9\"", "AB") yields <indexes lastModified="9"> holding index A and index B, each
// with one artist.
std::string IndexReply(const std::string& stampAttribute, const std::string& letters)
{
    std::string reply = R"(<r xmlns="urn:canned" status="ok"><indexes )" + stampAttribute + ">";
    for (char letter : letters)
        reply
            += std::string(R"(<index name=")") + letter + R"("><artist id="x" name="y"/></index>)";
    return reply + "</indexes></r>";
}

// Only the server's command-line arguments are set; every other option keeps its default.
fixtures::TestServerOptions WithArguments(std::vector<std::string> arguments)
{
    fixtures::TestServerOptions options;
    options.arguments = std::move(arguments);
    return options;
}

} // namespace

// The controller with the part of the main window the index fetch uses, against a server.
class IndexFetchTest : public testing::Test {
protected:
    // CALYXO_HOME is overwritten each time (third argument 1), so a test never sees the previous
    // test's documents folder.
    void SetUp() override
    {
        folder.emplace("calyxo-index");
        scratch = folder->Path();
        setenv("CALYXO_HOME", (scratch / "documents").c_str(), 1);
        driver = std::make_unique<UITestDriver>();
        // The controller's browse lists come from the composition root.
        RegisterApplicationClasses();
    }

    // Close runs first because it needs the driver's UI thread; the folder goes last, after the
    // controller that used it has been released.
    void TearDown() override
    {
        Close();
        driver.reset();
        folder.reset();
    }

    void Open(const std::string& address, const std::string& user = "tester",
        const std::string& password = "enc:736563726574")
    {
        // Only the index button is wired, and the main navigation view is shown in the key window
        // so pushed levels and alerts have somewhere to appear.
        driver->Run([&] {
            app = std::make_shared<AppDelegate>();
            objects = LoadInterfaceFileAtPath(
                fs::path(std::getenv("CALYXO_SCREENS_FIXTURES")) / "IndexController.xml", app);
            app->model.SetAccount({ address, user, password });
            app->WireItem(app->btnArtists(), &AppDelegate::OnArtistsClicked);
            app->window()->addSubview(app->ncMain()->view().Shared());
            app->window()->makeKeyAndVisible();
        });
    }

    // Lets the controller and its window go, the fetch ended and any alert dismissed.
    void Close()
    {
        // Waits for the worker first, so its end does not land after the cleanup below; the result
        // is ignored, so a worker still running after 30 s does not stop the cleanup.
        if (app && fixtures::ListsOf(*app).indexWorker)
            fixtures::ListsOf(*app).indexWorker->WaitUntilEnded(std::chrono::seconds(30));
        driver->Run([&] {
            // Loops until no alert is visible, since dismissing one may bring up another that was
            // waiting; button 0 is taken without animation.
            while (auto alert = UIAlertView::VisibleAlert())
                alert->dismissWithClickedButtonIndex(0, false);
            if (app)
                app->ncMain()->view()->removeFromSuperview();
            app.reset();
            // The interface objects are dropped on the UI thread, together with the controller
            // that owns the views.
            objects = {};
        });
    }

    fs::path CacheFolder() const { return scratch / "documents" / AnswerCacheFolder; }

    // Clicks the index button and waits until the fetch has ended.
    void FetchIndex()
    {
        StartIndex();
        // A fatal assertion in a helper only leaves the helper, so callers wrap FetchIndex in
        // ASSERT_NO_FATAL_FAILURE; Settle then lets the push or alert that the worker's end posts
        // finish before any check.
        ASSERT_TRUE(fixtures::ListsOf(*app).indexWorker->WaitUntilEnded(std::chrono::seconds(30)));
        driver->Settle();
    }

    void StartIndex() { driver->Click(app->btnArtists()); }

    // Busy if any sign of the busy state remains: the overlay shown, the spinner animating, or
    // either control area still locked.
    bool Busy()
    {
        return driver->Run([&] {
            return !app->darkOverlayMain()->isHidden() || app->waitIconMain()->isAnimating()
                || !app->toolbarQueue()->isUserInteractionEnabled()
                || !app->vwQueueAndControls()->isUserInteractionEnabled();
        });
    }

    // The titles the pushed index level shows; nothing when no level was pushed.
    std::optional<std::vector<std::string>> ListedTitles()
    {
        return driver->Run([&]() -> std::optional<std::vector<std::string>> {
            auto levels = app->ncMain()->viewControllers();
            // Fewer than two levels means only the root is there, so no index level was pushed.
            if (levels.size() < 2)
                return std::nullopt;
            auto screen = std::dynamic_pointer_cast<ViewControllerForList>(levels.back());
            if (!screen)
                return std::nullopt;
            return fixtures::SourceRowTitles(screen->Outlet<UITableView>("tbl1"));
        });
    }

    std::optional<std::string> AlertMessage()
    {
        return driver->Run([]() -> std::optional<std::string> {
            auto alert = UIAlertView::VisibleAlert();
            if (!alert)
                return std::nullopt;
            // An alert without a message reads as an empty string, so nullopt means only that no
            // alert is visible.
            return alert->message().value_or("");
        });
    }

    std::vector<std::string> CacheFiles() const
    {
        std::vector<std::string> names;
        std::error_code error;
        // The error_code form makes a missing cache folder an empty list instead of an exception;
        // sorting makes comparisons independent of directory order.
        for (fs::directory_iterator it(CacheFolder(), error), end; !error && it != end;
             it.increment(error))
            names.push_back(it->path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::optional<fixtures::TemporaryFolder> folder;
    fs::path scratch;
    std::unique_ptr<UITestDriver> driver;
    std::shared_ptr<AppDelegate> app;
    InterfaceFileObjects objects;
};

TEST_F(IndexFetchTest, TheServersIndexOpensAsAPushedLevelAndIsCached)
{
    fixtures::TestServer server;
    // The expected names are read from the server directly, before the controller asks it.
    std::string reply = LoadBody(HttpRequest(server.Address("index")), 1 << 20);
    Open(server.BaseUrl());
    ASSERT_NO_FATAL_FAILURE(FetchIndex());

    auto titles = ListedTitles();
    ASSERT_TRUE(titles);
    EXPECT_EQ(*titles, IndexNames(reply));
    EXPECT_FALSE(titles->empty());
    EXPECT_FALSE(Busy());
    EXPECT_FALSE(AlertMessage());
    driver->Run([&] {
        auto screen = app->ncMain()->topViewController();
        EXPECT_EQ(screen->navigationItem()->title(), std::string(IndexListTitle));
        auto button = screen->navigationItem()->rightBarButtonItem();
        ASSERT_TRUE(button);
        EXPECT_EQ(button->title(), std::string(NowPlayingButtonTitle));
        EXPECT_EQ(button->style(), UIBarButtonItemStyleDone);
        Ref<UITableView> table = screen->Outlet<UITableView>("tbl1");
        // The section header is asked through the data source's selector and must match
        // ListHeaderText for the number of rows shown.
        EXPECT_EQ(table->dataSource()->Perform<std::optional<std::string>>(
                      "tableView:titleForHeaderInSection:", table, 0),
            ListHeaderText(titles->size()));
    });
    // One successful fetch leaves exactly one answer in the cache.
    EXPECT_EQ(CacheFiles().size(), 1u);

    // The now-playing button goes back to the queue screen, and the level is freed.
    std::weak_ptr<UIViewController> level = driver->Run([&] {
        // Only a weak reference is kept, so the test itself holds the pushed level in no way; its
        // expiry below shows the popped level was freed.
        return std::weak_ptr<UIViewController>(app->ncMain()->topViewController().Shared());
    });
    driver->Click(driver->Run([&] {
        return app->ncMain()->topViewController()->navigationItem()->rightBarButtonItem();
    }));
    driver->Settle();
    // WaitFor rather than one check, since the pop may complete after Settle returns.
    EXPECT_TRUE(driver->WaitFor([&] { return app->ncMain()->viewControllers().size() == 1; }));
    EXPECT_TRUE(driver->WaitFor([&] { return level.expired(); }));
}

TEST_F(IndexFetchTest, UpperCaseStatusPasses)
{
    // The server sends its status word in upper case, and a list must still appear.
    fixtures::TestServer server(WithArguments({ "--upper-status" }));
    Open(server.BaseUrl());
    ASSERT_NO_FATAL_FAILURE(FetchIndex());
    auto titles = ListedTitles();
    ASSERT_TRUE(titles);
    EXPECT_FALSE(titles->empty());
}

TEST_F(IndexFetchTest, ServerDownUsesTheCachedAnswerWithoutAlert)
{
    std::optional<std::vector<std::string>> listedLive;
    {
        // The server lives only inside this block, so the second fetch below finds no server and
        // must fall back to the cache file the first fetch wrote.
        fixtures::TestServer server;
        Open(server.BaseUrl());
        ASSERT_NO_FATAL_FAILURE(FetchIndex());
        listedLive = ListedTitles();
        ASSERT_TRUE(listedLive);
        // Back to the root, so the second fetch pushes a fresh level rather than stacking onto
        // this one.
        driver->Run([&] { app->ncMain()->popToRootViewControllerAnimated(false); });
    }
    auto files = CacheFiles();
    ASSERT_EQ(files.size(), 1u);
    std::ifstream in(CacheFolder() / files.front(), std::ios::binary);
    // The cache file holds a whole reply that IndexNames can read, and its list must equal the one
    // shown live.
    auto cached = IndexNames(std::string(std::istreambuf_iterator<char>(in), {}));
    ASSERT_FALSE(cached.empty());
    EXPECT_EQ(cached, *listedLive);

    ASSERT_NO_FATAL_FAILURE(FetchIndex());
    auto titles = ListedTitles();
    ASSERT_TRUE(titles);
    EXPECT_EQ(*titles, cached);
    EXPECT_FALSE(AlertMessage());
    EXPECT_FALSE(Busy());
}

TEST_F(IndexFetchTest, ServerDownWithoutCacheShowsTheFetchFailedAlert)
{
    int port;
    {
        fixtures::TestServer server;
        // The port comes from a server destroyed at the end of the block, and the cache folder is
        // still empty, so the fetch can only fail with the no-answer message.
        port = server.Port();
    }
    Open("http://127.0.0.1:" + std::to_string(port));
    ASSERT_NO_FATAL_FAILURE(FetchIndex());
    EXPECT_EQ(AlertMessage(), std::string(NoAnswerMessage));
    EXPECT_EQ(driver->VisibleAlertTitle(), std::string(AlertTitle));
    EXPECT_FALSE(ListedTitles());
    EXPECT_FALSE(Busy());
    EXPECT_TRUE(driver->AnswerAlert(std::string(DismissButtonTitle)));
}

TEST_F(IndexFetchTest, AFailedReplyShowsTheServersTextAndNoList)
{
    fixtures::TestServer server(WithArguments({ "--refuse", "index" }));
    Open(server.BaseUrl());
    ASSERT_NO_FATAL_FAILURE(FetchIndex());
    // The alert shows the server's own error text as it came.
    EXPECT_EQ(AlertMessage(), "This operation is refused");
    EXPECT_FALSE(ListedTitles());
    EXPECT_FALSE(Busy());
}

TEST_F(IndexFetchTest, AWrongPasswordShowsTheServersText)
{
    fixtures::TestServer server;
    // A password other than the default one, so the server refuses; the alert must carry the
    // server's text rather than the no-answer message.
    Open(server.BaseUrl(), "tester", "enc:00");
    ASSERT_NO_FATAL_FAILURE(FetchIndex());
    auto message = AlertMessage();
    ASSERT_TRUE(message);
    EXPECT_NE(*message, std::string(NoAnswerMessage));
    EXPECT_FALSE(ListedTitles());
}

// Replies the fixture server can't give, from a server whose every byte the test chooses.
TEST_F(IndexFetchTest, CannedReplies)
{
    struct Case {
        const char* name;
        std::string reply;
        bool listed;
        // listed: whether a level with A, B and C is pushed; cacheReplaced: whether the seeded
        // "@1" answer gives way to "@9". Every case also expects no alert and no busy state.
        bool cacheReplaced;
    };
    const Case cases[] = {
        { "failed without a message",
            R"(<r xmlns="urn:canned" status="failed"><error code="10"/></r>)", false, false },
        { "no stamp", IndexReply("", "ABC"), true, false },
        { "stamp leaving the folder", IndexReply(R"(lastModified="../x")", "ABC"), true, false },
        { "stamp with a slash", IndexReply(R"(lastModified="a/b")", "ABC"), true, false },
        { "new stamp", IndexReply(R"(lastModified="9")", "ABC"), true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nettest::LoopbackServer server;
        nettest::Resource resource(std::make_shared<const std::string>(c.reply));
        resource.contentType = "text/xml";
        server.Serve("/rest/getIndexes.view", resource);
        // The cache name below is derived from this base address, as the controller derives it
        // from the address it is given.
        std::string address = server.Url("");
        fs::create_directories(CacheFolder());
        fs::path older = CacheFolder() / (IndexAnswerName(address) + "@1");
        // The seeded answer lists only Z, so whenever A, B and C appear, they came from the reply
        // and not from the cache.
        WriteText(older, IndexReply(R"(lastModified="1")", "Z"));

        Open(address);
        ASSERT_NO_FATAL_FAILURE(FetchIndex());
        auto titles = ListedTitles();
        EXPECT_EQ(titles.has_value(), c.listed);
        if (titles) {
            EXPECT_EQ(*titles, (std::vector<std::string> { "A", "B", "C" }));
        }
        EXPECT_FALSE(AlertMessage());
        EXPECT_FALSE(Busy());
        if (c.cacheReplaced) {
            EXPECT_EQ(CacheFiles(), std::vector<std::string> { IndexAnswerName(address) + "@9" });
        } else {
            EXPECT_EQ(CacheFiles(), std::vector<std::string> { older.filename().string() });
        }
        // The stamp "../x" must not place a file in the documents folder.
        EXPECT_FALSE(fs::exists(scratch / "documents" / "x"));
        Close();
        // Each round closes the controller and empties the cache, so no case sees another case's
        // files; the next Open builds a new controller.
        fs::remove_all(CacheFolder());
    }
}

TEST_F(IndexFetchTest, ACorruptCachedIndexIsDeletedAndTheServerAsked)
{
    fixtures::TestServer server;
    fs::create_directories(CacheFolder());
    fs::path damaged = CacheFolder() / (IndexAnswerName(server.BaseUrl()) + "@1");
    // A truncated reply in the cache; after the fetch this file is gone and the list comes from
    // the server.
    WriteText(damaged, "<r xmlns=\"urn:x\"><indexes");
    Open(server.BaseUrl());
    ASSERT_NO_FATAL_FAILURE(FetchIndex());
    auto titles = ListedTitles();
    ASSERT_TRUE(titles);
    EXPECT_FALSE(titles->empty());
    EXPECT_FALSE(fs::exists(damaged));
}

TEST_F(IndexFetchTest, CancelWhileTheReplyIsDelayedShowsNothing)
{
    // The reply is held back for 1.5 s, so the cancel below lands while the fetch is still busy.
    fixtures::TestServer server(WithArguments({ "--delay-ms", "1500" }));
    Open(server.BaseUrl());
    StartIndex();
    EXPECT_TRUE(Busy());
    driver->Run([&] { fixtures::ListsOf(*app).activeWorker->CancelAsync(); });
    // A cancelled worker still ends, and then neither a list nor an alert may appear.
    ASSERT_TRUE(fixtures::ListsOf(*app).indexWorker->WaitUntilEnded(std::chrono::seconds(30)));
    driver->Settle();
    EXPECT_FALSE(ListedTitles());
    EXPECT_FALSE(AlertMessage());
    EXPECT_FALSE(Busy());
}

TEST_F(IndexFetchTest, CancelThenAgainAtOnceListsEveryEntryOnce)
{
    fixtures::TestServer server(WithArguments({ "--delay-ms", "500" }));
    std::string reply = LoadBody(HttpRequest(server.Address("index")), 1 << 20);
    Open(server.BaseUrl());
    StartIndex();
    // The first worker is kept so the second click can be shown to start a different one.
    auto first = driver->Run([&] { return fixtures::ListsOf(*app).indexWorker; });
    driver->Run([&] {
        // What the busy overlay's cancel button does.
        fixtures::ListsOf(*app).activeWorker->CancelAsync();
        app->btnArtists()->setEnabled(true);
        app->toolbarQueue()->setUserInteractionEnabled(true);
        app->vwQueueAndControls()->setUserInteractionEnabled(true);
    });
    StartIndex();
    auto second = driver->Run([&] { return fixtures::ListsOf(*app).indexWorker; });
    // Although the first, cancelled fetch may still end, exactly one level is pushed, and it lists
    // every name once.
    ASSERT_NE(first, second);
    ASSERT_TRUE(second->WaitUntilEnded(std::chrono::seconds(30)));
    driver->Settle();
    auto titles = ListedTitles();
    ASSERT_TRUE(titles);
    EXPECT_EQ(*titles, IndexNames(reply));
    EXPECT_EQ(driver->Run([&] { return app->ncMain()->viewControllers().size(); }), 2u);
}

TEST_F(IndexFetchTest, HostileValuesStayInsideTheirParameter)
{
    fixtures::TestServerOptions options;
    // Unencoded, "&" and "=" would add a second u parameter and "#" would cut off the rest of the
    // query; they must arrive as %26, %3D and %23.
    options.user = "a&u=admin#";
    fixtures::TestServer server(options);
    Open(server.BaseUrl(), "a&u=admin#");
    ASSERT_NO_FATAL_FAILURE(FetchIndex());
    EXPECT_TRUE(ListedTitles());
    const std::string index = fixtures::LastQueryOf(server, "index");
    EXPECT_NE(index.find("u=a%26u%3Dadmin%23&"), std::string::npos) << index;

    // A folder id goes through the same encoding.
    ServerAccount account { server.BaseUrl(), "tester", server.EncodedPassword() };
    // The folder request is built directly from a template, outside the controller, to check that
    // its id is encoded the same way.
    HttpRequest request(IdRequestAddress(FolderRequestTemplate, account, "x&u=admin#"));
    try {
        LoadBody(request, 1 << 20);
    } catch (const Failure&) {
        // An unknown folder may be refused; the query is what counts.
    }
    const std::string folder = fixtures::LastQueryOf(server, "folder");
    EXPECT_NE(folder.find("id=x%26u%3Dadmin%23"), std::string::npos) << folder;
    // Neither query may carry a bare u=admin parameter of its own.
    for (const auto& query : { index, folder })
        EXPECT_EQ(query.find("u=admin&"), std::string::npos) << query;
}

TEST_F(IndexFetchTest, ATrailingSlashMakesTheSameRequestAndAnswerName)
{
    fixtures::TestServer server;
    // The slash is stripped again before Open; the answer is one request to the server and a cache
    // name equal to the one for the address without a slash.
    Open(AddressWithoutTrailingSlash(server.BaseUrl() + "/"));
    ASSERT_NO_FATAL_FAILURE(FetchIndex());
    ASSERT_TRUE(ListedTitles());
    EXPECT_EQ(fixtures::Requests(server, "index"), 1);
    auto files = CacheFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(files.front().starts_with(IndexAnswerName(server.BaseUrl()) + "@"));
}

TEST_F(IndexFetchTest, AnUnacceptedCertificateRaisesOnlyTheQuestionAndAcceptingItLists)
{
    fixtures::TestServerOptions options;
    options.https = true;
    fixtures::TestServer server(options);
    fs::create_directories(CacheFolder());
    // A cached answer that lists only Z; the unaccepted certificate must not fall back to it.
    WriteText(CacheFolder() / (IndexAnswerName(server.BaseUrl()) + "@1"),
        IndexReply(R"(lastModified="1")", "Z"));
    // Installed before Open, so the controller's first request goes through the certificate check.
    CertificateTrust::Shared().InstallCertificateValidation();
    Open(server.BaseUrl());

    ASSERT_NO_FATAL_FAILURE(FetchIndex());
    EXPECT_FALSE(ListedTitles());
    EXPECT_FALSE(Busy());
    auto message = AlertMessage();
    ASSERT_TRUE(message);
    EXPECT_NE(message->find(HostOf(server.BaseUrl())), std::string::npos) << *message;
    // The certificate question is the only alert: nothing else waits behind it.
    EXPECT_EQ(driver->Run([] { return UIAlertView::WaitingAlertCount(); }), 0);

    ASSERT_TRUE(driver->AnswerAlert(std::string(CertificateAcceptTitle)));
    ASSERT_NO_FATAL_FAILURE(FetchIndex());
    auto titles = ListedTitles();
    ASSERT_TRUE(titles);
    EXPECT_FALSE(titles->empty());
    // After acceptance the list comes from the server, not from the seeded Z answer.
    EXPECT_NE(*titles, std::vector<std::string> { "Z" });
    EXPECT_FALSE(AlertMessage());
}
