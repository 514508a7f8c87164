// Browsing the library in the launched program against the fixture server: folder levels, their
// cells, and the row action menu with its adds, play now and cache removal.

#include "app/AppEntry.h"
#include "core/AppDelegate.h"
#include "core/DocumentsLayout.h"
#include "core/IndexAnswerCache.h"
#include "core/ServerInterface.h"
#include "core/StateFiles.h"
#include "core/XmlReply.h"
#include "fixtures/LaunchedApp.h"
#include "fixtures/Pictures.h"
#include "fixtures/ServerStats.h"
#include "fixtures/TestServer.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/net/HttpLimits.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/testing/UITestDriver.h"
#include "platform/xml/XPathLiteral.h"
#include "playback/StreamingPlayback.h"
#include "screens/AccessoryClickMenu.h"
#include "screens/Alerts.h"
#include "screens/ListAnswerCache.h"
#include "screens/NavTableDelegate.h"
#include "screens/NavTableViewDataSource.h"
#include "screens/NowPlayingScreen.h"
#include "screens/ViewControllerForList.h"
#include "support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace platform;

namespace {

using Entries = std::vector<std::shared_ptr<NavItem>>;

// The entries a reply of the server selects, read as the program reads them.
Entries ServerEntries(const fixtures::TestServer& server, std::string_view operation,
    std::string_view id, const std::string& query)
{
    XmlDocument reply = XmlDocument::Parse(
        LoadBody(HttpRequest(server.Address(operation, id)), XmlReplyLimitBytes));
    Entries entries;
    for (const auto& element : SelectReply(reply).Select(query))
        entries.push_back(NavItemFromXml(element));
    return entries;
}

Entries Folder(const fixtures::TestServer& server, const std::string& id)
{
    return ServerEntries(server, "folder", id, std::string(FolderChildrenQuery));
}

std::vector<std::string> Titles(const Entries& entries)
{
    std::vector<std::string> titles;
    for (const auto& entry : entries)
        titles.push_back(entry->title);
    return titles;
}

using fixtures::Requests;

std::shared_ptr<NavItem> Entry(
    std::string title, std::string id, bool folder, bool playlist = false, std::string coverId = {})
{
    auto entry = std::make_shared<NavItem>(std::move(title), std::move(id));
    entry->isFolder = folder;
    entry->isPlaylist = playlist;
    entry->coverId = std::move(coverId);
    return entry;
}

// Whether the image shows the bundle image of that name, pixel for pixel.
bool Shows(const UIImageRef& image, std::string_view name)
{
    return fixtures::SamePicture(image, UIImage::imageNamed(name));
}

void Touch(const fs::path& file)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

class BrowseListTest : public fixtures::LaunchedAgainstServer {
protected:
    void SetUp() override { server.emplace(); }

    // The index button's level, once shown and idle.
    void OpenIndex()
    {
        driver->Click(app->btnArtists());
        ASSERT_TRUE(driver->WaitFor([&] { return Levels() == 2; }, std::chrono::seconds(30)));
        ASSERT_TRUE(fixtures::ListsOf(*app).indexWorker->WaitUntilEnded(std::chrono::seconds(30)));
        driver->Settle();
    }

    // Whether the top level's table takes touches and shows no busy state.
    bool TopIsIdle()
    {
        return driver->Run([&] {
            auto screen = Top();
            return screen->Outlet<UITableView>("tbl1")->isUserInteractionEnabled()
                && screen->Outlet<UILabel>("darkOverlay1")->isHidden()
                && !screen->Outlet<UIActivityIndicatorView>("waitIcon1")->isAnimating();
        });
    }

    // Taps the row and waits until a level above is pushed (or, when none comes, the list is
    // idle again).
    bool TapFolder(int row)
    {
        const std::size_t before = Levels();
        driver->TapRow(TopTable(), NSIndexPath::indexPathForRow(row, 0));
        return driver->WaitFor(
            [&] { return Levels() == before + 1 && TopIsIdle(); }, std::chrono::seconds(30));
    }

    std::string TopHeader()
    {
        return driver->Run([&] {
            auto screen = Top();
            return screen->dataSource
                ->titleForHeaderInSection(screen->Outlet<UITableView>("tbl1"), 0)
                .value_or("");
        });
    }

    // Pushes a folder level of these entries, as a folder fetch would.
    void PushLevel(const Entries& entries, ListKind kind = ListKind::Folder)
    {
        driver->Run([&] {
            auto items = std::make_shared<Entries>(entries);
            app->ncMain()->pushViewController(
                MakeListLevel(app.get(), items, kind, "Test", {}), false);
        });
        driver->Settle();
    }

