/*
 * Checks the border functions on TIEBitmap: mirrored, constant and 1-bit borders added around a
 * source into a new bitmap or in place (the S forms), same-size mirror refills, crops, the border
 * sizes from getBildRaender, and a pad-then-remove round trip. grey8 and bits build small images
 * from rows of ints, and rowsOf reads 8g, 16g, 1g and 32f images back, so each result is compared
 * as a whole table. The last test pushes sizes beyond the image and below zero.
 */
#include "imaging/point/BildRaender.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Rows = std::vector<std::vector<int>>;

TIEBitmap grey8(const Rows& rows) {
    // Width is taken from the first row, so rows must be non-empty and of equal length.
    TIEBitmap b(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), ie8g);
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) b.ScanLine(y)[x] = static_cast<uint8_t>(rows[y][x]);
    return b;
}

Rows rowsOf(const TIEBitmap& b) {
    Rows r(b.Height(), std::vector<int>(b.Width()));
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            // An unexpected format records a failure and leaves that entry 0, so the following
            // table compare also fails.
            switch (b.PixelFormat()) {
                case ie8g:
                    r[y][x] = b.ScanLine(y)[x];
                    break;
                case ie16g:
                    r[y][x] = b.Row<uint16_t>(y)[x];
                    break;
                case ie1g:
                    r[y][x] = b.Pixel_ie1g(x, y);
                    break;
                case ie32f:
                    // Float samples are truncated, which is exact here since every test stores
                    // whole numbers.
                    r[y][x] = static_cast<int>(b.Row<float>(y)[x]);
                    break;
                default:
                    ADD_FAILURE() << "format";
            }
        }
    return r;
}

TIEBitmap bits(const Rows& rows) {
    TIEBitmap b(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), ie1g);
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) b.Pixels_ie1g(x, y, rows[y][x] != 0);
    return b;
}

const Rows k3x3 = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};

}  // namespace

TEST(BildRaender, MirrorBordersOfThe3x3Image) {
    using Fn = void (*)(const TIEBitmap&, TIEBitmap&, int);
    struct Case {
        const char* name;
        Fn fn;
        int n;
        Rows expected;
    };
    // The four-side form mirrors without repeating the edge: row -1 takes row 1 and column -1
    // takes column 1, so the corner is 5. The right and bottom forms repeat the edge (3, 3, 2),
    // while left and top do not (3, 2, 1, 2, 3).
    const Case cases[] = {
        {"four sides 1",
         BitmapAddSpiegelRand,
         1,
         {{5, 4, 5, 6, 5}, {2, 1, 2, 3, 2}, {5, 4, 5, 6, 5}, {8, 7, 8, 9, 8}, {5, 4, 5, 6, 5}}},
        {"four sides 2",
         BitmapAddSpiegelRand,
         2,
         {{9, 8, 7, 8, 9, 8, 7},
          {6, 5, 4, 5, 6, 5, 4},
          {3, 2, 1, 2, 3, 2, 1},
          {6, 5, 4, 5, 6, 5, 4},
          {9, 8, 7, 8, 9, 8, 7},
          {6, 5, 4, 5, 6, 5, 4},
          {3, 2, 1, 2, 3, 2, 1}}},
        {"right 2", BitmapAddSpiegelRandr, 2, {{1, 2, 3, 3, 2}, {4, 5, 6, 6, 5}, {7, 8, 9, 9, 8}}},
        {"left 2", BitmapAddSpiegelRandl, 2, {{3, 2, 1, 2, 3}, {6, 5, 4, 5, 6}, {9, 8, 7, 8, 9}}},
        {"top 2",
         BitmapAddSpiegelRando,
         2,
         {{7, 8, 9}, {4, 5, 6}, {1, 2, 3}, {4, 5, 6}, {7, 8, 9}}},
        {"bottom 2",
         BitmapAddSpiegelRandu,
         2,
         {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {7, 8, 9}, {4, 5, 6}}},
        {"right 0 copies", BitmapAddSpiegelRandr, 0, k3x3},
        {"left 0 copies", BitmapAddSpiegelRandl, 0, k3x3},
        // Wider than the source can mirror: the unreachable pixels stay 0.
        {"right 4",
         BitmapAddSpiegelRandr,
         4,
         {{1, 2, 3, 3, 2, 1, 0}, {4, 5, 6, 6, 5, 4, 0}, {7, 8, 9, 9, 8, 7, 0}}},
        {"left 3",
         BitmapAddSpiegelRandl,
         3,
         {{0, 3, 2, 1, 2, 3}, {0, 6, 5, 4, 5, 6}, {0, 9, 8, 7, 8, 9}}},
    };
    // A fresh empty d per case shows that each call sizes and formats the destination itself.
    for (const auto& c : cases) {
        TIEBitmap d;
        c.fn(grey8(k3x3), d, c.n);
        EXPECT_EQ(d.PixelFormat(), ie8g) << c.name;
        EXPECT_EQ(rowsOf(d), c.expected) << c.name;
    }
}

