#pragma once

#include "platform/ui/UIViewController.h"
#include "screens/ListKind.h"
#include "screens/SharedNavItems.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

class AppDelegate;
class NavTableViewDataSource;
class NavTableDelegate;

// The list-screen interface file: outlets darkOverlay1, tbl1, view1, waitIcon1 and view.
inline constexpr std::string_view ListScreenNibName = "ListScreen";
// The right bar button of the index and folder levels, back to the queue screen.
inline constexpr std::string_view NowPlayingButtonTitle = "Now Playing";

// One level of the browse stack. The table holds its data source and delegate only while it
// shows them; the level owns them here for as long as it is on the navigation stack. Main
// thread only.
class ViewControllerForList : public platform::UIViewController {
    CALYXO_OBJECT
public:
    // Plain construction: the view comes from the list-screen file in the main bundle.
    ViewControllerForList();
    // Construction by the object runtime (an interface file names the class); the file's
    // element then hands its settings to initWithCoder.
    struct RuntimeConstruction { };
    explicit ViewControllerForList(RuntimeConstruction);
    void initWithCoder(const platform::NSCoder& coder) override;

    // Once popped, the level lets go of its data source and delegate at once, so that the
    // level's objects are freed with its screen; a level only covered by a pushed one keeps
    // them.
    void viewDidDisappear(bool animated) override;

    std::shared_ptr<NavTableViewDataSource> dataSource;
    std::shared_ptr<NavTableDelegate> tableDelegate;
    SharedNavItems items;
};

// Builds a list level over items, not yet pushed: its table shows them from the first row
// through a new data source and delegate, which the screen owns. A nowPlaying handler gives the
// level the now-playing bar button. Main thread.
std::shared_ptr<ViewControllerForList> MakeListLevel(AppDelegate* app, SharedNavItems items,
    ListKind kind, const std::string& title, std::function<void()> nowPlaying);
