/*
 * Serves the search results table from the controller's searchResults list. It reads the list
 * through items at every call, so each reload shows the list as it stands then. StaticClass
 * registers the four table callbacks under their selector names. The row count and header come
 * from the list's size, and each cell is filled by SongResultCell and then given the reorder
 * control, while no row is reported movable.
 */
#include "screens/SearchResultTableViewDataSource.h"

#include "core/AppDelegate.h"
#include "platform/foundation/AutoreleasePool.h"
#include "platform/runtime/ClassInfo.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "screens/NavTableViewDataSource.h"
#include "screens/NowPlayingTableViewDataSource.h"

using namespace platform;

const ClassInfo& SearchResultTableViewDataSource::StaticClass()
{
    // This is a function-local static, so the class is built and registered on the first call
    // only, and every later call returns that same registration.
    static const ClassInfo& info
        = ClassBuilder<SearchResultTableViewDataSource, UITableViewDataSource>(
            "SearchResultTableViewDataSource")
              .NoFactory()
              .Selector("tableView:canMoveRowAtIndexPath:",
                  &SearchResultTableViewDataSource::canMoveRowAtIndexPath)
              .Selector("tableView:titleForHeaderInSection:",
                  &SearchResultTableViewDataSource::titleForHeaderInSection)
              .Selector("tableView:cellForRowAtIndexPath:",
                  &SearchResultTableViewDataSource::cellForRowAtIndexPath)
              .Selector("tableView:numberOfRowsInSection:",
                  &SearchResultTableViewDataSource::numberOfRowsInSection)
              .Register();
    return info;
}

// The aliasing constructor with an empty owner gives a non-null pointer with a use count of zero,
// so copies of items never keep the list alive.
SearchResultTableViewDataSource::SearchResultTableViewDataSource(AppDelegate& app)
    // The controller outlives the table, so the list is shared without ownership.
    : items(std::shared_ptr<void>(), &app.searchResults)
{
}

bool SearchResultTableViewDataSource::canMoveRowAtIndexPath(
    const Ref<UITableView>&, const NSIndexPath&)
{
    return false;
}

std::optional<std::string> SearchResultTableViewDataSource::titleForHeaderInSection(
    const Ref<UITableView>&, int)
{
    // A null items counts as zero entries, the same as an empty list.
    return ListHeaderText(items ? items->size() : 0);
}

int SearchResultTableViewDataSource::numberOfRowsInSection(const Ref<UITableView>&, int)
{
    return items ? static_cast<int>(items->size()) : 0;
}

std::shared_ptr<UITableViewCell> SearchResultTableViewDataSource::cellForRowAtIndexPath(
    const Ref<UITableView>& tableView, const NSIndexPath& indexPath)
{
    AutoreleasePool pool;
    std::shared_ptr<UITableViewCell> cell = SongResultCell(tableView, items, indexPath);
    // The reorder control is set on every cell this source returns, including reused ones, even
    // though canMoveRowAtIndexPath refuses every row.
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
    // For example, with three results, rows 0 to 2 get texts, while a row 3 asked for after the
    // list shrank keeps the empty texts set just above.
    if (items && indexPath.row >= 0 && static_cast<std::size_t>(indexPath.row) < items->size()) {
        const NavItem& entry = *(*items)[static_cast<std::size_t>(indexPath.row)];
        cell->textLabel()->setText(entry.title);
        // An empty artist or album still leaves the separator in the detail text.
        cell->detailTextLabel()->setText(
            entry.artist + std::string(ArtistAlbumSeparator) + entry.album);
    }
    return cell;
}
