#pragma once

#include "platform/ui/UITableViewDataSource.h"
#include "screens/SharedNavItems.h"

#include <memory>
#include <optional>
#include <string>

class AppDelegate;

// The rows of the search screen: one section, one row per result, read from the controller's
// result list itself so that each reload shows what the list holds now. Main thread only.
class SearchResultTableViewDataSource : public platform::UITableViewDataSource {
    CALYXO_OBJECT
public:
    // app outlives the search screen.
    explicit SearchResultTableViewDataSource(AppDelegate& app);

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
};

// A song row of a results list: dequeued or made with the subtitle style, title over artist and
// album, the detail-disclosure accessory; a row the list does not hold has no texts. Main thread.
std::shared_ptr<platform::UITableViewCell> SongResultCell(
    const platform::Ref<platform::UITableView>& tableView, const SharedNavItems& items,
    const platform::NSIndexPath& indexPath);
