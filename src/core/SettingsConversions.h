#pragma once

#include "core/RequestScheme.h"
#include "core/ServerProfile.h"

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

// What the controller takes from the settings record: at launch and when the settings close.

// The stored queue length (a float) as a whole number: truncated toward zero, clamped to the
// 32-bit range, NaN gives 0.
std::int32_t QueueLengthFromSetting(float maxQueueLength);

// The cache bound is kept in units of this many bytes.
inline constexpr std::int64_t CacheLimitUnitBytes = 1'000'000'000;
// The largest bound whose byte count still fits a 64-bit integer.
inline constexpr std::int64_t MaxCacheLimitGb
    = std::numeric_limits<std::int64_t>::max() / CacheLimitUnitBytes;

// The stored cache bound (a float) as a whole number of units: truncated toward zero (1.9 gives
// 1), NaN gives 0, and clamped to ±MaxCacheLimitGb so that the bound times CacheLimitUnitBytes
// never overflows.
std::int64_t CacheLimitGbFromSetting(float cacheLimitGb);

// The address as requests use it: without the trailing slash a user may type, since requests
// append "/rest/...".
std::string AddressWithoutTrailingSlash(std::string_view address);

// The profile as requests use it: its address without the trailing slash and its password in
// the encoded form.
ServerAccount AccountOfProfile(const ServerProfile& profile);
