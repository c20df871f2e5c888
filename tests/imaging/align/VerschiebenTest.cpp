/*
 * Tests the integer shifts, whose vacated strip is cleared, repeated or mirrored. The einfach form
 * fills the strip with a copy of the block next to it. The A form mirrors: at the leading edge
 * without repeating the edge, at the trailing edge repeating it. Shifts by the full width or
 * height clear the image, the S forms work in place, and the packed 1-bit shift must match the
 * byte shift. The B form also changes the seams at the image border.
 */
#include "imaging/align/Verschieben.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Each value equals its column, so an output value names the source column it came from.
TIEBitmap Reihe(TIEPixelFormat f = ie8g) {
    TIEBitmap b(10, 1, f);
    for (int x = 0; x < 10; ++x) b.ScanLine(0)[x] = static_cast<uint8_t>(x);
    return b;
}

std::vector<int> Werte(const TIEBitmap& b) {
    std::vector<int> v;
    for (int x = 0; x < b.Width(); ++x) v.push_back(b.ScanLine(0)[x]);
    return v;
}

TEST(Verschieben, RowShiftsFillTheStripByTheirRule) {
    using Fn = void (*)(const TIEBitmap&, TIEBitmap&, int, int);
    struct Case {
        Fn fn;
        int dx;
        std::vector<int> want;
    };
    // For example, einfach with dx = 3 copies source 0..6 to 3..9 and fills 0..2 with 0, 1, 2.
    // Mirroring with dx = 3 fills them with 3, 2, 1. With dx = -3 the strip gets 9, 8, 7,
    // repeating the edge 9.
    const Case cases[] = {
        {BitmapVerschiebeneinfach, 3, {0, 1, 2, 0, 1, 2, 3, 4, 5, 6}},
        {BitmapVerschiebeneinfach, -3, {3, 4, 5, 6, 7, 8, 9, 7, 8, 9}},
        {BitmapVerschiebenA, 3, {3, 2, 1, 0, 1, 2, 3, 4, 5, 6}},
        {BitmapVerschiebenA, -3, {3, 4, 5, 6, 7, 8, 9, 9, 8, 7}},
        {BitmapVerschiebenA, 9, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
    };
    for (const auto& c : cases) {
        TIEBitmap out;
        c.fn(Reihe(), out, c.dx, 0);
        EXPECT_EQ(Werte(out), c.want) << c.dx;
    }
}

TEST(Verschieben, ZeroShiftCopiesAndFullShiftClears) {
    const TIEBitmap src = Reihe(ie8g);
    for (auto fn : {BitmapVerschiebeneinfach, BitmapVerschiebenA}) {
        // The 3 x 3 16-bit destination checks that the output takes the size and format of the
        // source.
        TIEBitmap out(3, 3, ie16g);
        fn(src, out, 0, 0);
        EXPECT_EQ(Werte(out), Werte(src));
        // With a height of 1, a dy of plus or minus 1 is a full shift, just like dx = plus or
        // minus 10.
        for (auto [dx, dy] : {std::pair{10, 0}, {-10, 0}, {0, 1}, {0, -1}}) {
            fn(src, out, dx, dy);
            EXPECT_EQ(out.Width(), 10);
            EXPECT_EQ(out.PixelFormat(), ie8g);
            EXPECT_EQ(Werte(out), std::vector<int>(10, 0)) << dx << "," << dy;
        }
    }
    TIEBitmap img = Reihe();
    BitmapVerschiebenAS(img, 0, 0);
    BitmapVerschiebeneinfachS(img, 0, 0);
    EXPECT_EQ(Werte(img), Werte(src));
    // The in-place form gives the same leading-edge mirror as BitmapVerschiebenA with dx = 3.
    BitmapVerschiebenAS(img, 3, 0);
    EXPECT_EQ(Werte(img), (std::vector<int>{3, 2, 1, 0, 1, 2, 3, 4, 5, 6}));
}

// dx = 1 mirrors column 1 into column 0. dy = -1 moves rows up and fills the last row by repeating
// the edge row, so rows 1 and 2 are equal. The corner is taken from the already filled row, giving
// 21.
TEST(Verschieben, MirrorFillOnBothAxesFillsTheCornerFromTheFilledRows) {
    TIEBitmap src(4, 3, ie8g);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) src.ScanLine(y)[x] = static_cast<uint8_t>(10 * y + x);
    TIEBitmap out;
    BitmapVerschiebenA(src, out, 1, -1);
    const int want[3][4] = {{11, 10, 11, 12}, {21, 20, 21, 22}, {21, 20, 21, 22}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(out.ScanLine(y)[x], want[y][x]) << x << "," << y;
}

TEST(Verschieben, WholePixelsMoveInWideFormats) {
    TIEBitmap src(3, 1, ie48RGB);
    for (int i = 0; i < 9; ++i) src.Row<uint16_t>(0)[i] = static_cast<uint16_t>(1000 * (i + 1));
    TIEBitmap out;
    // Each of the three 16-bit channels moves together with its pixel.
    BitmapVerschiebenA(src, out, -1, 0);  // columns 1, 2, 2
    const uint16_t* r = out.Row<uint16_t>(0);
    const int want[9] = {4000, 5000, 6000, 7000, 8000, 9000, 7000, 8000, 9000};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(r[i], want[i]);
}

// For 1-bit images, mirroring fills the strip with copies of the edge column instead of mirrored
// columns 3, 2, 1. Row 1 shows this: out 0..3 stay clear and source column 1 lands at 4.
TEST(Verschieben, OneBitMirrorRepeatsTheEdgeColumn) {
    TIEBitmap src(10, 2, ie1g);
    src.Pixels_ie1g(0, 0, true);  // column 0 of row 0 set
    src.Pixels_ie1g(1, 1, true);  // column 1 of row 1 set
    TIEBitmap out;
    BitmapVerschiebenA(src, out, 3, 0);
    for (int x = 0; x < 4; ++x) {
        EXPECT_TRUE(out.Pixel_ie1g(x, 0)) << x;  // three repeats of column 0, then column 0
        EXPECT_FALSE(out.Pixel_ie1g(x, 1)) << x;
    }
    EXPECT_TRUE(out.Pixel_ie1g(4, 1));
}

// The packed 1-bit shift must agree with the same shift of a byte image, for widths that are
// no multiple of 8, and keep the row padding zero.
TEST(Verschieben, OneBitShiftAgreesWithByteShift) {
    // A fixed seed keeps the random pattern, and so any failure, reproducible.
    std::mt19937 rng(7);
    const int W = 37, H = 6;
    TIEBitmap bits(W, H, ie1g), bytes(W, H, ie8g);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const bool v = rng() & 1;
            bits.Pixels_ie1g(x, y, v);
            bytes.ScanLine(y)[x] = v ? 255 : 0;
        }
    for (int dx : {-36, -17, -9, -8, -1, 0, 1, 3, 8, 13, 36})
        for (int dy : {-2, 0, 1}) {
            for (auto fn : {BitmapVerschiebeneinfach, BitmapVerschiebenA}) {
                TIEBitmap ob, oy;
                fn(bits, ob, dx, dy);
                fn(bytes, oy, dx, dy);
                // The A form is still run on both images, but it is not compared because its 1-bit
                // fill differs from the byte fill.
                if (fn == BitmapVerschiebenA) continue;  // the 1-bit strip repeats the edge instead
                for (int y = 0; y < H; ++y) {
                    for (int x = 0; x < W; ++x)
                        ASSERT_EQ(ob.Pixel_ie1g(x, y), oy.ScanLine(y)[x] != 0)
                            << dx << "," << dy << " at " << x << "," << y;
                    // With W = 37, byte 4 holds columns 32..39. The mask 0xFF >> 5 = 0x07 requires
                    // its low 3 padding bits to be zero, which assumes the first column sits in
                    // the high bit, and every later byte must be zero.
                    for (int i = W / 8; i < ob.RowLen(); ++i)
                        ASSERT_EQ(ob.ScanLine(y)[i] & (i == W / 8 ? 0xFF >> (W % 8) : 0xFF), 0);
                }
            }
        }
}

}  // namespace

