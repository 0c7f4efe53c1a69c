// Numbers as the page words them.

#include <gtest/gtest.h>

#include "Wording.h"

namespace {

TEST(Wording, ThousandsAreSetApart) {
    struct Case {
        std::int64_t number;
        const char* words;
    };
    // INT64_MIN has no positive counterpart in 64 bits, so its row catches grouping that simply
    // negates the number; 999 and 1000 sit on either side of the first comma.
    const Case cases[] = {
        {0, "0"},          {999, "999"},        {1000, "1,000"},
        {7340, "7,340"},   {100000, "100,000"}, {1234567, "1,234,567"},
        {-1000, "-1,000"}, {-999, "-999"},      {INT64_MIN, "-9,223,372,036,854,775,808"},
    };
    for (const Case& c : cases) EXPECT_EQ(host::grouped(c.number), c.words) << c.number;
    EXPECT_EQ(host::counted(1, "frame", "frames"), "1 frame");
    EXPECT_EQ(host::counted(3610, "frame", "frames"), "3,610 frames");
    // Zero is worded "no" and takes the plural.
    EXPECT_EQ(host::counted(0, "frame", "frames"), "no frames");
}

}  // namespace
