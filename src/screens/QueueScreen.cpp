// The queue screen's operations: its table at launch, after a shuffle and on refresh, clearing
// the queue, edit mode.

#include "screens/QueueScreen.h"

#include "core/AppDelegate.h"
#include "platform/foundation/AutoreleasePool.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/Failure.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "playback/StreamingPlayback.h"
#include "screens/Alerts.h"
#include "screens/GeneralAlertDelegate.h"
#include "screens/NowPlayingTableDelegate.h"
#include "screens/NowPlayingTableViewDataSource.h"
#include "screens/TrackNumberText.h"

#include <mutex>

using namespace platform;

QueueScreen::QueueScreen(AppDelegate& app)
    : app(app)
    , model(app.model)
{
}

QueueScreen::~QueueScreen() = default;

QueueScreen& QueueScreenOf(AppDelegate& app)
{
    // A missing screen fails with UsedNothing; a screen of another type makes the reference
    // dynamic_cast throw std::bad_cast.
    if (!app.queueScreen)
        throw Failure(FailureKind::UsedNothing, "the application has no queue screen");
    return dynamic_cast<QueueScreen&>(*app.queueScreen);
}

void QueueScreen::RefreshQueueTable(bool animated)
{
    // The reference captures hold because PostAndWait returns only after the lambda has run. A
    // caller holding the queue monitor would wait on the main thread while the reload there waits
    // on that monitor.
    RunLoop::Main().PostAndWait([&] {
        try {
            auto table = app.tblQueue();
            table->setDataSource(std::make_shared<NowPlayingTableViewDataSource>(app));
            table->reloadData();
            // Read once: a worker may move it meanwhile.
            int current = model.currentIndex;
            // -1 means no current entry, and the table then stays where it was; a currentIndex of
            // 7 puts row 7 in the middle.
            if (current > -1)
                table->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(current, 0),
                    UITableViewScrollPositionMiddle, animated);
        } catch (...) {
            // The table keeps what it showed.
            DroppedFailure("refreshing the queue table");
        }
    });
}

void QueueScreen::ReloadQueueRows(bool animated)
{
    RunLoop::Main().PostAndWait([&] {
        try {
            auto table = app.tblQueue();
            std::vector<NSIndexPath> stale;
            {
                // The monitor is held while the items and the player are read, so every comparison
                // below sees one state of the queue.
                std::lock_guard lock(model.queue->monitor);
                const auto& items = model.queue->items;
                auto current = model.player.load();
                auto playing = current && current->item ? current->item : nullptr;
                // Only as many rows as both the table and the queue hold, so items is never
                // indexed past its end when the queue has shrunk since the last reload.
                int rows
                    = std::min(table->numberOfRowsInSection(0), static_cast<int>(items.size()));
                for (int i = 0; i < rows; ++i) {
                    auto path = NSIndexPath::indexPathForRow(i, 0);
                    auto cell = table->cellForRowAtIndexPath(path);
                    if (!cell)
                        continue;
                    bool marked = static_cast<bool>(cell->imageView()->image());
                    bool same = playing
                        && playing->entryId == items[static_cast<std::size_t>(i)]->entryId;
                    // A row is stale when nothing plays but it still shows the mark, or when a
                    // player item exists and the mark disagrees with the match. Example: row 2 is
                    // marked and the player moves to row 3's entry; row 2 (marked, not same) and
                    // row 3 (unmarked, same) go into stale, and the scroll goes to row 3, the last
                    // one found.
                    if ((!current && marked) || (playing && marked != same))
                        stale.push_back(path);
                }
            }
            if (stale.empty())
                return;
            // Reloading asks the data source, which takes the queue lock itself.
            table->reloadRowsAtIndexPaths(stale, UITableViewRowAnimationFade);
            table->scrollToRowAtIndexPath(stale.back(), UITableViewScrollPositionMiddle, animated);
        } catch (...) {
            // The rows keep their marks until the next refresh.
            DroppedFailure("reloading the queue rows");
        }
    });
}

