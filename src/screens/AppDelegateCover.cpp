// The covers of the now-playing views: fetched on the caller's thread, shown on the main thread.

#include "core/AppDelegate.h"

#include "core/DocumentsLayout.h"
#include "platform/foundation/AutoreleasePool.h"
#include "platform/foundation/Documents.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "screens/CoverArt.h"

#include <mutex>

using namespace platform;

namespace {

// Held while the views change and while a load compares its cover with the one shown, so a load
// never skips on the strength of a cover that a stale action is about to replace.
std::mutex coverShownMutex;

bool CachingCovers(std::int64_t cacheLimitGb, std::int64_t reserveBytes)
{
    std::int64_t boundBytes = 0;
    if (__builtin_mul_overflow(cacheLimitGb, std::int64_t { 1'000'000'000 }, &boundBytes))
        return cacheLimitGb > 0;
    return boundBytes >= reserveBytes;
}

void ShowSmallCover(const Ref<UIImageView>& view, const UIImageRef& image, bool animated)
{
    UIImageRef scaled = ScaleImage(image, SmallCoverSide, SmallCoverSide);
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

// The three now-playing views show the image. Main thread.
void ShowCovers(AppDelegate& app, const UIImageRef& image, bool animated)
{
    ShowSmallCover(app.imgNowPlayingCover(), image, animated);
    const auto large = app.imgNowPlaying2();
    if (const UIImageRef previous = large->image())
        previous->release();
    large->setImage({});
    large->setImage(ScaleImage(image, LargeCoverSide, LargeCoverSide));
    ShowReflection(app.imgNowPlaying2Reflection(), image);
}

} // namespace

UIImageRef AppDelegate::FetchCoverImage(std::string_view coverId, bool useDefault)
{
    AutoreleasePool pool;
    CoverSource source;
    try {
        source.caching = CachingCovers(cacheLimitGb.load(), cacheReserveBytes);
        // Blank ids make no request, so they need no room either.
        if (source.caching && !Trim(coverId).empty())
            MakeCacheRoom(cacheReserveBytes);
        source.account = Account();
        source.cacheFolder = DocumentsFolder() / CoverCacheFolder;
    } catch (...) {
        return useDefault ? UIImage::imageNamed(NoCoverImage) : UIImageRef();
    }
    return ::FetchCoverImage(source, coverId, useDefault);
}

void AppDelegate::LoadCoverArt()
{
    try {
        AutoreleasePool pool;
        const auto item = currentItem.load();
        if (!item)
            return;
        {
            std::lock_guard lock(coverShownMutex);
            if (item->coverId == ShownCoverId())
                return;
        }
        const UIImageRef image = FetchCoverImage(item->coverId, true);
        const auto stillCurrent = [&] {
            const auto now = currentItem.load();
            return now && now->entryId == item->entryId;
        };
        if (!stillCurrent())
            return;
        RunLoop::Main().PostAndWait([&] {
            // The entry may have changed while this waited for the main thread.
            std::lock_guard lock(coverShownMutex);
            if (!stillCurrent())
                return;
            SetShownCoverId(item->coverId);
            ShowCovers(*this, image, true);
        });
    } catch (...) {
        // The views keep the cover they show.
    }
}

void AppDelegate::ReloadCoverArt()
{
    try {
        AutoreleasePool pool;
        const std::int32_t index = currentIndex;
        if (index == -1)
            return;
        std::string coverId;
        {
            std::lock_guard lock(queue->monitor);
            coverId = queue->items.at(static_cast<std::size_t>(index))->coverId;
        }
        const UIImageRef image = FetchCoverImage(coverId, true);
        std::lock_guard lock(coverShownMutex);
        ShowCovers(*this, image, false);
        SetShownCoverId(std::move(coverId));
    } catch (...) {
        // The views keep the cover they show.
    }
}
