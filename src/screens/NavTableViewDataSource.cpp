#include "screens/NavTableViewDataSource.h"

#include "core/AppDelegate.h"
#include "core/DocumentsLayout.h"
#include "core/FileNames.h"
#include "platform/foundation/AutoreleasePool.h"
#include "platform/foundation/Documents.h"
#include "platform/foundation/FolderNames.h"
#include "platform/foundation/Text.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "platform/runtime/ClassInfo.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "screens/CoverArt.h"
#include "screens/NowPlayingScreen.h"

#include <filesystem>

namespace {

const platform::UIColor CachedSongTextColor
    = platform::UIColor::colorWithRed(0 / 255.0, 80 / 255.0, 167 / 255.0, 1.0);

// From memory: a row scrolling in touches no file.
bool IsInAudioCache(const std::string& id)
{
    return IsFileName(id)
        && platform::FolderHoldsFile(platform::DocumentsFolder() / AudioCacheFolder, id);
}

} // namespace

std::string ListHeaderText(std::size_t count)
{
    if (count == 0)
        return std::string(EmptyListHeader);
    if (count == 1)
        return std::string(OneItemHeader);
    return std::to_string(count) + std::string(ItemCountSuffix);
}

const platform::ClassInfo& NavTableViewDataSource::StaticClass()
{
    static const platform::ClassInfo& info
        = platform::ClassBuilder<NavTableViewDataSource, platform::UITableViewDataSource>(
            "NavTableViewDataSource")
              .NoFactory()
              .Selector("tableView:titleForHeaderInSection:",
                  &NavTableViewDataSource::titleForHeaderInSection)
              .Selector("tableView:cellForRowAtIndexPath:",
                  &NavTableViewDataSource::cellForRowAtIndexPath)
              .Selector("tableView:numberOfRowsInSection:",
                  &NavTableViewDataSource::numberOfRowsInSection)
              .Register();
    return info;
}

NavTableViewDataSource::NavTableViewDataSource(AppDelegate* app, SharedNavItems items)
    : items(std::move(items))
    , app(app)
{
}

void NavTableViewDataSource::LandThumbnail(
    platform::UITableViewCell& cell, std::uint64_t ticket, const platform::UIImageRef& image)
{
    // Only while the cell still shows the row the cover was asked for: a cell reused for another
    // row since has asked for that row's cover, or shows no cover at all.
    const auto shown = thumbnails.find(&cell);
    // A cover that could not be had leaves the empty square: the text does not move.
    if (shown == thumbnails.end() || shown->second.ticket != ticket || !image)
        return;
    cell.imageView()->setImage(image);
}

platform::UIImageRef NavTableViewDataSource::BlankThumbnail(platform::CGFloat side)
{
    if (!blankThumbnail || blankThumbnail->size().height != side) {
        platform::UIGraphicsBeginImageContext(platform::CGSizeMake(side, side));
        blankThumbnail = platform::UIGraphicsGetImageFromCurrentImageContext();
        platform::UIGraphicsEndImageContext();
    }
    return blankThumbnail;
}

std::optional<std::string> NavTableViewDataSource::titleForHeaderInSection(
    const platform::Ref<platform::UITableView>&, int)
{
    return ListHeaderText(items ? items->size() : 0);
}

int NavTableViewDataSource::numberOfRowsInSection(const platform::Ref<platform::UITableView>&, int)
{
    return items ? static_cast<int>(items->size()) : 0;
}

std::shared_ptr<platform::UITableViewCell> NavTableViewDataSource::cellForRowAtIndexPath(
    const platform::Ref<platform::UITableView>& tableView, const platform::NSIndexPath& indexPath)
{
    using namespace platform;
    AutoreleasePool pool;
    std::shared_ptr<UITableViewCell> cell
        = tableView->dequeueReusableCellWithIdentifier(std::string(NavCellId));
    if (!cell)
        cell = std::make_shared<UITableViewCell>(
            UITableViewCellStyleDefault, std::string(NavCellId));
    cell->setTag(0);
    cell->textLabel()->setTextColor(UIColor::blackColor());
    cell->setAccessoryType(UITableViewCellAccessoryDetailDisclosureButton);

    const NavItem& entry = *items->at(static_cast<std::size_t>(indexPath.row));
    if (!entry.isFolder && !entry.isPlaylist) {
        cell->imageView()->setImage(UIImage::imageNamed(SongIconImage));
        if (IsInAudioCache(entry.id)) {
            cell->setTag(CachedSongTag);
            if (app->model.markCachedTracks) {
                cell->textLabel()->setTextColor(CachedSongTextColor);
                cell->imageView()->setImage(UIImage::imageNamed(CachedSongIconImage));
            }
        }
    } else if (entry.isPlaylist && entry.id == FavoritesEntryId) {
        cell->imageView()->setImage(UIImage::imageNamed(FavoritesIconImage));
    } else if (entry.isPlaylist && entry.id == RandomListEntryId) {
        cell->imageView()->setImage(UIImage::imageNamed(RandomListIconImage));
        // No accessory button, so no row menu.
        cell->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
    } else if (entry.isPlaylist) {
        cell->imageView()->setImage(UIImage::imageNamed(PlaylistIconImage));
    } else {
        // A folder: its cover, fetched once per cell object while the cell keeps showing the
        // same cover; a reused cell gets its new row's cover instead of keeping the old one.
        ThumbnailOf& shown = thumbnails[cell.get()];
        if (cell->imageView()->tag() != ThumbnailTag || shown.cell.lock() != cell
            || shown.coverId != entry.coverId) {
            cell->imageView()->setTag(ThumbnailTag);
            // The cover loads beside the list; until it lands the cell shows an empty square
            // rather than the image of the row it showed before, so its text is placed where it
            // stays once the cover is there. A folder without a cover id gets no cover and no
            // room for one.
            cell->imageView()->setImage(platform::Trim(entry.coverId).empty()
                    ? UIImageRef()
                    : BlankThumbnail(cell->frame().size.height));
            const std::uint64_t ticket = ++lastThumbnailTicket;
            shown = { cell, entry.coverId, ticket };
            NowPlayingOf(*app).LoadCoverAside(entry.coverId, false, { cell->frame().size.height },
                [source = std::weak_ptr(SharedAs<NavTableViewDataSource>()),
                    target = std::weak_ptr(cell), ticket](const FetchedCover& cover) {
                    const auto self = source.lock();
                    const auto landing = target.lock();
                    if (self && landing && !cover.squares.empty())
                        self->LandThumbnail(*landing, ticket, cover.squares.at(0));
                });
        }
    }
    if (entry.isPlaylist || !entry.isFolder)
        thumbnails.erase(cell.get());
    cell->textLabel()->setText(entry.title);
    return cell;
}
