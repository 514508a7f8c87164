/*
 * Serves a song-query screen's table from that screen's songs. It reads them through items at
 * every call, so each reload shows what ClearTable or ShowSongs last left there. StaticClass
 * registers the four table callbacks under their selector names. The row count and header follow
 * the list's size, and each cell comes from SongResultCell, with the reorder control added only
 * when the screen's use asks for it, while no row is reported movable.
 */
#include "screens/SongQueryTableViewDataSource.h"

#include "platform/foundation/AutoreleasePool.h"
#include "platform/runtime/ClassInfo.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "screens/NavTableViewDataSource.h"
#include "screens/NowPlayingTableViewDataSource.h"
#include "screens/SongQueryScreen.h"

using namespace platform;

const ClassInfo& SongQueryTableViewDataSource::StaticClass()
{
    // The class is built and registered once, on the first call, by the function-local static, and
    // later calls return the same registration.
    static const ClassInfo& info
        = ClassBuilder<SongQueryTableViewDataSource, UITableViewDataSource>(
            "SongQueryTableViewDataSource")
              .NoFactory()
              .Selector("tableView:canMoveRowAtIndexPath:",
                  &SongQueryTableViewDataSource::canMoveRowAtIndexPath)
              .Selector("tableView:titleForHeaderInSection:",
                  &SongQueryTableViewDataSource::titleForHeaderInSection)
              .Selector("tableView:cellForRowAtIndexPath:",
                  &SongQueryTableViewDataSource::cellForRowAtIndexPath)
              .Selector("tableView:numberOfRowsInSection:",
                  &SongQueryTableViewDataSource::numberOfRowsInSection)
              .Register();
    return info;
}

// The aliasing constructor with an empty owner gives a pointer to screen.songs with a use count of
// zero, so the data source never keeps the songs alive.
SongQueryTableViewDataSource::SongQueryTableViewDataSource(
    SongQueryScreen& screen, bool showsReorderControl)
    // The screen outlives the table, so the list is shared without ownership.
    : items(std::shared_ptr<void>(), &screen.songs)
    , showsReorderControl(showsReorderControl)
{
}

bool SongQueryTableViewDataSource::canMoveRowAtIndexPath(
    const Ref<UITableView>&, const NSIndexPath&)
{
    return false;
}

std::optional<std::string> SongQueryTableViewDataSource::titleForHeaderInSection(
    const Ref<UITableView>&, int)
{
    // A null items gives the header for zero songs.
    return ListHeaderText(items ? items->size() : 0);
}

int SongQueryTableViewDataSource::numberOfRowsInSection(const Ref<UITableView>&, int)
{
    return items ? static_cast<int>(items->size()) : 0;
}

std::shared_ptr<UITableViewCell> SongQueryTableViewDataSource::cellForRowAtIndexPath(
    const Ref<UITableView>& tableView, const NSIndexPath& indexPath)
{
    AutoreleasePool pool;
    std::shared_ptr<UITableViewCell> cell = SongResultCell(tableView, items, indexPath);
    // When the flag is false, a dequeued cell's reorder setting is left as its last use set it.
    if (showsReorderControl)
        cell->setShowsReorderControl(true);
    return cell;
}

std::shared_ptr<UITableViewCell> SongResultCell(
    const Ref<UITableView>& tableView, const SharedNavItems& items, const NSIndexPath& indexPath)
{
    std::shared_ptr<UITableViewCell> cell
        = tableView->dequeueReusableCellWithIdentifier(std::string(NavCellId));
    if (!cell)
        cell = std::make_shared<UITableViewCell>(
            UITableViewCellStyleSubtitle, std::string(NavCellId));
    cell->setAccessoryType(UITableViewCellAccessoryDetailDisclosureButton);
    // A row the list no longer holds shows nothing rather than another row's texts.
    cell->textLabel()->setText(std::string());
    cell->detailTextLabel()->setText(std::string());
    // For example, a screen holding two songs fills rows 0 and 1, while a negative row or row 2
    // keeps the emptied texts.
    if (items && indexPath.row >= 0 && static_cast<std::size_t>(indexPath.row) < items->size()) {
        const NavItem& entry = *(*items)[static_cast<std::size_t>(indexPath.row)];
        cell->textLabel()->setText(entry.title);
        // An empty artist or album still leaves the separator in the detail text.
        cell->detailTextLabel()->setText(
            entry.artist + std::string(ArtistAlbumSeparator) + entry.album);
    }
    return cell;
}
