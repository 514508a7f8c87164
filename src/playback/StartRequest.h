#pragma once

#include <cstdint>

// The argument of a start worker (PlaybackController::RunStartTrack).
struct StartRequest {
    std::int32_t index = -1; // the queue entry to start
    bool toggle = false; // a play/pause toggle: pauses or resumes what plays, else starts
    bool prefetch = false; // start the entry held, as the player that fetches ahead
    float startFraction = 0.0f; // where in the track to begin, 0.0 to 1.0
    bool stopFirst = false; // stop playback (staying on screen) before starting
    // The queue moving on by itself at a track's end: the user's last play request goes on.
    bool continuing = false;
};
