#pragma once

#include "core/SongQueryEntry.h"
#include "platform/foundation/BackgroundWorker.h"
#include "platform/foundation/Ref.h"
#include "screens/SongListFetch.h"

#include <memory>
#include <string_view>
#include <vector>

namespace platform {
class UIActivityIndicatorView;
class UIButton;
class UITableView;
class UITableViewDelegate;
class UITextField;
class UIViewController;
} // namespace platform

class AppDelegate;
struct AppModel;
class SongQueryScreen;
class SongQueryTableViewDataSource;

// What makes one song-query screen the search or the random list: its outlets, its request, its
// texts and what its buttons do with the songs. Built once by SearchScreenUse or
// RandomListScreenUse.
struct SongQueryUse {
    template <typename Class> using Outlet = platform::Ref<Class> (AppDelegate::*)() const;
    struct Field {
        Outlet<platform::UITextField> outlet;
        std::string_view prefix; // of the field's request parameter
    };

    // In the order their parameters are sent.
    std::vector<Field> fields;
    Outlet<platform::UIActivityIndicatorView> busyIndicator = nullptr;
    Outlet<platform::UITableView> table = nullptr;
    // Disabled with the fields while a request runs; nothing for a screen without one.
    Outlet<platform::UIButton> fetchButton = nullptr;
    // Show() pushes it with this title; nothing for a screen the lists open.
    Outlet<platform::UIViewController> screen = nullptr;
    std::string_view title {};

    std::string_view requestTemplate {};
    std::string_view songsQuery {};
    // How long after a field stops being edited the request goes, so that moving from one field
    // straight into the next sends one request.
    int delayMs = 0;
    // Whether a field's value is sent trimmed; otherwise the trim only decides whether it is sent.
    bool sendsTrimmed = false;
    // Whether the fields put the keyboard away and the table shows no rows before the request
    // goes; otherwise only the songs are emptied and the table keeps its rows until the answer.
    bool clearsTableBeforeRequest = false;
    std::string_view noAnswerMessage {};
    // Whether the no-answer alert's delegate is the controller's generalAlertDelegate.
    bool keepsAlertDelegate = false;
    bool showsReorderControl = false;

    // Before a request, on the main thread: false when the fields ask for nothing (no request);
    // may rewrite a field.
    bool (*prepare)(AppDelegate& app) = nullptr;
    // The buttons' actions on the screen's songs. Main thread; failures come out to the caller.
    void (*queueAll)(AppDelegate& app, const SongList& songs) = nullptr;
    void (*playAll)(AppDelegate& app, const SongList& songs) = nullptr;
    // The table delegate of the shown songs.
    std::shared_ptr<platform::UITableViewDelegate> (*makeDelegate)(
        AppDelegate& app, SongQueryScreen& screen)
        = nullptr;
};

SongQueryUse SearchScreenUse();
SongQueryUse RandomListScreenUse();

// A screen of fields that asks the server for songs and lists them: the search and the random
// list are two of it. The fields' texts are taken when the request starts; a worker waits the
// use's delay, goes on unless a field is being edited again, asks the server and shows the
// songs. Main thread unless a comment says otherwise.
class SongQueryScreen : public SongQueryEntry {
public:
    // app owns this screen and outlives it.
    SongQueryScreen(AppDelegate& app, SongQueryUse use);
    ~SongQueryScreen() override;

    void Show() override;
    void StartRequest() override;
    void OnFetchTouched() override;
    void QueueAll() override;
    void PlayAll() override;

    // The fields put the keyboard away.
    void ResignFields();

    // The songs shown; the table reads them at each reload.
    SongList songs;
    std::shared_ptr<SongQueryTableViewDataSource> tableDataSource;
    std::shared_ptr<platform::UITableViewDelegate> tableDelegate;

private:
    // The query worker's body; its argument is the fields' texts. Failures are dropped. A pool
    // thread.
    void FetchSongs(platform::BackgroundWorker::DoWorkEventArgs& args);
    // After every ending of the worker, on its thread: ends the busy state.
    void OnFetchCompleted();
    // The rest run on the main thread; the worker posts them and waits.
    void SetFormBusy(bool busy);
    void ClearTable();
    void ShowNoAnswerAlert();
    void ShowSongs(SongList shown);

    AppDelegate& app; // the outlets and the other subjects' entry points
    AppModel& model; // app's shared model
    const SongQueryUse use;
};
