#pragma once

#include <chrono>
#include <cstddef>

namespace platform {

// Size limits of bodies read whole into memory; a larger reply fails instead of exhausting
// memory. Shared with the code that loads XML replies and cover images.
inline constexpr std::size_t XmlReplyLimitBytes = 64u * 1024u * 1024u;
inline constexpr std::size_t CoverLimitBytes = 16u * 1024u * 1024u;

// Request time-outs of the whole-body loads. The XML one is also the client's default.
inline constexpr std::chrono::milliseconds XmlReplyTimeout { 30'000 };
inline constexpr std::chrono::milliseconds CoverTimeout { 10'000 };

// The pace of a whole-body load: at least this much over every span of its request time-out,
// and never longer in all than this many time-outs.
inline constexpr std::size_t MinimumProgressBytes = 1024;
inline constexpr int WholeBodyTimeouts = 10;

} // namespace platform
