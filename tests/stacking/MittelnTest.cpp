/*
 * Tests the fixed-count means Mitteln03 to Mitteln11 and KorrigiereFalschesPixelFormat. The
 * kMembers table gives every mean one Mean signature over a vector of pointers, so each test loops
 * over all six members; Flat builds uniform inputs, Sample reads one sample in either depth, and
 * Pointers turns a vector of images into the pointers the members take. The tests fix how the
 * means round, the order of their size, format and depth checks, that the destination is sized
 * before the size check fails, that Mitteln06 converts differing inputs instead of refusing them,
 * and that the destination may be one of the inputs.
 */
#include "stacking/Mitteln.h"

#include <array>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/Konstanten.h"

namespace {

// A w x h image of the format whose every sample is v.
TIEBitmap Flat(int w, int h, TIEPixelFormat f, int v) {
    // Fills three samples per pixel, so it is meant for ie24RGB and ie48RGB; in 8 bits v is cut to
    // its low byte.
    TIEBitmap b(w, h, f);
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < w * 3; ++i) {
            if (f == ie48RGB)
                b.Row<uint16_t>(y)[i] = static_cast<uint16_t>(v);
            else
                b.Row<uint8_t>(y)[i] = static_cast<uint8_t>(v);
        }
    return b;
}

int Sample(const TIEBitmap& b, int x, int y, int c) {
    return b.PixelFormat() == ie48RGB ? b.Row<uint16_t>(y)[x * 3 + c]
                                      : b.Row<uint8_t>(y)[x * 3 + c];
}

using Mean = std::function<int(std::vector<TIEBitmap*>&, TIEBitmap*)>;
struct Member {
    const char* name;
    // How many inputs the member takes; run reads exactly v[0] to v[n - 1].
    size_t n;
    Mean run;
};

// Six members, taking 3, 4, 5, 6, 8 and 11 inputs.
const std::array<Member, 6> kMembers{{
    {"Mitteln03", 3, [](auto& v, TIEBitmap* d) { return Mitteln03(v[0], v[1], v[2], d); }},
    {"Mitteln04", 4, [](auto& v, TIEBitmap* d) { return Mitteln04(v[0], v[1], v[2], v[3], d); }},
    {"Mitteln05", 5,
     [](auto& v, TIEBitmap* d) { return Mitteln05(v[0], v[1], v[2], v[3], v[4], d); }},
    {"Mitteln06", 6,
     [](auto& v, TIEBitmap* d) { return Mitteln06(v[0], v[1], v[2], v[3], v[4], v[5], d); }},
    {"Mitteln08", 8,
     [](auto& v, TIEBitmap* d) {
         return Mitteln08(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], d);
     }},
    {"Mitteln11", 11,
     [](auto& v, TIEBitmap* d) {
         return Mitteln11(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], d);
     }},
}};

// The pointers point into images, so that vector must not grow or be reassigned while they are
// used.
std::vector<TIEBitmap*> Pointers(std::vector<TIEBitmap>& images) {
    std::vector<TIEBitmap*> p;
    for (auto& b : images) p.push_back(&b);
    return p;
}

}  // namespace

// Every input format ends in ie8g or ie24RGB, with the size kept and 0 returned.
TEST(KorrigiereFalschesPixelFormat, EndsInAnEightBitWorkingFormat) {
    const struct {
        TIEPixelFormat in, out;
    } cases[] = {
        {ie1g, ie8g},      {ie16g, ie8g},       {ie32f, ie8g},      {ie8p, ie24RGB},
        {ieCMYK, ie24RGB}, {ieCIELab, ie24RGB}, {ie32RGB, ie24RGB}, {ie48RGB, ie24RGB},
        {ie8g, ie8g},      {ie24RGB, ie24RGB},
    };
    for (const auto& c : cases) {
        TIEBitmap b(3, 2, c.in);
        EXPECT_EQ(KorrigiereFalschesPixelFormat(&b), 0);
        EXPECT_EQ(b.PixelFormat(), c.out) << c.in;
        EXPECT_EQ(b.Width(), 3);
        EXPECT_EQ(b.Height(), 2);
    }
}

