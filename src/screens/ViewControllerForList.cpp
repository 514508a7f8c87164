#include "screens/ViewControllerForList.h"

#include "platform/runtime/ClassInfo.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableView.h"
#include "screens/NavTableDelegate.h"
#include "screens/NavTableViewDataSource.h"

const platform::ClassInfo& ViewControllerForList::StaticClass()
{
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
    if (navigationController())
        return;
    dataSource.reset();
    tableDelegate.reset();
}
