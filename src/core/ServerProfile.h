#pragma once

#include "core/DefaultServer.h"

#include "platform/runtime/MemberDescription.h"

#include <string>

// One server the user can select. The password is kept in the protected password store, never
// in the settings file (see SaveSettingsProfiles).
struct ServerProfile {
    std::string name;
    std::string address { DefaultServerAddress }; // base address of every request
    std::string userName { DefaultServerUserName };
    std::string password; // sent only in encoded form (EncodePassword)
};

const platform::RecordType& DescribeRecord(platform::TypeTag<ServerProfile>);
