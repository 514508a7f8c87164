// A worker may still run while the process exits (a track start loading its cover, a request
// checking a certificate). What such a worker reaches must outlive the static destructors.

#include "core/AppDelegate.h"
#include "core/CertificateTrust.h"
#include "platform/audio/AudioQueue.h"
#include "platform/graphics/NSBundle.h"
#include "platform/ui/UIApplication.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace {

struct LateWorker {
    std::mutex mutex;
    std::condition_variable wake;
    bool released = false;
    std::thread thread;
};

// Created before anything else, so its exit handler runs after every static destructor.
LateWorker* late = nullptr;

void ReleaseLateWorker()
{
    {
        std::lock_guard lock(late->mutex);
        late->released = true;
    }
    late->wake.notify_all();
    late->thread.join();
}

// In a fresh process: registers the exit handler first, then uses the process-wide objects,
// then exits while a worker waits to use them again from the exit handler.
[[noreturn]] void ExitWhileAWorkerWaits()
{
    late = new LateWorker;
    std::atexit(ReleaseLateWorker);

    const std::string bundle = platform::NSBundle::mainBundle().bundlePath().string();
    platform::UIApplication::sharedApplication()->setNetworkActivityIndicatorVisible(true);
    CertificateTrust::Shared().UpdateTrustedCertificates([](std::vector<TrustedCertificate>& list) {
        list.push_back({ "music.example", std::string(200, 'c') });
    });
    CertificateTrust::Shared().refusedCertificates();
    // A player released at exit frees its buffers and disposes of its queue on a worker.
    setenv("CALYXO_AUDIO", "null:unpaced", 1);
    platform::AudioStreamBasicDescription mp3;
    mp3.sampleRate = 44100;
    mp3.formatId = platform::AudioFormatMPEGLayer3;
    mp3.channelsPerFrame = 2;
    platform::AudioQueueRef queue = nullptr;
    platform::AudioQueueBufferRef buffer = nullptr;
    if (platform::AudioQueueNewOutput(
            &mp3, [](void*, platform::AudioQueueRef, platform::AudioQueueBufferRef) {}, nullptr,
            &queue)
            != platform::AudioStatusOk
        || platform::AudioQueueAllocateBuffer(queue, 4096, &buffer) != platform::AudioStatusOk)
        std::_Exit(4);

    late->thread = std::thread([bundle, queue, buffer] {
        std::unique_lock lock(late->mutex);
        late->wake.wait(lock, [] { return late->released; });
        // Each of these reads freed memory if its object was destroyed at exit.
        bool same = platform::NSBundle::mainBundle().bundlePath().string() == bundle;
        platform::UIApplication::sharedApplication()->setNetworkActivityIndicatorVisible(false);
        bool trusted
            = CertificateTrust::Shared().TrustedCertificates().at(0).certificate.size() == 200;
        CertificateTrust::Shared().refusedCertificates();
        bool released = platform::AudioQueueFreeBuffer(queue, buffer) == platform::AudioStatusOk
            && platform::AudioQueueDispose(queue) == platform::AudioStatusOk;
        if (!same || !trusted || !released)
            std::_Exit(3);
    });
    std::exit(0);
}

TEST(ExitTest, WorkersStillRunningAtExitReachLiveProcessObjects)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ExitWhileAWorkerWaits(), testing::ExitedWithCode(0), "");
}

} // namespace
