// The covers of the now-playing views: fetched on a pool thread, shown on the main thread when
// they arrive. Nothing here waits for the network on the main thread.

#include "screens/NowPlayingScreen.h"

#include "core/AppDelegate.h"
#include "core/DocumentsLayout.h"
#include "core/FileNames.h"
#include "platform/foundation/AutoreleasePool.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/Documents.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/ThreadPool.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIView.h"
#include "screens/CoverArt.h"

#include <filesystem>
#include <optional>
#include <system_error>

using namespace platform;

namespace {

// The small and the large cover, in the order ShowCovers takes them.
const std::vector<CGFloat> NowPlayingSides { SmallCoverSide, LargeCoverSide };

bool CachingCovers(std::int64_t cacheLimitGb, std::int64_t reserveBytes)
{
    std::int64_t boundBytes = 0;
    if (__builtin_mul_overflow(cacheLimitGb, std::int64_t { 1'000'000'000 }, &boundBytes))
        return cacheLimitGb > 0;
    return boundBytes >= reserveBytes;
}

UIImageRef Fallback(bool useDefault)
{
    return useDefault ? UIImage::imageNamed(NoCoverImage) : UIImageRef();
}

// The account, cache folder and caching switch as they are now. Read where they are written
// (the main thread, for the controller's own fetches), so a fetch never sees a half-changed
// profile.
CoverSource CurrentCoverSource(const AppDelegate& app)
{
    CoverSource source;
    source.caching = CachingCovers(app.model.cacheLimitGb.load(), app.model.cacheReserveBytes);
    source.account = app.model.Account();
    source.cacheFolder = DocumentsFolder() / CoverCacheFolder;
    return source;
}

// Blocks for the download.
UIImageRef FetchWith(
    AppDelegate& app, const CoverSource& source, std::string_view coverId, bool useDefault)
{
    try {
        // Blank ids make no request, so they need no room either.
        if (source.caching && !Trim(coverId).empty())
            app.MakeCacheRoom(app.model.cacheReserveBytes);
    } catch (...) {
        return Fallback(useDefault);
    }
    return ::FetchCoverImage(source, coverId, useDefault);
}

void ShowSmallCover(const Ref<UIImageView>& view, UIImageRef scaled, bool animated)
{
    if (!animated) {
        if (const UIImageRef previous = view->image())
            previous->release();
        view->setImage({});
        view->setImage(std::move(scaled));
        return;
    }
    // The flip shows the old cover turning over, so it stays whole until the view lets it go.
    UIView::beginAnimations(std::string(CoverFlipAnimation));
    try {
        UIView::setAnimationDuration(0.5);
        UIView::setAnimationCurve(UIViewAnimationCurveEaseInOut);
        UIView::setAnimationTransition(UIViewAnimationTransitionFlipFromRight, view.Shared(), true);
        view->setImage(std::move(scaled));
    } catch (...) {
        UIView::commitAnimations();
        throw;
    }
    UIView::commitAnimations();
}

// The three now-playing views show the cover. Main thread.
void ShowCovers(AppDelegate& app, const FetchedCover& cover, bool animated)
{
    ShowSmallCover(app.imgNowPlayingCover(), cover.squares.at(0), animated);
    const auto large = app.imgNowPlaying2();
    if (const UIImageRef previous = large->image())
        previous->release();
    large->setImage({});
    large->setImage(cover.squares.at(1));
    ShowReflection(app.imgNowPlaying2Reflection(), cover.image);
}

// Whether the cover can be shown at once: none to fetch, or one in the cover cache. Any thread.
bool CoverAtHand(const AppDelegate& app, std::string_view coverId)
{
    if (Trim(coverId).empty())
        return true;
    try {
        const CoverSource source = CurrentCoverSource(app);
        const auto named = FileInFolder(source.cacheFolder, coverId);
        std::error_code error;
        return source.caching && named && std::filesystem::exists(*named, error);
    } catch (...) {
        return false;
    }
}

// The default cover on the three views while the entry's own is on its way (no cover is shown
// by id meanwhile). Main thread.
void ShowDefaultCovers(AppDelegate& app)
{
    FetchedCover cover;
    cover.image = UIImage::imageNamed(NoCoverImage);
    for (CGFloat side : NowPlayingSides)
        cover.squares.push_back(ScaleImage(cover.image, side, side));
    ShowCovers(app, cover, false);
}

} // namespace

UIImageRef NowPlayingScreen::FetchCoverImage(std::string_view coverId, bool useDefault)
{
    AutoreleasePool pool;
    CoverSource source;
    try {
        source = CurrentCoverSource(app);
    } catch (...) {
        return Fallback(useDefault);
    }
    return FetchWith(app, source, coverId, useDefault);
}

void NowPlayingScreen::LoadCoverAside(std::string coverId, bool useDefault,
    std::vector<CGFloat> sides, std::function<void(const FetchedCover&)> arrived)
{
    std::optional<CoverSource> source;
    try {
        source = CurrentCoverSource(app);
    } catch (...) {
        // No documents folder: the fetch gives the fallback like any other failure.
        DroppedFailure("the cover's documents folder");
    }
    ++coverFetchesInFlight;
    ThreadPool::Run([self = app.SharedAs<AppDelegate>(), this, source = std::move(source),
                        coverId = std::move(coverId), useDefault, sides = std::move(sides),
                        arrived = std::move(arrived)]() mutable {
        std::optional<FetchedCover> cover;
        try {
            AutoreleasePool pool;
            FetchedCover fetched;
            fetched.image
                = source ? FetchWith(*self, *source, coverId, useDefault) : Fallback(useDefault);
            for (CGFloat side : sides)
                fetched.squares.push_back(ScaleImage(fetched.image, side, side));
            cover = std::move(fetched);
        } catch (...) {
            // Nothing to show: the views keep what they show.
            DroppedFailure("fetching a cover");
        }
        RunLoop::Main().Post([self, this, cover = std::move(cover), arrived = std::move(arrived)] {
            --coverFetchesInFlight;
            arrived(cover.value_or(FetchedCover {}));
        });
    });
}

void NowPlayingScreen::LoadCoverArt()
{
    try {
        AutoreleasePool pool;
        const auto item = model.currentItem.load();
        if (!item)
            return;
        const std::string coverId = item->coverId;
        // Looked at on the caller's thread, so a worker's start never has the main thread wait
        // on the disk.
        const bool atHand = CoverAtHand(app, coverId);
        // The shown cover id belongs to the main thread; a worker asks there, but never waits
        // for the image.
        RunLoop::Main().PostAndWait([&] {
            if (coverId == shownCoverId)
                return;
            // The cover of the entry before must not stand beside the new title for as long as
            // the download may take.
            if (!atHand) {
                ShowDefaultCovers(app);
                SetShownCoverId(std::string(NoCoverShownId));
            }
            // One request per cover: a skip within an album while its cover loads waits for the
            // request already out, whose arrival shows it.
            if (!coversLoading.insert(coverId).second)
                return;
            LoadCoverAside(coverId, true, NowPlayingSides,
                [self = app.SharedAs<AppDelegate>(), this, coverId](const FetchedCover& cover) {
                    coversLoading.erase(coverId);
                    try {
                        const auto now = self->model.currentItem.load();
                        // The user or the player moved on to another cover meanwhile, or another
                        // load has shown this one already.
                        if (!now || now->coverId != coverId || coverId == shownCoverId
                            || cover.squares.empty())
                            return;
                        shownCoverId = coverId;
                        ShowCovers(*self, cover, true);
                    } catch (...) {
                        // The views keep the cover they show.
                        DroppedFailure("showing the loaded cover");
                    }
                });
        });
    } catch (...) {
        // The views keep the cover they show.
        DroppedFailure("loading the cover");
    }
}

void NowPlayingScreen::ReloadCoverArt()
{
    try {
        AutoreleasePool pool;
        const std::int32_t index = model.currentIndex;
        if (index == -1)
            return;
        std::shared_ptr<NavItem> entry = model.queue->EntryAt(index);
        if (!entry)
            return;
        LoadCoverAside(entry->coverId, true, NowPlayingSides,
            [self = app.SharedAs<AppDelegate>(), this, entry](const FetchedCover& cover) {
                try {
                    // A reload that lands after a skip would show the cover of a track left
                    // behind.
                    const auto now = self->model.queue->EntryAt(self->model.currentIndex);
                    if (!now || now->entryId != entry->entryId || cover.squares.empty())
                        return;
                    ShowCovers(*self, cover, false);
                    shownCoverId = entry->coverId;
                } catch (...) {
                    // The views keep the cover they show.
                    DroppedFailure("showing the reloaded cover");
                }
            });
    } catch (...) {
        // The views keep the cover they show.
        DroppedFailure("reloading the cover");
    }
}
