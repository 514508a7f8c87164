/*
 * Feeds the queue table its rows from the model's queue and writes the user's edits back into it.
 * Each cell shows title, artist and album, plus a playing mark when the model's live player holds
 * that entry. The title takes `CachedTitleColor` when the track's file sits in the audio cache. A
 * star shows the favourite state, with a larger button over it; both are added once per cell and
 * found again by tag when the cell is reused. Moves and deletes change the queue items under the
 * queue's monitor, then shift `currentIndex` with a compare-and-swap so it stays on the same
 * entry.
 */
#include "screens/NowPlayingTableViewDataSource.h"

#include "core/AppDelegate.h"
#include "core/DocumentsLayout.h"
#include "core/FileNames.h"
#include "core/StateFiles.h"
#include "platform/foundation/AutoreleasePool.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/Documents.h"
#include "platform/foundation/FolderNames.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/runtime/ClassInfo.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "playback/StreamingPlayback.h"
#include "screens/NavTableViewDataSource.h"

#include <filesystem>
#include <mutex>
#include <stdexcept>

using namespace platform;

namespace {

// The title colour of a row whose track is in the audio cache; every other title is black.
const UIColor CachedTitleColor = UIColor::colorWithRed(0 / 255.0, 80 / 255.0, 167 / 255.0, 1.0);

// A direct subview of the cell with the tag and of the class, or nothing.
template <typename T> Ref<T> CellPart(const UITableViewCell& cell, int tag)
{
    // Only direct subviews are searched; a view with the tag but of another class is passed over,
    // and the first view matching both wins.
    for (const auto& view : cell.subviews())
        if (view->tag() == tag)
            if (auto part = std::dynamic_pointer_cast<T>(view))
                return Ref<T>(part);
    return nullptr;
}

Ref<UIImageView> Star(const UITableViewCell& cell)
{
    // The star carries one of two tags depending on its state, so both are tried, the off tag
    // first.
    auto star = CellPart<UIImageView>(cell, FavoriteOffTag);
    return star ? star : CellPart<UIImageView>(cell, FavoriteOnTag);
}

// The favourite file of a track; its folder is made when missing. Nothing for an id that is no
// file name (ids come from the server).
std::optional<std::filesystem::path> FavoritePath(const std::string& id)
{
    // `create_directories` does nothing when the folder exists and throws when it cannot make it;
    // callers' catch blocks drop that failure.
    auto folder = DocumentsFolder() / FavoritesFolder;
    std::filesystem::create_directories(folder);
    return FileInFolder(folder, id);
}

// The entry of a queue row; a row the queue no longer holds fails.
std::shared_ptr<NavItem> EntryAt(AppDelegate& app, int row)
{
    // An empty result becomes an exception, so a row that vanished from the queue ends in the
    // caller's catch block.
    if (auto entry = app.model.queue->EntryAt(row))
        return entry;
    throw std::out_of_range("the queue holds no entry for this row");
}

} // namespace

const ClassInfo& NowPlayingTableViewDataSource::StaticClass()
{
    // Registered once on the first call, like the delegate's class.
    static const ClassInfo& info
        = ClassBuilder<NowPlayingTableViewDataSource, UITableViewDataSource>(
            "NowPlayingTableViewDataSource")
              .NoFactory()
              .Selector("tableView:numberOfRowsInSection:",
                  &NowPlayingTableViewDataSource::numberOfRowsInSection)
              .Selector("tableView:cellForRowAtIndexPath:",
                  &NowPlayingTableViewDataSource::cellForRowAtIndexPath)
              .Selector("tableView:canEditRowAtIndexPath:",
                  &NowPlayingTableViewDataSource::canEditRowAtIndexPath)
              .Selector("tableView:canMoveRowAtIndexPath:",
                  &NowPlayingTableViewDataSource::canMoveRowAtIndexPath)
              .Selector("tableView:moveRowAtIndexPath:toIndexPath:",
                  &NowPlayingTableViewDataSource::moveRowAtIndexPath)
              .Selector("tableView:commitEditingStyle:forRowAtIndexPath:",
                  &NowPlayingTableViewDataSource::commitEditingStyle)
              .Register();
    return info;
}

