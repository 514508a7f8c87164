/*
 * Exercises BackgroundWorker's event flow, in which DoWork runs off the calling thread and
 * RunWorkerCompleted follows on that same thread with the result, a raised Failure or the
 * cancelled flag. It also covers the worker's rules on cancelling and restarting, and checks that
 * ThreadPool adds threads rather than letting blocked jobs hold back new ones. Each test hands
 * results back through promises and waits at most five seconds, so a hang fails the test instead
 * of stalling the run.
 */
#include "platform/foundation/AutoreleasePool.h"
#include "platform/foundation/BackgroundWorker.h"
#include "platform/foundation/Failure.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadPool.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

using namespace std::chrono_literals;
using platform::BackgroundWorker;
using platform::Failure;
using platform::FailureKind;

TEST(BackgroundWorker, CompletionRunsOnTheWorkersThreadWithTheResult)
{
    auto worker = BackgroundWorker::Create();
    std::promise<std::tuple<std::thread::id, std::thread::id, int>> done;
    std::thread::id workThread;
    worker->AddDoWork([&](BackgroundWorker&, BackgroundWorker::DoWorkEventArgs& args) {
        workThread = std::this_thread::get_id();
        // Work runs inside at least one autorelease pool.
        EXPECT_GE(platform::AutoreleasePool::Depth(), 1);
        // The argument given to RunWorkerAsync arrives as a std::any; 21 doubled gives the 42
        // checked below.
        args.Result = std::any_cast<int>(args.Argument) * 2;
    });
    worker->AddRunWorkerCompleted(
        [&](BackgroundWorker&, BackgroundWorker::RunWorkerCompletedEventArgs& outcome) {
            done.set_value(
                { workThread, std::this_thread::get_id(), std::any_cast<int>(outcome.Result()) });
        });
    worker->RunWorkerAsync(21);
    auto future = done.get_future();
    ASSERT_EQ(future.wait_for(5s), std::future_status::ready);
    auto [work, completion, result] = future.get();
    // Completion shares the work's thread, and neither is the test's thread.
    EXPECT_EQ(work, completion);
    EXPECT_NE(work, std::this_thread::get_id());
    EXPECT_EQ(result, 42);
    EXPECT_TRUE(worker->WaitUntilEnded(5s));
    EXPECT_FALSE(worker->IsBusy());
}

TEST(BackgroundWorker, FailedWorkStillCompletesAndItsResultRaises)
{
    auto worker = BackgroundWorker::Create();
    std::promise<std::string> done;
    worker->AddDoWork([](BackgroundWorker&, BackgroundWorker::DoWorkEventArgs& args) {
        // A Result set before the throw is not handed back: reading Result() in completion
        // rethrows the Failure instead.
        args.Result = 5;
        throw Failure(FailureKind::Network, "server gone");
    });
    worker->AddRunWorkerCompleted(
        [&](BackgroundWorker&, BackgroundWorker::RunWorkerCompletedEventArgs& outcome) {
            // Each path sets the promise to a different string, so the test sees which one ran and
            // no exception escapes the handler.
            try {
                (void)outcome.Result();
                done.set_value("result readable");
            } catch (const Failure& failure) {
                done.set_value(failure.Kind() == FailureKind::Network ? "raised" : "wrong kind");
            }
        });
    worker->RunWorkerAsync();
    auto future = done.get_future();
    ASSERT_EQ(future.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(future.get(), "raised");
}

TEST(BackgroundWorker, CancellationIsSeenByTheWorkAndByActionsItPosts)
{
    // PostAndWait needs the main run loop turning, so the loop runs on its own thread here and is
    // stopped and joined at the end.
    std::thread loopThread([] { platform::RunLoop::Main().Run(); });
    auto worker = BackgroundWorker::Create();
    worker->SetWorkerSupportsCancellation(true);
    std::promise<void> started;
    std::promise<bool> seenInPost;
    std::promise<bool> completedCancelled;
    worker->AddDoWork([&](BackgroundWorker& self, BackgroundWorker::DoWorkEventArgs& args) {
        started.set_value();
        while (!self.CancellationPending())
            std::this_thread::sleep_for(1ms);
        // Blocks the worker until the loop thread has run the action, so seenInPost is set before
        // completion and post.get below cannot hang.
        platform::RunLoop::Main().PostAndWait(
            [&] { seenInPost.set_value(self.CancellationPending()); });
        // Marking the args cancelled is what makes outcome.Cancelled() true in completion.
        args.Cancel = true;
    });
    worker->AddRunWorkerCompleted(
        [&](BackgroundWorker&, BackgroundWorker::RunWorkerCompletedEventArgs& outcome) {
            completedCancelled.set_value(outcome.Cancelled());
        });
    worker->RunWorkerAsync();
    // Waiting for the start makes the worker busy before it is cancelled.
    started.get_future().wait();
    EXPECT_TRUE(worker->IsBusy());
    worker->CancelAsync();
    auto post = seenInPost.get_future();
    auto completion = completedCancelled.get_future();
    ASSERT_EQ(completion.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(post.get());
    EXPECT_TRUE(completion.get());
    platform::RunLoop::Main().Stop();
    loopThread.join();
}

TEST(BackgroundWorker, CancellingAWorkerWithoutSupportOrStartingItTwiceFails)
{
    auto worker = BackgroundWorker::Create();
    std::promise<void> release;
    auto released = release.get_future().share();
    worker->AddDoWork(
        [released](BackgroundWorker&, BackgroundWorker::DoWorkEventArgs&) { released.wait(); });
    // Without SetWorkerSupportsCancellation, cancelling throws even while the worker is idle.
    EXPECT_THROW(worker->CancelAsync(), Failure);
    worker->RunWorkerAsync();
    // A second start while the first run is blocked on released throws.
    EXPECT_THROW(worker->RunWorkerAsync(), Failure);
    release.set_value();
    EXPECT_TRUE(worker->WaitUntilEnded(5s));
    // Once ended, the worker can start again; released is already set, so this run ends at once.
    worker->RunWorkerAsync();
    EXPECT_TRUE(worker->WaitUntilEnded(5s));
}

TEST(ThreadPool, BlockingJobsNeverStarveLaterOnes)
{
    constexpr int Blockers = 20;
    std::promise<void> release;
    auto released = release.get_future().share();
    // Each blocker holds its own copy of the shared future, so it keeps waiting until release at
    // the end, even after the loop's locals are gone.
    for (int i = 0; i < Blockers; ++i)
        platform::ThreadPool::Run([released] { released.wait(); });
    std::promise<void> ran;
    platform::ThreadPool::Run([&] { ran.set_value(); });
    EXPECT_EQ(ran.get_future().wait_for(5s), std::future_status::ready);
    // One thread per blocker plus one for the job that ran.
    EXPECT_GE(platform::ThreadPool::ThreadCount(), Blockers + 1);
    release.set_value();
}
