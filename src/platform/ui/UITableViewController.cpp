/*
 * Gives a view controller whose view is a UITableView: loadView makes a table of the style passed
 * at construction, sized to the main screen's application frame, and tableView returns the
 * controller's view as a table.
 */
#include "platform/ui/UITableViewController.h"

#include "platform/runtime/ClassInfo.h"
#include "platform/ui/UIScreen.h"

namespace platform {

const ClassInfo& UITableViewController::StaticClass()
{
    static const ClassInfo& info
        = ClassBuilder<UITableViewController, UIViewController>("UITableViewController").Register();
    return info;
}

UITableViewController::UITableViewController() = default;

UITableViewController::UITableViewController(UITableViewStyle style)
    : tableStyle(style)
{
}

Ref<UITableView> UITableViewController::tableView() { return view().As<UITableView>(); }

void UITableViewController::setTableView(std::shared_ptr<UITableView> table)
{
    setView(std::move(table));
}

void UITableViewController::loadView()
{
    // The origin is zero; only the size of the application frame is used.
    setView(std::make_shared<UITableView>(
        CGRect { {}, UIScreen::mainScreen().applicationFrame().size }, tableStyle));
}

} // namespace platform
