/*
 * Handles taps on the random-list table. A row tap only deselects the row. An accessory tap on a
 * row within the screen's songs shows a play-now / add-to-queue alert, whose delegate is an
 * AccessoryClickMenu for that song with list kind RandomList. The type is registered once with the
 * runtime under its name and these two selectors. The constructor takes a weak reference to the
 * random-list view controller, which each menu receives, and the last menu is held in a field
 * while its alert shows.
 */
#include "screens/RandomPlaylistTableDelegate.h"

#include "core/AppDelegate.h"
#include "platform/foundation/Console.h"
#include "platform/runtime/ClassInfo.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIViewController.h"
#include "screens/AccessoryClickMenu.h"
#include "screens/Alerts.h"
#include "screens/SongQueryScreen.h"

using namespace platform;

const ClassInfo& RandomPlaylistTableDelegate::StaticClass()
{
    // Built on the first call only; later calls return the same registration.
    static const ClassInfo& info
        = ClassBuilder<RandomPlaylistTableDelegate, UITableViewDelegate>(
            "RandomPlaylistTableDelegate")
              .NoFactory()
              .Selector("tableView:didSelectRowAtIndexPath:",
                  &RandomPlaylistTableDelegate::didSelectRowAtIndexPath)
              .Selector("tableView:accessoryButtonTappedForRowWithIndexPath:",
                  &RandomPlaylistTableDelegate::accessoryButtonTappedForRowWithIndexPath)
              .Register();
    return info;
}

RandomPlaylistTableDelegate::RandomPlaylistTableDelegate(AppDelegate& app, SongQueryScreen& songs)
    : app(&app)
    , songs(&songs)
{
    try {
        // On failure screen stays empty, and every later menu is handed a null controller from
        // lock().
        screen = app.vcRandomPlaylist().Shared();
    } catch (...) {
        // Without its screen a row menu adds nothing; the taps themselves still work.
        DroppedFailure("the random list's row menu");
    }
}

void RandomPlaylistTableDelegate::didSelectRowAtIndexPath(
    const Ref<UITableView>& tableView, const NSIndexPath& indexPath)
{
    try {
        tableView->deselectRowAtIndexPath(indexPath, true);
    } catch (...) {
        // The row stays selected; nothing else hangs on it.
        DroppedFailure("a random list row's tap");
    }
}

void RandomPlaylistTableDelegate::accessoryButtonTappedForRowWithIndexPath(
    const Ref<UITableView>& tableView, const NSIndexPath& indexPath)
{
    try {
        // A null table, a negative row, or a row at or past the songs' size shows no menu; with 20
        // songs, only rows 0 to 19 open one.
        if (!tableView || indexPath.row < 0
            || static_cast<std::size_t>(indexPath.row) >= songs->songs.size())
            return;
        ShowRandomRowMenu(songs->songs[static_cast<std::size_t>(indexPath.row)], indexPath);
    } catch (...) {
        // No menu; the list stays usable.
        DroppedFailure("a random list row's menu");
    }
}

void RandomPlaylistTableDelegate::ShowRandomRowMenu(
    const std::shared_ptr<NavItem>& entry, const NSIndexPath& indexPath)
{
    // The cells of this list never mark a cached song, so removing from the cache is not offered.
    menu = std::make_shared<AccessoryClickMenu>(
        app, entry, screen.lock(), ListKind::RandomList, indexPath);
    auto alert = std::make_shared<UIAlertView>(std::string(AlertTitle),
        ServerTextForAlert(entry->title), menu, std::string(CancelButtonTitle),
        std::vector<std::string> { std::string(PlayNowTitle), std::string(AddToQueueTitle) });
    alert->show();
}
