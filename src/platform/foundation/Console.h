#pragma once

#include <exception>
#include <string_view>

namespace platform {

// Writes one line to standard error. Line breaks inside the text become spaces so a line stays
// one line. Safe from any thread; lines never interleave.
void ConsoleLine(std::string_view text);

// Writes one line describing a failure: its kind and text, with any web address in the text
// replaced by "<address>" (addresses can carry user names and password tokens).
void ConsoleFailureLine(std::string_view context, const std::exception_ptr& failure);

// For a catch-all that drops a failure on purpose, called inside its catch block: debug and test
// builds write the failure on the console (as ConsoleFailureLine, after "dropped: " and the
// context), so a fault hiding behind the catch still shows; a release build says nothing. Never
// fails, so destructors and C callbacks may call it too.
void DroppedFailure(std::string_view context) noexcept;

} // namespace platform
