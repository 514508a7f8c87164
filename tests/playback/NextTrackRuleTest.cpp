/*
 * Tests the track choice rules against one table: each case gives a queue position and a
 * direction, Ask turns the direction into a call to GetAdjacentIndex or GetNextIndex, and the
 * index returned must match, -1 where nothing is to play. The cases cover empty and unstarted
 * queues, every repeat mode at the ends and middle, the restart after five seconds and modes
 * outside the known ones.
 */
#include "playback/NextTrackRule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// PreviousNoRestart passes false as the third argument; TrackEnd alone goes through GetNextIndex.
enum Direction { Next, Previous, PreviousNoRestart, TrackEnd };

struct RuleCase {
    const char* what;
    QueuePosition at;
    Direction direction;
    int expected;
};

QueuePosition Playing(int count, int current, int repeat, int seconds = 0)
{
    // Fields in order: count, current, true for the flag the "no player" cases set false, seconds,
    // repeat mode.
    return { count, current, true, seconds, repeat };
}

const std::vector<RuleCase> RuleCases = {
    // Nothing queued, nothing started.
    { "empty queue, next", { 0, -1, false, 0, RepeatOff }, Next, -1 },
    { "empty queue, previous", { 0, -1, false, 0, RepeatAll }, Previous, -1 },
    { "empty queue with a stale player", Playing(0, 2, RepeatAll), Next, -1 },
    { "before any start, next", { 4, -1, false, 0, RepeatOff }, Next, 0 },
    { "before any start, previous", { 4, -1, false, 0, RepeatAll }, Previous, 0 },
    { "no player but an index", { 4, 2, false, 30, RepeatOne }, Previous, 0 },
    { "stopped: player kept, no current entry", Playing(4, -1, RepeatOff, 30), Previous, 0 },

    // Next, by repeat mode.
    { "next, off, middle", Playing(4, 1, RepeatOff), Next, 2 },
    { "next, off, last stops", Playing(4, 3, RepeatOff), Next, -1 },
    { "next, one, last", Playing(4, 3, RepeatOne), Next, 3 },
    { "next, one, middle", Playing(4, 1, RepeatOne), Next, 1 },
    { "next, all, middle", Playing(4, 1, RepeatAll), Next, 2 },
    { "next, all, last wraps", Playing(4, 3, RepeatAll), Next, 0 },
    { "next, single entry, off", Playing(1, 0, RepeatOff), Next, -1 },
    { "next, single entry, all", Playing(1, 0, RepeatAll), Next, 0 },
    { "next ignores the position", Playing(4, 1, RepeatOff, 100), Next, 2 },

    // The end of a track asks for the next entry.
    { "track end, off, last stops", Playing(4, 3, RepeatOff, 200), TrackEnd, -1 },
    { "track end, all, last wraps", Playing(4, 3, RepeatAll, 200), TrackEnd, 0 },
    { "track end, one", Playing(4, 2, RepeatOne, 200), TrackEnd, 2 },

    // Previous, by repeat mode, within the first seconds.
    { "previous, off, middle", Playing(4, 2, RepeatOff), Previous, 1 },
    { "previous, off, top", Playing(4, 0, RepeatOff), Previous, -1 },
    { "previous, one", Playing(4, 2, RepeatOne), Previous, 2 },
    { "previous, all, middle", Playing(4, 2, RepeatAll), Previous, 1 },
    { "previous, all, top wraps to the last", Playing(4, 0, RepeatAll), Previous, 3 },

    // The restart rule: more than five seconds shown restarts the entry.
    { "previous at 5 s goes back", Playing(4, 2, RepeatOff, 5), Previous, 1 },
    { "previous at 6 s restarts", Playing(4, 2, RepeatOff, 6), Previous, 2 },
    { "previous at 6 s at the top restarts", Playing(4, 0, RepeatOff, 6), Previous, 0 },
    { "previous at 6 s with repeat all restarts", Playing(4, 0, RepeatAll, 6), Previous, 0 },
    { "previous at 6 s without the restart goes back", Playing(4, 2, RepeatOff, 6),
        PreviousNoRestart, 1 },
    { "previous at 6 s without the restart, top", Playing(4, 0, RepeatOff, 6), PreviousNoRestart,
        -1 },

    // A mode nobody set keeps the current entry.
    { "unknown mode, next", Playing(4, 3, 7), Next, 3 },
    { "unknown mode, previous", Playing(4, 0, -1), Previous, 0 },
};

int Ask(const RuleCase& c)
{
    switch (c.direction) {
    case Next:
        return GetAdjacentIndex(c.at, false);
    case Previous:
        return GetAdjacentIndex(c.at, true);
    case PreviousNoRestart:
        return GetAdjacentIndex(c.at, true, false);
    case TrackEnd:
        return GetNextIndex(c.at);
    }
    // Reached only for a direction outside the enum, which no case uses, and -2 matches no
    // expected value.
    return -2;
}

} // namespace

TEST(NextTrackRule, ChoosesByDirectionRepeatModeAndPosition)
{
    for (const auto& c : RuleCases) {
        // The case description labels any failure with the row it came from.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Ask(c), c.expected);
    }
}
