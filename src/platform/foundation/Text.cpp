/*
 * Converts and inspects UTF-8 by decoding one code point at a time with DecodeUtf8 and re-encoding
 * with AppendUtf8. The UTF-16 conversions, Trim and the locale case mapping all go through that
 * pair, so they turn malformed input into U+FFFD the same way instead of failing. Case mapping
 * uses one locale made on first use and kept for the process. The ASCII helpers, Format and
 * CutToCodePoints work on bytes directly. Only Format throws.
 */
#include "platform/foundation/Text.h"

#include "platform/foundation/Failure.h"

#include <charconv>
#include <clocale>
#include <cwctype>
#include <locale.h>

namespace platform {

namespace {

    constexpr char32_t Replacement = 0xFFFD;

    // Decodes the code point at text[at], advancing at past it. A malformed sequence yields
    // U+FFFD and advances past its maximal valid prefix (at least one byte).
    char32_t DecodeUtf8(std::string_view text, std::size_t& at)
    {
        auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
        unsigned char lead = byte(at);
        if (lead < 0x80) {
            ++at;
            return lead;
        }
        int length;
        char32_t c;
        unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
        // Leads 0xC0 and 0xC1 are left out because every two-byte sequence they start is overlong.
        // Leads from 0xF5 up and stray continuation bytes fall to the else branch and cost one
        // byte each.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            c = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            c = lead & 0x0F;
            if (lead == 0xE0)
                low = 0xA0; // overlong
            if (lead == 0xED)
                high = 0x9F; // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            c = lead & 0x07;
            if (lead == 0xF0)
                low = 0x90; // overlong
            if (lead == 0xF4)
                high = 0x8F; // beyond U+10FFFF
        } else {
            ++at;
            return Replacement;
        }
        // Only the second byte uses the narrowed range set above; later bytes take 0x80 to 0xBF.
        // Traced through E2 82 AC: c starts at 0x2, becomes 0x82, then 0x20AC.
        std::size_t i = at + 1;
        for (int n = 1; n < length; ++n, ++i) {
            unsigned char next = i < text.size() ? byte(i) : 0;
            unsigned char min = n == 1 ? low : 0x80;
            unsigned char max = n == 1 ? high : 0xBF;
            if (i >= text.size() || next < min || next > max) {
                // Stops before the offending byte, so that byte is decoded again on its own: E2 82
                // 41 gives one U+FFFD for E2 82, then 'A'.
                at = i;
                return Replacement;
            }
            c = (c << 6) | (next & 0x3F);
        }
        at = i;
        return c;
    }

    // Picks the length from the value: 0xE9 is below 0x800, so it becomes 0xC0 | 3 = C3, then 0x80
    // | 0x29 = A9.
    void AppendUtf8(std::string& out, char32_t c)
    {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }

    char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
    char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

    // The environment's character-type locale, made once and kept for the process.
    locale_t CaseLocale()
    {
        // A function-local static, so it is built once even when first calls run concurrently, and
        // it is never freed. If both names fail the result is null, and the callers then map ASCII
        // letters only.
        static locale_t locale = [] {
            locale_t made = newlocale(LC_CTYPE_MASK, "", locale_t(0));
            if (!made)
                made = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
            return made;
        }();
        return locale;
    }

    template <typename Map>
    std::string MapCodePoints(std::string_view text, Map map, std::size_t limit)
    {
        std::string out;
        // Only a starting size: a malformed byte grows to the three-byte U+FFFD, and case mapping
        // can change a code point's length.
        out.reserve(text.size());
        std::size_t at = 0;
        // n counts decoded code points, so a limit of 1 maps only the first, as UpperCaseFirst
        // needs, and npos maps all.
        for (std::size_t n = 0; at < text.size() && n < limit; ++n)
            AppendUtf8(out, map(DecodeUtf8(text, at)));
        // Past the limit the bytes are copied unchanged (malformed parts included).
        out.append(text.substr(at));
        return out;
    }

