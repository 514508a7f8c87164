/*
 * Checks that a PasswordStore without a protected store still hands values back from memory, with
 * Store returning false, and that stderr carries a single notice that never contains a password.
 */
#include "platform/secrets/PasswordStore.h"

#include <gtest/gtest.h>

using platform::PasswordStore;

TEST(PasswordStoreWithoutService, KeepsPasswordsInMemoryAndSaysSoOnceWithoutThePassword)
{
    testing::internal::CaptureStderr();
    PasswordStore store("/tmp/calyxo-docs-none");
    EXPECT_FALSE(store.IsProtected());
    EXPECT_FALSE(store.Store(0, "s3cret-value"));
    EXPECT_FALSE(store.Store(1, "other-s3cret"));
    EXPECT_EQ(store.Read(0), "s3cret-value");
    EXPECT_EQ(store.Read(1), "other-s3cret");
    EXPECT_EQ(store.Read(2), "");
    std::string console = testing::internal::GetCapturedStderr();

    // Exactly one newline means one notice in total for both Store calls, not one notice per call.
    EXPECT_EQ(std::count(console.begin(), console.end(), '\n'), 1) << console;
    EXPECT_NE(console.find("in memory"), std::string::npos) << console;
    EXPECT_EQ(console.find("s3cret"), std::string::npos) << console;
}
