#pragma once

#include <string_view>

// The constant second value of every request to the music server: the interface version the
// requests are written for.
inline constexpr std::string_view RequestConstant = "1.2.0";