TEST(KorrigiereFalschesPixelFormat, SixteenBitColourKeepsTheHighByte) {
    TIEBitmap b = Flat(2, 2, ie48RGB, 0x1234);
    // Row 1, sample 3 is the first sample of pixel 1, R in ie48RGB's R, G, B order.
    b.Row<uint16_t>(1)[3] = 0xFF00;  // R of pixel (1, 1)
    KorrigiereFalschesPixelFormat(&b);
    ASSERT_EQ(b.PixelFormat(), ie24RGB);
    EXPECT_EQ(b.Row<uint8_t>(0)[0], 0x12);
    // 0xFF00 keeps its high byte 0xFF, which lands at index 3 + 2 because ie24RGB stores B, G, R.
    EXPECT_EQ(b.Row<uint8_t>(1)[3 + 2], 0xFF);  // ie24RGB holds B, G, R
}

TEST(Mitteln, EveryMemberTruncatesTheMeanInBothDepths) {
    for (const Member& m : kMembers)
        for (TIEPixelFormat f : {ie24RGB, ie48RGB}) {
            // n inputs at top with one at top - 1 give (n * top - 1) / n, cut to top - 1; for n =
            // 3 in 8 bits, 764 / 3 = 254.
            const int top = f == ie48RGB ? 65535 : 255;
            // All inputs at top except one a step lower: the mean sits just below top.
            std::vector<TIEBitmap> in;
            for (size_t k = 0; k < m.n; ++k)
                in.push_back(Flat(3, 2, f, k + 1 == m.n ? top - 1 : top));
            // One sample that varies per input, to see the inputs are not mixed up.
            for (size_t k = 0; k < m.n; ++k) in[k].Row<uint8_t>(1)[0] = 0;
            if (f == ie48RGB)
                for (size_t k = 0; k < m.n; ++k)
                    in[k].Row<uint16_t>(1)[0] = static_cast<uint16_t>(k);
            auto p = Pointers(in);
            TIEBitmap dst;
            ASSERT_EQ(m.run(p, &dst), 0) << m.name;
            ASSERT_EQ(dst.PixelFormat(), f);
            ASSERT_EQ(dst.Width(), 3);
            EXPECT_EQ(Sample(dst, 2, 0, 1), top - 1) << m.name << " " << f;
            // The sum 0 + 1 + ... + (n - 1) = n(n - 1)/2, divided by n and cut: n = 4 gives 6 / 4
            // = 1, n = 11 gives 55 / 11 = 5; in 8 bits every input holds 0.
            const int expected = f == ie48RGB ? static_cast<int>((m.n - 1) * m.n / 2 / m.n) : 0;
            EXPECT_EQ(Sample(dst, 0, 1, 0), expected) << m.name << " " << f;
        }
}

TEST(Mitteln, SmallSumsRoundDown) {
    // 1, 1, 1, 0 -> 0 for the shifting member; 255 x 4 + 254 -> 254 for the five-image mean.
    std::vector<TIEBitmap> four;
    for (int v : {1, 1, 1, 0}) four.push_back(Flat(1, 1, ie24RGB, v));
    TIEBitmap dst;
    ASSERT_EQ(Mitteln04(&four[0], &four[1], &four[2], &four[3], &dst), 0);
    EXPECT_EQ(Sample(dst, 0, 0, 0), 0);

    std::vector<TIEBitmap> five;
    for (int v : {255, 255, 255, 255, 254}) five.push_back(Flat(1, 1, ie24RGB, v));
    ASSERT_EQ(Mitteln05(&five[0], &five[1], &five[2], &five[3], &five[4], &dst), 0);
    EXPECT_EQ(Sample(dst, 0, 0, 2), 254);
}

TEST(Mitteln, SizeDifferenceFailsAfterTheDestinationIsAllocated) {
    for (const Member& m : kMembers)
        for (bool narrower : {true, false}) {
            std::vector<TIEBitmap> in;
            for (size_t k = 0; k < m.n; ++k)
                in.push_back(k == 2 ? Flat(narrower ? 3 : 4, narrower ? 3 : 2, ie24RGB, 1)
                                    : Flat(4, 3, ie24RGB, 1));
            auto p = Pointers(in);
            TIEBitmap dst(1, 1, ie8g);
            EXPECT_EQ(m.run(p, &dst), ERR_DIMENSIONENDIFFERENT) << m.name;
            // The 1 x 1 ie8g destination has already been remade in the first input's size and
            // format when the error comes.
            EXPECT_EQ(dst.Width(), 4);
            EXPECT_EQ(dst.Height(), 3);
            EXPECT_EQ(dst.PixelFormat(), ie24RGB);
        }
}

