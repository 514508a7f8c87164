/*
 * Picks the queue index to play before or after the current entry from a snapshot passed in,
 * following the repeat mode, with -1 for none.
 */
#include "playback/NextTrackRule.h"

int GetAdjacentIndex(const QueuePosition& at, bool previous, bool restartIfPlayed)
{
    if (at.queueCount <= 0)
        return -1;
    if (!at.hasPlayer || at.currentIndex == -1)
        return 0;
    const int c = at.currentIndex;
    const int last = at.queueCount - 1;
    if (previous) {
        // Once more than RestartAfterSeconds have played, previous restarts the current entry: at
        // 7 seconds into entry 2 it returns 2.
        if (restartIfPlayed && at.positionSeconds > RestartAfterSeconds)
            return c;
        switch (at.repeatMode) {
        case RepeatOff:
            return c - 1 < 0 ? -1 : c - 1;
        case RepeatOne:
            return c;
        case RepeatAll:
            return c - 1 < 0 ? last : c - 1;
        default:
            return c;
        }
    }
    switch (at.repeatMode) {
    case RepeatOff:
        return c + 1 > last ? -1 : c + 1;
    case RepeatOne:
        return c;
    case RepeatAll:
        // When repeating all, the last entry wraps to the first: entry 3 of 4 gives 0.
        return c + 1 > last ? 0 : c + 1;
    default:
        return c;
    }
}

int GetNextIndex(const QueuePosition& at) { return GetAdjacentIndex(at, false, true); }
