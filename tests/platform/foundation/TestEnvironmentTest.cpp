// Tests that need a variable in their environment get every one of them, with spaces intact.
#include <gtest/gtest.h>

#include <cstdlib>

TEST(TestEnvironment, EveryRequestedVariableArrives)
{
    EXPECT_STREQ(std::getenv("LANG"), "C.UTF-8");
    ASSERT_NE(std::getenv("CALYXO_PROBE_ONE"), nullptr);
    EXPECT_STREQ(std::getenv("CALYXO_PROBE_ONE"), "first value");
    ASSERT_NE(std::getenv("CALYXO_PROBE_TWO"), nullptr);
    EXPECT_STREQ(std::getenv("CALYXO_PROBE_TWO"), "second");
}
