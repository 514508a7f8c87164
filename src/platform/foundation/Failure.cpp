/*
 * Turns each failure kind into a short lower-case name for messages, and builds Failure exceptions
 * whose text is the runtime_error message and whose kind is kept beside it.
 */
#include "platform/foundation/Failure.h"

namespace platform {

std::string_view FailureKindName(FailureKind kind)
{
    switch (kind) {
    case FailureKind::General:
        return "failure";
    case FailureKind::InvalidCast:
        return "invalid cast";
    case FailureKind::ArgumentNone:
        return "argument is nothing";
    case FailureKind::ArgumentOutOfRange:
        return "argument out of range";
    case FailureKind::UsedNothing:
        return "used nothing";
    case FailureKind::InvalidOperation:
        return "invalid operation";
    case FailureKind::Io:
        return "file failure";
    case FailureKind::Format:
        return "format failure";
    case FailureKind::Network:
        return "network failure";
    case FailureKind::Timeout:
        return "time-out";
    case FailureKind::Trust:
        return "trust failure";
    case FailureKind::Cancelled:
        return "cancelled";
    }
    // Reached only for a value outside the listed kinds, such as one cast from an integer; it
    // reads as a general failure.
    return "failure";
}

Failure::Failure(FailureKind kind, const std::string& text)
    : std::runtime_error(text)
    , kind(kind)
{
}

// Text alone makes a General failure.
Failure::Failure(const std::string& text)
    : Failure(FailureKind::General, text)
{
}

} // namespace platform
