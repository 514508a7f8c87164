#pragma once

#include <string_view>

// What the now-playing display shows once playback has stopped.

// The time text of a stopped player (the queue screen's time label and both time labels of the
// second screen).
inline constexpr std::string_view StoppedTimeText = "-:--";

// Identifiers of the two animation blocks of the stop display reset.
inline constexpr std::string_view StopCoverAnimation = "StopCoverAnimation";
inline constexpr std::string_view StopTrackInfoAnimation = "StopTrackInfoAnimation";

// How far the queue view slides down to uncover the track information while a track is shown;
// the stop display reset slides it back.
inline constexpr double TrackInfoRevealPoints = 107;
