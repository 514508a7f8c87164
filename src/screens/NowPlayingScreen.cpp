// The now-playing screens: the track shown on the queue screen and on the second screen, the
// once-a-second refresh of times, seek slider and buffer labels, the information panel and its
// header, the favourite mark, the display reset once playback stops, and the bundle images the
// buttons get at launch.

#include "screens/NowPlayingScreen.h"

#include "core/AppDelegate.h"
#include "core/DocumentsLayout.h"
#include "core/FileNames.h"
#include "core/StateFiles.h"
#include "platform/foundation/AutoreleasePool.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/Documents.h"
#include "platform/foundation/Failure.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/TextMeasure.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UISlider.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewController.h"
#include "playback/StopDisplay.h"
#include "playback/StreamingPlayback.h"
#include "playback/TransportImages.h"
#include "screens/Alerts.h"
#include "screens/CoverArt.h"
#include "screens/GeneralAlertDelegate.h"
#include "screens/NowPlaying.h"
#include "screens/NowPlayingTableViewDataSource.h"
#include "screens/TrackNumberText.h"

#include <cassert>
#include <filesystem>
#include <optional>

using namespace platform;

namespace {

// An animation block that is committed however its body ends: a block left open would swallow
// every later animation of the program.
class AnimationBlock {
public:
    AnimationBlock(std::string_view identifier, double seconds, const std::shared_ptr<Object>& app,
        std::string_view didStopSelector)
    {
        UIView::beginAnimations(std::string(identifier));
        try {
            UIView::setAnimationDelegate(app);
            UIView::setAnimationDidStopSelector(std::string(didStopSelector));
            UIView::setAnimationDuration(seconds);
        } catch (...) {
            UIView::commitAnimations();
            throw;
        }
    }
    ~AnimationBlock()
    {
        try {
            UIView::commitAnimations();
        } catch (...) {
            // Only a block that was never begun fails to commit.
            DroppedFailure("committing an animation");
        }
    }
    AnimationBlock(const AnimationBlock&) = delete;
    AnimationBlock& operator=(const AnimationBlock&) = delete;
};

UIImageRef Bundle(std::string_view name) { return UIImage::imageNamed(name); }

void GiveItemImage(const Ref<UIBarButtonItem>& item, std::string_view image, bool titleFirst)
{
    if (titleFirst)
        item->setTitle(std::string());
    item->setImage(Bundle(image));
    if (!titleFirst)
        item->setTitle(std::string());
}

void GiveButtonImage(const Ref<UIButton>& button, std::string_view image, bool titleFirst)
{
    if (titleFirst)
        button->setTitle(std::string(), UIControlStateNormal);
    button->setImage(Bundle(image), UIControlStateNormal);
    if (!titleFirst)
        button->setTitle(std::string(), UIControlStateNormal);
}

// The favourite file of a track, its folder made when missing; nothing for an id that can't name
// a file (such a track is never a favourite).
std::optional<std::filesystem::path> FavoriteFile(const std::string& id)
{
    const auto folder = DocumentsFolder() / FavoritesFolder;
    std::filesystem::create_directories(folder);
    return FileInFolder(folder, id);
}

bool IsFavorite(const NavItem* item)
{
    if (!item)
        return false;
    const auto file = FavoriteFile(item->id);
    return file && std::filesystem::exists(*file);
}

void ShowFavoriteMark(const Ref<UIImageView>& mark, bool favorite)
{
    mark->setImage(Bundle(favorite ? FavoriteOnImage : FavoriteOffImage));
}

// The label at its natural size at the scroll view's origin, and the scroll view scrolls over
// exactly that.
void FitIntoScrollView(const Ref<UILabel>& label, const Ref<UIScrollView>& scroll)
{
    const CGSize size = label->sizeThatFits(CGSizeMake(1, 1));
    label->setFrame(CGRectMake(0, 0, size.width, size.height));
    scroll->setContentSize(size);
}

// The queue's count as the track number text takes it.
std::size_t QueueSize(const NavItemList& queue) { return static_cast<std::size_t>(queue.Count()); }

// The entry at index; fails (ArgumentOutOfRange) when the queue no longer has it.
std::shared_ptr<NavItem> QueueEntryAt(const NavItemList& queue, std::int32_t index)
{
    auto entry = queue.EntryAt(index);
    if (!entry)
        throw Failure(FailureKind::ArgumentOutOfRange, "no queue entry at that index");
    return entry;
}

// The header label with the tag, made once: a missing one, or a view with the tag that is no
// label, gets a new label in the title view.
Ref<UILabel> HeaderLabel(const Ref<UIView>& titleView, int tag, const UIColor& color,
    double fontSize, CGRect frame, const std::optional<std::string>& initialText)
{
    const Ref<UIView> tagged = titleView->viewWithTag(tag);
    if (auto found = tagged.As<UILabel>())
        return found;
    if (tagged)
        tagged->removeFromSuperview();
    auto label = std::make_shared<UILabel>(frame);
    label->setTag(tag);
    label->setTextColor(color);
    label->setFont(UIFont::boldSystemFontOfSize(fontSize));
    label->setTextAlignment(UITextAlignmentCenter);
    label->setBackgroundColor(UIColor::colorWithRed(0, 0, 0, 0));
    if (initialText)
        label->setText(*initialText);
    titleView->addSubview(label);
    return Ref<UILabel>(label);
}

} // namespace

