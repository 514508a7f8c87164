#pragma once

#include "core/ServerProfile.h"

#include "platform/runtime/EnumerationDescription.h"
#include "platform/runtime/MemberDescription.h"

#include <cstdint>
#include <string>

// The profile slot in use. Stored by member name; the names are also the choice captions.
enum class ServerSlot : std::int32_t {
    Server1 = 0,
    Server2 = 1,
    Server3 = 2,
    Server4 = 3,
    Server5 = 4,
};

const platform::EnumerationType& DescribeEnumeration(platform::TypeTag<ServerSlot>);

// The settings record. The settings form is built from its description and marks.
struct AppSettings {
    ServerProfile server1;
    ServerProfile server2;
    ServerProfile server3;
    ServerProfile server4;
    ServerProfile server5;
    ServerSlot selectedServer = ServerSlot::Server1;
    float maxQueueLength = 100.0f; // the controller truncates it (QueueLengthFromSetting)
    float cacheLimitGb = 1.0f; // in 1,000,000,000 bytes; truncated by CacheLimitGbFromSetting
    std::string cacheInfo { DefaultCacheInfo }; // replaced by the cache usage when the form opens
    bool markCachedTracks = true;
    bool pauseOnRouteChange = false;
    bool restoreQueue = true;

    static constexpr const char* DefaultCacheInfo = "Cache usage is measured when settings open";
};

const platform::RecordType& DescribeRecord(platform::TypeTag<AppSettings>);

// The profile of the slot in use: a copy of server1 ... server5, or a new default profile when
// selectedServer holds any other value.
ServerProfile SelectedProfile(const AppSettings& settings);
