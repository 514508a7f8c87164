// The transport buttons while tracks start, play, pause, stall and stop; the stop display; the
// repeat and shuffle buttons; the audio session's interruptions; the volume sliders.

#include "core/AppDelegate.h"

#include "platform/foundation/AutoreleasePool.h"
#include "platform/foundation/Failure.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/MPVolumeView.h"
#include "playback/StopDisplay.h"
#include "playback/StreamingPlayback.h"
#include "playback/TransportImages.h"
#include "screens/Alerts.h"
#include "screens/CoverArt.h"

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
    if (playState == 1) {
        SetButtonImage(btnPlay(), 1);
        SetPauseButtonImage(7);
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

void AppDelegate::ResetStopDisplay(bool stayOnScreen)
{
    if (stayOnScreen)
        return;

    for (const auto& label : { lblTrackTitle(), lblArtist(), lblAlbum(), lblTrackInfo() })
        label->setText(std::string());
    lblWatermark()->setText(std::string(AlertTitle));
    lblTimeLeft()->setText(std::string(StoppedTimeText));

    UIView::beginAnimations(std::string(StopCoverAnimation));
    UIView::setAnimationDuration(0.5);
    UIView::setAnimationCurve(UIViewAnimationCurveEaseInOut);
    UIView::setAnimationTransition(
        UIViewAnimationTransitionFlipFromRight, imgNowPlayingCover().Shared(), true);
    imgNowPlayingCover()->setImage(UIImage::imageNamed(IdleCoverImage));
    lblWatermark()->setText(std::string(AlertTitle));
    lblWatermark()->setAlpha(0.12);
    UIView::commitAnimations();

    // Only a revealed track-info area is covered again: a stop before any track was shown would
    // otherwise stretch the queue view past the screen on every stop.
    CGRect queueFrame = vwQueueAndControls()->frame();
    const bool revealed = queueFrame.origin.y != 0;
    if (revealed) {
        queueFrame.size.height += TrackInfoRevealPoints;
        vwQueueAndControls()->setFrame(queueFrame);
    }
    UIView::beginAnimations(std::string(StopTrackInfoAnimation));
    UIView::setAnimationDuration(1.0);
    UIView::setAnimationCurve(UIViewAnimationCurveEaseInOut);
    vwTrackInfo()->setAlpha(0.0);
    if (revealed) {
        queueFrame.origin = CGPointMake(0, 0);
        vwQueueAndControls()->setFrame(queueFrame);
    }
    UIView::commitAnimations();

    // Nothing else shows the cover of the stopped track, so its bitmap goes at once.
    if (const UIImageRef& shown = imgNowPlaying2()->image())
        shown->release();
    imgNowPlaying2()->setImage(nullptr);
    imgNowPlaying2()->setImage(UIImage::imageNamed(NoCoverImage));

    // The next track's cover loads even when it is the one shown before the stop.
    SetShownCoverId(std::string());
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
        if (p && playState == 1 && !p->paused && !bufferStalled)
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
