/*
 * Records each operation's requests under one mutex and renders the totals as the stats XML reply.
 * Count updates arrays indexed by the operation's enum value, along with a global arrival counter
 * and the last request seen. Xml reads everything under the same lock, so a reply never shows half
 * of one request's updates.
 */
#include "Stats.h"

#include "Replies.h"
#include "XmlText.h"

namespace testserver {

void Stats::Count(Operation operation, const std::string& query, const std::string& range)
{
    std::lock_guard lock(mutex);
    ++arrivals;
    // The post-increment tests the old count, so only an operation's first request stores its
    // arrival number; for requests index, stream, index, index gets firstArrival 1 and stream gets
    // 2.
    if (counts[static_cast<std::size_t>(operation)]++ == 0)
        firstArrivals[static_cast<std::size_t>(operation)] = arrivals;
    // rfind at position 0 is a prefix test: no Range header, or one starting at byte 0, counts as
    // a start, while "bytes=500-" is a resume.
    if (range.empty() || range.rfind("bytes=0-", 0) == 0)
        ++starts[static_cast<std::size_t>(operation)];
    any = true;
    lastOperation = operation;
    lastQueries[static_cast<std::size_t>(operation)] = query;
    lastRanges[static_cast<std::size_t>(operation)] = range;
    lastQuery = query;
    lastRange = range;
}

std::string Stats::Xml(int stalled) const
{
    std::lock_guard lock(mutex);
    XmlText xml;
    xml.Open("stats",
        { { "xmlns", std::string(ServerNamespace) }, { "stalled", std::to_string(stalled) } });
    for (const auto& info : Operations)
        xml.Empty("operation",
            { { "name", std::string(info.name) },
                { "count", std::to_string(counts[static_cast<std::size_t>(info.operation)]) },
                { "starts", std::to_string(starts[static_cast<std::size_t>(info.operation)]) },
                { "lastQuery", lastQueries[static_cast<std::size_t>(info.operation)] },
                { "lastRange", lastRanges[static_cast<std::size_t>(info.operation)] },
                { "firstArrival",
                    std::to_string(firstArrivals[static_cast<std::size_t>(info.operation)]) } });
    // any stays false until the first Count, so the default lastOperation is never reported.
    if (any)
        xml.Empty("last",
            { { "operation", std::string(OperationName(lastOperation)) }, { "query", lastQuery },
                { "range", lastRange } });
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + xml.Finish() + "\n";
}

} // namespace testserver
