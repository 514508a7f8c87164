#include "platform/net/BodyProgress.h"

namespace platform {

BodyProgress::BodyProgress(Clock::duration span, std::size_t minimumBytes, Clock::time_point start)
    : span(span)
    , minimumBytes(minimumBytes)
    , start(start)
{
}

void BodyProgress::Note(Clock::time_point at, std::size_t bytes)
{
    if (bytes == 0)
        return;
    total += bytes;
    if (!recent.empty() && recent.back().at == at)
        recent.back().totalAfter = total;
    else
        recent.push_back({ at, total });
    while (recent.size() > 1 && total - recent.front().totalAfter >= minimumBytes)
        recent.pop_front();
}

Clock::time_point BodyProgress::Deadline() const
{
    if (total < minimumBytes)
        return start + span;
    // A span that starts at or after the oldest arrival still needed holds too few bytes: the
    // bytes since then, less that arrival's own, fall short of the minimum.
    return recent.front().at + span;
}

} // namespace platform