    struct CellLook {
        int tag;
        UIColor color;
        UIImageRef image;
        int imageTag;
        CGFloat height;
    };
    CellLook Cell(int row)
    {
        return driver->Run([&] {
            auto cell = TopTable()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0));
            return CellLook { cell->tag(), cell->textLabel()->textColor(),
                cell->imageView()->image(), cell->imageView()->tag(), cell->frame().size.height };
        });
    }

    // The row's menu: its buttons in order.
    std::vector<std::string> OpenMenu(int row)
    {
        driver->TapAccessoryButton(TopTable(), NSIndexPath::indexPathForRow(row, 0));
        return driver->Run([] {
            std::vector<std::string> buttons;
            auto alert = UIAlertView::VisibleAlert();
            if (alert)
                for (int i = 0; i < alert->numberOfButtons(); ++i)
                    buttons.push_back(alert->buttonTitleAtIndex(i));
            return buttons;
        });
    }

    // Chooses the action on the open menu and waits until the list is idle again.
    void Choose(std::string_view title)
    {
        ASSERT_TRUE(driver->AnswerAlert(std::string(title)));
        ASSERT_TRUE(driver->WaitFor([&] { return TopIsIdle(); }, std::chrono::seconds(60)));
        driver->Settle();
    }

    std::vector<std::string> QueueIds()
    {
        std::lock_guard lock(app->model.queue->monitor);
        std::vector<std::string> ids;
        for (const auto& entry : app->model.queue->items)
            ids.push_back(entry->id);
        return ids;
    }

    void FillQueue(int count)
    {
        std::lock_guard lock(app->model.queue->monitor);
        for (int i = 0; i < count; ++i)
            app->model.queue->items.push_back(Entry("Filler", "filler" + std::to_string(i), false));
    }

    int QueueRows()
    {
        return driver->Run([&] { return app->tblQueue()->numberOfRowsInSection(0); });
    }

    bool AlertShown()
    {
        return driver->Run([] { return bool(UIAlertView::VisibleAlert()); });
    }

    std::vector<std::string> AlertMessages()
    {
        std::vector<std::string> messages;
        driver->Run([&] {
            while (auto alert = UIAlertView::VisibleAlert()) {
                messages.push_back(alert->message().value_or(""));
                alert->dismissWithClickedButtonIndex(0, false);
            }
        });
        return messages;
    }

    // An index letter of the server whose first artist has albums with songs.
    struct Sample {
        int letterRow;
        std::string letter;
        Entries artists;
        Entries albums; // of the first artist
    };

    // A cover id of the sample's albums; empty when none has one.
    std::string SampleCoverId()
    {
        const Sample sample = FindSample();
        std::string coverId;
        for (const auto& album : sample.albums)
            if (!album->coverId.empty())
                coverId = album->coverId;
        return coverId;
    }

    Sample FindSample()
    {
        XmlDocument index = XmlDocument::Parse(
            LoadBody(HttpRequest(server->Address("index")), XmlReplyLimitBytes));
        auto letters = SelectReply(index).Select(IndexEntryNamesQuery);
        for (std::size_t row = 0; row < letters.size(); ++row) {
            std::string letter = letters[row].Value();
            Entries artists;
            for (const auto& element :
                SelectReply(index).Select(std::string(IndexEntryChildrenQueryStart)
                    + XPathStringLiteral(letter) + std::string(IndexEntryChildrenQueryEnd)))
                artists.push_back(NavItemFromXml(element));
            if (artists.size() >= 2) {
                Entries albums = Folder(*server, artists[0]->id);
                if (albums.size() >= 2)
                    return { static_cast<int>(row), letter, artists, albums };
            }
        }
        ADD_FAILURE() << "the fixture library has no letter with two artists of two albums";
        return {};
    }

    fs::path Home() const { return home->Path(); }
};

