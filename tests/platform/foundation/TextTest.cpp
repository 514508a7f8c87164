/*
 * Tests the text helpers: conversion between UTF-8 and UTF-16 with replacement characters for
 * malformed input, Unicode-aware trimming, ASCII-only and locale case mapping, positional Format
 * placeholders and their failures, and cutting text to a number of code points with an ellipsis.
 */
#include "platform/foundation/Text.h"
#include "platform/foundation/Failure.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using platform::Failure;
using platform::FailureKind;

TEST(Text, Utf16CodeUnitsRoundTrip)
{
    // ASCII, two-byte, three-byte and a four-byte code point (a surrogate pair in UTF-16).
    std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5";
    std::u16string units = platform::Utf8ToUtf16(text);
    EXPECT_EQ(units, (std::u16string { u'a', 0x00E9, 0x20AC, 0xD83C, 0xDFB5 }));
    // Converting back must give exactly the original bytes.
    EXPECT_EQ(platform::Utf16ToUtf8(units), text);
}

TEST(Text, MalformedInputBecomesReplacementCharacters)
{
    const std::string replacement = "\xEF\xBF\xBD";
    struct Case {
        std::string utf8;
        std::u16string utf16;
    };
    // Each malformed part becomes one U+FFFD and decoding goes on after it. A truncated sequence
    // gives one replacement, an overlong pair gives two, and an encoded surrogate gives three.
    const Case cases[] = {
        { "\xFF", u"\uFFFD" }, // never a lead byte
        { "a\xC3", u"a\uFFFD" }, // cut short
        { "\xE2\x82x", u"\uFFFDx" }, // one malformed part, then the next character
        { "\xC0\xAF", u"\uFFFD\uFFFD" }, // overlong
        { "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD" }, // an encoded surrogate
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::Utf8ToUtf16(c.utf8), c.utf16) << c.utf8.size();

    // An unpaired high surrogate at the end and a lone low surrogate at the start each become one
    // replacement character.
    EXPECT_EQ(platform::Utf16ToUtf8(std::u16string { u'x', 0xD800 }), "x" + replacement);
    EXPECT_EQ(platform::Utf16ToUtf8(std::u16string { 0xDC00, u'y' }), replacement + "y");
}

TEST(Text, TrimRemovesUnicodeWhiteSpaceAtBothEnds)
{
    struct Case {
        std::string in, out;
    };
    // Only the ends are trimmed; inner white space, as in x y, stays.
    const Case cases[] = {
        { "  abc\t\n", "abc" },
        { "\xC2\xA0\xE3\x80\x80x y\xE2\x80\xA8",
            "x y" }, // no-break space, ideographic space, line separator
        { " \r\n\v\f ", "" }, { "", "" },
        { "\xE2\x80\x8B"
          "a",
            "\xE2\x80\x8B"
            "a" }, // a zero-width space is not white space
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::Trim(c.in), c.out) << c.in;
}

TEST(Text, AsciiCaseFoldingLeavesOtherLettersAlone)
{
    // Only ASCII letters change; bytes outside ASCII are left as they are.
    EXPECT_EQ(platform::AsciiToLower("Play NOW \xC3\x89"), "play now \xC3\x89");
    EXPECT_EQ(platform::AsciiToUpper("add to queue"), "ADD TO QUEUE");
    EXPECT_TRUE(platform::EqualsIgnoreAsciiCase("Play Now", "pLAY nOW"));
    // A trailing space makes the texts differ, since case is the only difference ignored.
    EXPECT_FALSE(platform::EqualsIgnoreAsciiCase("Play", "Play "));
    EXPECT_FALSE(platform::EqualsIgnoreAsciiCase("\xC3\xA9", "\xC3\x89"));
    EXPECT_LT(platform::CompareIgnoreAsciiCase("apple", "Banana"), 0);
    // A text that is a prefix of another sorts first, so abc is greater than AB.
    EXPECT_GT(platform::CompareIgnoreAsciiCase("abc", "AB"), 0);

    // Keys that differ only in ASCII case are the same key, and find accepts a string_view, so a
    // lookup needs no std::string.
    std::map<std::string, int, platform::IgnoreAsciiCaseLess> actions { { "Play now", 1 } };
    EXPECT_EQ(actions.count("PLAY NOW"), 1u);
    EXPECT_EQ(actions.find(std::string_view("play now"))->second, 1);
}

