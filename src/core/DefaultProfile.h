#pragma once

#include <string_view>

// The server profile of a first start: the sample server that scripts/run starts on loopback
// with a generated library, so a fresh machine browses and plays music with no setup.
// scripts/run reads these three definitions as they stand; keep each on one line in this form.
inline constexpr std::string_view DefaultServerAddress = "http://127.0.0.1:4747";
inline constexpr std::string_view DefaultUserName = "demo";
inline constexpr std::string_view DefaultPassword = "";