// Index letter, artist, album: each row pushes the next level with the server's entries, its
// title and header; the folder answers are cached; the level's now-playing button goes home.
TEST_F(BrowseListTest, FolderRowsPushLevelsWithTheServersEntries)
{
    ASSERT_NO_FATAL_FAILURE(LaunchFromSettings());
    Sample sample = FindSample();
    ASSERT_NO_FATAL_FAILURE(OpenIndex());
    const int indexRequests = Requests(*server, "index");

    ASSERT_TRUE(TapFolder(sample.letterRow));
    EXPECT_EQ(Requests(*server, "index"), indexRequests) << "index entries come from its cache";
    EXPECT_EQ(TopTitles(), Titles(sample.artists));
    EXPECT_EQ(TopHeader(), std::to_string(sample.artists.size()) + std::string(ItemCountSuffix));
    EXPECT_EQ(driver->Run([&] { return Top()->navigationItem()->title(); }), sample.letter);

    ASSERT_TRUE(TapFolder(0));
    EXPECT_EQ(TopTitles(), Titles(sample.albums));
    EXPECT_EQ(
        driver->Run([&] { return Top()->navigationItem()->title(); }), sample.artists[0]->title);

    Entries songs = Folder(*server, sample.albums[0]->id);
    ASSERT_TRUE(TapFolder(0));
    EXPECT_EQ(TopTitles(), Titles(songs));
    EXPECT_TRUE(Shows(Cell(0).image, SongIconImage));
    EXPECT_EQ(Cell(0).tag, 0);

    std::vector<std::string> cached;
    for (const auto& file : fs::directory_iterator(Home() / AnswerCacheFolder))
        if (file.path().filename().string().starts_with("folder-"))
            cached.push_back(file.path().filename().string());
    EXPECT_EQ(cached.size(), 2u) << "the artist's and the album's answers";

    // Queued behind the table's back: the queue screen shows it on the way home.
    FillQueue(1);
    driver->Click(driver->Run([&] { return Top()->navigationItem()->rightBarButtonItem(); }));
    EXPECT_TRUE(driver->WaitFor([&] { return Levels() == 1; }));
    EXPECT_EQ(QueueRows(), 1);
}

// A password typed into the address must not show in a listing of the answer cache.
TEST_F(BrowseListTest, AnswerFileNamesLeaveOutTheAddresssUserInformation)
{
    LaunchFromSettings([](fixtures::SettingsProfile& profile) {
        profile.address.insert(profile.address.find("//") + 2, "alice:S3cretPw@");
    });
    Sample sample = FindSample();
    OpenIndex();
    ASSERT_TRUE(TapFolder(sample.letterRow));
    ASSERT_TRUE(TapFolder(0));

    std::vector<std::string> names;
    for (const auto& file : fs::directory_iterator(Home() / AnswerCacheFolder))
        names.push_back(file.path().filename().string());
    for (const char* kind : { "index-", "folder-" })
        EXPECT_TRUE(std::ranges::any_of(names, [&](const std::string& name) {
            return name.starts_with(kind);
        })) << kind;
    for (const auto& name : names) {
        EXPECT_EQ(name.find("S3cretPw"), std::string::npos) << name;
        EXPECT_EQ(name.find("alice"), std::string::npos) << name;
    }
}

TEST_F(BrowseListTest, AnEmptyFolderPushesAnEmptyLevel)
{
    ASSERT_NO_FATAL_FAILURE(LaunchFromSettings());
    PushLevel({ Entry("Nothing here", "no-such-folder", true) });
    // The server answers an unknown id with a failed reply, which selects no children.
    ASSERT_TRUE(TapFolder(0));
    EXPECT_TRUE(TopTitles().empty());
    EXPECT_EQ(TopHeader(), std::string(EmptyListHeader));
    EXPECT_TRUE(AlertMessages().empty());
}

// Index entries find their artists in the cached index by title, whatever quotes the title
// holds, without asking the server.
TEST_F(BrowseListTest, AnIndexEntryFindsItsArtistsInTheCachedIndexByItsTitle)
{
    ASSERT_NO_FATAL_FAILURE(LaunchFromSettings());
    const std::string address = driver->Run([&] { return app->model.Account().serverAddress; });
    auto name = IndexAnswerFileName(address, "1");
    ASSERT_TRUE(name);
    fs::create_directories(Home() / AnswerCacheFolder);
    std::ofstream(Home() / AnswerCacheFolder / *name)
        << R"(<r xmlns="urn:x" status="ok"><indexes lastModified="1">)"
        << R"(<index name="O'Neil &quot;Q&quot;"><artist id="a1" name="First"/>)"
        << R"(<artist id="a2" name="Second"/></index>)"
        << R"(<index name="O"><artist id="a3" name="Other"/></index></indexes></r>)";
    const std::string title = "O'Neil \"Q\"";
    const int indexRequests = Requests(*server, "index");
    PushLevel({ std::make_shared<NavItem>(title), std::make_shared<NavItem>("Missing") },
        ListKind::Index);
    ASSERT_TRUE(TapFolder(0));
    EXPECT_EQ(TopTitles(), (std::vector<std::string> { "First", "Second" }));
    EXPECT_EQ(Requests(*server, "index"), indexRequests);

    // Without a cached index the tap only ends the busy state.
    driver->PressBack(app->ncMain());
    ASSERT_TRUE(driver->WaitFor([&] { return Levels() == 2; }));
    fs::remove(Home() / AnswerCacheFolder / *name);
    driver->TapRow(TopTable(), NSIndexPath::indexPathForRow(0, 0));
    EXPECT_TRUE(driver->WaitFor([&] { return TopIsIdle(); }, std::chrono::seconds(30)));
    driver->Settle();
    EXPECT_EQ(Levels(), 2u);
    EXPECT_FALSE(AlertShown());
}

