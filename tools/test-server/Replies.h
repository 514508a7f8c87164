#pragma once

#include "Faults.h"
#include "Library.h"

#include <string>
#include <string_view>
#include <vector>

namespace testserver {

inline constexpr std::string_view ServerNamespace = "urn:calyxo:test-server";
inline constexpr std::string_view InterfaceVersion = "1.2.0";

// Error codes of failed replies, as clients of this interface know them.
enum class ErrorCode {
    Generic = 0,
    MissingParameter = 10,
    IncompatibleClient = 20,
    WrongCredentials = 40,
    NotAuthorized = 50,
    NotFound = 70
};

// The XML reply bodies of the operations. The switches shape them where a fault asks for it (no
// stamp, upper-case status, a folder that lists itself).
std::string FailedReply(ErrorCode code, std::string_view message, const FaultSwitches& switches);
std::string IndexReply(const Library& library, const FaultSwitches& switches);
// A failed reply (not found) for an unknown id.
std::string FolderReply(
    const Library& library, const std::string& id, const FaultSwitches& switches);
std::string PlaylistsReply(const Library& library, const FaultSwitches& switches);
std::string PlaylistReply(
    const Library& library, const std::string& id, const FaultSwitches& switches);
// Songs whose artist, album and title each contain the given text, ignoring letter case; an
// empty filter matches everything.
std::string SearchReply(const Library& library, const std::string& artist, const std::string& album,
    const std::string& title, const FaultSwitches& switches);
std::string RandomReply(const std::vector<const Song*>& songs, const FaultSwitches& switches);

} // namespace testserver
