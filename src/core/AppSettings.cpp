/*
 * Describes the settings record and its slot enumeration to the platform runtime, and picks the
 * profile of the slot in use. Each description is built once, on the first call, and then returned
 * by reference. The settings form takes the fields in the order given here. Each Mark applies to
 * the field described just before it. SelectedProfile reads only selectedServer and the five
 * profile fields.
 */
#include "core/AppSettings.h"

#include "platform/runtime/RecordDescription.h"

// The marks shape the settings form. The slot names are what settings files store; the
// captions are what the choice list shows.
const platform::EnumerationType& DescribeEnumeration(platform::TypeTag<ServerSlot>)
{
    // Built on the first call and shared after that. The first argument of each Member is the name
    // written to settings files, so changing one changes what a stored slot is read back as.
    static const platform::EnumerationType type
        = platform::EnumerationDescription<ServerSlot>("ServerSlot")
              .Member("Server1", ServerSlot::Server1, "Server 1")
              .Member("Server2", ServerSlot::Server2, "Server 2")
              .Member("Server3", ServerSlot::Server3, "Server 3")
              .Member("Server4", ServerSlot::Server4, "Server 4")
              .Member("Server5", ServerSlot::Server5, "Server 5");
    return type;
}

const platform::RecordType& DescribeRecord(platform::TypeTag<AppSettings>)
{
    // The field order is the order of the form's rows. A NewSection mark opens a section at the
    // field it follows: server1 opens Servers, and maxQueueLength, cacheLimitGb and
    // markCachedTracks each open the next section.
    static const platform::RecordType type
        = platform::RecordDescription<AppSettings>("AppSettings")
              .Field("server1", &AppSettings::server1)
              .Mark("NewSection", "Servers")
              .Mark("RowCaption", "Server 1")
              .Field("server2", &AppSettings::server2)
              .Mark("RowCaption", "Server 2")
              .Field("server3", &AppSettings::server3)
              .Mark("RowCaption", "Server 3")
              .Field("server4", &AppSettings::server4)
              .Mark("RowCaption", "Server 4")
              .Field("server5", &AppSettings::server5)
              .Mark("RowCaption", "Server 5")
              .Field("selectedServer", &AppSettings::selectedServer)
              .Mark("RowCaption", "Server in use")
              .Field("maxQueueLength", &AppSettings::maxQueueLength)
              .Mark("NewSection", "Longest queue")
              .Mark("SliderRange", 1.0f, 500.0f, 0)
              .Field("cacheLimitGb", &AppSettings::cacheLimitGb)
              .Mark("NewSection", "Audio cache (GB)",
                  "0 empties the caches and fetches nothing ahead")
              .Mark("SliderRange", 0.0f, 64.0f, 0)
              .Field("cacheInfo", &AppSettings::cacheInfo)
              .Mark("RowCaption", "In use")
              .Field("markCachedTracks", &AppSettings::markCachedTracks)
              .Mark("NewSection", "Options")
              .Mark("RowCaption", "Mark cached tracks")
              .Field("pauseOnRouteChange", &AppSettings::pauseOnRouteChange)
              .Mark("RowCaption", "Pause when the output changes")
              .Field("restoreQueue", &AppSettings::restoreQueue)
              .Mark("RowCaption", "Restore the queue at start");
    return type;
}

ServerProfile SelectedProfile(const AppSettings& settings)
{
    // The profile is returned by value, so later edits to the settings don't reach the caller's
    // copy.
    switch (settings.selectedServer) {
    case ServerSlot::Server1:
        return settings.server1;
    case ServerSlot::Server2:
        return settings.server2;
    case ServerSlot::Server3:
        return settings.server3;
    case ServerSlot::Server4:
        return settings.server4;
    case ServerSlot::Server5:
        return settings.server5;
    }
    // Reached only when selectedServer holds a value outside the five enumerators, for instance an
    // integer cast to ServerSlot; the caller then gets a default-constructed profile.
    return ServerProfile {};
}