// Back while a folder's reply is delayed: no level is pushed and the list is usable again.
TEST_F(BrowseListTest, LeavingDuringAFolderFetchPushesNothing)
{
    ASSERT_NO_FATAL_FAILURE(LaunchFromSettings());
    Sample sample = FindSample();
    PushLevel(sample.artists);
    PushLevel(sample.artists);
    server->Set("delay-ms=500");
    driver->TapRow(TopTable(), NSIndexPath::indexPathForRow(0, 0));
    auto left = Top();
    driver->PressBack(app->ncMain());
    ASSERT_TRUE(driver->WaitFor([&] { return Levels() == 2; }));
    EXPECT_TRUE(driver->WaitFor(
        [&] {
            return driver->Run([&] {
                return left->Outlet<UITableView>("tbl1")->isUserInteractionEnabled()
                    && left->Outlet<UILabel>("darkOverlay1")->isHidden();
            });
        },
        std::chrono::seconds(30)));
    server->Release();
    driver->Settle();
    EXPECT_EQ(Levels(), 2u);
}

// With the server failing, a folder that was fetched before opens from its cached answer; one
// that never was shows the no-answer alert and leaves the list usable. A damaged cached answer
// counts as none.
TEST_F(BrowseListTest, AFailingFolderFetchFallsBackToItsCachedAnswer)
{
    ASSERT_NO_FATAL_FAILURE(LaunchFromSettings());
    Sample sample = FindSample();
    PushLevel(sample.artists);
    ASSERT_TRUE(TapFolder(0));
    driver->PressBack(app->ncMain());
    ASSERT_TRUE(driver->WaitFor([&] { return Levels() == 2; }));

    server->Set("answer-500=folder");
    ASSERT_TRUE(TapFolder(0));
    EXPECT_EQ(TopTitles(), Titles(sample.albums));
    EXPECT_TRUE(AlertMessages().empty());
    driver->PressBack(app->ncMain());
    ASSERT_TRUE(driver->WaitFor([&] { return Levels() == 2; }));

    driver->TapRow(TopTable(), NSIndexPath::indexPathForRow(1, 0));
    ASSERT_TRUE(driver->WaitFor([&] { return AlertShown(); }, std::chrono::seconds(30)));
    EXPECT_EQ(AlertMessages(), std::vector<std::string> { std::string(NoAnswerMessage) });
    EXPECT_EQ(Levels(), 2u);
    EXPECT_TRUE(TopIsIdle());

    // A damaged answer of the first artist: the fetch ends in the alert, not in a busy list.
    for (const auto& file : fs::directory_iterator(Home() / AnswerCacheFolder))
        if (file.path().filename().string().starts_with("folder-"))
            std::ofstream(file.path()) << "<unfinished";
    driver->TapRow(TopTable(), NSIndexPath::indexPathForRow(0, 0));
    ASSERT_TRUE(driver->WaitFor([&] { return AlertShown(); }, std::chrono::seconds(30)));
    EXPECT_EQ(AlertMessages(), std::vector<std::string> { std::string(NoAnswerMessage) });
    EXPECT_TRUE(TopIsIdle());
}

// A secure server whose certificate nobody accepted: a folder tap raises only the certificate
// question, even with the folder's answer cached, and leaves the list usable.
TEST_F(BrowseListTest, AFolderOfAnUnacceptedServerRaisesOnlyTheCertificateQuestion)
{
    fixtures::TestServerOptions options;
    options.https = true;
    ASSERT_NO_FATAL_FAILURE(Launch(std::move(options)));
    const std::string address = driver->Run([&] { return app->model.Account().serverAddress; });
    auto cached = ListAnswerFile(FolderAnswerFormat, address, "a1");
    ASSERT_TRUE(cached);
    std::ofstream(*cached) << R"(<r xmlns="urn:x" status="ok"><directory>)"
                           << R"(<child id="s1" title="Cached" isDir="false"/></directory></r>)";
    PushLevel({ Entry("Secure", "a1", true) });

    driver->TapRow(TopTable(), NSIndexPath::indexPathForRow(0, 0));
    ASSERT_TRUE(
        driver->WaitFor([&] { return AlertShown() && TopIsIdle(); }, std::chrono::seconds(30)));
    driver->Settle();
    EXPECT_EQ(driver->Run([] { return UIAlertView::VisibleAlert()->buttonTitleAtIndex(0); }),
        std::string(CertificateAcceptTitle));
    EXPECT_EQ(AlertMessages().size(), 1u) << "no fetch-failed alert after the question";
    EXPECT_EQ(Levels(), 2u);
}