    char32_t LocaleLower(char32_t c)
    {
        locale_t locale = CaseLocale();
        if (!locale)
            return c < 0x80 ? static_cast<char32_t>(AsciiLower(static_cast<char>(c))) : c;
        return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), locale));
    }

    char32_t LocaleUpper(char32_t c)
    {
        locale_t locale = CaseLocale();
        if (!locale)
            return c < 0x80 ? static_cast<char32_t>(AsciiUpper(static_cast<char>(c))) : c;
        return static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), locale));
    }

} // namespace

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    // Never more than one unit per input byte: each sequence or malformed part of one to three
    // bytes gives one unit, and each four-byte sequence gives two, so this reserve is enough.
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        char32_t c = DecodeUtf8(text, at);
        if (c < 0x10000) {
            out += static_cast<char16_t>(c);
        } else {
            // Splits into a surrogate pair: 0x1F600 less 0x10000 is 0xF600, giving 0xD800 + 0x3D =
            // 0xD83D and 0xDC00 + 0x200 = 0xDE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t unit = text[i];
        // A high surrogate counts as a pair only when a low surrogate follows at once. Otherwise
        // it, and any lone low surrogate, becomes one U+FFFD.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00
            && text[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            AppendUtf8(out, Replacement);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

bool IsWhiteSpace(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680
        || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F
        || c == 0x3000;
}

std::string Trim(std::string_view text)
{
    std::size_t begin = 0;
    std::size_t end = 0; // one past the last byte of the last code point that is not white space
    std::size_t at = 0;
    bool seen = false;
    // Bytes are grouped into code points before any is judged. Malformed bytes decode to U+FFFD,
    // which is not white space, so they are kept. For 20 C2 A0 61 62 20, begin is 3 and end is 5,
    // giving "ab".
    while (at < text.size()) {
        std::size_t start = at;
        char32_t c = DecodeUtf8(text, at);
        if (IsWhiteSpace(c))
            continue;
        if (!seen) {
            begin = start;
            seen = true;
        }
        end = at;
    }
    return seen ? std::string(text.substr(begin, end - begin)) : std::string();
}

std::string AsciiToLower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = AsciiLower(c);
    return out;
}

std::string AsciiToUpper(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = AsciiUpper(c);
    return out;
}

int CompareIgnoreAsciiCase(std::string_view a, std::string_view b)
{
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Compared unsigned, so bytes from 0x80 up sort after every ASCII byte.
        auto x = static_cast<unsigned char>(AsciiLower(a[i]));
        auto y = static_cast<unsigned char>(AsciiLower(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && CompareIgnoreAsciiCase(a, b) == 0;
}

std::string ToLower(std::string_view text)
{
    return MapCodePoints(text, LocaleLower, std::string_view::npos);
}

std::string ToUpper(std::string_view text)
{
    return MapCodePoints(text, LocaleUpper, std::string_view::npos);
}

std::string UpperCaseFirst(std::string_view text) { return MapCodePoints(text, LocaleUpper, 1); }

std::string Format(std::string_view format, const std::vector<std::string>& args)
{
    std::string out;
    out.reserve(format.size() + 16 * args.size());
    std::size_t i = 0;
    while (i < format.size()) {
        char c = format[i];
        // A } outside a placeholder is either the escape }} or a format failure.
        if (c == '}') {
            if (i + 1 < format.size() && format[i + 1] == '}') {
                out += '}';
                i += 2;
                continue;
            }
            throw Failure(FailureKind::Format, "a lone } in a format text");
        }
        if (c != '{') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '{') {
            out += '{';
            i += 2;
            continue;
        }
        // The placeholder ends at the first } after it, so a brace inside it makes the index or
        // padding part fail to parse.
        std::size_t close = format.find('}', i);
        if (close == std::string_view::npos)
            throw Failure(FailureKind::Format, "an unclosed placeholder in a format text");
        std::string_view inside = format.substr(i + 1, close - i - 1);
        std::string_view index = inside.substr(0, inside.find(':'));
        std::size_t width = 0;
        if (index.size() < inside.size()) {
            std::string_view zeros = inside.substr(index.size() + 1);
            if (zeros.empty() || zeros.find_first_not_of('0') != std::string_view::npos)
                throw Failure(FailureKind::Format, "a placeholder pads only with zeros");
            width = zeros.size();
        }
        std::size_t n = 0;
        // from_chars reads an unsigned decimal and takes no sign or space. With the end check,
        // {1x} and {} both throw the format failure.
        auto [end, error] = std::from_chars(index.data(), index.data() + index.size(), n);
        if (index.empty() || error != std::errc() || end != index.data() + index.size())
            throw Failure(FailureKind::Format, "a placeholder names no argument position");
        if (n >= args.size())
            throw Failure(FailureKind::ArgumentOutOfRange,
                "the format text names argument " + std::to_string(n) + " of "
                    + std::to_string(args.size()));
        std::string_view arg = args[n];
        // The zeros are measured against every byte after a leading '-', not only against digits:
        // with {0:000}, "-7" gives "-007" and "12345" stays as it is.
        bool negative = !arg.empty() && arg.front() == '-';
        std::size_t digits = arg.size() - (negative ? 1 : 0);
        if (negative)
            out += '-';
        if (digits < width)
            out.append(width - digits, '0');
        out.append(arg.substr(negative ? 1 : 0));
        i = close + 1;
    }
    return out;
}

std::string CutToCodePoints(std::string_view text, std::size_t limit)
{
    if (limit == 0)
        return {};
    // Byte offsets where the limit-th and the (limit + 1)-th code points begin.
    std::size_t count = 0;
    std::size_t keep = 0;
    // Counts code points by their lead bytes and skips the 10xxxxxx continuation bytes, so no
    // decoding is needed.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue; // inside a code point
        ++count;
        if (count == limit)
            keep = i;
        // There are more than limit code points. keep is where the limit-th one begins, so limit -
        // 1 remain and the ellipsis makes limit. With limit 3, "abcd" gives "ab…"; with limit 1,
        // any longer text gives "…".
        if (count > limit)
            return std::string(text.substr(0, keep)) + "\u2026";
    }
    return std::string(text);
}

} // namespace platform
