#pragma once

#include "core/BrowseListsEntry.h"
#include "core/ReplyContext.h"
#include "platform/foundation/BackgroundWorker.h"
#include "screens/SharedNavItems.h"

#include <memory>
#include <vector>

class AppDelegate;
struct AppModel;
struct NavItem;

// The first level of each browse list: the index and the server's playlists, each fetched on a
// cancellable worker under the queue screen's busy overlay, then opened as a list level
// (screens/ViewControllerForList.h). Touches the model's account, the controller's navigation,
// the queue table and the queue screen's views. Main thread unless a comment says otherwise.
class BrowseLists : public BrowseListsEntry {
public:
    // app owns the lists and outlives them.
    explicit BrowseLists(AppDelegate& app);
    ~BrowseLists() override;

    void OnArtistsClicked() override;
    void OnPlaylistsClicked() override;
    void OnCancelActivityTouched() override;

    // The queue screen's busy state, which both fetches share: Show dims it under the cancel
    // button, Hide gives it back its touches.
    void ShowBusyOverlay();
    void HideBusyOverlay();

    // The running cancellable fetch, cancelled by the busy overlay's button.
    std::shared_ptr<platform::BackgroundWorker> activeWorker;
    // The last index worker started: only it hands its entries to indexItems.
    std::shared_ptr<platform::BackgroundWorker> indexWorker;
    std::vector<std::shared_ptr<NavItem>> indexItems;
    // The last playlists worker started, for those who wait for its end.
    std::shared_ptr<platform::BackgroundWorker> playlistsWorker;

private:
    using FetchBody = void (BrowseLists::*)(
        platform::BackgroundWorker& worker, platform::BackgroundWorker::DoWorkEventArgs& args);
    using MainStep = void (BrowseLists::*)();
    // The busy state on, then a cancellable worker running body, which becomes activeWorker and
    // lastOfItsKind. After every ending of the worker, on its thread, ended runs on the main
    // thread.
    void StartCancellableFetch(
        FetchBody body, MainStep ended, std::shared_ptr<platform::BackgroundWorker>& lastOfItsKind);

    // The index worker: the index from the server (or its cached answer) into indexItems, then
    // the list. It gathers the entries on its own and hands them over on the main thread only
    // while it is still indexWorker, so a fetch started after a cancel never waits for the one
    // before it. A pool thread.
    void FetchArtistIndex(
        platform::BackgroundWorker& worker, platform::BackgroundWorker::DoWorkEventArgs& args);
    void HideArtistIndexBusyOverlay();
    void ShowIndexNoAnswerAlert(const ReplyContext& context);
    void ShowIndexErrorAlert(const ReplyContext& context);
    void ShowArtistIndexList();
    // The now-playing button of the index level: back to the queue screen.
    void OnNowPlayingClicked();

    // The playlists worker: the server's playlists (or their cached answer) behind the two fixed
    // entries, then the level. A cancel before the walk ends opens nothing. A pool thread.
    void FetchPlaylists(
        platform::BackgroundWorker& worker, platform::BackgroundWorker::DoWorkEventArgs& args);
    void ShowPlaylistsNoAnswerAlert(const ReplyContext& context);
    void ShowPlaylistsErrorAlert(const ReplyContext& context);
    void OpenPlaylistsList(const SharedNavItems& items);

    AppDelegate& app; // the outlets and the other subjects' entry points
    AppModel& model; // app's shared model
};