// A folder row that will show a cover keeps the cover's room from its first draw: its text does
// not move when the cover arrives, nor when none can be had.
TEST_F(BrowseListTest, AFolderRowKeepsItsCoversRoomFromTheFirstDraw)
{
    LaunchFromSettings();
    const std::string coverId = SampleCoverId();
    ASSERT_FALSE(coverId.empty());
    server->Set("delay-ms=60000");
    PushLevel({ Entry("With cover", "f1", true, false, coverId),
        Entry("Missing cover", "f2", true, false, "no-such-cover") });
    auto textFrames = [&] {
        return driver->Run([&] {
            std::vector<CGRect> frames;
            for (int row : { 0, 1 })
                frames.push_back(TopTable()
                                     ->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0))
                                     ->textLabel()
                                     ->frame());
            return std::pair(frames, NowPlayingOf(*app).CoverFetchesInFlight());
        });
    };
    auto [first, waiting] = textFrames();
    ASSERT_EQ(waiting, 2) << "both covers are still on their way";
    server->Release("delay-ms");
    ASSERT_TRUE(driver->WaitFor([&] { return NowPlayingOf(*app).CoverFetchesInFlight() == 0; }));
    EXPECT_TRUE(Cell(0).image);
    EXPECT_EQ(textFrames().first, first);
    EXPECT_GT(first[0].origin.x, Cell(0).height) << "the text starts beside the cover's room";
}

// Folder cells carry their cover scaled to the row; a blank cover id gives no image. A song in
// the audio cache is tagged whatever the setting; only the colour and icon follow it.
TEST_F(BrowseListTest, CellsShowThumbnailsAndTheCachedMark)
{
    ASSERT_NO_FATAL_FAILURE(LaunchFromSettings());
    const std::string coverId = SampleCoverId();
    ASSERT_FALSE(coverId.empty());
    Touch(Home() / AudioCacheFolder / "cached-song");

    PushLevel({ Entry("With cover", "f1", true, false, coverId),
        Entry("Blank cover", "f2", true, false, "  "), Entry("Cached", "cached-song", false),
        Entry("Plain", "plain-song", false) });
    // Thumbnails load beside the list.
    ASSERT_TRUE(driver->WaitFor([&] { return NowPlayingOf(*app).CoverFetchesInFlight() == 0; }));
    CellLook covered = Cell(0);
    ASSERT_TRUE(covered.image);
    EXPECT_EQ(covered.imageTag, ThumbnailTag);
    EXPECT_EQ(covered.image->size().width, covered.height);
    EXPECT_EQ(covered.image->size().height, covered.height);
    CellLook blank = Cell(1);
    EXPECT_FALSE(blank.image);
    EXPECT_EQ(blank.imageTag, ThumbnailTag);

    const UIColor cachedColor = UIColor::colorWithRed(0, 80 / 255.0, 167 / 255.0, 1);
    CellLook cached = Cell(2);
    EXPECT_EQ(cached.tag, CachedSongTag);
    EXPECT_EQ(cached.color, cachedColor);
    EXPECT_TRUE(Shows(cached.image, CachedSongIconImage));
    CellLook plain = Cell(3);
    EXPECT_EQ(plain.tag, 0);
    EXPECT_EQ(plain.color, UIColor::blackColor());
    EXPECT_EQ(OpenMenu(2).size(), 4u) << "cancel, play, add and remove";
    AlertMessages();
    EXPECT_EQ(OpenMenu(3).size(), 3u);
    AlertMessages();

    driver->Run([&] {
        app->model.markCachedTracks = false;
        TopTable()->reloadData();
    });
    cached = Cell(2);
    EXPECT_EQ(cached.tag, CachedSongTag);
    EXPECT_EQ(cached.color, UIColor::blackColor());
    EXPECT_TRUE(Shows(cached.image, SongIconImage));
}

// Cells scrolled into view again show their new row's thumbnail or icon, not the old row's.
TEST_F(BrowseListTest, AReusedCellShowsItsNewRowsThumbnail)
{
    ASSERT_NO_FATAL_FAILURE(LaunchFromSettings());
    const std::string coverId = SampleCoverId();
    ASSERT_FALSE(coverId.empty());
    // Alternating rows, an even count: the cells taken back from the top come to rows of the
    // other kind.
    Entries entries;
    for (int i = 0; i < 30; ++i) {
        const std::string n = std::to_string(i);
        if (i % 2 == 0)
            entries.push_back(Entry("Covered " + n, "c" + n, true, false, coverId));
        else
            entries.push_back(Entry("Blank " + n, "b" + n, true));
    }
    PushLevel(entries);
    driver->Run([&] {
        TopTable()->scrollToRowAtIndexPath(
            NSIndexPath::indexPathForRow(29, 0), UITableViewScrollPositionBottom, false);
    });
    driver->Settle();
    ASSERT_TRUE(driver->WaitFor([&] { return NowPlayingOf(*app).CoverFetchesInFlight() == 0; }));
    int seen = 0;
    for (int row = 0; row < 30; ++row) {
        auto look = driver->Run([&]() -> std::optional<CellLook> {
            auto cell = TopTable()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0));
            if (!cell)
                return std::nullopt;
            return CellLook { cell->tag(), cell->textLabel()->textColor(),
                cell->imageView()->image(), cell->imageView()->tag(), cell->frame().size.height };
        });
        if (!look)
            continue;
        ++seen;
        SCOPED_TRACE(row);
        if (row % 2 == 0)
            EXPECT_TRUE(look->image);
        else
            EXPECT_FALSE(look->image);
    }
    EXPECT_GT(seen, 3);
}

