#pragma once

#include "platform/graphics/UIImage.h"
#include "platform/ui/UITableViewDataSource.h"
#include "screens/SharedNavItems.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

class AppDelegate;

// Cells of the list levels.
inline constexpr std::string_view NavCellId = "NavCell";
inline constexpr std::string_view SongIconImage = "song";
inline constexpr std::string_view CachedSongIconImage = "song-cached";
inline constexpr std::string_view FavoritesIconImage = "favorites";
inline constexpr std::string_view RandomListIconImage = "random-list";
inline constexpr std::string_view PlaylistIconImage = "playlist";
// The cell's tag when the row's song is in the audio cache (the row menu offers removal).
inline constexpr int CachedSongTag = 1000;
// The image view's tag once a folder thumbnail was set.
inline constexpr int ThumbnailTag = 8000;
// Fixed entries at the head of the playlists list, recognised by id.
inline constexpr std::string_view RandomListEntryId = "calyxo:random-list";
inline constexpr std::string_view FavoritesEntryId = "calyxo:favorites";

inline constexpr std::string_view EmptyListHeader = "No entries";
inline constexpr std::string_view OneItemHeader = "1 entry";
inline constexpr std::string_view ItemCountSuffix = " entries";

// The header text for a list of this many entries.
std::string ListHeaderText(std::size_t count);

// The rows of one list level: one section, one row per entry. Main thread only.
class NavTableViewDataSource : public platform::UITableViewDataSource {
    CALYXO_OBJECT
public:
    // app outlives every list level.
    NavTableViewDataSource(AppDelegate* app, SharedNavItems items);

    std::optional<std::string> titleForHeaderInSection(
        const platform::Ref<platform::UITableView>& tableView, int section) override;
    std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(
        const platform::Ref<platform::UITableView>& tableView,
        const platform::NSIndexPath& indexPath) override;
    int numberOfRowsInSection(
        const platform::Ref<platform::UITableView>& tableView, int section) override;

    SharedNavItems items;
    AppDelegate* app;

private:
    // Sets the thumbnail that arrived for the request numbered ticket, unless the cell shows
    // another row by now.
    void LandThumbnail(
        platform::UITableViewCell& cell, std::uint64_t ticket, const platform::UIImageRef& image);

    // The cover each folder cell's thumbnail was asked for, by cell object, and the number of
    // that request.
    struct ThumbnailOf {
        std::weak_ptr<platform::UITableViewCell> cell;
        std::string coverId;
        std::uint64_t ticket = 0;
    };
    // An empty image of a thumbnail's size, made once per side.
    platform::UIImageRef BlankThumbnail(platform::CGFloat side);

    std::unordered_map<const platform::UITableViewCell*, ThumbnailOf> thumbnails;
    platform::UIImageRef blankThumbnail;
    std::uint64_t lastThumbnailTicket = 0;
};
