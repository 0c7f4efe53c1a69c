#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChildRun.h"

// Pieces cut anywhere, at a line's end or inside it, come out as the same
// whole lines; what never ends with a newline never comes out.
TEST(WholeLines, JoinsPiecesCutAnywhereIntoTheLinesWritten) {
    const struct {
        std::vector<std::string> pieces;
        std::vector<std::string> lines;
    } cases[] = {
        {{"a\nb\n"}, {"a", "b"}},
        {{"a\n", "b\n"}, {"a", "b"}},
        {{"a\nb", "c\n"}, {"a", "bc"}},
        {{"a", "b", "", "c\nd", "\n"}, {"abc", "d"}},
        {{"\n\n"}, {"", ""}},
        {{"a\nunfinished"}, {"a"}},
        {{"no newline", " at all"}, {}},
    };
    for (const auto& c : cases) {
        host::WholeLines wholeLines;
        std::vector<std::string> lines;
        for (const std::string& piece : c.pieces) {
            wholeLines.take(piece, [&lines](std::string_view whole) {
                EXPECT_EQ(whole.back(), '\n');
                host::forEachLine(whole,
                                  [&lines](std::string_view line) { lines.emplace_back(line); });
            });
        }
        EXPECT_EQ(lines, c.lines) << ::testing::PrintToString(c.pieces);
    }
}
