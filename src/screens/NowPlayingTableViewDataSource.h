#pragma once

#include "platform/ui/UITableViewDataSource.h"

#include <memory>
#include <string_view>

class AppDelegate;

namespace platform {
class Object;
class UIButton;
} // namespace platform

// Between a queue entry's artist and album in its cell's detail line.
inline constexpr std::string_view ArtistAlbumSeparator = " - ";
inline constexpr std::string_view PlayingMarkImage = "PlayingMark";
inline constexpr std::string_view CellFavoriteOffImage = "CellFavoriteOff";
inline constexpr std::string_view CellFavoriteOnImage = "CellFavoriteOn";
// The queue screen's edit button outside and inside edit mode.
inline constexpr std::string_view EditButtonImage = "EditButton";
inline constexpr std::string_view EditDoneButtonImage = "EditDoneButton";

// Views added to a queue cell, found again by their tags when the cell is reused.
inline constexpr int FavoriteOffTag = 5000;
inline constexpr int FavoriteOnTag = 5001;
inline constexpr int FavoriteButtonTag = 5002;

// The rows of the play queue, one per entry. A new one is made for every refresh of the queue
// table; the table alone keeps it. Main thread only.
class NowPlayingTableViewDataSource : public platform::UITableViewDataSource {
    CALYXO_OBJECT
public:
    // Enables play, shuffle and repeat when the queue has entries, else disables them and stop
    // as well; this runs on the main thread and waits for it. Any thread holding no monitor.
    // app outlives the data source.
    explicit NowPlayingTableViewDataSource(AppDelegate& app);

    int numberOfRowsInSection(
        const platform::Ref<platform::UITableView>& tableView, int section) override;
    // Never fails: a failure gives an empty cell.
    std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(
        const platform::Ref<platform::UITableView>& tableView,
        const platform::NSIndexPath& indexPath) override;
    // Every row but the current entry's, which can be neither deleted nor moved.
    bool canEditRowAtIndexPath(const platform::Ref<platform::UITableView>& tableView,
        const platform::NSIndexPath& indexPath) override;
    bool canMoveRowAtIndexPath(const platform::Ref<platform::UITableView>& tableView,
        const platform::NSIndexPath& indexPath) override;
    // Both keep currentIndex on the same entry. A failure (a row a worker removed meanwhile) is
    // dropped; the queue lock is released on every path.
    void moveRowAtIndexPath(const platform::Ref<platform::UITableView>& tableView,
        const platform::NSIndexPath& from, const platform::NSIndexPath& to) override;
    void commitEditingStyle(const platform::Ref<platform::UITableView>& tableView,
        platform::UITableViewCellEditingStyle style,
        const platform::NSIndexPath& indexPath) override;

    // The favourite button of a cell: toggles the entry's track as a favourite and reloads every
    // row of that track. The button is enabled again on every path.
    void OnCellFavoriteTouched(const std::shared_ptr<platform::UIButton>& button);

    AppDelegate* app;
};
