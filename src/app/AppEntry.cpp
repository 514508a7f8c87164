#include "app/AppEntry.h"

#include "core/AppDelegate.h"
#include "core/NavContDelegate.h"
#include "forms/DateTimeElement.h"
#include "forms/DialogViewController.h"
#include "forms/HtmlElement.h"
#include "forms/ImageElement.h"
#include "forms/SettingsController.h"
#include "platform/runtime/Runtime.h"
#include "platform/ui/UIApplication.h"
#include "platform/xml/XmlLibrary.h"
#include "screens/AccessoryClickMenu.h"
#include "screens/DummyUIAlertViewDelegate.h"
#include "screens/GeneralAlertDelegate.h"
#include "screens/NavTableDelegate.h"
#include "screens/NowPlayingTableDelegate.h"
#include "screens/NowPlayingTableViewDataSource.h"
#include "screens/RandomPlaylistTableDelegate.h"
#include "screens/RandomPlaylistTableViewDataSource.h"
#include "screens/SearchResultTableDelegate.h"
#include "screens/SearchResultTableViewDataSource.h"

void RegisterApplicationClasses()
{
    AppDelegate::makeControllers
        = [](AppDelegate& app) { app.settingsScreen = std::make_unique<SettingsController>(app); };
    platform::RegisterClasses<AppDelegate, NavContDelegate, GeneralAlertDelegate,
        DummyUIAlertViewDelegate, NowPlayingTableViewDataSource, NowPlayingTableDelegate,
        NavTableDelegate, AccessoryClickMenu>();
    platform::RegisterClasses<DialogViewController, DialogViewController::Source,
        DialogViewController::SizingSource>();
    platform::RegisterClasses<DateTimeElement::MyViewController, ImageElement::MyDelegate,
        HtmlElement::WebViewController>();
    platform::RegisterClasses<SearchResultTableViewDataSource, SearchResultTableDelegate,
        SearchResultTableDelegate::AccessoryClickMenu>();
    platform::RegisterClasses<RandomPlaylistTableViewDataSource, RandomPlaylistTableDelegate>();
}

int AppEntry::Main(int argc, char* argv[])
{
    // The XML library sets itself up once, before any worker can parse.
    platform::InitializeXml();
    RegisterApplicationClasses();
    return platform::UIApplicationMain(argc, argv, nullptr, nullptr);
}
