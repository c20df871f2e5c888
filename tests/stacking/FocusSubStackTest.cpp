#include "stacking/FocusSubStack.h"

#include <gtest/gtest.h>

namespace {

TEST(SubStackBereiche, CutsTheListIntoOverlappingRanges) {
    struct Fall {
        int n, S, O;
        std::vector<SubStackBereich> ranges;
    };
    const Fall faelle[] = {
        {20, 15, 2, {{0, 19}}},
        {30, 15, 2, {{0, 14}, {13, 29}}},
        {40, 15, 2, {{0, 14}, {13, 27}, {26, 39}}},
        {25, 15, 2, {{0, 24}}},
        {26, 15, 2, {{0, 14}, {13, 25}}},
        {5, 15, 2, {{0, 4}}},
        {9, 5, 0, {{0, 4}}},
        {13, 5, 1, {{0, 4}, {4, 8}, {8, 12}}},
        {4, 15, 2, {}},
        {20, 4, 0, {}},
        {1, 5, 4, {}},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(::testing::Message() << "n " << f.n << ", S " << f.S << ", O " << f.O);
        std::vector<SubStackBereich> r;
        EXPECT_TRUE(SubStackBereiche(f.n, f.S, f.O, r));
        EXPECT_EQ(r, f.ranges);
    }
}

TEST(SubStackBereiche, RefusesAnOverlapNotSmallerThanTheSize) {
    for (const auto& [S, O] : {std::pair{5, 5}, std::pair{5, 7}}) {
        std::vector<SubStackBereich> r{{1, 2}};
        EXPECT_FALSE(SubStackBereiche(20, S, O, r));
        EXPECT_TRUE(r.empty());
    }
}

}  // namespace
