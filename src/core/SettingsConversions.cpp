/*
 * Converts stored settings values into what the controller uses: float bounds into bounded
 * integers, and a profile into the account that requests carry.
 */
#include "core/SettingsConversions.h"

#include "core/PasswordEncoding.h"
#include "platform/foundation/Numbers.h"

#include <algorithm>

std::int32_t QueueLengthFromSetting(float maxQueueLength)
{
    return platform::TruncateToInt32(maxQueueLength);
}

std::int64_t CacheLimitGbFromSetting(float cacheLimitGb)
{
    return std::clamp(platform::TruncateToInt64(cacheLimitGb), -MaxCacheLimitGb, MaxCacheLimitGb);
}

ServerAccount AccountOfProfile(const ServerProfile& profile)
{
    return ServerAccount { AddressWithoutTrailingSlash(profile.address), profile.userName,
        EncodedPasswordField(profile.password) };
}

std::string AddressWithoutTrailingSlash(std::string_view address)
{
    if (address.ends_with('/'))
        address.remove_suffix(1);
    return std::string(address);
}
