#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/single_instance.h"

TEST(SingleInstance, OneHolderPerDataFolder) {
    QTemporaryDir a, b;
    auto first = std::make_unique<SingleInstance>(a.path());
    ASSERT_TRUE(first->acquire());
    SingleInstance second(a.path());
    EXPECT_FALSE(second.acquire());
    SingleInstance elsewhere(b.path());
    EXPECT_TRUE(elsewhere.acquire());
    // When the first copy ends, the name is free again.
    first.reset();
    SingleInstance later(a.path());
    EXPECT_TRUE(later.acquire());
}
