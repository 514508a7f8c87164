#pragma once

#include "platform/audio/AudioSession.h"

#include <string_view>

// Output routes on which playback pauses and resumes by itself when the user asked for it: the
// built-in speaker takes over when headphones go (pause), and headphones coming back resume.
// Compared with the lower-cased name of the current route.
inline constexpr std::string_view RoutePauseName = platform::AudioRouteSpeaker;
inline constexpr std::string_view RouteResumeName = platform::AudioRouteHeadphone;