NowPlayingTableViewDataSource::NowPlayingTableViewDataSource(AppDelegate& app)
    : app(&app)
{
    // The count is read on the calling thread and only applied on the main thread. Stop is
    // disabled for an empty queue but otherwise left as it was.
    const bool hasEntries = app.model.queue->Count() > 0;
    auto play = app.btnPlay();
    auto shuffle = app.btnShuffle();
    auto repeat = app.btnRepeat();
    auto stop = app.btnStop();
    // Capturing the locals by reference holds because `PostAndWait` returns only after the lambda
    // has run.
    RunLoop::Main().PostAndWait([&] {
        play->setEnabled(hasEntries);
        shuffle->setEnabled(hasEntries);
        repeat->setEnabled(hasEntries);
        if (!hasEntries)
            stop->setEnabled(false);
    });
}

int NowPlayingTableViewDataSource::numberOfRowsInSection(const Ref<UITableView>&, int)
{
    return app->model.queue->Count();
}

std::shared_ptr<UITableViewCell> NowPlayingTableViewDataSource::cellForRowAtIndexPath(
    const Ref<UITableView>& tableView, const NSIndexPath& indexPath)
{
    try {
        // Objects autoreleased while the cell is filled are released when the pool leaves scope,
        // on a throw as well.
        AutoreleasePool pool;
        auto entry = EntryAt(*app, indexPath.row);
        // A reused cell keeps the star and button it got for an earlier row, which is why they are
        // looked up by tag below before any is added.
        std::shared_ptr<UITableViewCell> cell
            = tableView->dequeueReusableCellWithIdentifier(std::string(NavCellId));
        if (!cell)
            cell = std::make_shared<UITableViewCell>(
                UITableViewCellStyleSubtitle, std::string(NavCellId));

        // The player slot is loaded once so every check below sees the same player. The row match
        // is by `entryId`, while the cache and favourite checks use `id`: a track queued twice
        // shows its cache and favourite marks on both rows, but the playing mark on one only.
        auto playing = app->model.player.load();
        bool isPlaying = playing && !playing->disposed && playing->item
            && playing->item->entryId == entry->entryId;
        // An empty image clears a playing mark left on a reused cell.
        cell->imageView()->setImage(
            isPlaying ? UIImage::imageNamed(PlayingMarkImage) : UIImageRef());

        cell->textLabel()->setText(entry->title);
        cell->detailTextLabel()->setText(
            entry->artist + std::string(ArtistAlbumSeparator) + entry->album);
        cell->setAccessoryType(UITableViewCellAccessoryNone);
        cell->setShowsReorderControl(true);
        cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
        cell->setOpaque(false);

        // The marks come from memory: a row scrolling in touches no file. Only the complete file
        // counts as cached; a download in progress has a name of its own.
        bool cached = app->model.markCachedTracks && IsFileName(entry->id)
            && FolderHoldsFile(DocumentsFolder() / AudioCacheFolder, entry->id);
        // `IsFileName` is checked before the folder lookup, so a server id that is no file name
        // counts as neither cached nor favourite.
        cell->textLabel()->setTextColor(cached ? CachedTitleColor : UIColor::blackColor());
        bool favorite = IsFileName(entry->id)
            && FolderHoldsFile(DocumentsFolder() / FavoritesFolder, entry->id);
        auto star = Star(*cell);
        if (!star) {
            // A new star takes the size of the off image and sits 10 points in from the right
            // edge, centred vertically. For a 320 by 44 cell and a 20 by 20 star, its origin is
            // (290, 12).
            auto made = std::make_shared<UIImageView>(UIImage::imageNamed(CellFavoriteOffImage));
            CGRect cellFrame = cell->frame();
            CGRect starFrame = made->frame();
            starFrame.origin.x = cellFrame.size.width - 10 - starFrame.size.width;
            starFrame.origin.y = cellFrame.size.height / 2 - starFrame.size.height / 2;
            made->setFrame(starFrame);
            cell->addSubview(made);
            star = Ref<UIImageView>(made);
        }
        if (favorite) {
            star->setImage(UIImage::imageNamed(CellFavoriteOnImage));
            // The tag records the state shown, which `OnCellFavoriteTouched` reads to choose
            // between saving and removing.
            star->setTag(FavoriteOnTag);
        } else {
            star->setImage(UIImage::imageNamed(CellFavoriteOffImage));
            star->setTag(FavoriteOffTag);
        }

        // The button is made only once per cell; its handler captures this data source as a shared
        // pointer.
        auto button = CellPart<UIButton>(*cell, FavoriteButtonTag);
        if (!button) {
            auto made = UIButton::buttonWithType(UIButtonTypeCustom);
            made->setTag(FavoriteButtonTag);
            // The button keeps the data source that made it: a reused cell outlives the table's
            // later data sources' replacements of this one.
            made->AddHandler(UIControlEventTouchUpInside,
                [self = SharedAs<NowPlayingTableViewDataSource>()](
                    const std::shared_ptr<UIControl>& sender) {
                    self->OnCellFavoriteTouched(std::dynamic_pointer_cast<UIButton>(sender));
                });
            CGRect starFrame = star->frame();
            // A 40 by 40 square centred on the star. For a star at (290, 12) of 20 by 20, x = 290
            // − (20 − 10) = 280 and y = 12 − 10 = 2, so the square spans 280 to 320 across and 2
            // to 42 down.
            made->setFrame(CGRectMake(starFrame.origin.x - (20 - starFrame.size.width / 2),
                starFrame.origin.y - (20 - starFrame.size.height / 2), 40, 40));
            cell->addSubview(made);
            button = Ref<UIButton>(made);
        }
        // The button is brought up last so it lies over the star and receives the touches.
        cell->bringSubviewToFront(star.Shared());
        cell->bringSubviewToFront(button.Shared());
        // A reused cell's button is enabled whatever state it was left in.
        button->setEnabled(true);
        return cell;
    } catch (...) {
        // Any failure, such as a row the queue no longer holds, gives a blank default-style cell
        // with no reuse identifier.
        return std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, std::nullopt);
    }
}