TEST(BildRaender, MirrorCopiesWholePixelsOfEveryWorkingFormat) {
    // A 2 x 2 colour image: the right border of 1 repeats column 1 with all channels.
    TIEBitmap c48(2, 2, ie48RGB);
    for (int y = 0; y < 2; ++y)
        for (int i = 0; i < 6; ++i) c48.Row<uint16_t>(y)[i] = static_cast<uint16_t>(1000 * y + i);
    TIEBitmap d;
    BitmapAddSpiegelRandr(c48, d, 1);
    ASSERT_EQ(d.Width(), 3);
    for (int y = 0; y < 2; ++y)
        for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(d.Row<uint16_t>(y)[6 + ch], 1000 * y + 3 + ch);

    TIEBitmap f(3, 3, ie32f);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) f.Row<float>(y)[x] = static_cast<float>(k3x3[y][x]);
    // The in-place form on floats must match the 8-bit four-side case row for row.
    BitmapAddSpiegelRandS(f, 1);
    EXPECT_EQ(rowsOf(f)[0], (std::vector<int>{5, 4, 5, 6, 5}));
    EXPECT_EQ(rowsOf(f)[4], (std::vector<int>{5, 4, 5, 6, 5}));
}

TEST(BildRaender, OneBitSourcesGetWhiteOrRepeatedBorders) {
    const Rows src = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    TIEBitmap d;
    // A 1-bit four-side border is all 1 bits rather than mirrored. The one-side forms below repeat
    // the edge column or row: right 2 copies column 2 twice, giving 1, 1 only on the last row.
    BitmapAddSpiegelRand(bits(src), d, 1);
    EXPECT_EQ(d.PixelFormat(), ie1g);
    EXPECT_EQ(
        rowsOf(d),
        (Rows{
            {1, 1, 1, 1, 1}, {1, 1, 0, 0, 1}, {1, 0, 1, 0, 1}, {1, 0, 0, 1, 1}, {1, 1, 1, 1, 1}}));
    BitmapAddSpiegelRandr(bits(src), d, 2);
    EXPECT_EQ(rowsOf(d), (Rows{{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 1, 1}}));
    BitmapAddSpiegelRandl(bits(src), d, 1);
    EXPECT_EQ(rowsOf(d), (Rows{{1, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}));
    BitmapAddSpiegelRando(bits(src), d, 1);
    EXPECT_EQ(rowsOf(d), (Rows{{1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
    BitmapAddSpiegelRandu(bits(src), d, 1);
    EXPECT_EQ(rowsOf(d), (Rows{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 1}}));
}

TEST(BildRaender, OneBitBordersConvertTheSourceAndKeepPaddingClear) {
    // An 8-bit source is thresholded at 128 first.
    TIEBitmap d;
    // The 1 x 2 source becomes 0, 1 and gets a border of 0 bits, 3 x 4 in all.
    BitmapAddRand1gschwarz(grey8({{127, 128}}), d, 1);
    EXPECT_EQ(rowsOf(d), (Rows{{0, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 0}}));
    // The last argument picks the border bit: 0 gives 0 bits and 3 gives 1 bits.
    BitmapAddRand1g(grey8({{0}}), d, 1, 0);
    EXPECT_EQ(rowsOf(d)[0], (std::vector<int>{0, 0, 0}));
    BitmapAddRand1g(grey8({{0}}), d, 1, 3);
    EXPECT_EQ(rowsOf(d)[0], (std::vector<int>{1, 1, 1}));
    BitmapAddRand1gr(bits({{0}}), d, 2, 1);
    EXPECT_EQ(rowsOf(d), (Rows{{0, 1, 1}}));
    BitmapAddRand1go(bits({{1}}), d, 1, 0);
    EXPECT_EQ(rowsOf(d), (Rows{{0}, {1}}));
    // A white border of 30 pixels: the bits past the last pixel of each row stay 0.
    BitmapAddRand1gweissS(d, 15);
    ASSERT_EQ(d.Width(), 31);
    for (int y = 0; y < d.Height(); ++y) EXPECT_EQ(d.ScanLine(y)[3] & 1, 0);
}

TEST(BildRaender, ConstantBorders) {
    TIEBitmap d;
    BitmapAddRand(grey8({{7}}), d, 1, 255);  // pure red: grey 11 * 255 / 100
    EXPECT_EQ(rowsOf(d), (Rows{{28, 28, 28}, {28, 7, 28}, {28, 28, 28}}));
    // One-side constant borders on 8-bit grey keep only the low byte of the value: 0x1234 becomes
    // 0x34.
    BitmapAddRandr(grey8({{7}}), d, 1, 255);  // the low byte, not the grey
    EXPECT_EQ(rowsOf(d), (Rows{{7, 255}}));
    BitmapAddRandl(grey8({{7}}), d, 2, 0x1234);
    EXPECT_EQ(rowsOf(d), (Rows{{0x34, 0x34, 7}}));
    BitmapAddRando(grey8({{7}}), d, 1, 9);
    EXPECT_EQ(rowsOf(d), (Rows{{9}, {7}}));

    TIEBitmap g16(1, 1, ie16g);
    BitmapAddRand(g16, d, 1, 0xFFFFFF);  // white: 65025
    EXPECT_EQ(d.Pixel_ie16g(0, 0), 65025);
    // 16-bit grey keeps the low 16 bits, 0x12345 becoming 0x2345 in the added bottom row.
    BitmapAddRandu(g16, d, 1, 0x12345);
    EXPECT_EQ(d.Pixel_ie16g(0, 1), 0x2345);

    TIEBitmap c24(1, 1, ie24RGB);
    BitmapAddRandS(c24, 1, 0x0000FF);  // red in the low byte: bytes B, G, R
    EXPECT_EQ(c24.ScanLine(0)[0], 0);
    EXPECT_EQ(c24.ScanLine(0)[2], 255);
    EXPECT_EQ(c24.ScanLine(1)[5], 0);  // the source pixel

    TIEBitmap b1 = bits({{0}});
    // On a 1-bit source a nonzero value gives 1 bits and 0 gives 0 bits.
    BitmapAddRand(b1, d, 1, 5);
    EXPECT_EQ(d.PixelFormat(), ie1g);
    EXPECT_EQ(rowsOf(d), (Rows{{1, 1, 1}, {1, 0, 1}, {1, 1, 1}}));
    BitmapAddRand(b1, d, 1, 0);
    EXPECT_EQ(rowsOf(d), (Rows{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}));
}

TEST(BildRaender, SameSizeMirrorRefill) {
    struct Case {
        int a;
        std::vector<int> row;
    };
    // With a split at a on width 6, a column k < a takes column 2a - k when a < 3, and a column k
    // >= a takes column 2a - 1 - k otherwise. For a = 2, column 0 takes 4, whose value is 5.
    const Case cases[] = {
        {1, {3, 2, 3, 4, 5, 6}},  // a < W/2: column 0 takes column 2
        {2, {5, 4, 3, 4, 5, 6}},  // column k < 2 takes column 4 - k
        {3, {1, 2, 3, 3, 2, 1}},  // a >= W/2: columns 3.. mirror, column 2 repeated
        {5, {1, 2, 3, 4, 5, 5}}, {0, {1, 2, 3, 4, 5, 6}},  // a = 0 and a = W copy
        {6, {1, 2, 3, 4, 5, 6}},
    };
    for (const auto& c : cases) {
        TIEBitmap img = grey8({{1, 2, 3, 4, 5, 6}});
        BitmapAddSpiegelRandxS(img, c.a);
        EXPECT_EQ(rowsOf(img)[0], c.row) << c.a;
        // The same on rows of the transposed image.
        TIEBitmap col = grey8({{1}, {2}, {3}, {4}, {5}, {6}});
        BitmapAddSpiegelRandyS(col, c.a);
        std::vector<int> got;
        for (const auto& r : rowsOf(col)) got.push_back(r[0]);
        EXPECT_EQ(got, c.row) << c.a;
    }
    // An odd width split just left of the middle would read column -1: it takes column 0.
    TIEBitmap odd = grey8({{1, 2, 3, 4, 5}});
    BitmapAddSpiegelRandxS(odd, 2);
    EXPECT_EQ(rowsOf(odd)[0], (std::vector<int>{1, 2, 2, 1, 1}));
}

TEST(BildRaender, VerwischenMirrorsIntegerFormatsOnly) {
    TIEBitmap d;
    // The last argument shows no effect on an 8-bit source: the result equals the right mirror of
    // 2.
    BitmapVerwischenRandr(grey8(k3x3), d, 2, 99);
    EXPECT_EQ(rowsOf(d)[0], (std::vector<int>{1, 2, 3, 3, 2}));
    TIEBitmap f(2, 1, ie32f);
    f.Fill(4.0);
    // A float source is not mirrored; its two new columns stay 0.
    BitmapVerwischenRandrS(f, 2, 0);
    EXPECT_EQ(rowsOf(f), (Rows{{4, 4, 0, 0}}));
}

TEST(BildRaender, CropsAndTheirTwins) {
    const Rows src = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    using Fn = void (*)(TIEBitmap&, int);
    struct Case {
        Fn fn;
        int n;
        Rows expected;
    };
    // A crop of 1 on all four sides turns the 4 x 3 source into the 2 x 1 middle 6, 7. A crop of 0
    // keeps it whole.
    const Case cases[] = {
        {BitmapRemoveRandS, 1, {{6, 7}}},
        {BitmapRemoveRandrS, 1, {{1, 2, 3}, {5, 6, 7}, {9, 10, 11}}},
        {BitmapRemoveRandlS, 3, {{4}, {8}, {12}}},
        {BitmapRemoveRandoS, 2, {{9, 10, 11, 12}}},
        {BitmapRemoveRanduS, 1, {{1, 2, 3, 4}, {5, 6, 7, 8}}},
        {BitmapRemoveRandS, 0, src},
    };
    for (const auto& c : cases) {
        TIEBitmap img = grey8(src);
        c.fn(img, c.n);
        EXPECT_EQ(rowsOf(img), c.expected);
    }
    // 1-bit crops keep the bits in place.
    TIEBitmap b = bits({{1, 0, 1, 1}, {0, 1, 0, 1}});
    // Dropping one column shifts every remaining bit left by one, so rows start at bit 0 again.
    BitmapRemoveRandlS(b, 1);
    EXPECT_EQ(rowsOf(b), (Rows{{0, 1, 1}, {1, 0, 1}}));
}

TEST(BildRaender, TwinEqualsTheTwoImageForm) {
    TIEBitmap a = grey8(k3x3), fresh;
    BitmapAddSpiegelRand(a, fresh, 1);
    // The in-place form must match the two-bitmap form, and removing the same border must restore
    // the 3 x 3 source.
    BitmapAddSpiegelRandS(a, 1);
    EXPECT_EQ(rowsOf(a), rowsOf(fresh));
    BitmapRemoveRandS(a, 1);
    EXPECT_EQ(rowsOf(a), k3x3);
}

TEST(BildRaender, PowerOfTwoBorders) {
    struct Case {
        int w, h, n, level, rechts, unten;
    };
    // The width grows by 2n and is rounded up to the next multiple of m = 2^level, or a full m
    // more when it is already a multiple. rechts is then the padded width minus the image and n:
    // 120 - 100 - 8 = 12. Levels are clamped to 1 through 12.
    const Case cases[] = {
        {100, 60, 8, 3, 12, 12},                               // 116 -> 120, 76 -> 80
        {112, 80, 8, 3, 16, 16},                               // already multiples: a full m more
        {10, 10, 0, 0, 2, 2},                                  // level 0 is 1 (m = 2)
        {10, 10, 0, -5, 2, 2},   {10, 10, 0, 20, 4086, 4086},  // level 20 is 12 (m = 4096)
    };
    for (const auto& c : cases) {
        TIEBitmap img(c.w, c.h, ie8g);
        const TBildRaender r = getBildRaender(img, c.n, c.level);
        EXPECT_EQ(r.oben, c.n);
        EXPECT_EQ(r.links, c.n);
        EXPECT_EQ(r.rechts, c.rechts) << c.w << "x" << c.h << " level " << c.level;
        EXPECT_EQ(r.unten, c.unten);
    }
}

TEST(BildRaender, PaddingAndRemovingGivesTheImageBack) {
    // 5 x 3 image, borders wider than the image on the right and bottom.
    Rows src(3, std::vector<int>(5));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) src[y][x] = 10 * y + x;
    for (const TBildRaender r :
         {TBildRaender{2, 5, 9, 3}, TBildRaender{1, 1, 1, 1}, TBildRaender{0, 0, 0, 0}}) {
        TIEBitmap img = grey8(src);
        SpiegelBildRaender(img, r);
        EXPECT_EQ(img.Width(), 5 + r.links + r.rechts);
        EXPECT_EQ(img.Height(), 3 + r.oben + r.unten);
        removeBildRaender(img, r);
        EXPECT_EQ(rowsOf(img), src);
    }
    // The padded width of getBildRaender is reached.
    TIEBitmap img(100, 60, ie16g);
    // Padding with the sizes of the first power-of-two case gives 100 + 8 + 12 by 60 + 8 + 12.
    SpiegelBildRaender(img, getBildRaender(img, 8, 3));
    EXPECT_EQ(img.Width(), 120);
    EXPECT_EQ(img.Height(), 80);
}

TEST(BildRaender, ArgumentsBeyondTheLimitsStayInsideTheImages) {
    // Borders wider than the image, crops larger than it, empty sources: sizes follow the
    // formulas (clamped at 0) and nothing reads or writes outside a bitmap.
    const TIEBitmap src = grey8({{1, 2}, {3, 4}});
    TIEBitmap d;
    BitmapAddSpiegelRand(src, d, 5);
    // A border of 5 around 2 x 2 gives 12 even though only one pixel can be mirrored per side; the
    // source pixel (0, 0) lands at (5, 5).
    EXPECT_EQ(d.Width(), 12);
    EXPECT_EQ(d.ScanLine(5)[5], 1);
    BitmapAddSpiegelRand(src, d, -3);
    // A negative border acts as 0 and returns the source.
    EXPECT_EQ(rowsOf(d), (Rows{{1, 2}, {3, 4}}));
    BitmapAddSpiegelRando(src, d, 7);
    EXPECT_EQ(d.Height(), 9);
    BitmapAddSpiegelRandu(src, d, 7);
    // The bottom form repeats the edge, so only two rows can be mirrored, and row 4, the third
    // added row, stays 0.
    EXPECT_EQ(rowsOf(d)[4], (std::vector<int>{0, 0}));
    BitmapAddSpiegelRand(TIEBitmap(0, 0, ie8g), d, 2);
    EXPECT_EQ(d.Width(), 4);
    BitmapRemoveRand(src, d, 1);
    // Crops of the full size or more leave an empty bitmap rather than a negative size.
    EXPECT_TRUE(d.IsEmpty());
    BitmapRemoveRandr(src, d, 9);
    EXPECT_TRUE(d.IsEmpty());
    BitmapAddSpiegelRandx(src, d, 99);
    EXPECT_EQ(rowsOf(d), (Rows{{1, 2}, {3, 4}}));
    BitmapAddSpiegelRandy(src, d, -4);
    EXPECT_EQ(rowsOf(d), (Rows{{1, 2}, {3, 4}}));
    BitmapAddExRand1gl(TIEBitmap(0, 0, ie1g), d, 3);
    EXPECT_EQ(d.PixelFormat(), ie1g);
}
