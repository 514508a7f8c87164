#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The random-list screen's own texts; the rest are shared with the other lists and their menus.

// What the list-size field shows, and what is sent, when the field holds no whole number. A
// number, so that a mistyped size still asks for a list of a sensible length.
inline constexpr std::string_view DefaultListSizeText = "20";
inline constexpr std::string_view RandomListNoAnswerMessage
    = "The server did not answer with a random list.";
// How long after a field stops being edited the list is asked for, so that moving from one
// field straight into the next sends one request.
inline constexpr int RandomListDelayMs = 1000;

// The list-size field's text as it is sent: a whole number (white space around, an optional sign
// and ASCII digits, within 32 bits) in its plain decimal form, otherwise DefaultListSizeText.
// No range is applied: the server decides what 0 or a negative size means. Pure; any thread.
std::string ListSizeText(std::string_view typed);
