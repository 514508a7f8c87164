#pragma once

#include "platform/ui/UITableViewDelegate.h"

#include <optional>

class AppDelegate;

// Taps on the queue table. Made once at launch. Main thread only.
class NowPlayingTableDelegate : public platform::UITableViewDelegate {
    CALYXO_OBJECT
public:
    // app outlives the delegate.
    explicit NowPlayingTableDelegate(AppDelegate& app);

    std::optional<platform::NSIndexPath> willSelectRowAtIndexPath(
        const platform::Ref<platform::UITableView>& tableView,
        const platform::NSIndexPath& indexPath) override;
    void didDeselectRowAtIndexPath(const platform::Ref<platform::UITableView>& tableView,
        const platform::NSIndexPath& indexPath) override;
    // The table stops taking touches while the tapped entry is started and takes them again on
    // every path.
    void didSelectRowAtIndexPath(const platform::Ref<platform::UITableView>& tableView,
        const platform::NSIndexPath& indexPath) override;

    AppDelegate* app;
};
