#include "core/ServerProfile.h"

#include "platform/runtime/RecordDescription.h"
#include "platform/xml/XmlSerializer.h"

#include <string>

// The marks shape the settings form. The password's XmlNotWritten mark keeps it out of
// the settings file (it lives in the protected password store) while an older file that still
// holds one can be read.
const platform::RecordType& DescribeRecord(platform::TypeTag<ServerProfile>)
{
    static const platform::RecordType type
        = platform::RecordDescription<ServerProfile>("ServerProfile")
              .Field("name", &ServerProfile::name)
              .Mark("RowCaption", "Name")
              .Mark("AsTextEntry", "Home server")
              .Field("address", &ServerProfile::address)
              .Mark("RowCaption", "Address")
              .Mark("AsTextEntry", "http://host:port")
              .Field("userName", &ServerProfile::userName)
              .Mark("RowCaption", "User name")
              .Mark("AsTextEntry", "user")
              .Field("password", &ServerProfile::password)
              .Mark("RowCaption", "Password")
              .Mark("AsPassword", "")
              .Mark(std::string(platform::XmlSerializer::NotWrittenMark));
    return type;
}
