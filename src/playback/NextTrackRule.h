#pragma once

// Which queue entry plays next or before: the rule behind the skip buttons and the end of a
// track. Pure; the controller reads its fields once, under the queue lock, and passes them in.

enum RepeatMode : int {
    RepeatOff = 0, // the end of the queue stops playback
    RepeatOne = 1, // the current entry again
    RepeatAll = 2, // wrap around the queue
};

// A previous-track request after more than this many seconds shown restarts the current entry.
inline constexpr int RestartAfterSeconds = 5;

struct QueuePosition {
    int queueCount = 0;
    int currentIndex = -1; // -1: no current entry
    bool hasPlayer = false; // whether a player was ever started for the current entry
    int positionSeconds = 0; // seconds shown by the current player
    int repeatMode = RepeatOff;
};

// The index to play, or -1 for none. `previous` asks for the entry before; `restartIfPlayed`
// lets a previous request restart an entry that has played for a while.
int GetAdjacentIndex(const QueuePosition& at, bool previous, bool restartIfPlayed = true);

// The entry after the current one.
int GetNextIndex(const QueuePosition& at);
