#pragma once

#include <string_view>

// The search screen's own texts; the rest are shared with the list levels and their menus.
inline constexpr std::string_view SearchScreenTitle = "Search";
// {0} is the queue's maximum length.
inline constexpr std::string_view QueueFullFormat
    = "The queue is full: it holds at most {0} songs.";
// Shown for a failed reply that carries no message of its own.
inline constexpr std::string_view ServerErrorWithoutMessage = "The server reported an error.";
// How long after a field stops being edited the search asks the server, so that moving from one
// field straight into the next sends one request.
inline constexpr int SearchDelayMs = 1000;
