/*
 * Serves the random-list table from app.randomResults itself. The row count and the header come
 * from the list's size, and each cell comes from SongResultCell on the same list, so a reload
 * after the list changes shows its new contents. Rows can't be moved. The class is registered once
 * under its name with its four selectors.
 */
#include "screens/RandomPlaylistTableViewDataSource.h"

#include "core/AppDelegate.h"
#include "platform/foundation/AutoreleasePool.h"
#include "platform/runtime/ClassInfo.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "screens/NavTableViewDataSource.h"
#include "screens/SearchResultTableViewDataSource.h"

using namespace platform;

const ClassInfo& RandomPlaylistTableViewDataSource::StaticClass()
{
    static const ClassInfo& info
        = ClassBuilder<RandomPlaylistTableViewDataSource, UITableViewDataSource>(
            "RandomPlaylistTableViewDataSource")
              .NoFactory()
              .Selector("tableView:canMoveRowAtIndexPath:",
                  &RandomPlaylistTableViewDataSource::canMoveRowAtIndexPath)
              .Selector("tableView:titleForHeaderInSection:",
                  &RandomPlaylistTableViewDataSource::titleForHeaderInSection)
              .Selector("tableView:cellForRowAtIndexPath:",
                  &RandomPlaylistTableViewDataSource::cellForRowAtIndexPath)
              .Selector("tableView:numberOfRowsInSection:",
                  &RandomPlaylistTableViewDataSource::numberOfRowsInSection)
              .Register();
    return info;
}

RandomPlaylistTableViewDataSource::RandomPlaylistTableViewDataSource(AppDelegate& app)
    // The controller outlives the table, so the list is shared without ownership.
    : items(std::shared_ptr<void>(), &app.randomResults)
{
}

bool RandomPlaylistTableViewDataSource::canMoveRowAtIndexPath(
    const Ref<UITableView>&, const NSIndexPath&)
{
    return false;
}

std::optional<std::string> RandomPlaylistTableViewDataSource::titleForHeaderInSection(
    const Ref<UITableView>&, int)
{
    // The header text is made from the song count, so it changes with each reload.
    return ListHeaderText(items ? items->size() : 0);
}

int RandomPlaylistTableViewDataSource::numberOfRowsInSection(const Ref<UITableView>&, int)
{
    // Counted at each call, so the rows match the list as it is when the table reloads.
    return items ? static_cast<int>(items->size()) : 0;
}

std::shared_ptr<UITableViewCell> RandomPlaylistTableViewDataSource::cellForRowAtIndexPath(
    const Ref<UITableView>& tableView, const NSIndexPath& indexPath)
{
    AutoreleasePool pool;
    // The pool releases the temporaries of building this one cell before it returns.
    return SongResultCell(tableView, items, indexPath);
}
