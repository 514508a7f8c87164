// The controller's side of the audio cache bound.

#include "core/AppDelegate.h"

#include "core/NavItem.h"
#include "playback/AudioCache.h"
#include "playback/StreamingPlayback.h"

bool AppDelegate::MakeCacheRoom(std::int64_t bytesNeeded)
{
    // The tracks of both players stay: one plays, and may be read again by a seek, the other is
    // about to.
    KeptCacheFiles kept;
    for (const auto& slot : { player.load(), nextPlayer.load() }) {
        if (!slot || !slot->item)
            continue;
        kept.push_back(slot->item->id);
        kept.push_back(slot->item->id + std::string(PartialFileSuffix));
    }
    return ::MakeCacheRoom(AudioCacheFolderPath(), cacheLimitGb.load(), bytesNeeded, kept).made;
}