TEST(Text, LocaleCaseMappingCoversNonAsciiLetters)
{
    // Tests run with LANG=C.UTF-8.
    EXPECT_EQ(platform::ToUpper("stra\xC3\x9F"
                                "e \xC3\xA9t\xC3\xA9"),
        "STRA\xC3\x9F"
        "E \xC3\x89T\xC3\x89");
    EXPECT_EQ(platform::ToLower("\xC3\x89T\xC3\x89 ABC"), "\xC3\xA9t\xC3\xA9 abc");
    // Only the first character changes, even when it takes two bytes; empty text comes back empty.
    EXPECT_EQ(platform::UpperCaseFirst("\xC3\xA9lan vital"), "\xC3\x89lan vital");
    EXPECT_EQ(platform::UpperCaseFirst("cache_limit"), "Cache_limit");
    EXPECT_EQ(platform::UpperCaseFirst(""), "");
}

TEST(Text, FormatFillsPositionalPlaceholders)
{
    struct Case {
        const char* format;
        std::vector<std::string> args;
        std::string out;
    };
    // Arguments are picked by index and may repeat or come out of order. A format after the colon
    // pads with zeros to its width and keeps the minus sign in front, so -5 with {0:000} gives
    // -005. A wider argument, such as 123 with {3:00}, is not cut. Doubled braces give literal
    // braces.
    const Case cases[] = {
        { "{0}/rest/{1}.view?u={2}&p={3}&id={4}", { "http://h", "getSong", "me", "enc:41", "7" },
            "http://h/rest/getSong.view?u=me&p=enc:41&id=7" },
        { "{1} before {0}, {1} again", { "a", "b" }, "b before a, b again" },
        { "{0}:{1:00} / {2}:{3:00}", { "3", "7", "-1", "123" }, "3:07 / -1:123" },
        { "{0:000}", { "-5" }, "-005" },
        { "{{literal}} {0}", { "x" }, "{literal} x" },
        { "no placeholders", {}, "no placeholders" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::Format(c.format, c.args), c.out) << c.format;

    // FormatText turns each argument into text first: an int64 beyond 32 bits in full, a float in
    // short form such as 1.5, and a bool as true.
    EXPECT_EQ(
        platform::FormatText("{0} of {1} ({2}, {3})", 3, std::int64_t(5'000'000'000), 1.5f, true),
        "3 of 5000000000 (1.5, true)");
}

TEST(Text, FormatFailures)
{
    // Returns the kind of the Failure thrown, or General when nothing is thrown.
    auto kind = [](const char* format, std::vector<std::string> args) {
        try {
            platform::Format(format, args);
        } catch (const Failure& failure) {
            return failure.Kind();
        }
        return FailureKind::General;
    };
    // An index past the last argument is ArgumentOutOfRange. An unclosed or stray brace, a
    // non-numeric or empty index, and a format other than zeros are all Format failures.
    EXPECT_EQ(kind("{1}", { "only one" }), FailureKind::ArgumentOutOfRange);
    EXPECT_EQ(kind("{0}", {}), FailureKind::ArgumentOutOfRange);
    EXPECT_EQ(kind("{0", { "a" }), FailureKind::Format);
    EXPECT_EQ(kind("a } b", {}), FailureKind::Format);
    EXPECT_EQ(kind("{x}", { "a" }), FailureKind::Format);
    EXPECT_EQ(kind("{}", { "a" }), FailureKind::Format);
    EXPECT_EQ(kind("{0:0.0}", { "a" }), FailureKind::Format);
}

TEST(Text, CutToCodePointsEndsAtACodePointWithAnEllipsis)
{
    struct Case {
        std::string text;
        std::size_t limit;
        std::string cut;
    };
    // The limit counts code points, not bytes, and the ellipsis counts toward it. Four characters
    // with a limit of 3 keep two plus the ellipsis, a text exactly at the limit stays whole, and a
    // limit of 0 gives empty text.
    for (const Case& c : std::vector<Case> {
             { "abc", 3, "abc" }, // as long as the limit: whole
             { "abcd", 3, "ab\u2026" },
             { "\u00e9\u00e9\u00e9\u00e9", 3, "\u00e9\u00e9\u2026" }, // two-byte characters
             { "a\u20ac\U0001F3B5b", 3, "a\u20ac\u2026" }, // three- and four-byte characters
             { "\U0001F3B5\U0001F3B5", 1, "\u2026" },
             { "abc", 0, "" },
             { "", 5, "" },
         })
        EXPECT_EQ(platform::CutToCodePoints(c.text, c.limit), c.cut) << c.text << " " << c.limit;
}