void QueueScreen::ClearQueue(const Ref<Object>& sender)
{
    // Checked before the hop to the main thread, so an empty queue neither asks nor stops
    // playback.
    if (model.queue->Count() == 0)
        return;
    RunLoop::Main().PostAndWait([&] {
        if (sender) {
            // Kept in the field so the delegate lives past this call while the question shows; a
            // new question replaces the previous one.
            clearQueueAlertDelegate
                = std::make_shared<GeneralAlertDelegate>(app, AlertKind::ClearQueueConfirmation);
            auto alert = std::make_shared<UIAlertView>(std::string(AlertTitle),
                std::string(ClearQueueQuestionText), clearQueueAlertDelegate,
                std::string(ClearQueueConfirmTitle),
                std::vector<std::string> { std::string(ClearQueueDeclineTitle) });
            alert->show();
        } else {
            EmptyQueueTable();
        }
    });
}

void QueueScreen::ClearQueueWithoutConfirmation() { ClearQueue(nullptr); }

void QueueScreen::EmptyQueueTable()
{
    app.StopPlayback(false);
    {
        std::lock_guard lock(model.queue->monitor);
        model.queue->items.clear();
    }
    // The table reloads outside the monitor with a fresh data source, and so shows zero rows.
    auto table = app.tblQueue();
    table->setDataSource(std::make_shared<NowPlayingTableViewDataSource>(app));
    table->reloadData();
}

void QueueScreen::OnEditClicked()
{
    try {
        AutoreleasePool pool;
        auto table = app.tblQueue();
        // The mode before the switch decides the favourite views: entering edit mode (wasEditing
        // false) hides them, and leaving it shows them again.
        bool wasEditing = table->isEditing();
        SetQueueCellsEditMode(wasEditing);
        table->setEditing(!wasEditing, true);
        // Read back from the table rather than taken as !wasEditing, so the image and the other
        // buttons follow the mode the table reached.
        bool editing = table->isEditing();
        app.btnEdit()->setImage(
            UIImage::imageNamed(editing ? EditDoneButtonImage : EditButtonImage));
        // Disabled while editing, and enabled again on leaving edit mode.
        for (const auto& item : { app.btnSearch(), app.btnArtists(), app.btnPlaylists(),
                 app.btnClearQueue(), app.btnSettings() })
            item->setEnabled(!editing);
        int current = model.currentIndex;
        // Only on leaving edit mode, and only with a current entry, does the current row scroll
        // back to the middle.
        if (current != -1 && !editing)
            table->scrollToRowAtIndexPath(
                NSIndexPath::indexPathForRow(current, 0), UITableViewScrollPositionMiddle, true);
    } catch (...) {
        // The table keeps the mode it reached.
        DroppedFailure("the queue's edit mode");
    }
}

void QueueScreen::SetQueueCellsEditMode(bool show)
{
    try {
        auto table = app.tblQueue();
        for (int i = 0, rows = table->numberOfRowsInSection(0); i < rows; ++i) {
            auto cell = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(i, 0));
            if (!cell)
                continue;
            for (const auto& view : cell->subviews()) {
                int tag = view->tag();
                // Any subview with one of the three favourite tags is shown when show is true and
                // hidden otherwise; other subviews are untouched.
                if (tag == FavoriteOffTag || tag == FavoriteOnTag || tag == FavoriteButtonTag)
                    view->setHidden(!show);
            }
        }
    } catch (...) {
        // The rows not reached keep their state.
        DroppedFailure("the queue cells' edit mode");
    }
}

void QueueScreen::OnShowPlaylistClicked()
{
    // Refreshed without animation before the dismissal, so the table is up to date when it comes
    // back into view.
    RefreshQueueTable(false);
    app.ncMain()->dismissModalViewControllerAnimated(true);
}

void QueueScreen::InstallQueueTable()
{
    app.tblQueue()->setDataSource(std::make_shared<NowPlayingTableViewDataSource>(app));
    app.tblQueue()->reloadData();
    app.tblQueue()->setDelegate(std::make_shared<NowPlayingTableDelegate>(app));
}

void QueueScreen::ShowShuffledQueue(std::int32_t shownIndex, std::size_t count)
{
    app.tblQueue()->setDataSource(std::make_shared<NowPlayingTableViewDataSource>(app));
    app.tblQueue()->reloadData();
    // After a shuffle the table scrolls to its first row, whichever entry is current.
    app.tblQueue()->scrollToRowAtIndexPath(
        NSIndexPath::indexPathForRow(0, 0), UITableViewScrollPositionMiddle, true);
    app.lblTrack2()->setText(TrackNumberText(shownIndex, count));
}
