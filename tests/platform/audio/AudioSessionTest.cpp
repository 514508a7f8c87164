/*
 * Tests the process-wide audio session: interruption and route-change listeners, which must be
 * delivered on the main run loop, and the session's properties. Each case resets the session
 * before and after itself, because the session outlives the case while its listeners point at that
 * case's Events. The listener test runs the main loop on a MainLoopThread and waits on Events'
 * condition variable, since delivery is asynchronous. The property test reads and writes
 * synchronously, without a loop.
 */
#include "platform/audio/AudioSession.h"
#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using platform::RunLoop;

namespace {

// The listeners fill this on the main thread while the test thread reads it, so every field is
// touched only under mutex. changed wakes the waiting test so it can recheck its counts.
struct Events {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::uint32_t> interruptions;
    std::vector<std::string> routesSeen; // the data given with each route change
    std::vector<std::string> routesRead; // the route read inside the listener
    std::vector<bool> onMainThread;
};

// Records each interruption state in arrival order, together with whether it came on the main
// thread.
void OnInterruption(void* data, std::uint32_t state)
{
    auto* e = static_cast<Events*>(data);
    std::lock_guard lock(e->mutex);
    e->interruptions.push_back(state);
    e->onMainThread.push_back(RunLoop::IsMainThread());
    e->changed.notify_all();
}

// size goes in as the capacity of the zeroed buffer and comes back as the bytes written, so the
// string carries no padding; the starting route gives 7 bytes.
std::string CurrentRoute()
{
    char name[32] = {};
    std::uint32_t size = sizeof name;
    EXPECT_EQ(
        platform::AudioSessionGetProperty(platform::AudioSessionPropertyAudioRoute, &size, name),
        0);
    return std::string(name, size);
}

// Logs both the data passed with the change and the route read at that moment, so the test can
// compare them. Notifying before the pushes is harmless, because the waiter cannot wake until the
// lock is released.
void OnRouteChange(
    void* data, platform::AudioPropertyId property, std::uint32_t size, const void* bytes)
{
    auto* e = static_cast<Events*>(data);
    EXPECT_EQ(property, platform::AudioSessionPropertyAudioRouteChange);
    std::lock_guard lock(e->mutex);
    e->changed.notify_all();
    e->routesSeen.emplace_back(static_cast<const char*>(bytes), size);
    e->routesRead.push_back(CurrentRoute());
    e->onMainThread.push_back(RunLoop::IsMainThread());
}

// Runs the main loop on a thread of its own for the length of a test.
class MainLoopThread {
public:
    MainLoopThread()
        : thread([] { RunLoop::Main().Run(); })
    {
        // After another case stopped the loop, a post-and-wait fails until it runs again.
        RunLoop::Main().WaitUntilRunning();
    }
    ~MainLoopThread()
    {
        // Stop has to come before join, or the thread stays inside Run and join never returns.
        RunLoop::Main().Stop();
        thread.join();
        // Nothing this case left behind runs in the next one's loop.
        RunLoop::Main().DiscardPending();
    }

private:
    std::thread thread;
};

// The session is the process's: each case finds it as a new process would, and its listeners,
// which point into the case, go with it.
class AudioSession : public testing::Test {
protected:
    void SetUp() override { platform::AudioSessionResetForTests(); }
    void TearDown() override { platform::AudioSessionResetForTests(); }
};

} // namespace

TEST_F(AudioSession, ListenersRunPostedOnTheMainThread)
{
    MainLoopThread loop;
    Events events;
    ASSERT_EQ(platform::AudioSessionInitialize(OnInterruption, &events), 0);
    EXPECT_EQ(platform::AudioSessionInitialize(OnInterruption, &events),
        platform::AudioStatusAlreadyInitialized);
    ASSERT_EQ(platform::AudioSessionAddPropertyListener(
                  platform::AudioSessionPropertyAudioRouteChange, OnRouteChange, &events),
        0);

    // Expected deliveries are interruptions 1 and 7. The routes are headphone on the first add,
    // speaker on the removal that empties the devices, then the raised name as given: three route
    // changes in all.
    platform::RaiseInterruption(platform::AudioSessionBeginInterruption);
    platform::RaiseInterruption(7);
    platform::OutputDeviceAdded();
    platform::OutputDeviceAdded(); // a second added device leaves the route as it is
    platform::OutputDeviceRemoved();
    platform::OutputDeviceRemoved();
    platform::OutputDeviceRemoved(); // nothing left to remove
    platform::RaiseRouteChange("HeadPhone");

    std::unique_lock lock(events.mutex);
    // Listeners arrive asynchronously, so the test waits until both counts are reached instead of
    // checking at once.
    ASSERT_TRUE(platform::Clock::WaitFor(events.changed, lock, std::chrono::seconds(30),
        [&] { return events.routesSeen.size() == 3 && events.interruptions.size() == 2; }));
    EXPECT_EQ(events.interruptions, (std::vector<std::uint32_t> { 1, 7 }));
    EXPECT_EQ(
        events.routesSeen, (std::vector<std::string> { "headphone", "speaker", "HeadPhone" }));
    // The last listener already sees the new route in place when it reads it.
    EXPECT_EQ(events.routesRead.back(), "HeadPhone");
    for (bool main : events.onMainThread)
        EXPECT_TRUE(main);
}

TEST_F(AudioSession, RouteStartsAsSpeakerAndPropertiesAreKept)
{
    EXPECT_EQ(CurrentRoute(), platform::AudioRouteSpeaker);
    std::uint32_t size = 0;
    // A null buffer asks only for the size, here the 7 bytes of the starting route.
    EXPECT_EQ(
        platform::AudioSessionGetProperty(platform::AudioSessionPropertyAudioRoute, &size, nullptr),
        0);
    EXPECT_EQ(size, 7u);
    // A buffer smaller than the route is refused with an error rather than truncated.
    char small[3];
    size = sizeof small;
    EXPECT_EQ(
        platform::AudioSessionGetProperty(platform::AudioSessionPropertyAudioRoute, &size, small),
        platform::AudioStatusBadPropertySize);

    std::uint32_t category = platform::AudioSessionCategoryMediaPlayback;
    std::uint32_t none = platform::AudioSessionOverrideAudioRouteNone;
    EXPECT_EQ(platform::AudioSessionSetProperty(
                  platform::AudioSessionPropertyAudioCategory, sizeof category, &category),
        0);
    EXPECT_EQ(platform::AudioSessionSetProperty(
                  platform::AudioSessionPropertyOverrideAudioRoute, sizeof none, &none),
        0);
    std::uint32_t read = 0;
    size = sizeof read;
    EXPECT_EQ(platform::AudioSessionGetProperty(
                  platform::AudioSessionPropertyAudioCategory, &size, &read),
        0);
    EXPECT_EQ(read, platform::FourCharCode("medi"));
    // The route can be read but not set, and a listener on the category is refused.
    EXPECT_EQ(platform::AudioSessionSetProperty(
                  platform::AudioSessionPropertyAudioRoute, sizeof none, &none),
        platform::AudioStatusUnknownProperty);
    EXPECT_EQ(platform::AudioSessionAddPropertyListener(
                  platform::AudioSessionPropertyAudioCategory, OnRouteChange, nullptr),
        platform::AudioStatusUnknownProperty);
}
