/*
 * Runs a worker's handlers on a pool thread. RunWorkerAsync marks the worker busy, gives it a
 * fresh cancellation signal, and passes a shared reference to itself to the pool. RunOnThisThread
 * snapshots the handlers, runs the work handlers, and builds the completion arguments from how the
 * work ended. It then runs the completion handlers, clears busy under endMutex and wakes
 * WaitUntilEnded.
 */
#include "platform/foundation/BackgroundWorker.h"

#include "platform/foundation/AutoreleasePool.h"
#include "platform/foundation/Failure.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadPool.h"

namespace platform {

const std::any& BackgroundWorker::RunWorkerCompletedEventArgs::Result() const
{
    // A completion handler that reads Result after a failed run gets the work's exception again.
    if (error)
        std::rethrow_exception(error);
    return result;
}

std::shared_ptr<BackgroundWorker> BackgroundWorker::Create()
{
    return std::shared_ptr<BackgroundWorker>(new BackgroundWorker());
}

void BackgroundWorker::AddDoWork(DoWorkHandler handler)
{
    std::lock_guard lock(handlersMutex);
    workHandlers.push_back(std::move(handler));
}

void BackgroundWorker::AddRunWorkerCompleted(CompletedHandler handler)
{
    std::lock_guard lock(handlersMutex);
    completedHandlers.push_back(std::move(handler));
}

void BackgroundWorker::RunWorkerAsync(std::any argument)
{
    std::lock_guard lock(endMutex);
    // The exchange sets busy and returns its old value in one step, so of two concurrent calls
    // only one starts a run.
    if (busy.exchange(true))
        throw Failure(FailureKind::InvalidOperation, "the worker is already running");
    cancellationPending = false;
    // Made anew each run, so a cancel from an earlier run never carries over.
    cancellation = supportsCancellation ? std::make_shared<CancellationSignal>() : nullptr;
    // The captured reference keeps the worker alive until the run ends, even after callers drop
    // theirs.
    auto self = shared_from_this();
    ThreadPool::Run([self, argument = std::move(argument)]() mutable {
        self->RunOnThisThread(std::move(argument));
    });
}

void BackgroundWorker::CancelAsync()
{
    if (!supportsCancellation)
        throw Failure(FailureKind::InvalidOperation, "the worker does not support cancellation");
    // The flag is set before the signal fires, so work woken by the signal already sees
    // CancellationPending as true.
    cancellationPending = true;
    if (auto signal = cancellation.load())
        signal->Cancel();
}

void BackgroundWorker::RunOnThisThread(std::any argument)
{
    // Handlers are copied under the lock and called without it, so handlers added during a run
    // wait for the next run and cannot deadlock.
    std::vector<DoWorkHandler> work;
    std::vector<CompletedHandler> completed;
    {
        std::lock_guard lock(handlersMutex);
        work = workHandlers;
        completed = completedHandlers;
    }

    DoWorkEventArgs args;
    args.Argument = std::move(argument);
    RunWorkerCompletedEventArgs outcome;
    {
        AutoreleasePool pool;
        try {
            // The first handler that throws ends the loop, and later work handlers are skipped.
            for (auto& handler : work)
                handler(*this, args);
        } catch (...) {
            outcome.error = std::current_exception();
        }
    }
    // A failure outranks Cancel, and Result is kept only when neither applies: a handler that sets
    // Result and then throws leaves result empty.
    outcome.cancelled = args.Cancel && !outcome.error;
    if (!outcome.error && !outcome.cancelled)
        outcome.result = std::move(args.Result);

    for (auto& handler : completed) {
        // A throwing completion handler is reported, and the remaining handlers still run.
        try {
            AutoreleasePool pool;
            handler(*this, outcome);
        } catch (...) {
            RunLoop::ReportEscapedFailure("worker completion", std::current_exception());
        }
    }
    {
        // Clearing busy under endMutex means a waiter between its predicate check and its wait
        // cannot miss the notify.
        std::lock_guard lock(endMutex);
        busy = false;
    }
    ended.notify_all();
}

bool BackgroundWorker::WaitUntilEnded(std::optional<Clock::duration> timeout)
{
    std::unique_lock lock(endMutex);
    // The wait goes through Clock, so the time-out shrinks with the time scale.
    if (timeout)
        return Clock::WaitFor(ended, lock, *timeout, [&] { return !busy; });
    ended.wait(lock, [&] { return !busy.load(); });
    return true;
}

} // namespace platform
