// The transport buttons while tracks start, play, pause, stall and stop; the repeat and shuffle
// buttons; the audio session's interruptions; the volume sliders.

#include "playback/PlaybackController.h"

#include "core/AppDelegate.h"
#include "platform/foundation/AutoreleasePool.h"
#include "platform/foundation/Failure.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/MPVolumeView.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewController.h"
#include "playback/StreamingPlayback.h"
#include "playback/TransportImages.h"

#include <mutex>

using namespace platform;

namespace {

// The player whose output an interruption may pause or restart: one that is neither shut down
// nor released and has an output queue.
std::shared_ptr<StreamingPlayback> InterruptiblePlayer(const std::shared_ptr<StreamingPlayback>& p)
{
    if (!p || p->disposed || p->cleanedUp || !p->outputQueue.load())
        return nullptr;
    return p;
}

} // namespace

void PlaybackController::SetButtonImage(const Ref<UIBarButtonItem>& button, int number)
{
    AutoreleasePool pool;
    RunLoop::Main().PostAndWait([&] {
        const auto name = ButtonImageName(number);
        if (!name)
            return;
        std::lock_guard lock(button->monitor());
        button->setImage(UIImage::imageNamed(*name));
    });
}

void PlaybackController::SetPauseButtonImage(int number)
{
    AutoreleasePool pool;
    RunLoop::Main().PostAndWait([&] {
        if (const auto name = ButtonImageName(number))
            app.btnPause2()->setImage(UIImage::imageNamed(*name), UIControlStateNormal);
    });
}

void PlaybackController::DisableTransport(bool prefetch)
{
    // A track fetched ahead starts behind the current one, which the user may go on controlling.
    if (prefetch)
        return;
    app.btnPlay()->setEnabled(false);
    app.btnShuffle()->setEnabled(false);
    app.btnSkipNext()->setEnabled(false);
    app.btnPause2()->setEnabled(false);
    app.btnSkipPrevious()->setEnabled(false);
}

void PlaybackController::EnableTransport(bool prefetch)
{
    // Nor does a start that fetches ahead touch the images: it may end while the user's pause is
    // under way, and would then show a paused track as playing.
    if (prefetch)
        return;
    app.btnStop()->setEnabled(true);
    app.btnPlay()->setEnabled(true);
    app.btnShuffle()->setEnabled(true);
    app.btnSkipNext()->setEnabled(true);
    app.btnPause2()->setEnabled(true);
    app.btnSkipPrevious()->setEnabled(true);
    if (model.playState == PlayState::Playing) {
        SetButtonImage(app.btnPlay(), TransportImage::PauseWhilePlaying);
        SetPauseButtonImage(TransportImage::LargePauseWhilePlaying);
    }
    app.vwInfo2()->setNeedsDisplay();
    app.toolbarQueue()->setNeedsDisplay();
}

void PlaybackController::MarkBufferStalled(const std::shared_ptr<StreamingPlayback>& stalled)
{
    bufferStalled = true;
    app.btnPlay()->setEnabled(false);
    app.btnPause2()->setEnabled(false);
    if (stalled)
        stalled->PauseOutputQueue();
}

void PlaybackController::ClearBufferStall(const std::shared_ptr<StreamingPlayback>& stalled)
{
    if (stalled)
        stalled->StartOutputQueue();
    app.btnPlay()->setEnabled(true);
    app.btnPause2()->setEnabled(true);
    bufferStalled = false;
}

void PlaybackController::OnRepeatClicked(const Ref<Object>&)
{
    AutoreleasePool pool;
    std::string_view image;
    switch (model.repeatMode.load()) {
    case 0:
        model.repeatMode = 1;
        image = RepeatOneImage;
        break;
    case 1:
        model.repeatMode = 2;
        image = RepeatAllImage;
        break;
    case 2:
        model.repeatMode = 0;
        image = RepeatOffImage;
        break;
    default:
        return;
    }
    app.btnRepeat()->setImage(UIImage::imageNamed(image));
    app.btnRepeat2()->setImage(UIImage::imageNamed(image), UIControlStateNormal);
}

void PlaybackController::SetPauseOnRouteChange(bool pause) { pauseOnRouteChange = pause; }

void PlaybackController::OnShuffleClicked(const Ref<Object>&) { ShuffleQueue(true); }

void PlaybackController::OnAudioSessionInterrupted()
{
    try {
        if (auto p = InterruptiblePlayer(model.player.load()))
            p->PauseOutputQueue();
    } catch (const Failure&) {
        // The audio session's handlers never fail the run loop.
    }
}

void PlaybackController::OnAudioSessionResumed()
{
    try {
        // A player the user paused, or one waiting for data, stays quiet after the interruption.
        auto p = InterruptiblePlayer(model.player.load());
        if (p && model.playState == PlayState::Playing && !p->paused && !bufferStalled)
            p->StartOutputQueue();
    } catch (const Failure&) {
        // As above.
    }
}

void PlaybackController::AddVolumeViews()
{
    auto toolbarVolume = std::make_shared<MPVolumeView>();
    toolbarVolume->setFrame(CGRectMake(210, 9, 100, app.tbPlaybackControl()->frame().size.height));
    app.tbPlaybackControl()->addSubview(toolbarVolume);

    auto screenVolume = std::make_shared<MPVolumeView>();
    screenVolume->setFrame(CGRectMake(20, 420, 280, 40));
    const Ref<UIView> screen = app.vcNowPlaying2()->view();
    screen->addSubview(screenVolume);
    screen->bringSubviewToFront(screenVolume);
}
