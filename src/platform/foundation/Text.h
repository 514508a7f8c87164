#pragma once

#include "platform/foundation/Numbers.h"

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace platform {

// Texts are UTF-8 std::strings. Every function here is pure and safe from any thread.

// UTF-8 to UTF-16 code units and back. A malformed UTF-8 sequence (or an unpaired surrogate in
// UTF-16) becomes U+FFFD, one per maximal malformed part, so no input fails.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// Whether the code point is Unicode white space (tabs, line and paragraph breaks, the space
// characters of every width, no-break spaces).
bool IsWhiteSpace(char32_t c);

// The text without white space at either end.
std::string Trim(std::string_view text);

// Case mapping and comparison of ASCII letters only, the same in every locale: for titles, keys
// and names the program compares. Other bytes are left as they are.
std::string AsciiToLower(std::string_view text);
std::string AsciiToUpper(std::string_view text);
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b);
// Negative, zero or positive as a sorts before, with or after b, ignoring ASCII case.
int CompareIgnoreAsciiCase(std::string_view a, std::string_view b);

// Ordering for maps keyed without regard to ASCII case; transparent, so look-ups take a
// string_view.
struct IgnoreAsciiCaseLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const
    {
        return CompareIgnoreAsciiCase(a, b) < 0;
    }
};

// The UTF-8 text cut to at most limit code points: a longer one keeps its first limit - 1 code
// points, cut between two of them, followed by the ellipsis "…". Reads no further into the text
// than the cut. A limit of 0 gives the empty text.
std::string CutToCodePoints(std::string_view text, std::size_t limit);

// Case mapping by the process locale (LC_ALL / LC_CTYPE / LANG of the environment; C.UTF-8 when
// that names no installed locale), one code point at a time: a letter without a single-letter
// counterpart stays as it is.
std::string ToLower(std::string_view text);
std::string ToUpper(std::string_view text);
// The text with its first code point upper-cased by the process locale.
std::string UpperCaseFirst(std::string_view text);

// Fills a format text's positional placeholders {0} ... {n} with the arguments. {i:00} pads
// argument i with leading zeros to as many digits as the zeros given (after a leading '-').
// {{ and }} stand for { and }. A placeholder naming a missing argument is an argument-out-of-
// range failure; a malformed placeholder or a lone brace is a format failure.
std::string Format(std::string_view format, const std::vector<std::string>& args);

// The same with arguments of any of these types: texts as they are, integers in decimal,
// float and double as ShortestText, bool as "true" or "false".
template <typename... A> std::string FormatText(std::string_view format, const A&... args);

namespace detail {

    template <typename A> std::string FormatArgument(const A& arg)
    {
        if constexpr (std::is_same_v<A, bool>)
            return arg ? "true" : "false";
        else if constexpr (std::is_integral_v<A>)
            return std::to_string(arg);
        else if constexpr (std::is_floating_point_v<A>)
            return ShortestText(arg);
        else
            return std::string(std::string_view(arg));
    }

} // namespace detail

template <typename... A> std::string FormatText(std::string_view format, const A&... args)
{
    return Format(format, std::vector<std::string> { detail::FormatArgument(args)... });
}

} // namespace platform
