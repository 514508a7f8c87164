#pragma once

#include "platform/ui/UITableViewDataSource.h"
#include "screens/SharedNavItems.h"

#include <memory>
#include <optional>
#include <string>

class AppDelegate;

// The rows of the random-list screen: one section, one row per song, read from the controller's
// list itself so that each reload shows what the list holds now. Main thread only.
class RandomPlaylistTableViewDataSource : public platform::UITableViewDataSource {
    CALYXO_OBJECT
public:
    // app outlives the random-list screen.
    explicit RandomPlaylistTableViewDataSource(AppDelegate& app);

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
