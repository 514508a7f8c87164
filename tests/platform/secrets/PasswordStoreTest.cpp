/*
 * Checks PasswordStore with a protected store: each numbered slot holds one value, a second Store
 * replaces the first, and an empty value reads back the same as a slot that was never set. It also
 * checks that stores made for different folder paths stay apart, while a path with a "./" step
 * names the same folder.
 */
#include "platform/secrets/PasswordStore.h"

#include <gtest/gtest.h>

using platform::PasswordStore;

TEST(PasswordStore, KeepsOnePasswordPerSlotInTheProtectedStore)
{
    PasswordStore store("/tmp/calyxo-docs-one");
    ASSERT_TRUE(store.IsProtected());
    EXPECT_TRUE(store.Store(0, "first"));
    // Slot numbers need not be contiguous, and non-ASCII UTF-8 text must come back byte for byte.
    EXPECT_TRUE(store.Store(4, "päss wörd 🎵"));
    EXPECT_EQ(store.Read(0), "first");
    EXPECT_EQ(store.Read(4), "päss wörd 🎵");
    // An unset slot reads as the empty string, so Read cannot tell "never stored" from "stored
    // empty".
    EXPECT_EQ(store.Read(2), "");

    EXPECT_TRUE(store.Store(0, "replaced"));
    EXPECT_EQ(store.Read(0), "replaced");
    EXPECT_TRUE(store.Store(0, ""));
    EXPECT_EQ(store.Read(0), "");
}

TEST(PasswordStore, TwoDocumentsFoldersNeverShareAPassword)
{
    PasswordStore one("/tmp/calyxo-docs-one");
    PasswordStore two("/tmp/calyxo-docs-two");
    ASSERT_TRUE(one.Store(1, "for one"));
    ASSERT_TRUE(two.Store(1, "for two"));
    EXPECT_EQ(one.Read(1), "for one");
    EXPECT_EQ(two.Read(1), "for two");
    // The same folder named another way is the same folder.
    EXPECT_EQ(PasswordStore("/tmp/./calyxo-docs-one").Read(1), "for one");
}
