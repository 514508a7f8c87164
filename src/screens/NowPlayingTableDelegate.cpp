#include "screens/NowPlayingTableDelegate.h"

#include "core/AppDelegate.h"
#include "platform/runtime/ClassInfo.h"
#include "platform/ui/UITableView.h"

using namespace platform;

const ClassInfo& NowPlayingTableDelegate::StaticClass()
{
    static const ClassInfo& info
        = ClassBuilder<NowPlayingTableDelegate, UITableViewDelegate>("NowPlayingTableDelegate")
              .NoFactory()
              .Selector("tableView:willSelectRowAtIndexPath:",
                  &NowPlayingTableDelegate::willSelectRowAtIndexPath)
              .Selector("tableView:didSelectRowAtIndexPath:",
                  &NowPlayingTableDelegate::didSelectRowAtIndexPath)
              .Selector("tableView:didDeselectRowAtIndexPath:",
                  &NowPlayingTableDelegate::didDeselectRowAtIndexPath)
              .Register();
    return info;
}

NowPlayingTableDelegate::NowPlayingTableDelegate(AppDelegate& app)
    : app(&app)
{
}

std::optional<NSIndexPath> NowPlayingTableDelegate::willSelectRowAtIndexPath(
    const Ref<UITableView>&, const NSIndexPath& indexPath)
{
    return indexPath;
}

void NowPlayingTableDelegate::didDeselectRowAtIndexPath(const Ref<UITableView>&, const NSIndexPath&)
{
}

void NowPlayingTableDelegate::didSelectRowAtIndexPath(
    const Ref<UITableView>& tableView, const NSIndexPath&)
{
    try {
        tableView->setUserInteractionEnabled(false);
        // FIXME: the tapped entry starts here from its beginning: the pre-fetched player takes
        // over when the row is the next entry it fetched (PlayPrebufferedTrack), otherwise
        // StartTrack; neither exists yet.
    } catch (...) {
        // Dropped; the table takes touches again below.
    }
    tableView->setUserInteractionEnabled(true);
}
