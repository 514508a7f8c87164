#pragma once

#include <string_view>

// The server a new profile points at: the sample server that scripts/run starts on this port
// with this account. A new profile's password is empty; the program has no built-in password.
inline constexpr std::string_view DefaultServerAddress = "http://127.0.0.1:4747";
inline constexpr std::string_view DefaultServerUserName = "demo";
