#pragma once

#include "platform/ui/UITableViewDataSource.h"
#include "screens/SharedNavItems.h"

#include <memory>
#include <optional>
#include <string>

class SongQueryScreen;

// The rows of a song-query screen: one section, one row per song, read from the screen's songs
// themselves so that each reload shows what the list holds now. Main thread only.
class SongQueryTableViewDataSource : public platform::UITableViewDataSource {
    CALYXO_OBJECT
public:
    // screen outlives its table's rows. The search's rows show the reorder control.
    SongQueryTableViewDataSource(SongQueryScreen& screen, bool showsReorderControl);

    bool canMoveRowAtIndexPath(const platform::Ref<platform::UITableView>& tableView,
        const platform::NSIndexPath& indexPath) override;
    std::optional<std::string> titleForHeaderInSection(
        const platform::Ref<platform::UITableView>& tableView, int section) override;
    std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(
        const platform::Ref<platform::UITableView>& tableView,
        const platform::NSIndexPath& indexPath) override;
    int numberOfRowsInSection(
        const platform::Ref<platform::UITableView>& tableView, int section) override;

    SharedNavItems items;
    const bool showsReorderControl;
};

// A song row of a results list: dequeued or made with the subtitle style, title over artist and
// album, the detail-disclosure accessory; a row the list does not hold has no texts. Main thread.
std::shared_ptr<platform::UITableViewCell> SongResultCell(
    const platform::Ref<platform::UITableView>& tableView, const SharedNavItems& items,
    const platform::NSIndexPath& indexPath);
