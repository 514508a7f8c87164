#pragma once

#include "core/QueueScreenEntry.h"
#include "platform/foundation/Ref.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class AppDelegate;
struct AppModel;
class GeneralAlertDelegate;

// The queue screen (vcNowPlaying, the first screen): its table at launch, after a shuffle and on
// refresh, the playing marks of its rows, clearing the queue, and edit mode. Touches the queue,
// the current entry and the player slots of the model, the queue table and the queue screen's
// bar buttons. Main thread unless a comment says otherwise.
class QueueScreen final : public QueueScreenEntry {
public:
    // app owns the screen and outlives it.
    explicit QueueScreen(AppDelegate& app);
    ~QueueScreen() override;

    // The queue table's first data source and delegate. At launch.
    void InstallQueueTable() override;
    // The shuffled queue from its first row, and the track number of the shown entry. Main
    // thread.
    void ShowShuffledQueue(std::int32_t shownIndex, std::size_t count);
    // Gives the queue table a new data source, reloads it and scrolls the current entry to the
    // middle. Failures are dropped. Any thread holding no monitor: the work runs on the main
    // thread, which the caller waits for.
    void RefreshQueueTable(bool animated) override;
    // Reloads the rows on screen whose playing mark no longer matches the player, and scrolls to
    // the last of them. Any thread holding no monitor, as above.
    void ReloadQueueRows(bool animated);
    // With a sender (the clear button): asks first. Without one: empties the queue at once. An
    // empty queue does nothing. Any thread holding no monitor, as above.
    void ClearQueue(const platform::Ref<platform::Object>& sender) override;
    void ClearQueueWithoutConfirmation() override;
    // The queue empties and the table shows it. Main thread.
    void EmptyQueueTable() override;
    // The edit button: switches the queue table's edit mode and the buttons that must not act
    // meanwhile. Main thread.
    void OnEditClicked() override;
    // Shows or hides the stars and favourite buttons of the queue rows on screen. Main thread.
    void SetQueueCellsEditMode(bool show);
    // Back from the second now-playing screen. Main thread.
    void OnShowPlaylistClicked() override;

    // The delegate of the last clear question shown.
    std::shared_ptr<GeneralAlertDelegate> clearQueueAlertDelegate;

private:
    AppDelegate& app; // the outlets and the other subjects' entry points
    AppModel& model; // app's shared model
};

// The program's queue screen, for the other screens and for tests: the one the composition root
// made. Fails (UsedNothing) when app has none.
QueueScreen& QueueScreenOf(AppDelegate& app);