TEST(Mitteln, SizeIsCheckedBeforeFormatAndFormatBeforeDepth) {
    // A later input both smaller and of another format: the size error wins.
    std::vector<TIEBitmap> in;
    for (int k = 0; k < 5; ++k) in.push_back(Flat(2, 2, ie24RGB, 9));
    // Width 1 against 2 and ie8g against ie24RGB: only the size error may come back.
    in[4] = TIEBitmap(1, 2, ie8g);
    auto p = Pointers(in);
    TIEBitmap dst;
    EXPECT_EQ(Mitteln05(p[0], p[1], p[2], p[3], p[4], &dst), ERR_DIMENSIONENDIFFERENT);

    // Same sizes, one ie48RGB among ie24RGB inputs: every member but Mitteln06 refuses and
    // leaves its inputs alone.
    for (const Member& m : kMembers) {
        // Mitteln06 converts a differing input instead of refusing, as the next test shows.
        if (m.n == 6) continue;
        std::vector<TIEBitmap> mixed;
        for (size_t k = 0; k < m.n; ++k) mixed.push_back(Flat(2, 2, k == 1 ? ie48RGB : ie24RGB, 9));
        auto q = Pointers(mixed);
        EXPECT_EQ(m.run(q, &dst), ERR_PIXELFORMATDIFFERENT) << m.name;
        // The refusing members leave the 16-bit input unconverted.
        EXPECT_EQ(mixed[1].PixelFormat(), ie48RGB);
    }

    // Matching inputs in a format the means do not handle.
    for (const Member& m : kMembers) {
        std::vector<TIEBitmap> grey;
        for (size_t k = 0; k < m.n; ++k) grey.emplace_back(2, 2, ie8g);
        auto q = Pointers(grey);
        // Sizes and formats match, so only the unhandled format itself can be refused.
        EXPECT_EQ(m.run(q, &dst), ERR_PIXELFORMATFALSCH) << m.name;
    }
}

TEST(Mitteln, SixImageMeanConvertsDifferingInputsToTheFirstFormat) {
    std::vector<TIEBitmap> in;
    for (int k = 0; k < 6; ++k) in.push_back(Flat(2, 1, ie24RGB, 60));
    // Its high byte 0x78 is 120, the value it counts with once converted.
    in[3] = Flat(2, 1, ie48RGB, 0x7800);  // high byte 120
    auto p = Pointers(in);
    TIEBitmap dst;
    ASSERT_EQ(Mitteln06(p[0], p[1], p[2], p[3], p[4], p[5], &dst), 0);
    // The differing input is converted in place to the first input's format.
    EXPECT_EQ(in[3].PixelFormat(), ie24RGB);
    EXPECT_EQ(dst.PixelFormat(), ie24RGB);
    // (5 x 60 + 120) / 6 = 70.
    EXPECT_EQ(Sample(dst, 1, 0, 2), (5 * 60 + 120) / 6);

    // A 16-bit first input turns an 8-bit input into 16 bits (v * 257).
    std::vector<TIEBitmap> deep;
    for (int k = 0; k < 6; ++k) deep.push_back(Flat(1, 1, ie48RGB, 257));
    deep[5] = Flat(1, 1, ie24RGB, 7);
    auto q = Pointers(deep);
    ASSERT_EQ(Mitteln06(q[0], q[1], q[2], q[3], q[4], q[5], &dst), 0);
    // The 8-bit 7 becomes 7 x 257 = 1799, so (1285 + 1799) / 6 = 514.
    EXPECT_EQ(Sample(dst, 0, 0, 0), (5 * 257 + 7 * 257) / 6);
}

TEST(Mitteln, DestinationMayBeAnInput) {
    std::vector<TIEBitmap> in;
    for (int v : {10, 20, 30}) in.push_back(Flat(2, 2, ie48RGB, v));
    // The destination is in[0] itself: (10 + 20 + 30) / 3 = 20, so writing the result does not
    // spoil what is still read.
    ASSERT_EQ(Mitteln03(&in[0], &in[1], &in[2], &in[0]), 0);
    EXPECT_EQ(Sample(in[0], 1, 1, 2), 20);
}
