/*
 * Prepares the process and runs the application. PrepareProcess ignores the file-size signal and
 * takes a lock file in the documents folder, telling the caller whether to go on. Main then sets
 * up XML, registers the classes and enters the interface loop. RegisterApplicationClasses installs
 * the hook that gives each new AppDelegate its controllers and registers the delegates and data
 * sources by name. Both must happen before the loop, which loads the interface file that creates
 * these objects.
 */
#include "app/AppEntry.h"

#include "core/AppDelegate.h"
#include "core/DocumentsLayout.h"
#include "core/NavContDelegate.h"
#include "forms/DateTimeElement.h"
#include "forms/DialogViewController.h"
#include "forms/HtmlElement.h"
#include "forms/ImageElement.h"
#include "forms/SettingsController.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/Documents.h"
#include "platform/foundation/Failure.h"
#include "platform/runtime/Runtime.h"
#include "platform/ui/UIApplication.h"
#include "platform/xml/XmlLibrary.h"
#include "playback/PlaybackController.h"
#include "screens/AccessoryClickMenu.h"
#include "screens/BrowseLists.h"
#include "screens/DummyUIAlertViewDelegate.h"
#include "screens/GeneralAlertDelegate.h"
#include "screens/NavTableDelegate.h"
#include "screens/NowPlayingTableDelegate.h"
#include "screens/NowPlayingTableViewDataSource.h"
#include "screens/PlaybackScreens.h"
#include "screens/RandomPlaylistTableDelegate.h"
#include "screens/SearchResultTableDelegate.h"
#include "screens/SongQueryScreen.h"
#include "screens/SongQueryTableViewDataSource.h"

#include <csignal>
#include <filesystem>
#include <string>

void RegisterApplicationClasses()
{
    // Order matters: playbackDisplay is made before playback, which takes a reference to it. The
    // search and random-list screens are the same class, differing only in their use settings.
    AppDelegate::makeControllers = [](AppDelegate& app) {
        app.settingsScreen = std::make_unique<SettingsController>(app);
        app.browseLists = std::make_unique<BrowseLists>(app);
        app.searchScreen = std::make_unique<SongQueryScreen>(app, SearchScreenUse());
        app.randomListScreen = std::make_unique<SongQueryScreen>(app, RandomListScreenUse());
        app.playbackDisplay = std::make_unique<PlaybackScreens>(app);
        app.playback = std::make_unique<PlaybackController>(app, *app.playbackDisplay);
    };
    platform::RegisterClasses<AppDelegate, NavContDelegate, GeneralAlertDelegate,
        DummyUIAlertViewDelegate, NowPlayingTableViewDataSource, NowPlayingTableDelegate,
        NavTableDelegate, AccessoryClickMenu>();
    platform::RegisterClasses<DialogViewController, DialogViewController::Source,
        DialogViewController::SizingSource>();
    platform::RegisterClasses<DateTimeElement::MyViewController, ImageElement::MyDelegate,
        HtmlElement::WebViewController>();
    platform::RegisterClasses<SongQueryTableViewDataSource, SearchResultTableDelegate,
        SearchResultTableDelegate::AccessoryClickMenu, RandomPlaylistTableDelegate>();
}

bool AppEntry::PrepareProcess()
{
    // A file-size limit must fail a save with its ordinary line, not kill the program midway.
    std::signal(SIGXFSZ, SIG_IGN);
    // Two programs on one folder would overwrite each other's queue and settings in silence.
    std::filesystem::path folder;
    // Both DocumentsFolder and HoldLockForProcess may throw platform::Failure, which the handler
    // below turns into a console line and a true result.
    try {
        folder = platform::DocumentsFolder();
        // True when this process now holds the lock. False falls through to the in-use message and
        // a false result.
        if (platform::HoldLockForProcess(folder / InUseLockFile))
            return true;
    } catch (const platform::Failure& failure) {
        // A folder that can't hold the lock can't hold the state either; the saves say so.
        platform::ConsoleLine(
            std::string("the documents folder can't be locked: ") + failure.what());
        return true;
    }
    // Reached only after DocumentsFolder succeeded, so folder names the folder whose lock another
    // process holds.
    platform::ConsoleLine("the folder " + folder.string()
        + " is in use by a running Calyxo; this one ends without touching it");
    return false;
}

int AppEntry::Main(int argc, char* argv[])
{
    // The XML library sets itself up once, before any worker can parse.
    platform::InitializeXml();
    // Registration must come before UIApplicationMain, whose interface file creates AppDelegate by
    // name. The AppDelegate constructor reads makeControllers, so the hook must already be set.
    RegisterApplicationClasses();
    return platform::UIApplicationMain(argc, argv, nullptr, nullptr);
}
