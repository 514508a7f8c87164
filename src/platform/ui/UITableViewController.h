#pragma once

#include "platform/ui/UITableView.h"
#include "platform/ui/UIViewController.h"

namespace platform {

// A screen whose view is one table. The controller is not made the table's data source or
// delegate: the table holds those strongly, and the controller holds the table, so that would
// be a cycle; subclasses give the table a source object of their own.
class UITableViewController : public UIViewController {
    CALYXO_OBJECT
public:
    UITableViewController();
    explicit UITableViewController(UITableViewStyle style);

    // Loads the view first.
    Ref<UITableView> tableView();
    void setTableView(std::shared_ptr<UITableView> table);

    // A table of the controller's style filling the application frame.
    void loadView() override;

private:
    UITableViewStyle tableStyle = UITableViewStylePlain;
};

} // namespace platform
