/*
 * Defines one table-based browse level and the function that builds it. StaticClass registers the
 * class once with the object runtime, with four outlets. The plain constructor names the
 * list-screen file; the runtime constructor leaves the view to the interface file. MakeListLevel
 * loads the view and points the tbl1 table at a new data source and delegate. It stores both, and
 * the items, on the screen, then sets the title and an optional now-playing button.
 * viewDidDisappear releases those two helpers once the screen has left every navigation stack.
 */
#include "screens/ViewControllerForList.h"

#include "platform/runtime/ClassInfo.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewController.h"
#include "screens/NavTableDelegate.h"
#include "screens/NavTableViewDataSource.h"

const platform::ClassInfo& ViewControllerForList::StaticClass()
{
    // The function-local static builds and registers the record on the first call only, and later
    // calls return that same record. The factory uses the RuntimeConstruction constructor, not the
    // plain one that names the list-screen file.
    static const platform::ClassInfo& info
        = platform::ClassBuilder<ViewControllerForList, platform::UIViewController>(
            "ViewControllerForList")
              .Factory(
                  [] { return std::make_shared<ViewControllerForList>(RuntimeConstruction {}); })
              .Outlet<platform::UILabel>("darkOverlay1")
              .Outlet<platform::UITableView>("tbl1")
              .Outlet<platform::UIView>("view1")
              .Outlet<platform::UIActivityIndicatorView>("waitIcon1")
              .Register();
    return info;
}

ViewControllerForList::ViewControllerForList()
    : UIViewController(std::string(ListScreenNibName), nullptr)
{
}

ViewControllerForList::ViewControllerForList(RuntimeConstruction)
    : UIViewController()
{
}

void ViewControllerForList::initWithCoder(const platform::NSCoder& coder)
{
    UIViewController::initWithCoder(coder);
}

void ViewControllerForList::viewDidDisappear(bool animated)
{
    UIViewController::viewDidDisappear(animated);
    // navigationController() is the test here: a screen still on a stack has one, so it keeps its
    // helpers. Only when the result is null are the helpers reset.
    if (navigationController())
        return;
    dataSource.reset();
    tableDelegate.reset();
}

std::shared_ptr<ViewControllerForList> MakeListLevel(AppDelegate* app, SharedNavItems items,
    ListKind kind, const std::string& title, std::function<void()> nowPlaying)
{
    using namespace platform;
    auto screen = std::make_shared<ViewControllerForList>();
    // The view must be loaded before the outlet lookup, since tbl1 is only connected once the
    // interface file has been read.
    screen->loadView();
    Ref<UITableView> table = screen->Outlet<UITableView>("tbl1");
    auto dataSource = std::make_shared<NavTableViewDataSource>(app, items);
    table->setDataSource(dataSource);
    table->reloadData();
    // Row 0 exists only when items has at least one entry, so an empty list skips the scroll.
    if (!items->empty())
        table->scrollToRowAtIndexPath(
            NSIndexPath::indexPathForRow(0, 0), UITableViewScrollPositionTop, false);
    // The delegate is given the screen itself as well as the items and the kind, so it acts
    // relative to this level.
    auto tableDelegate = std::make_shared<NavTableDelegate>(app, items, screen, kind);
    table->setDelegate(tableDelegate);
    // These fields are what viewDidDisappear later resets, and they hold the helpers for as long
    // as the screen keeps them.
    screen->dataSource = dataSource;
    screen->tableDelegate = tableDelegate;
    screen->items = items;
    screen->navigationItem()->setTitle(title);
    // An empty std::function leaves the level with no right button. A set handler is moved into
    // the button's action, which ignores the sender and just calls it.
    if (nowPlaying)
        screen->navigationItem()->setRightBarButtonItem(std::make_shared<UIBarButtonItem>(
            std::string(NowPlayingButtonTitle), UIBarButtonItemStyleDone,
            [nowPlaying = std::move(nowPlaying)](
                const std::shared_ptr<UIBarButtonItem>&) { nowPlaying(); }));
    return screen;
}
