#pragma once

#include "platform/foundation/CancellationSignal.h"
#include "platform/foundation/Clock.h"

#include <any>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace platform {

// A job run on a background thread: work handlers with one argument, then completion handlers
// on the same thread right after the work returns, whatever way it ended (normally, marked
// cancelled, or by a failure). Each run gets a thread of its own from the growing pool, so a
// worker may block for as long as it likes.
//
// The worker keeps itself alive while it runs; callers may drop their reference.
class BackgroundWorker : public std::enable_shared_from_this<BackgroundWorker> {
public:
    struct DoWorkEventArgs {
        std::any Argument;
        std::any Result; // handed to the completion handlers
        bool Cancel = false; // the work handler sets it when it stopped on request
    };

    class RunWorkerCompletedEventArgs {
    public:
        // The result the work handler set. Raises the work's failure when it failed.
        const std::any& Result() const;
        bool Cancelled() const { return cancelled; }
        const std::exception_ptr& Error() const { return error; }

    private:
        friend class BackgroundWorker;
        std::any result;
        bool cancelled = false;
        std::exception_ptr error;
    };

    using DoWorkHandler = std::function<void(BackgroundWorker&, DoWorkEventArgs&)>;
    using CompletedHandler = std::function<void(BackgroundWorker&, RunWorkerCompletedEventArgs&)>;

    static std::shared_ptr<BackgroundWorker> Create();

    // Handlers are added before RunWorkerAsync; adding during a run affects the next run.
    void AddDoWork(DoWorkHandler handler);
    void AddRunWorkerCompleted(CompletedHandler handler);

    void SetWorkerSupportsCancellation(bool supported) { supportsCancellation = supported; }
    bool WorkerSupportsCancellation() const { return supportsCancellation; }

    // Starts a run. Fails with InvalidOperation while a run is in progress.
    void RunWorkerAsync(std::any argument = {});

    // Asks the work to stop; the work handler and actions it posts read CancellationPending().
    // Fails with InvalidOperation when the worker does not support cancellation.
    void CancelAsync();
    bool CancellationPending() const { return cancellationPending; }
    // The current run's signal, set by CancelAsync, for work that blocks in a wait the flag
    // can't end (a network transfer); nothing when the worker does not support cancellation.
    std::shared_ptr<const CancellationSignal> Cancellation() const { return cancellation.load(); }
    // Busy from RunWorkerAsync until the last completion handler has returned.
    bool IsBusy() const { return busy; }

    // Waits until the current run (if any) has ended; false when the time-out passed first.
    // Never call it from the worker's own handlers.
    bool WaitUntilEnded(std::optional<Clock::duration> timeout = std::nullopt);

private:
    BackgroundWorker() = default;
    void RunOnThisThread(std::any argument);

    std::mutex handlersMutex;
    std::vector<DoWorkHandler> workHandlers; // guarded by handlersMutex
    std::vector<CompletedHandler> completedHandlers; // guarded by handlersMutex
    std::atomic<bool> supportsCancellation { false };
    std::atomic<bool> cancellationPending { false };
    std::atomic<std::shared_ptr<CancellationSignal>> cancellation; // a new one per run
    std::mutex endMutex;
    std::condition_variable ended;
    std::atomic<bool> busy { false }; // written under endMutex
};

} // namespace platform
