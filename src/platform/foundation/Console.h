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

} // namespace platform