TEST_F(BrowseListTest, ThePlaylistEntriesShowTheirIconsAndOnlyTheRandomListOpensOnATap)
{
    ASSERT_NO_FATAL_FAILURE(LaunchFromSettings());
    PushLevel({ Entry("Random", std::string(RandomListEntryId), true, true),
                  Entry("Favourites", std::string(FavoritesEntryId), true, true),
                  Entry("Mix", "p1", true, true) },
        ListKind::Playlists);
    EXPECT_TRUE(Shows(Cell(0).image, RandomListIconImage));
    EXPECT_TRUE(Shows(Cell(1).image, FavoritesIconImage));
    EXPECT_TRUE(Shows(Cell(2).image, PlaylistIconImage));
    EXPECT_EQ(driver->Run([&] {
        return TopTable()
            ->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0))
            ->accessoryType();
    }),
        UITableViewCellAccessoryDisclosureIndicator);

    for (int row : { 1, 2 }) {
        driver->TapRow(TopTable(), NSIndexPath::indexPathForRow(row, 0));
        driver->Settle();
        EXPECT_EQ(Levels(), 2u) << row;
        EXPECT_TRUE(TopIsIdle()) << row;
    }
    driver->TapRow(TopTable(), NSIndexPath::indexPathForRow(0, 0));
    EXPECT_TRUE(driver->WaitFor([&] {
        return driver->Run(
            [&] { return app->ncMain()->topViewController() == app->vcRandomPlaylist(); });
    }));
}

// The menu of a song: add appends it; play now replaces the queue with it and streams it.
TEST_F(BrowseListTest, TheSongMenuAddsAndPlays)
{
    ASSERT_NO_FATAL_FAILURE(LaunchFromSettings());
    Sample sample = FindSample();
    Entries songs = Folder(*server, sample.albums[0]->id);
    ASSERT_GE(songs.size(), 2u);
    PushLevel(songs);

    EXPECT_EQ(OpenMenu(0),
        (std::vector<std::string> { std::string(CancelButtonTitle), std::string(PlayNowTitle),
            std::string(AddToQueueTitle) }));
    ASSERT_NO_FATAL_FAILURE(Choose(AddToQueueTitle));
    EXPECT_EQ(QueueIds(), std::vector<std::string> { songs[0]->id });
    EXPECT_EQ(QueueRows(), 1);

    OpenMenu(0);
    ASSERT_TRUE(driver->AnswerAlert(std::string(CancelButtonTitle)));
    driver->Settle();
    EXPECT_EQ(QueueIds().size(), 1u);

    const int streams = Requests(*server, "stream");
    OpenMenu(1);
    ASSERT_NO_FATAL_FAILURE(Choose(PlayNowTitle));
    EXPECT_EQ(QueueIds(), std::vector<std::string> { songs[1]->id });
    EXPECT_TRUE(driver->WaitFor(
        [&] { return Requests(*server, "stream") > streams; }, std::chrono::seconds(30)));
    EXPECT_NE(
        fixtures::LastQueryOf(*server, "stream").find("id=" + songs[1]->id), std::string::npos);
    EXPECT_TRUE(driver->WaitFor(
        [&] {
            auto playing = app->model.player.load();
            return playing && playing->item->id == songs[1]->id;
        },
        std::chrono::seconds(30)));
    // The start has run to its end before the program is stopped.
    EXPECT_TRUE(driver->WaitFor([&] { return app->btnStop()->isEnabled(); }));
}

// Play now on a folder without songs empties the queue and starts nothing.
TEST_F(BrowseListTest, PlayNowOnAnEmptyFolderOnlyEmptiesTheQueue)
{
    ASSERT_NO_FATAL_FAILURE(LaunchFromSettings());
    FillQueue(2);
    PushLevel({ Entry("Nothing here", "no-such-folder", true) });
    OpenMenu(0);
    ASSERT_NO_FATAL_FAILURE(Choose(PlayNowTitle));
    EXPECT_TRUE(QueueIds().empty());
    EXPECT_EQ(QueueRows(), 0);
    EXPECT_FALSE(app->model.player.load());
    EXPECT_EQ(Requests(*server, "stream"), 0);
}