NowPlayingScreen::NowPlayingScreen(AppDelegate& app)
    : app(app)
    , model(app.model)
{
}

NowPlayingScreen::~NowPlayingScreen() = default;

NowPlayingScreen& NowPlayingOf(AppDelegate& app)
{
    if (!app.nowPlayingScreen)
        throw Failure(FailureKind::UsedNothing, "the application has no now-playing screens");
    return dynamic_cast<NowPlayingScreen&>(*app.nowPlayingScreen);
}

std::string NowPlayingScreen::ShownCoverId() const
{
    assert(RunLoop::IsMainThread() && "the shown cover id belongs to the main thread");
    return shownCoverId;
}

void NowPlayingScreen::SetShownCoverId(std::string coverId)
{
    assert(RunLoop::IsMainThread() && "the shown cover id belongs to the main thread");
    shownCoverId = std::move(coverId);
}

void NowPlayingScreen::ShowFetchFailedAlert(const std::string& serverError)
{
    // Shown and waiting alerts are held by the view system alone; once dismissed, this is empty.
    if (!fetchFailedAlert.expired())
        return;
    const bool fromServer = !serverError.empty();
    auto alert = std::make_shared<UIAlertView>(std::string(AlertTitle),
        fromServer ? ServerTextForAlert(serverError) : std::string(NoAnswerMessage),
        std::make_shared<GeneralAlertDelegate>(
            app, fromServer ? AlertKind::ServerError : AlertKind::GeneralFailure),
        std::string(DismissButtonTitle), std::vector<std::string> {});
    alert->show();
    fetchFailedAlert = alert;
}

void NowPlayingScreen::ApplyButtonImages()
{
    try {
        app.imgNowPlayingCover()->setImage(Bundle(IdleCoverImage));
        GiveItemImage(app.btnStop(), StopButtonImage, false);
        GiveItemImage(app.btnPlay(), ButtonImage0, false);
        // Repeat is off at launch.
        GiveItemImage(app.btnRepeat(), RepeatOffImage, false);
        GiveButtonImage(app.btnRepeat2(), RepeatOffImage, false);
        GiveItemImage(app.btnShuffle(), ShuffleButtonImage, false);
        GiveButtonImage(app.btnShuffle2(), ShuffleButtonImage, false);
        app.imgWatermark()->setImage(Bundle(WatermarkImage));
        GiveItemImage(app.btnEdit(), EditButtonImage, true);
        GiveItemImage(app.btnArtists(), ArtistsButtonImage, true);
        GiveItemImage(app.btnPlaylists(), PlaylistsButtonImage, true);
        GiveItemImage(app.btnSearch(), SearchButtonImage, true);
        GiveItemImage(app.btnClearQueue(), ClearQueueButtonImage, true);
        GiveButtonImage(app.btnSkipNext(), SkipNextButtonImage, true);
        GiveButtonImage(app.btnSkipPrevious(), SkipPreviousButtonImage, true);
        GiveButtonImage(app.btnPause2(), ButtonImage7, true);
        GiveItemImage(app.btnShowPlaylist(), ShowPlaylistButtonImage, true);
        app.imgReflectionEffect()->setImage(Bundle(ReflectionOverlayImage));
        GiveItemImage(app.btnSettings(), SettingsButtonImage, true);
    } catch (...) {
        // The controls left over keep the look of the interface file.
        DroppedFailure("the transport's button images");
    }
}

