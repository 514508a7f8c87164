#include "playback/TransportImages.h"

#include <gtest/gtest.h>

#include <set>

TEST(TransportImages, EachStateNumberHasItsOwnImageAndOthersNone)
{
    struct Case {
        int number;
        std::optional<std::string_view> image;
    };
    const Case cases[] = {
        { 0, ButtonImage0 },
        { 1, ButtonImage1 },
        { 6, ButtonImage6 },
        { 7, ButtonImage7 },
        { 8, ButtonImage8 },
        { -1, std::nullopt },
        { 2, std::nullopt },
        { 3, std::nullopt },
        { 5, std::nullopt },
        { 9, std::nullopt },
        { 100, std::nullopt },
    };
    std::set<std::string_view> names;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(ButtonImageName(c.number), c.image);
        if (c.image)
            names.insert(*c.image);
    }
    // A playing and a paused button must never look alike.
    EXPECT_EQ(names.size(), 5u);
}