// Remove from cache deletes the song's audio and cover files and rebuilds its row; an id that
// would reach outside the cache folders deletes nothing.
TEST_F(BrowseListTest, RemoveFromCacheDeletesOnlyTheSongsOwnFiles)
{
    ASSERT_NO_FATAL_FAILURE(LaunchFromSettings());
    Touch(Home() / AudioCacheFolder / "song1");
    Touch(Home() / CoverCacheFolder / "song1");
    Touch(Home() / AudioCacheFolder / "song2");
    Touch(Home() / "outside");
    Touch(Home() / AudioCacheFolder / "sub" / "inner");
    PushLevel({ Entry("One", "song1", false), Entry("Out", "../outside", false),
        Entry("Inner", "sub/inner", false) });

    ASSERT_EQ(OpenMenu(0).size(), 4u);
    ASSERT_NO_FATAL_FAILURE(Choose(RemoveFromCacheTitle));
    EXPECT_FALSE(fs::exists(Home() / AudioCacheFolder / "song1"));
    EXPECT_FALSE(fs::exists(Home() / CoverCacheFolder / "song1"));
    EXPECT_TRUE(fs::exists(Home() / AudioCacheFolder / "song2"));
    EXPECT_EQ(Cell(0).tag, 0) << "the row lost its mark";
    EXPECT_EQ(OpenMenu(0).size(), 3u);
    AlertMessages();

    // Such ids never count as cached, so only the menu's own check stands between them and
    // the files: drive the removal directly.
    for (int row : { 1, 2 }) {
        driver->Run([&] {
            auto menu = std::make_shared<AccessoryClickMenu>(app.get(),
                Top()->items->at(static_cast<std::size_t>(row)), Top(), ListKind::Folder,
                NSIndexPath::indexPathForRow(row, 0));
            menu->RemoveFromCache();
        });
    }
    EXPECT_TRUE(fs::exists(Home() / "outside"));
    EXPECT_TRUE(fs::exists(Home() / AudioCacheFolder / "sub" / "inner"));
}

// Adding walks folders depth first in document order until the queue's maximum; the queue-full
// message then shows once with the maximum, and nothing more is appended.
TEST_F(BrowseListTest, AddingAFolderStopsAtTheQueuesMaximumWithOneMessage)
{
    ASSERT_NO_FATAL_FAILURE(LaunchFromSettings());
    Sample sample = FindSample();
    Entries depthFirst;
    for (const auto& album : sample.albums)
        for (const auto& song : Folder(*server, album->id))
            depthFirst.push_back(song);
    ASSERT_GE(depthFirst.size(), 3u);

    struct Case {
        const char* name;
        int free; // places left in the queue
    };
    for (Case c : { Case { "two places", 2 }, Case { "queue already full", 0 } }) {
        SCOPED_TRACE(c.name);
        driver->Run([&] {
            app->model.queue->items.clear();
            app->model.maxQueueLength = 20;
        });
        FillQueue(20 - c.free);
        PushLevel(sample.artists);
        OpenMenu(0);
        ASSERT_NO_FATAL_FAILURE(Choose(AddToQueueTitle));
        std::vector<std::string> ids = QueueIds();
        ASSERT_EQ(ids.size(), 20u);
        std::vector<std::string> added(ids.begin() + (20 - c.free), ids.end());
        std::vector<std::string> expected;
        for (int i = 0; i < c.free; ++i)
            expected.push_back(depthFirst[static_cast<std::size_t>(i)]->id);
        EXPECT_EQ(added, expected);
        EXPECT_EQ(AlertMessages(),
            std::vector<std::string> {
                std::string(QueueFullMessageStart) + "20" + std::string(QueueFullMessageEnd) });
        EXPECT_EQ(QueueRows(), 20);
        driver->PressBack(app->ncMain());
        ASSERT_TRUE(driver->WaitFor([&] { return Levels() == 1; }));
    }
}

