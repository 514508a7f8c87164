// The controller's side of the audio cache bound.

#include "core/AppDelegate.h"

#include "playback/AudioCache.h"

void AppDelegate::MakeCacheRoom(std::int64_t bytesNeeded)
{
    ::MakeCacheRoom(AudioCacheFolderPath(), cacheLimitGb.load(), bytesNeeded);
}
