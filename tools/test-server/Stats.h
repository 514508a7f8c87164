#pragma once

#include "Operation.h"

#include <array>
#include <mutex>
#include <string>

namespace testserver {

// Counts the operations' requests for the control endpoint, so tests can tell how often the
// client asked and what it sent last. Safe from any thread.
class Stats {
public:
    // query is the request's query text as it arrived (still percent-encoded); range the Range
    // header or empty.
    void Count(Operation operation, const std::string& query, const std::string& range);

    // <stats stalled="N"><operation name="index" count="N" starts="N" lastQuery=".."
    // lastRange=".." firstArrival="N"/>...<last
    // operation=".." query=".." range=".."/></stats> in the server's namespace; `last` only
    // after a first request. `starts` leaves out the requests that resume at a later byte, so a
    // test can tell a new download from a retry. `firstArrival` is where the operation's first
    // request came among all requests (1 for the very first; 0 while none came), so a test can
    // tell which of two operations the client asked for first.
    std::string Xml(int stalled) const;

private:
    mutable std::mutex mutex;
    std::array<long long, OperationCount> counts {}; // guarded by mutex
    std::array<long long, OperationCount> starts {}; // guarded by mutex
    std::array<long long, OperationCount> firstArrivals {}; // guarded by mutex
    long long arrivals = 0; // guarded by mutex
    bool any = false; // guarded by mutex
    Operation lastOperation = Operation::Index; // guarded by mutex
    std::array<std::string, OperationCount> lastQueries; // guarded by mutex
    std::array<std::string, OperationCount> lastRanges; // guarded by mutex
    std::string lastQuery; // guarded by mutex
    std::string lastRange; // guarded by mutex
};

} // namespace testserver
