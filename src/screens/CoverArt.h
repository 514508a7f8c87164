#pragma once

#include "core/RequestScheme.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIImageView.h"

#include <filesystem>
#include <string_view>
#include <vector>

// The file of the cover cache that holds a cover downloaded while caching is off (or whose id
// can't name a file). Its leading dot keeps it apart from the server's cover ids.
inline constexpr std::string_view CoverScratchFile = ".scratch-cover";
// The bundle image shown for an item without a cover or when its cover can't be had.
inline constexpr std::string_view NoCoverImage = "NoCoverImage";
// The bundle image laid over the mirrored cover: it fades the reflection out towards its foot.
inline constexpr std::string_view ReflectionOverlayImage = "ReflectionOverlay";
// The animation that flips the small cover over to a new one.
inline constexpr std::string_view CoverFlipAnimation = "CoverFlip";

// Bitmap sides of the queue screen's small cover and of the large now-playing cover.
inline constexpr platform::CGFloat SmallCoverSide = 74;
inline constexpr platform::CGFloat LargeCoverSide = 320;

// A cover fetched away from the main thread, with the squares it is shown at.
struct FetchedCover {
    platform::UIImageRef image; // as fetched: NoCoverImage or nothing when there is none
    std::vector<platform::UIImageRef> squares; // image scaled to each side asked for, in order
};

// Where a cover comes from and whether it is kept.
struct CoverSource {
    ServerAccount account;
    std::filesystem::path cacheFolder; // created when missing
    bool caching = false;
};

// The image of a cover id: from the cache when caching is on and the cover is there, else from
// the server (keep-alive off, 10 s time-out, at most CoverLimitBytes). Only a body that decodes
// as an image is stored, under the cover id and only when the id can name a file; a cached file
// that doesn't decode is deleted and fetched again. With caching off the body goes through
// CoverScratchFile and nothing is stored under the id. An id that is empty after trimming makes
// no request. Every failure gives the bundle's NoCoverImage when useDefault, else nothing.
// Blocks the calling thread for the download; any thread.
platform::UIImageRef FetchCoverImage(
    const CoverSource& source, std::string_view coverId, bool useDefault = false);

// The image drawn stretched into a new premultiplied RGBA bitmap of width × height pixels (both
// truncated toward zero); its top stays on top. Nothing for nothing or an unusable size. Any
// thread.
platform::UIImageRef ScaleImage(
    const platform::UIImageRef& image, platform::CGFloat width, platform::CGFloat height);

// Shows the cover's mirrored reflection: the unscaled image in the view, mirrored top to bottom
// about the view's centre by its transform. The image the view held before is released, since
// nothing else shows it. Main thread.
void ShowReflection(
    const platform::Ref<platform::UIImageView>& view, const platform::UIImageRef& image);
