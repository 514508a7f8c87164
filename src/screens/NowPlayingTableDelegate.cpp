/*
 * Registers the queue table's delegate class with the runtime and handles row taps. A tap on the
 * row that `GetNextIndex` reports plays that prebuffered entry. A tap on any other row starts its
 * track with a stop first.
 */
#include "screens/NowPlayingTableDelegate.h"

#include "core/AppDelegate.h"
#include "platform/foundation/Console.h"
#include "platform/runtime/ClassInfo.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "playback/StartRequest.h"
#include "playback/StreamingPlayback.h"

using namespace platform;

const ClassInfo& NowPlayingTableDelegate::StaticClass()
{
    // The class is built and registered on the first call only; later calls return the same info,
    // and the static's initialisation runs once even if several threads arrive together.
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
    // Returning the index path unchanged lets every row be selected, the current one included.
    return indexPath;
}

void NowPlayingTableDelegate::didDeselectRowAtIndexPath(const Ref<UITableView>&, const NSIndexPath&)
{
}

void NowPlayingTableDelegate::didSelectRowAtIndexPath(
    const Ref<UITableView>& tableView, const NSIndexPath& indexPath)
{
    try {
        tableView->setUserInteractionEnabled(false);
        const std::int32_t row = indexPath.row;
        // For example, with next at 4, a tap on row 4 reuses what is already buffered for it,
        // while a tap on row 2 goes through `StartTrack` with `stopFirst`.
        const std::int32_t next = app->GetNextIndex();
        if (next == row) {
            // The next-buffer label is reset to the placeholder before the prebuffered entry takes
            // over.
            app->lblNextBuffer()->setText(std::string(BufferPlaceholder));
            // The entry fetched ahead plays on with what it has; without one it starts afresh.
            app->PlayPrebufferedTrack(next);
        } else {
            app->StartTrack({ .index = row, .stopFirst = true });
        }
    } catch (...) {
        // Dropped; the table takes touches again below.
        DroppedFailure("a queue row's tap");
    }
    tableView->setUserInteractionEnabled(true);
}