void NowPlayingScreen::OnNowPlayingCoverTouched(const Ref<Object>&)
{
    AutoreleasePool pool;
    try {
        if (model.currentIndex == -1)
            return;
        const Ref<UIViewController> screen = app.vcNowPlaying2();
        screen->setModalTransitionStyle(UIModalTransitionStyleCrossDissolve);
        app.ncMain()->presentModalViewController(screen.Shared(), true);

        // Every presentation starts with the panel out of sight.
        CGRect panel = app.vwInfo2()->frame();
        panel.origin = CGPointMake(0, -panel.size.height);
        app.vwInfo2()->setFrame(panel);

        app.btnSkipNext()->setEnabled(true);
        app.btnSkipPrevious()->setEnabled(true);
        app.btnPause2()->setEnabled(true);
        app.lblTrack2()->setText(TrackNumberText(model.currentIndex, QueueSize(*model.queue)));
        BuildInfoHeader();
        ShowFavoriteMark(app.imgFavorite2(), IsFavorite(model.currentItem.load().get()));
    } catch (...) {
        // The screen shows what it got so far.
        DroppedFailure("the cover's touch");
    }
}

void NowPlayingScreen::ToggleSongInfoPanel(const Ref<Object>&)
{
    try {
        CGRect target = app.vwInfo2()->frame();
        const bool shown = target.origin.y == InfoPanelShownY;
        target.origin = CGPointMake(0, shown ? -target.size.height : InfoPanelShownY);
        AnimationBlock block(shown ? InfoPanelHideAnimation : InfoPanelShowAnimation,
            InfoPanelSlideSeconds, app.SharedAs<AppDelegate>(), InfoPanelDidStopSelector);
        app.vwInfo2()->setFrame(target);
    } catch (...) {
        // The panel stays where it is.
        DroppedFailure("the song info panel");
    }
}

void NowPlayingScreen::OnHideSongInfoTouched(const Ref<Object>& sender)
{
    ToggleSongInfoPanel(sender);
}

void NowPlayingScreen::ShowHideInfo2Complete(const std::any&, const std::any&)
{
    BuildInfoHeader();
}

void NowPlayingScreen::BuildInfoHeader()
{
    try {
        const Ref<UINavigationItem> item = app.navItemNowPlaying2();
        if (!item->titleView()) {
            auto made
                = std::make_shared<UIView>(CGRectMake(0, 0, InfoHeaderWidth, InfoHeaderHeight));
            made->setBackgroundColor(UIColor::colorWithRed(0, 0, 0, 0));
            item->setTitleView(made);
        }
        const Ref<UIView> header = item->titleView();
        header->setHidden(false);

        const CGRect frame = header->frame();
        const double w = frame.size.width;
        const auto artist = HeaderLabel(header, InfoHeaderArtistTag, UIColor::lightGrayColor(), 12,
            CGRectMake(0, -2, w, 13), std::nullopt);
        const auto title = HeaderLabel(header, InfoHeaderTitleTag, UIColor::whiteColor(), 11,
            CGRectMake(0, 11, w, 13), std::nullopt);
        const auto album = HeaderLabel(header, InfoHeaderAlbumTag, UIColor::lightGrayColor(), 11,
            CGRectMake(0, 24, w, 13), std::nullopt);
        const auto caption = HeaderLabel(header, InfoHeaderCaptionTag, UIColor::whiteColor(), 20,
            CGRectMake(frame.origin.x, -2, w, frame.size.height), std::string(AlertTitle));

        const auto entry = model.currentItem.load();
        artist->setText(entry ? entry->artist : std::string());
        title->setText(entry ? entry->title : std::string());
        album->setText(entry ? entry->album : std::string());

        const bool panelShown = app.vwInfo2()->frame().origin.y == InfoPanelShownY;
        caption->setHidden(!panelShown);
        artist->setHidden(panelShown);
        title->setHidden(panelShown);
        album->setHidden(panelShown);
        item->setTitle(std::string());
    } catch (...) {
        // The header keeps what it showed.
        DroppedFailure("the now-playing header");
    }
}

void NowPlayingScreen::PostNowPlayingUpdate(const std::shared_ptr<StreamingPlayback>& startedPlayer)
{
    AutoreleasePool pool;
    try {
        if (!model.player.load())
            return;
        // Decided on the main thread, where a stop's display steps run too.
        RunLoop::Main().PostAndWait([&] {
            if (!startedPlayer || !startedPlayer->dismissed)
                UpdateNowPlayingInfo();
        });
    } catch (...) {
        // The screens keep the entry they showed.
        DroppedFailure("the now-playing update");
    }
}

