#include "screens/CoverArt.h"

#include "core/FileNames.h"
#include "core/ServerInterface.h"
#include "platform/foundation/Failure.h"
#include "platform/foundation/Text.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/ImageFormat.h"
#include "platform/net/HttpLimits.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace platform;

namespace {

// Every download without caching goes through the one scratch file; the lock keeps a second
// fetch from replacing it before the first has loaded its image.
std::mutex scratchMutex;

UIImageRef Fallback(bool useDefault)
{
    return useDefault ? UIImage::imageNamed(NoCoverImage) : UIImageRef();
}

// The whole reply body, under the pace and size limits of every whole-body load, so a server
// that trickles a cover can't hold a pool thread much past the cover's time-out.
std::string DownloadCover(const CoverSource& source, std::string_view coverId)
{
    HttpRequest request(IdRequestAddress(CoverImageRequestTemplate, source.account, coverId));
    request.SetKeepAlive(false);
    request.SetTimeout(CoverTimeout);
    return LoadBody(request, CoverLimitBytes);
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out)
        throw Failure(FailureKind::Io, "cannot write a cover file");
}

// Stores the body under its cover id only once it decodes, so neither a reply that is no image
// nor a half-written file ever reaches the id; a unique name keeps concurrent fetches apart.
UIImageRef StoreCover(const fs::path& folder, const fs::path& named, const std::string& body)
{
    std::string pattern = (folder / ".download-XXXXXX").string();
    int descriptor = mkstemp(pattern.data());
    if (descriptor < 0)
        throw Failure(FailureKind::Io, "cannot make a cover download file");
    close(descriptor);
    const fs::path temporary = pattern;
    try {
        WriteFile(temporary, body);
        UIImageRef image = UIImage::imageWithContentsOfFile(temporary);
        if (image)
            fs::rename(temporary, named);
        else
            fs::remove(temporary);
        return image;
    } catch (...) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw;
    }
}

UIImageRef LoadThroughScratch(const fs::path& folder, const std::string& body)
{
    const fs::path scratch = folder / CoverScratchFile;
    std::lock_guard lock(scratchMutex);
    WriteFile(scratch, body);
    UIImageRef image = UIImage::imageWithContentsOfFile(scratch);
    if (!image)
        fs::remove(scratch);
    return image;
}

UIImageRef FetchOrFail(const CoverSource& source, std::string_view coverId)
{
    fs::create_directories(source.cacheFolder);
    // An id that can't name a file is fetched and shown as with caching off, never stored.
    const auto named = FileInFolder(source.cacheFolder, coverId);
    const bool store = source.caching && named;
    if (store && fs::exists(*named)) {
        if (UIImageRef cached = UIImage::imageWithContentsOfFile(*named))
            return cached;
        // A cached file that doesn't decode would block this cover for good.
        fs::remove(*named);
    }
    const std::string body = DownloadCover(source, coverId);
    if (body.empty())
        return {};
    return store ? StoreCover(source.cacheFolder, *named, body)
                 : LoadThroughScratch(source.cacheFolder, body);
}

} // namespace

UIImageRef FetchCoverImage(const CoverSource& source, std::string_view coverId, bool useDefault)
{
    if (Trim(coverId).empty())
        return Fallback(useDefault);
    try {
        if (UIImageRef image = FetchOrFail(source, coverId))
            return image;
    } catch (const std::exception&) {
        // Unreachable server, time-out, oversized body, file error: the cover is just missing.
    }
    return Fallback(useDefault);
}

UIImageRef ScaleImage(const UIImageRef& image, CGFloat width, CGFloat height)
{
    if (!image || !image->CGImage() || !(width >= 1) || !(height >= 1) || !(width <= MaxImageSide)
        || !(height <= MaxImageSide))
        return {};
    const auto pixelsWide = static_cast<std::size_t>(width);
    const auto pixelsHigh = static_cast<std::size_t>(height);
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    CGContextRef context = CGBitmapContextCreate(
        nullptr, pixelsWide, pixelsHigh, 8, 4 * pixelsWide, space, kCGImageAlphaPremultipliedLast);
    CGColorSpaceRelease(space);
    if (!context)
        return {};
    CGContextDrawImage(context, CGRectMake(0, 0, width, height), image->CGImage());
    UIImageRef scaled = UIImage::imageWithCGImage(CGBitmapContextCreateImage(context));
    CGContextRelease(context);
    return scaled;
}

void ShowReflection(const Ref<UIImageView>& view, const UIImageRef& image)
{
    if (const UIImageRef previous = view->image(); previous && previous.Get() != image.Get())
        previous->release();
    view->setImage({});
    view->setImage(image);
    view->setTransform(CGAffineTransformMakeScale(1, -1));
}
