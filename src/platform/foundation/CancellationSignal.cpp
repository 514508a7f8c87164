#include "platform/foundation/CancellationSignal.h"

#include "platform/foundation/Failure.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace platform {

CancellationSignal::CancellationSignal()
    : descriptor(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (descriptor < 0)
        throw Failure(FailureKind::Io, "no descriptor for a cancellation signal");
}

CancellationSignal::~CancellationSignal() { close(descriptor); }

void CancellationSignal::Cancel()
{
    if (cancelled.exchange(true))
        return;
    // The counter stays above zero, so the descriptor stays readable for every later poll.
    std::uint64_t one = 1;
    [[maybe_unused]] auto written = write(descriptor, &one, sizeof one);
}

} // namespace platform
