#pragma once

#include "platform/graphics/CGGeometry.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UITableView.h"

// An element whose row has a height of its own instead of the table's row height. A form that
// holds one is shown with the sizing table source.
class IRowHeightElement {
public:
    virtual ~IRowHeightElement() = default;
    // In points. Main thread.
    virtual float RowHeight(const platform::Ref<platform::UITableView>& tableView,
        const platform::NSIndexPath& indexPath)
        = 0;
};