void NowPlayingScreen::UpdateNowPlayingInfo()
{
    const auto entry = model.currentItem.load();
    const auto shown = model.player.load();
    if (!entry || !shown)
        throw Failure(FailureKind::UsedNothing, "no current entry or player to show");

    app.lblTrackTitle()->setText(entry->title + std::string(TitleSuffix));
    app.sldSeek()->setValue(0);
    app.sldSeek()->setEnabled(false);
    BuildInfoHeader();
    app.lblTitle2()->setText(entry->title);
    FitIntoScrollView(app.lblTitle2(), app.svTitle2());

    // A long title keeps its font and is scrolled by hand.
    const Ref<UILabel> title = app.lblTrackTitle();
    title->setAdjustsFontSizeToFitWidth(false);
    CGSize titleSize = sizeWithFont(title->text(), title->font());
    titleSize.width += TitleWidthPadding;
    title->setFrame(CGRectMake(0, 0, titleSize.width, titleSize.height));
    app.scrollviewTitleTrack()->setContentSize(titleSize);

    app.lblWatermark()->setText(entry->title);
    app.lblArtist()->setText(entry->artist);
    app.lblArtist2()->setText(entry->artist);
    FitIntoScrollView(app.lblArtist2(), app.svArtist2());
    app.lblAlbum()->setText(entry->album);
    app.lblAlbum2()->setText(entry->album);
    FitIntoScrollView(app.lblAlbum2(), app.svAlbum2());
    app.lblGenre2()->setText(entry->genre);
    FitIntoScrollView(app.lblGenre2(), app.svGenre2());
    app.lblYear2()->setText(entry->year);
    app.lblBitrate2()->setText(
        std::to_string(ShownBitRate(entry->bitRate)) + std::string(BitrateSuffix));

    shown->durationSeconds = entry->durationSeconds;
    shown->positionSeconds
        = static_cast<int>(shown->progress.load() * static_cast<double>(entry->durationSeconds));
    const int position = shown->positionSeconds;
    const int duration = shown->durationSeconds;
    app.lblTimeLeft()->setText(ElapsedTotalText(position, duration));
    app.lblSongTime2()->setText(MinutesSecondsText(position));
    app.lblRemainingTime2()->setText(RemainingText(duration - position));
    app.lblTotalTime2()->setText(MinutesSecondsText(entry->durationSeconds));
    app.lblTimeLabel()->setHidden(false);

    // Only the first track after an idle time uncovers the track information; later ones find
    // the queue view already moved down.
    const Ref<UIView> queueView = app.vwQueueAndControls();
    CGRect queueFrame = queueView->frame();
    if (queueFrame.origin.y == 0) {
        AnimationBlock block(TrackInfoAnimation, TrackInfoRevealSeconds,
            app.SharedAs<AppDelegate>(), TrackInfoDidStopSelector);
        queueFrame.origin = CGPointMake(0, TrackInfoRevealPoints);
        queueView->setFrame(queueFrame);
        app.vwTrackInfo()->setAlpha(1);
    }

    app.lblTrackInfo()->setText(TrackInfoText(entry->bitRate, entry->genre));
    ShowFavoriteMark(app.imgFavorite2(), IsFavorite(entry.get()));
    app.lblTrack2()->setText(TrackNumberText(model.currentIndex, QueueSize(*model.queue)));
    if (app.playback)
        app.playback->SetButtonImage(app.btnPlay(), TransportImage::PauseWhilePlaying);
}

void NowPlayingScreen::ShowTrackInfoAnimationStopped(const std::any&, const std::any&)
{
    RunLoop::Main().PostAndWait([&] { ScrollQueueToCurrent(); });
}

void NowPlayingScreen::ScrollQueueToCurrent()
{
    // The view moved down by the reveal; shortening it keeps its lower edge (the toolbars) where
    // it was.
    const Ref<UIView> queueView = app.vwQueueAndControls();
    CGRect frame = queueView->frame();
    frame.size.height -= TrackInfoRevealPoints;
    queueView->setFrame(frame);
    if (const std::int32_t index = model.currentIndex; index > -1)
        app.tblQueue()->scrollToRowAtIndexPath(
            NSIndexPath::indexPathForRow(index, 0), UITableViewScrollPositionMiddle, true);
}

