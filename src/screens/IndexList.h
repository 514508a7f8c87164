#pragma once

#include <string_view>

// The title of the index level.
inline constexpr std::string_view IndexListTitle = "Artists";