bool NowPlayingTableViewDataSource::canEditRowAtIndexPath(
    const Ref<UITableView>&, const NSIndexPath& indexPath)
{
    // With `currentIndex` at −1 nothing is current, so every row can be edited. With it at 3,
    // every row but row 3 can.
    int current = app->model.currentIndex;
    return current == -1 || indexPath.row != current;
}

bool NowPlayingTableViewDataSource::canMoveRowAtIndexPath(
    const Ref<UITableView>& tableView, const NSIndexPath& indexPath)
{
    // Moving follows the same rule as editing.
    return canEditRowAtIndexPath(tableView, indexPath);
}

void NowPlayingTableViewDataSource::moveRowAtIndexPath(
    const Ref<UITableView>&, const NSIndexPath& from, const NSIndexPath& to)
{
    try {
        {
            std::lock_guard lock(app->model.queue->monitor);
            auto& items = app->model.queue->items;
            // `at()` throws `out_of_range` for a source row the queue has lost; the catch drops
            // it, and the guard unlocks.
            auto entry = items.at(static_cast<std::size_t>(from.row));
            // `items` is non-empty here because `at()` succeeded, so `size() - 1` cannot wrap. A
            // target row past the last index leaves the queue unchanged.
            if (static_cast<std::size_t>(to.row) > items.size() - 1)
                return;
            // Erase, then insert at the target in the shortened vector. For example, moving
            // [A,B,C,D] from 0 to 2 gives [B,C,A,D].
            items.erase(items.begin() + from.row);
            items.insert(items.begin() + to.row, std::move(entry));
        }
        // A worker that set a new current entry meanwhile wins over this adjustment.
        int index = app->model.currentIndex;
        // With current at 2, moving row 4 to row 1 makes it 3; moving row 0 to row 3 makes it 1.
        // The compare-exchange writes only if `currentIndex` still holds the value read.
        if (index != -1) {
            if (from.row > index && to.row <= index)
                app->model.currentIndex.compare_exchange_strong(index, index + 1);
            else if (from.row < index && to.row >= index)
                app->model.currentIndex.compare_exchange_strong(index, index - 1);
        }
    } catch (...) {
        // The table reloads when its count disagrees with the queue's.
        DroppedFailure("moving a queue row");
    }
}

