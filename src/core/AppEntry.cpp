/*
 * Starts the program: the XML library is set up first, then the controller, its delegates, the
 * now-playing table's source and delegate and the dialog classes are registered with the platform
 * runtime, and UIApplicationMain runs with its result returned from Main.
 */
#include "core/AppEntry.h"

#include "core/AppDelegate.h"
#include "core/NavContDelegate.h"
#include "forms/DialogViewController.h"
#include "platform/runtime/Runtime.h"
#include "platform/ui/UIApplication.h"
#include "platform/xml/XmlLibrary.h"
#include "screens/DummyUIAlertViewDelegate.h"
#include "screens/GeneralAlertDelegate.h"
#include "screens/NowPlayingTableDelegate.h"
#include "screens/NowPlayingTableViewDataSource.h"

void RegisterApplicationClasses()
{
    platform::RegisterClasses<AppDelegate, NavContDelegate, GeneralAlertDelegate,
        DummyUIAlertViewDelegate, NowPlayingTableViewDataSource, NowPlayingTableDelegate>();
    platform::RegisterClasses<DialogViewController, DialogViewController::Source,
        DialogViewController::SizingSource>();
}

int AppEntry::Main(int argc, char* argv[])
{
    // The XML library sets itself up once, before any worker can parse.
    platform::InitializeXml();
    RegisterApplicationClasses();
    return platform::UIApplicationMain(argc, argv, nullptr, nullptr);
}
