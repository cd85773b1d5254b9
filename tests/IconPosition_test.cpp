// Where the minimised main dialog draws its icon: (client − icon + 1) / 2, truncating
// toward zero.

#include "IconPosition.h"

#include <gtest/gtest.h>

TEST(IconPosition, TruncatesTowardZero)
{
    struct Case {
        int client, icon, origin;
    };
    const Case cases[] = {
        {0, 32, -15},    // (0 − 32 + 1) / 2 = −31 / 2: −15, where flooring would give −16
        {0, 16, -7},     // −15 / 2
        {1, 32, -15},    // −30 / 2, exact
        {31, 32, 0},     // 0 / 2
        {32, 32, 0},     // 1 / 2
        {33, 32, 1},     // 2 / 2
        {160, 32, 64},   // 129 / 2
        {161, 32, 65},   // 130 / 2
        {450, 48, 201},  // 403 / 2
    };
    for (const Case& c : cases)
        EXPECT_EQ(IconOrigin(c.client, c.icon), c.origin)
            << "client " << c.client << ", icon " << c.icon;
}