void NowPlayingScreen::UpdateProgressDisplay()
{
    const auto shown = model.player.load();
    if (shown && shown->started && !shown->paused && !shown->disposed
        && shown->positionSeconds < shown->durationSeconds)
        ++shown->positionSeconds;

    if (shown && shown->started && !shown->disposed) {
        const int position = shown->positionSeconds;
        const int duration = shown->durationSeconds;
        app.lblTimeLeft()->setText(ElapsedTotalText(position, duration));
        app.lblSongTime2()->setText(MinutesSecondsText(position));
        app.lblRemainingTime2()->setText(RemainingText(duration - position));

        // Seeking restarts the track from its cache file, so only a track that is all there
        // can be sought.
        const Ref<UISlider> seek = app.sldSeek();
        if (shown->fullyCached) {
            seek->setEnabled(true);
            seek->setUserInteractionEnabled(true);
        } else {
            seek->setEnabled(false);
        }
        if (duration == 0) {
            seek->setValue(SeekValueWithoutDuration);
            seek->setEnabled(false);
        } else if (!seek->isTracking()) {
            seek->setValue(static_cast<float>(double(position) / double(duration)));
        }
        app.lblBuffer()->setText(shown->StatusText());
    }

    const auto ahead = model.nextPlayer.load();
    if (ahead && !ahead->disposed) {
        app.lblNextBuffer()->setText(ahead->StatusText());
        return;
    }
    // Repeating one entry, or a whole queue of one, fetches nothing ahead: the label keeps what
    // the stream worker copied into it.
    const std::int32_t mode = model.repeatMode;
    if (mode == 0 || (mode == 2 && QueueSize(*model.queue) > 1))
        app.lblNextBuffer()->setText(std::string(BufferPlaceholder));
}

void NowPlayingScreen::PostProgressUpdate()
{
    try {
        RunLoop::Main().PostAndWait([&] { UpdateProgressDisplay(); });
    } catch (...) {
        // The next tick tries again.
        DroppedFailure("the progress update");
    }
}

void NowPlayingScreen::OnFavoriteTouched(const Ref<Object>&)
{
    AutoreleasePool pool;
    const Ref<UIButton> button = app.btnFavorite2();
    try {
        button->setEnabled(false);
        const auto entry = QueueEntryAt(*model.queue, model.currentIndex);
        const auto file = FavoriteFile(entry->id);
        if (file && !std::filesystem::exists(*file)) {
            ShowFavoriteMark(app.imgFavorite2(), true);
            SaveNavItem(*entry, *file);
        } else {
            ShowFavoriteMark(app.imgFavorite2(), false);
            if (file)
                std::filesystem::remove(*file);
        }
    } catch (...) {
        // The mark shows what it showed before the failing step.
        DroppedFailure("the favourite mark");
    }
    try {
        // Enabled again on every path: nothing else would ever enable it.
        button->setEnabled(true);
    } catch (...) {
        // No button to enable.
        DroppedFailure("the favourite button");
    }
}

void NowPlayingScreen::ResetStopDisplay(bool stayOnScreen)
{
    if (stayOnScreen)
        return;

    for (const auto& label :
        { app.lblTrackTitle(), app.lblArtist(), app.lblAlbum(), app.lblTrackInfo() })
        label->setText(std::string());
    app.lblWatermark()->setText(std::string(AlertTitle));
    app.lblTimeLeft()->setText(std::string(StoppedTimeText));

    UIView::beginAnimations(std::string(StopCoverAnimation));
    UIView::setAnimationDuration(0.5);
    UIView::setAnimationCurve(UIViewAnimationCurveEaseInOut);
    UIView::setAnimationTransition(
        UIViewAnimationTransitionFlipFromRight, app.imgNowPlayingCover().Shared(), true);
    app.imgNowPlayingCover()->setImage(UIImage::imageNamed(IdleCoverImage));
    app.lblWatermark()->setText(std::string(AlertTitle));
    app.lblWatermark()->setAlpha(0.12);
    UIView::commitAnimations();

    // Only a revealed track-info area is covered again: a stop before any track was shown would
    // otherwise stretch the queue view past the screen on every stop.
    CGRect queueFrame = app.vwQueueAndControls()->frame();
    const bool revealed = queueFrame.origin.y != 0;
    if (revealed) {
        queueFrame.size.height += TrackInfoRevealPoints;
        app.vwQueueAndControls()->setFrame(queueFrame);
    }
    UIView::beginAnimations(std::string(StopTrackInfoAnimation));
    UIView::setAnimationDuration(1.0);
    UIView::setAnimationCurve(UIViewAnimationCurveEaseInOut);
    app.vwTrackInfo()->setAlpha(0.0);
    if (revealed) {
        queueFrame.origin = CGPointMake(0, 0);
        app.vwQueueAndControls()->setFrame(queueFrame);
    }
    UIView::commitAnimations();

    // Nothing else shows the cover of the stopped track, so its bitmap goes at once.
    if (const UIImageRef& shown = app.imgNowPlaying2()->image())
        shown->release();
    app.imgNowPlaying2()->setImage(nullptr);
    app.imgNowPlaying2()->setImage(UIImage::imageNamed(NoCoverImage));

    // The next track's cover loads even when it is the one shown before the stop.
    SetShownCoverId(std::string());
}
