#include "screens/NavTableDelegate.h"

#include "core/AppDelegate.h"
#include "platform/runtime/ClassInfo.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableView.h"
#include "screens/ViewControllerForList.h"

const platform::ClassInfo& NavTableDelegate::StaticClass()
{
    static const platform::ClassInfo& info
        = platform::ClassBuilder<NavTableDelegate, platform::UITableViewDelegate>(
            "NavTableDelegate")
              .Selector(
                  "tableView:didSelectRowAtIndexPath:", &NavTableDelegate::didSelectRowAtIndexPath)
              .Register();
    return info;
}

NavTableDelegate::NavTableDelegate()
    : nextItems(std::make_shared<std::vector<std::shared_ptr<NavItem>>>())
{
}

NavTableDelegate::NavTableDelegate(AppDelegate* app, SharedNavItems items,
    const std::shared_ptr<ViewControllerForList>& screen, ListKind kind)
    : items(std::move(items))
    , nextItems(std::make_shared<std::vector<std::shared_ptr<NavItem>>>())
    , app(app)
    , screen(screen)
    , kind(kind)
{
    navController = app->ncMain().Shared();
    queueTable = app->tblQueue().Shared();
    table = screen->Outlet<platform::UITableView>("tbl1").Shared();
    spinner = screen->Outlet<platform::UIActivityIndicatorView>("waitIcon1").Shared();
    overlay = screen->Outlet<platform::UILabel>("darkOverlay1").Shared();
}

void NavTableDelegate::didSelectRowAtIndexPath(
    const platform::Ref<platform::UITableView>& tableView, const platform::NSIndexPath& indexPath)
{
    try {
        tableView->deselectRowAtIndexPath(indexPath, true);
    } catch (...) {
    }
}
