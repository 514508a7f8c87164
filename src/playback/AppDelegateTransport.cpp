// The transport buttons while tracks start, play, pause, stall and stop; the repeat and shuffle
// buttons; the audio session's interruptions; the volume sliders.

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

void AppDelegate::SetButtonImage(const Ref<UIBarButtonItem>& button, int number)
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

void AppDelegate::SetPauseButtonImage(int number)
{
    AutoreleasePool pool;
    RunLoop::Main().PostAndWait([&] {
        if (const auto name = ButtonImageName(number))
            btnPause2()->setImage(UIImage::imageNamed(*name), UIControlStateNormal);
    });
}

void AppDelegate::DisableTransport(bool prefetch)
{
    // A track fetched ahead starts behind the current one, which the user may go on controlling.
    if (prefetch)
        return;
    btnPlay()->setEnabled(false);
    btnShuffle()->setEnabled(false);
    btnSkipNext()->setEnabled(false);
    btnPause2()->setEnabled(false);
    btnSkipPrevious()->setEnabled(false);
}

void AppDelegate::EnableTransport(bool prefetch)
{
    // Nor does a start that fetches ahead touch the images: it may end while the user's pause is
    // under way, and would then show a paused track as playing.
    if (prefetch)
        return;
    btnStop()->setEnabled(true);
    btnPlay()->setEnabled(true);
    btnShuffle()->setEnabled(true);
    btnSkipNext()->setEnabled(true);
    btnPause2()->setEnabled(true);
    btnSkipPrevious()->setEnabled(true);
    if (playState == PlayState::Playing) {
        SetButtonImage(btnPlay(), TransportImage::PauseWhilePlaying);
        SetPauseButtonImage(TransportImage::LargePauseWhilePlaying);
    }
    vwInfo2()->setNeedsDisplay();
    toolbarQueue()->setNeedsDisplay();
}

void AppDelegate::MarkBufferStalled(const std::shared_ptr<StreamingPlayback>& stalled)
{
    bufferStalled = true;
    btnPlay()->setEnabled(false);
    btnPause2()->setEnabled(false);
    if (stalled)
        stalled->PauseOutputQueue();
}

void AppDelegate::ClearBufferStall(const std::shared_ptr<StreamingPlayback>& stalled)
{
    if (stalled)
        stalled->StartOutputQueue();
    btnPlay()->setEnabled(true);
    btnPause2()->setEnabled(true);
    bufferStalled = false;
}

void AppDelegate::OnRepeatClicked(const Ref<Object>&)
{
    AutoreleasePool pool;
    std::string_view image;
    switch (repeatMode.load()) {
    case 0:
        repeatMode = 1;
        image = RepeatOneImage;
        break;
    case 1:
        repeatMode = 2;
        image = RepeatAllImage;
        break;
    case 2:
        repeatMode = 0;
        image = RepeatOffImage;
        break;
    default:
        return;
    }
    btnRepeat()->setImage(UIImage::imageNamed(image));
    btnRepeat2()->setImage(UIImage::imageNamed(image), UIControlStateNormal);
}

void AppDelegate::OnShuffleClicked(const Ref<Object>&) { ShuffleQueue(true); }

void AppDelegate::OnAudioSessionInterrupted()
{
    try {
        if (auto p = InterruptiblePlayer(player.load()))
            p->PauseOutputQueue();
    } catch (const Failure&) {
        // The audio session's handlers never fail the run loop.
    }
}

void AppDelegate::OnAudioSessionResumed()
{
    try {
        // A player the user paused, or one waiting for data, stays quiet after the interruption.
        auto p = InterruptiblePlayer(player.load());
        if (p && playState == PlayState::Playing && !p->paused && !bufferStalled)
            p->StartOutputQueue();
    } catch (const Failure&) {
        // As above.
    }
}

void AppDelegate::AddVolumeViews()
{
    auto toolbarVolume = std::make_shared<MPVolumeView>();
    toolbarVolume->setFrame(CGRectMake(210, 9, 100, tbPlaybackControl()->frame().size.height));
    tbPlaybackControl()->addSubview(toolbarVolume);

    auto screenVolume = std::make_shared<MPVolumeView>();
    screenVolume->setFrame(CGRectMake(20, 420, 280, 40));
    const Ref<UIView> screen = vcNowPlaying2()->view();
    screen->addSubview(screenVolume);
    screen->bringSubviewToFront(screenVolume);
}