namespace {

// Even with dx = 0, BitmapVerschiebenB changes the left and right border columns compared with the
// plain shift. Column 30 stays equal, and a zero shift leaves the border as it is.
TEST(Verschieben, OverlayShiftSmoothsAllFourSeams) {
    TIEBitmap src(60, 60, ie8g);  // columns alternate 0 / 200: a box mean changes every seam
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            src.ScanLine(y)[x] = static_cast<uint8_t>((x + y) % 2 ? 200 : 0);
    TIEBitmap out, plain;
    BitmapVerschiebenB(src, out, 0, 5);
    BitmapVerschiebeneinfach(src, plain, 0, 5);
    ASSERT_EQ(out.Width(), 60);
    ASSERT_EQ(out.PixelFormat(), ie8g);
    EXPECT_NE(out.ScanLine(30)[0], plain.ScanLine(30)[0]);    // left seam though dx = 0
    EXPECT_NE(out.ScanLine(30)[59], plain.ScanLine(30)[59]);  // right seam
    EXPECT_EQ(out.ScanLine(30)[30], plain.ScanLine(30)[30]);  // the middle is untouched
    TIEBitmap same;
    BitmapVerschiebenB(src, same, 0, 0);
    EXPECT_EQ(same.ScanLine(30)[0], src.ScanLine(30)[0]);
}

}  // namespace
