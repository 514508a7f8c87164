/*
 * Checks that NewUniqueId yields well-formed ids that do not repeat, within one thread or across
 * threads. It also checks that platform::Random repeats its sequence for a given seed, stays
 * within a half-open range, covers every value of a small range, and throws a Failure on reversed
 * bounds.
 */
#include "platform/foundation/UniqueId.h"
#include "platform/foundation/Failure.h"
#include "platform/foundation/Random.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <thread>
#include <vector>

TEST(UniqueId, IdsMatchThePatternAndDiffer)
{
    // Lowercase version-4 UUID shape: the third group starts with 4 and the fourth starts with 8,
    // 9, a or b.
    const std::regex pattern(
        "^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        std::string id = platform::NewUniqueId();
        EXPECT_TRUE(std::regex_match(id, pattern)) << id;
        // insert reports false for a repeat, so any duplicate among the 1000 ids fails here.
        EXPECT_TRUE(seen.insert(id).second) << "repeated " << id;
    }
}

TEST(UniqueId, ThreadsDrawDifferentIds)
{
    // Each thread has its own generator; they must not start from the same seed.
    std::vector<std::string> ids(8);
    std::vector<std::thread> threads;
    for (auto& id : ids)
        threads.emplace_back([&id] { id = platform::NewUniqueId(); });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
}

TEST(Random, SameSeedSameSequenceWithinBounds)
{
    for (int seed : { 0, 37, 59 }) {
        platform::Random a(seed), b(seed);
        for (int i = 0; i < 1000; ++i) {
            // The upper bound is exclusive, so values run from 1 to 9'999'998.
            std::int32_t value = a.Next(1, 9'999'999);
            EXPECT_EQ(value, b.Next(1, 9'999'999));
            ASSERT_GE(value, 1);
            ASSERT_LT(value, 9'999'999);
        }
    }
    platform::Random zero(0), one(1);
    EXPECT_NE(zero.Next(1, 9'999'999), one.Next(1, 9'999'999));
}

TEST(Random, EveryValueOfASmallRangeAppearsAndBoundsAreChecked)
{
    platform::Random random(5);
    std::set<std::int32_t> seen;
    for (int i = 0; i < 1000; ++i)
        seen.insert(random.Next(-2, 3));
    EXPECT_EQ(seen, (std::set<std::int32_t> { -2, -1, 0, 1, 2 }));

    // Equal bounds give that bound rather than failing, while a lower bound above the upper one
    // throws.
    EXPECT_EQ(random.Next(4, 4), 4);
    EXPECT_THROW(random.Next(5, 4), platform::Failure);
    // The full 32-bit range has no overflow in its width.
    std::int32_t wide = random.Next(INT32_MIN, INT32_MAX);
    EXPECT_LT(wide, INT32_MAX);
}
