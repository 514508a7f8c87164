/*
 * Handles taps on the search results and the menu that a result's accessory button opens. A row
 * tap resigns the screen's fields and deselects the row. An accessory tap shows an alert whose
 * delegate is a new AccessoryClickMenu for that entry. The menu restyles the alert, then picks its
 * action by the tapped button's lowercased title; for play now, it first empties the queue without
 * asking. Appending runs on the main thread under the queue monitor, is refused with an alert at
 * maxQueueLength, and reloads the queue table if it still exists.
 */
#include "screens/SearchResultTableDelegate.h"

#include "core/AppDelegate.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/runtime/ClassInfo.h"
#include "platform/ui/UITableView.h"
#include "screens/Alerts.h"
#include "screens/DummyUIAlertViewDelegate.h"
#include "screens/NowPlayingTableViewDataSource.h"
#include "screens/RestyleAlert.h"
#include "screens/SearchScreen.h"
#include "screens/SongQueryScreen.h"

#include <map>
#include <string>

using namespace platform;

namespace {

enum class ResultAction { PlayNow = 0, AddToQueue = 1 };

// Built on first use and kept for the life of the process.
const std::map<std::string, ResultAction>& ResultActions()
{
    // Keys are lowercased titles, matched against the lowercased tapped title; the cancel title
    // has no key, so it chooses nothing.
    static const std::map<std::string, ResultAction> map {
        { AsciiToLower(PlayNowTitle), ResultAction::PlayNow },
        { AsciiToLower(AddToQueueTitle), ResultAction::AddToQueue },
    };
    return map;
}

} // namespace

const ClassInfo& SearchResultTableDelegate::StaticClass()
{
    static const ClassInfo& info
        = ClassBuilder<SearchResultTableDelegate, UITableViewDelegate>("SearchResultTableDelegate")
              .NoFactory()
              .Selector("tableView:didSelectRowAtIndexPath:",
                  &SearchResultTableDelegate::didSelectRowAtIndexPath)
              .Selector("tableView:accessoryButtonTappedForRowWithIndexPath:",
                  &SearchResultTableDelegate::accessoryButtonTappedForRowWithIndexPath)
              .Register();
    return info;
}

SearchResultTableDelegate::SearchResultTableDelegate(AppDelegate& app, SongQueryScreen& screen)
    : app(&app)
    , screen(&screen)
{
}

void SearchResultTableDelegate::didSelectRowAtIndexPath(
    const Ref<UITableView>& tableView, const NSIndexPath& indexPath)
{
    try {
        screen->ResignFields();
        tableView->deselectRowAtIndexPath(indexPath, true);
    } catch (...) {
        // A tap must not escape into the table; the row stays selected at worst.
        DroppedFailure("a search result's tap");
    }
}

void SearchResultTableDelegate::accessoryButtonTappedForRowWithIndexPath(
    const Ref<UITableView>&, const NSIndexPath& indexPath)
{
    try {
        // Negative rows and rows at or past songs.size() show no menu.
        if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= screen->songs.size())
            return;
        std::shared_ptr<NavItem> entry = screen->songs[static_cast<std::size_t>(indexPath.row)];
        // The new menu is handed to the alert as its delegate; nothing here keeps it.
        auto alert = std::make_shared<UIAlertView>(std::string(AlertTitle),
            ServerTextForAlert(entry->title), std::make_shared<AccessoryClickMenu>(*app, entry),
            std::string(CancelButtonTitle),
            std::vector<std::string> { std::string(PlayNowTitle), std::string(AddToQueueTitle) });
        alert->show();
    } catch (...) {
        // The menu is not shown; the results stay as they are.
        DroppedFailure("a search result's menu");
    }
}

const ClassInfo& SearchResultTableDelegate::AccessoryClickMenu::StaticClass()
{
    static const ClassInfo& info
        = ClassBuilder<AccessoryClickMenu, UIAlertViewDelegate>(
            "SearchResultTableDelegate+accessoryClickMenu")
              .NoFactory()
              .Selector("willPresentAlertView:", &AccessoryClickMenu::willPresentAlertView)
              .Selector(
                  "alertView:clickedButtonAtIndex:", &AccessoryClickMenu::clickedButtonAtIndex)
              .Register();
    return info;
}

SearchResultTableDelegate::AccessoryClickMenu::AccessoryClickMenu(
    AppDelegate& app, std::shared_ptr<NavItem> item)
    : app(&app)
    , item(std::move(item))
{
    try {
        // Held weakly, so the menu never keeps the queue table alive; AppendResultToQueue checks
        // it at each append.
        queueTable = app.tblQueue().Shared();
    } catch (...) {
        // Without its table the menu still appends; only the queue's rows are not renewed.
        DroppedFailure("a search result menu's views");
    }
}

void SearchResultTableDelegate::AccessoryClickMenu::willPresentAlertView(
    const Ref<UIAlertView>& alertView)
{
    try {
        RestyleAlert(alertView);
    } catch (...) {
        // An alert that can't be restyled shows in the platform's look, its buttons the same.
        DroppedFailure("restyling a search result's menu");
    }
}

void SearchResultTableDelegate::AccessoryClickMenu::clickedButtonAtIndex(
    const Ref<UIAlertView>& alertView, int buttonIndex)
{
    try {
        const auto& actions = ResultActions();
        auto found = actions.find(AsciiToLower(alertView->buttonTitleAtIndex(buttonIndex)));
        if (found == actions.end())
            return;
        // For play now, the queue is emptied without a question, waiting on the main thread,
        // before the result is appended and played, so the result lands at the front of the queue.
        if (found->second == ResultAction::PlayNow) {
            RunLoop::Main().PostAndWait([this] { app->ClearQueueWithoutConfirmation(); });
            AddResultToQueue(true);
        } else {
            AddResultToQueue(false);
        }
    } catch (...) {
        // The alert's answer must not escape into the platform; the queue keeps what it got.
        DroppedFailure("a search result menu's answer");
    }
}

void SearchResultTableDelegate::AccessoryClickMenu::AddResultToQueue(bool play)
{
    try {
        RunLoop::Main().PostAndWait([this, play] { AppendResultToQueue(play); });
    } catch (...) {
        // The queue keeps what was appended before the failure.
        DroppedFailure("adding a search result");
    }
}

void SearchResultTableDelegate::AccessoryClickMenu::AppendResultToQueue(bool play)
{
    bool appended = false;
    {
        std::lock_guard lock(app->model.queue->monitor);
        // The monitor covers the check and the push together, so two appends can't both take the
        // last free place. With maxQueueLength 100, a queue of 99 takes the entry and a queue of
        // 100 refuses it.
        if (static_cast<std::int64_t>(app->model.queue->items.size()) < app->model.maxQueueLength) {
            app->model.queue->items.push_back(item);
            appended = true;
        }
    }
    // The full-queue alert is shown after the monitor is released, and nothing is reloaded or
    // played.
    if (!appended) {
        auto alert = std::make_shared<UIAlertView>(std::string(AlertTitle),
            FormatText(QueueFullFormat, app->model.maxQueueLength.load()),
            std::make_shared<DummyUIAlertViewDelegate>(), std::string(DismissButtonTitle),
            std::vector<std::string> {});
        alert->show();
        return;
    }
    // A queue table that is already gone is skipped; the entry stays appended.
    if (auto table = queueTable.lock()) {
        table->setDataSource(std::make_shared<NowPlayingTableViewDataSource>(*app));
        table->reloadData();
    }
    // With play, the play/pause action is invoked with no sender, after the append.
    if (play)
        app->OnPlayPauseClicked(nullptr);
}