void NowPlayingTableViewDataSource::commitEditingStyle(const Ref<UITableView>& tableView,
    UITableViewCellEditingStyle style, const NSIndexPath& indexPath)
{
    // Only deletion is handled; any other style returns with the queue untouched.
    if (style != UITableViewCellEditingStyleDelete)
        return;
    try {
        {
            std::lock_guard lock(app->model.queue->monitor);
            auto& items = app->model.queue->items;
            // A row past the end returns with nothing removed; the guard unlocks.
            if (static_cast<std::size_t>(indexPath.row) >= items.size())
                return;
            items.erase(items.begin() + indexPath.row);
            tableView->deleteRowsAtIndexPaths({ indexPath }, UITableViewRowAnimationFade);
        }
        int index = app->model.currentIndex;
        // Only a deleted row above the current one shifts it: with current at 5, deleting row 2
        // makes it 4.
        if (index > -1 && indexPath.row < index)
            app->model.currentIndex.compare_exchange_strong(index, index - 1);
        // After the reload, play, shuffle and repeat follow the remaining row count; stop is not
        // touched here.
        tableView->reloadData();
        bool hasRows = tableView->numberOfRowsInSection(0) > 0;
        app->btnPlay()->setEnabled(hasRows);
        app->btnShuffle()->setEnabled(hasRows);
        app->btnRepeat()->setEnabled(hasRows);
    } catch (...) {
        // The queue stays as the lock left it; the next refresh shows it.
        DroppedFailure("moving a queue entry");
    }
}

void NowPlayingTableViewDataSource::OnCellFavoriteTouched(const std::shared_ptr<UIButton>& button)
{
    if (!button)
        return;
    try {
        AutoreleasePool pool;
        button->setEnabled(false);
        // The button was added directly to the cell, so its superview is the cell. For anything
        // else the path is empty and only the re-enable runs.
        auto cell = std::dynamic_pointer_cast<UITableViewCell>(button->superview().Shared());
        auto table = app->tblQueue();
        // `indexPathForCell` gives nothing for a cell the table no longer shows.
        auto path = cell ? table->indexPathForCell(*cell) : std::nullopt;
        if (path) {
            auto entry = EntryAt(*app, path->row);
            auto star = Star(*cell);
            auto favorite = FavoritePath(entry->id);
            if (star && favorite) {
                // The tag reflects the state at the last fill. Off saves the entry to its
                // favourite file; on removes that file, with the error ignored so a missing file
                // is no failure.
                if (star->tag() == FavoriteOffTag) {
                    SaveNavItem(*entry, *favorite);
                } else {
                    std::error_code error;
                    std::filesystem::remove(*favorite, error);
                }
            }
            std::vector<NSIndexPath> same;
            {
                std::lock_guard lock(app->model.queue->monitor);
                const auto& items = app->model.queue->items;
                // Rows are limited to the smaller of the table's count and the queue's size, so
                // the reload never names a row that either lacks.
                int rows
                    = std::min(table->numberOfRowsInSection(0), static_cast<int>(items.size()));
                // Comparing by `id` catches every row of the same track, for instance one queued
                // twice, so all of them get the new star.
                for (int i = 0; i < rows; ++i)
                    if (items[static_cast<std::size_t>(i)]->id == entry->id)
                        same.push_back(NSIndexPath::indexPathForRow(i, 0));
            }
            // Reloaded outside the lock; `cellForRowAtIndexPath` then reads the favourites folder
            // anew for each of these rows.
            table->reloadRowsAtIndexPaths(same, UITableViewRowAnimationNone);
        }
    } catch (...) {
        // Dropped; the button is enabled again below.
        DroppedFailure("a queue row's favourite");
    }
    button->setEnabled(true);
}