// An index entry is looked up in the index once; favourites go in whole, past the maximum; a
// playlist's entries are appended; a failing folder adds nothing and shows nothing.
TEST_F(BrowseListTest, AddingIndexEntriesFavouritesPlaylistsAndFailingFolders)
{
    ASSERT_NO_FATAL_FAILURE(LaunchFromSettings());
    Sample sample = FindSample();
    ASSERT_NO_FATAL_FAILURE(OpenIndex());

    driver->Run([&] { app->model.maxQueueLength = 100000; });
    const int indexRequests = Requests(*server, "index");
    const int folderRequests = Requests(*server, "folder");
    OpenMenu(sample.letterRow);
    ASSERT_NO_FATAL_FAILURE(Choose(AddToQueueTitle));
    EXPECT_EQ(Requests(*server, "index"), indexRequests + 1);
    EXPECT_GT(Requests(*server, "folder"), folderRequests);
    std::vector<std::string> ids = QueueIds();
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(ids.front(), Folder(*server, sample.albums[0]->id).front()->id);
    EXPECT_TRUE(AlertMessages().empty());

    // Favourites: more than the places left.
    driver->Run([&] {
        app->model.queue->items.clear();
        app->model.maxQueueLength = 2;
    });
    fs::create_directories(Home() / FavoritesFolder);
    for (const char* id : { "fav1", "fav2", "fav3" })
        SaveNavItem(*Entry(id, id, false), Home() / FavoritesFolder / id);
    Entries playlists = ServerEntries(*server, "playlists", {}, std::string(PlaylistElementsQuery));
    ASSERT_FALSE(playlists.empty());
    Entries firstPlaylist
        = ServerEntries(*server, "playlist", playlists[0]->id, std::string(PlaylistEntriesQuery));
    auto playlist = Entry(playlists[0]->title, playlists[0]->id, true, true);
    PushLevel({ Entry("Favourites", std::string(FavoritesEntryId), true, true), playlist },
        ListKind::Playlists);
    OpenMenu(0);
    ASSERT_NO_FATAL_FAILURE(Choose(AddToQueueTitle));
    ids = QueueIds();
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string> { "fav1", "fav2", "fav3" }));
    EXPECT_TRUE(AlertMessages().empty());

    driver->Run([&] {
        app->model.queue->items.clear();
        app->model.maxQueueLength = 100;
    });
    OpenMenu(1);
    ASSERT_NO_FATAL_FAILURE(Choose(AddToQueueTitle));
    EXPECT_EQ(QueueIds(), [&] {
        std::vector<std::string> expected;
        for (const auto& entry : firstPlaylist)
            expected.push_back(entry->id);
        return expected;
    }());

    driver->Run([&] { app->model.queue->items.clear(); });
    server->Set("answer-500=folder");
    PushLevel(sample.artists);
    OpenMenu(0);
    ASSERT_NO_FATAL_FAILURE(Choose(AddToQueueTitle));
    EXPECT_TRUE(QueueIds().empty());
    EXPECT_TRUE(AlertMessages().empty());
}

// Leaving the list while the walk waits for the server: nothing more is fetched or appended, and
// the queue screen still shows the queue as it is.
TEST_F(BrowseListTest, LeavingTheListStopsTheWalk)
{
    ASSERT_NO_FATAL_FAILURE(LaunchFromSettings());
    Sample sample = FindSample();
    PushLevel(sample.artists);
    // Queued behind the queue table's back: a renewed table source enables play.
    FillQueue(1);
    ASSERT_FALSE(driver->IsEnabled(app->btnPlay()));
    server->Set("delay-ms=500");
    OpenMenu(0);
    ASSERT_TRUE(driver->AnswerAlert(std::string(AddToQueueTitle)));
    driver->PressBack(app->ncMain());
    ASSERT_TRUE(driver->WaitFor([&] { return Levels() == 1; }));
    const int folderRequests = Requests(*server, "folder");
    server->Release();
    EXPECT_TRUE(driver->WaitFor(
        [&] { return driver->IsEnabled(app->btnPlay()); }, std::chrono::seconds(30)))
        << "the completion renews the queue table";
    driver->Settle();
    EXPECT_LE(Requests(*server, "folder"), folderRequests + 1);
    EXPECT_EQ(QueueIds().size(), 1u);
}

// A server whose folders contain themselves, with no song anywhere, must not keep the walk
// going: each folder is asked for once and the list comes back.
TEST_F(BrowseListTest, FoldersThatContainThemselvesAreWalkedOnce)
{
    ASSERT_NO_FATAL_FAILURE(LaunchFromSettings());
    nettest::LoopbackServer loop;
    nettest::Resource folder(std::make_shared<const std::string>(
        R"(<r xmlns="urn:canned" status="ok"><directory id="a" name="A">)"
        R"(<child id="a" isDir="true" title="A again"/><child id="b" isDir="true" title="B"/>)"
        R"(</directory></r>)"));
    folder.contentType = "text/xml";
    loop.Serve("/rest/getMusicDirectory.view", folder);
    driver->Run([&] {
        app->model.SetAccount(
            { loop.Url(""), app->model.Account().userName, app->model.Account().encodedPassword });
    });

    PushLevel({ Entry("A", "a", true) });
    OpenMenu(0);
    ASSERT_NO_FATAL_FAILURE(Choose(AddToQueueTitle));
    EXPECT_TRUE(QueueIds().empty());
    EXPECT_EQ(loop.Requests(), 2) << "a and b, once each";
    EXPECT_TRUE(AlertMessages().empty());
}

} // namespace
