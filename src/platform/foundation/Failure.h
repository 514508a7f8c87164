#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

// What went wrong, coarse enough for callers to branch on.
enum class FailureKind {
    General,
    InvalidCast, // an object is not of the class it was declared or asked as
    ArgumentNone, // a required argument was nothing
    ArgumentOutOfRange, // an index or value outside what the operation accepts
    UsedNothing, // an empty handle was used
    InvalidOperation, // the object's state does not allow the call (e.g. a stopped run loop)
    Io, // a file or folder operation failed
    Format, // input that does not parse
    Network, // a connection, a name look-up or a transfer failed
    Timeout, // a network operation took longer than its time-out
    Trust, // the server's certificate was refused
    Cancelled,
};

std::string_view FailureKindName(FailureKind kind);

// Every failure the platform layer raises. Texts never carry addresses or secrets: they may be
// written to the console.
class Failure : public std::runtime_error {
public:
    Failure(FailureKind kind, const std::string& text);
    explicit Failure(const std::string& text);

    FailureKind Kind() const { return kind; }

private:
    FailureKind kind;
};

} // namespace platform
