#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Texts, images and measures of the two now-playing screens.

// After the title on the queue screen, so a long title scrolled to its end doesn't touch the
// scroll view's edge.
inline constexpr std::string_view TitleSuffix = "  ";
inline constexpr std::string_view BitratePrefix = "Bit rate ";
inline constexpr std::string_view BitrateSuffix = " kbps";
inline constexpr std::string_view GenrePrefix = "   Genre ";

// Time formats (platform::Format): elapsed minutes and seconds, then total minutes and seconds;
// or one time's minutes and seconds.
inline constexpr std::string_view ElapsedTotalFormat = "{0:00}:{1:00} / {2:00}:{3:00}";
inline constexpr std::string_view MinutesSecondsFormat = "{0:00}:{1:00}";
inline constexpr std::string_view RemainingFormat = "-{0:00}:{1:00}";

inline constexpr std::string_view InfoPanelShowAnimation = "InfoPanelShow";
inline constexpr std::string_view InfoPanelHideAnimation = "InfoPanelHide";
inline constexpr std::string_view TrackInfoAnimation = "TrackInfoReveal";

// Names under which the platform sends the did-stop of the panel and reveal animations.
inline constexpr std::string_view InfoPanelDidStopSelector = "ShowHideInfo2Complete";
inline constexpr std::string_view TrackInfoDidStopSelector = "ShowTrackInfoAnimationStopped";

// Bundle images of the now-playing screens and of the toolbar and screen buttons.
inline constexpr std::string_view FavoriteOnImage = "favorite-on";
inline constexpr std::string_view FavoriteOffImage = "favorite-off";
inline constexpr std::string_view WatermarkImage = "watermark";
inline constexpr std::string_view StopButtonImage = "stop";
inline constexpr std::string_view ShuffleButtonImage = "shuffle";
inline constexpr std::string_view ArtistsButtonImage = "artists";
inline constexpr std::string_view PlaylistsButtonImage = "playlists";
inline constexpr std::string_view SearchButtonImage = "search";
inline constexpr std::string_view ClearQueueButtonImage = "clear-queue";
inline constexpr std::string_view SkipNextButtonImage = "skip-next";
inline constexpr std::string_view SkipPreviousButtonImage = "skip-previous";
inline constexpr std::string_view ShowPlaylistButtonImage = "show-playlist";
inline constexpr std::string_view SettingsButtonImage = "settings";

// Where the information panel of the second screen sits while shown (just below its navigation
// bar), and how long it takes to slide.
inline constexpr double InfoPanelShownY = 44;
inline constexpr double InfoPanelSlideSeconds = 0.3;
inline constexpr double TrackInfoRevealSeconds = 0.5;
// The title label is this much wider than its text.
inline constexpr double TitleWidthPadding = 15;

// The second screen's navigation-bar header: artist, title and album lines while the panel is
// hidden, the application's caption alone while it is shown.
inline constexpr double InfoHeaderWidth = 200;
inline constexpr double InfoHeaderHeight = 36;
inline constexpr int InfoHeaderArtistTag = 1000;
inline constexpr int InfoHeaderTitleTag = 1001;
inline constexpr int InfoHeaderAlbumTag = 1002;
inline constexpr int InfoHeaderCaptionTag = 1003;

// What the seek slider shows for a track without a duration.
inline constexpr float SeekValueWithoutDuration = 0.01f;

// A time is shown as its minutes component, (s div 60) mod 60 (hours are not shown: 3,725 s
// shows 02 and 05), and its seconds component, s mod 60. A negative count shows as 0 seconds.
struct TimeComponents {
    std::int64_t minutes = 0;
    std::int64_t seconds = 0;
};
TimeComponents SplitTime(std::int64_t seconds);

// The times in their formats: "03:07 / 04:10", "03:07", "-01:03".
std::string ElapsedTotalText(std::int64_t elapsedSeconds, std::int64_t totalSeconds);
std::string MinutesSecondsText(std::int64_t seconds);
std::string RemainingText(std::int64_t seconds);

// Some servers give bit rates in bits per second: no audio stream reaches 10,000 kilobits per
// second, so a larger value is taken as bits per second. Display only; entries keep the value
// they were given.
inline constexpr std::int32_t MaxKilobitRate = 10000;
// The bit rate in kilobits per second as shown: above MaxKilobitRate divided by 1,000 and
// rounded to the nearest (halves up), otherwise as it is.
std::int64_t ShownBitRate(std::int32_t bitRate);

// The queue screen's line of track facts: the bit rate (as shown) when above 0, then the genre
// when there is one, trimmed of white space at both ends.
std::string TrackInfoText(std::int32_t bitRate, std::string_view genre);
