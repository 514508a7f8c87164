#pragma once

#include <optional>
#include <string_view>

// Bundle images of the play and pause buttons, chosen by number by the playback workers.
inline constexpr std::string_view ButtonImage0 = "play-stopped"; // play button while stopped
inline constexpr std::string_view ButtonImage1 = "pause"; // play button while playing
inline constexpr std::string_view ButtonImage6 = "play-paused"; // play button while paused
inline constexpr std::string_view ButtonImage7 = "pause-large"; // pause button while playing
inline constexpr std::string_view ButtonImage8 = "play-large"; // pause button while paused

// The button image numbers the playback code sets, by the state they show.
namespace TransportImage {
inline constexpr int PlayWhileStopped = 0; // btnPlay
inline constexpr int PauseWhilePlaying = 1; // btnPlay
inline constexpr int PlayWhilePaused = 6; // btnPlay
inline constexpr int LargePauseWhilePlaying = 7; // btnPause2
inline constexpr int LargePlayWhilePaused = 8; // btnPause2
} // namespace TransportImage

// Bundle images of the two repeat buttons, one per repeat mode.
inline constexpr std::string_view RepeatOffImage = "repeat-off";
inline constexpr std::string_view RepeatOneImage = "repeat-one";
inline constexpr std::string_view RepeatAllImage = "repeat-all";

// The small cover of the queue screen while nothing plays.
inline constexpr std::string_view IdleCoverImage = "idle-cover";

// The image of a button image number, or nothing for a number without one: setting such a
// number leaves the button as it is.
std::optional<std::string_view> ButtonImageName(int number);
