/*
 * Checks the separable linear filter passes (horizontal, vertical, two-pass, in-place and grey
 * output) against ReferenzPass, which evaluates each pass directly on a mirrored canvas.
 * ReferenzPass mirrors the source with Leinwand, convolves the canvas columns and rows that the
 * region maps to, and crops back with Beschnitten. The main test compares every format, region,
 * direction and int or float kernel with Gleich. Two-pass expectations chain two reference passes,
 * vertical first. Further tests pin worked values, region bounds, progress reports on a tall image
 * and the grey output format.
 */
#include "imaging/filter/FilterSeparabel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "imaging/bitmap/BildFilterBasis.h"
#include "imaging/filter/FilterArrays.h"
#include "imaging/filter/FilterTestHilfe.h"

using namespace filter_test;

namespace {

// The pass exactly as defined: on the mirror canvas of width count, over the canvas
// columns and rows of the region, then cropped.
template <class KT>
TIEBitmap ReferenzPass(const TIEBitmap& src, int x0, int y0, int x1, int y1,
                       const std::vector<KT>& K, bool vertikal) {
    // The untouched copy is the result whenever the kernel is too short or the region is empty.
    TIEBitmap copy;
    copy.Assign(src);
    const int count = static_cast<int>(K.size());
    // Kernels of length 0, 1 or 2 give a plain copy; RegionBounds relies on this with {1, 1} and
    // {}.
    if (count < 3) return copy;
    KT S = 0;
    for (KT k : K) S += k;
    // Zero-sum kernels such as {-1, 0, 1} divide by 1, so the raw weighted sum is stored.
    const KT D = S == 0 ? KT(1) : S;
    // For even lengths the window is off-centre: with count 4, half is 2, so taps reach from 2
    // before the pixel to 1 after it.
    const int W = src.Width(), H = src.Height(), half = count / 2;
    const int ax0 = std::max(x0, 0), ay0 = std::max(y0, 0);
    // A start below 0 becomes 0 and an end at or past the size becomes size - 1: {-5, -5, 100,
    // 100} on 11 x 9 gives 0..10 and 0..8.
    const int ax1 = x1 < W ? x1 : W - 1, ay1 = y1 < H ? y1 : H - 1;
    // An end of 0 means "to the edge", so only a positive end not past the start is empty. {5, 5,
    // 5, 9} gives ax1 = 5 <= ax0 = 5, so it copies; {3, 0, 0, 5} does not.
    if ((ax1 > 0 && ax1 <= ax0) || (ay1 > 0 && ay1 <= ay0)) return copy;
    // The border is count wide, more than half, so every tap of a pixel in the region or in its
    // border stays on the canvas.
    const TIEBitmap canvas = Leinwand(src, count);
    TIEBitmap dst;
    dst.Assign(canvas);
    const int C = Kanaele(src.PixelFormat());
    // Source column a sits at canvas column a + count, and the end is exclusive. With W = 11 and
    // count 3, x1 = 11 gives ax1 = 10 and cx1 = 13, so source column 10 is left unfiltered. A
    // start of 0 begins at half, inside the border, and the crop drops those columns.
    const int cx0 = x0 <= 0 ? half : ax0 + count,
              cx1 = ax1 == 0 ? canvas.Width() - half : ax1 + count;
    // Rows follow the same mapping as the columns above.
    const int cy0 = y0 <= 0 ? half : ay0 + count,
              cy1 = ay1 == 0 ? canvas.Height() - half : ay1 + count;
    const bool f32 = src.PixelFormat() == ie32f;
    for (int r = cy0; r < cy1; ++r)
        for (int x = cx0; x < cx1; ++x)
            for (int c = 0; c < C; ++c) {
                // Tap k reads the sample k - half away along the pass direction, in the same
                // channel.
                auto sample = [&](int k) {
                    return vertikal ? Wert(canvas, x * C + c, r + k - half)
                                    : Wert(canvas, (x + k - half) * C + c, r);
                };
                // Integer kernels on float images sum in float; on integer formats they sum in
                // int64 and the quotient truncates toward zero before it is stored. For example,
                // 100 / 3 stores 33.
                if constexpr (std::is_same_v<KT, int>) {
                    if (f32) {
                        float acc = 0;
                        for (int k = 0; k < count; ++k)
                            acc += static_cast<float>(K[k]) * static_cast<float>(sample(k));
                        Setze(dst, x * C + c, r, acc / static_cast<float>(D));
                    } else {
                        int64_t acc = 0;
                        for (int k = 0; k < count; ++k)
                            acc += K[k] * static_cast<int64_t>(sample(k));
                        Setze(dst, x * C + c, r, static_cast<double>(acc / D));
                    }
                } else {
                    // Float kernels always sum and divide in float; only the way the quotient is
                    // stored depends on format and direction.
                    float acc = 0;
                    for (int k = 0; k < count; ++k) acc += static_cast<float>(sample(k)) * K[k];
                    const float q = acc / D;
                    // A quotient of 10.5 stays 10.5 on ie32f, floors to 10 in a vertical ie48RGB
                    // pass and rounds to 11 everywhere else.
                    if (f32)
                        Setze(dst, x * C + c, r, q);
                    else if (vertikal && src.PixelFormat() == ie48RGB)
                        Setze(dst, x * C + c, r, std::floor(q));
                    else
                        Setze(dst, x * C + c, r, std::round(q));
                }
            }
    // Removing count pixels from each side gives back the source size.
    return Beschnitten(dst, count);
}

// A region as the filters take it; an end of 0 reaches to the image edge.
struct Region {
    int x0, y0, x1, y1;
};
// The regions cover the whole image, an interior box, ends at or past the size, an open end,
// negative starts, and an empty box.
const Region kRegionen[] = {{0, 0, 0, 0}, {2, 1, 7, 6},       {0, 0, 11, 9},
                            {3, 0, 0, 5}, {-5, -5, 100, 100}, {5, 5, 5, 9}};
const TIEPixelFormat kFormate[] = {ie8g, ie16g, ie24RGB, ie48RGB, ie32f};

// gProzente is global, so each test that reads it clears it first; Merke appends every percentage
// the progress callback reports.
std::vector<int> gProzente;
void Merke(void*, void*, int p) { gProzente.push_back(p); }

}  // namespace

TEST(FilterSeparabel, PassesMatchTheCanvasDefinition) {
    const std::vector<std::vector<int>> intKerne = {
        {1, 2, 1}, {-1, 0, 1}, {1, 3, 5, 3, 1}, {1, 2, 2, 1}, {0, 679, 1000, 679, 0}};
    std::vector<float> gauss;
    getGauss1_float(gauss, 7, 1.0f);
    const std::vector<std::vector<float>> floatKerne = {
        {1, 2, 1}, {-0.5f, 2, -0.5f}, gauss, {0.3f, 0.3f, 0.2f, 0.2f}};
    // Each single pass is checked over every format, region and direction. The int kernels include
    // a zero-sum one, an even-length one and one with zero end taps.
    for (TIEPixelFormat f : kFormate) {
        // Adding f to the seed gives each format its own random data.
        const TIEBitmap src = Zufall(11, 9, f, 7u + f);
        for (const Region& g : kRegionen)
            for (bool vertikal : {false, true}) {
                for (const auto& K : intKerne) {
                    TIEBitmap out;
                    (vertikal ? BitmapFilterYLinInt : BitmapFilterXLinInt)(src, out, g.x0, g.y0,
                                                                           g.x1, g.y1, K);
                    EXPECT_TRUE(Gleich(out, ReferenzPass(src, g.x0, g.y0, g.x1, g.y1, K, vertikal)))
                        << "int f=" << f << " v=" << vertikal << " K=" << K.size() << " x0=" << g.x0
                        << " x1=" << g.x1;
                }
                for (const auto& K : floatKerne) {
                    TIEBitmap out;
                    (vertikal ? BitmapFilterYLinFloat : BitmapFilterXLinFloat)(src, out, g.x0, g.y0,
                                                                               g.x1, g.y1, K);
                    EXPECT_TRUE(Gleich(out, ReferenzPass(src, g.x0, g.y0, g.x1, g.y1, K, vertikal)))
                        << "float f=" << f << " v=" << vertikal << " K=" << K.size()
                        << " x0=" << g.x0;
                }
            }
        // Two-pass forms: vertical first, the horizontal pass reads the vertical result.
        const Region g{2, 1, 7, 6};
        // The expected two-pass result is the horizontal reference applied to the vertical
        // reference output.
        TIEBitmap xy, expect;
        BitmapFilterXYLinFloat(src, xy, g.x0, g.y0, g.x1, g.y1, gauss);
        expect = ReferenzPass(ReferenzPass(src, g.x0, g.y0, g.x1, g.y1, gauss, true), g.x0, g.y0,
                              g.x1, g.y1, gauss, false);
        EXPECT_TRUE(Gleich(xy, expect)) << f;
        TIEBitmap inPlace;
        inPlace.Assign(src);
        // The in-place form must produce the same pixels as the out-of-place call.
        BitmapFilterXYLinFloatS(inPlace, g.x0, g.y0, g.x1, g.y1, gauss);
        EXPECT_TRUE(Gleich(inPlace, expect));
        const std::vector<int> ki{1, 2, 1};
        // The XY int form takes no region; the reference uses 0, 0, 0, 0, which means the whole
        // image.
        BitmapFilterXYLinInt(src, xy, ki);
        expect = ReferenzPass(ReferenzPass(src, 0, 0, 0, 0, ki, true), 0, 0, 0, 0, ki, false);
        EXPECT_TRUE(Gleich(xy, expect)) << f;
        inPlace.Assign(src);
        BitmapFilterXYLinIntS(inPlace, ki);
        EXPECT_TRUE(Gleich(inPlace, expect));
    }
}

TEST(FilterSeparabel, TallImagesSlideTheRowWindow) {
    std::vector<float> gauss;
    getGauss1_float(gauss, 15, 0.8f);
    for (TIEPixelFormat f : kFormate) {
        // An image far taller than the kernel, with a region starting at row 17, checks rows well
        // away from the top border.
        const TIEBitmap src = Zufall(21, 57, f, 99u + f);
        for (const Region& g : {Region{0, 0, 0, 0}, Region{3, 17, 15, 40}}) {
            TIEBitmap out;
            BitmapFilterXYLinFloat(src, out, g.x0, g.y0, g.x1, g.y1, gauss);
            const TIEBitmap expect =
                ReferenzPass(ReferenzPass(src, g.x0, g.y0, g.x1, g.y1, gauss, true), g.x0, g.y0,
                             g.x1, g.y1, gauss, false);
            EXPECT_TRUE(Gleich(out, expect)) << f << " y0=" << g.y0;
            BitmapFilterYLinInt(src, out, g.x0, g.y0, g.x1, g.y1, {1, 4, 6, 4, 1});
            EXPECT_TRUE(Gleich(out, ReferenzPass(src, g.x0, g.y0, g.x1, g.y1,
                                                 std::vector<int>{1, 4, 6, 4, 1}, true)));
        }
    }
}

TEST(FilterSeparabel, WorkedCases) {
    // Uniform image unchanged; a bright pixel spreads over three columns at a third.
    TIEBitmap u(6, 5, ie8g), out;
    // Each window sums to 3 * 77 and divides by 3, so every pixel stays 77.
    u.Fill(77);
    BitmapFilterXYLinInt(u, out, {1, 1, 1});
    EXPECT_TRUE(Gleich(out, u));
    const TIEBitmap dot =
        Bild(ie8g, 5, {{0, 0, 100, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}});
    BitmapFilterXLinInt(dot, out, 0, 0, 0, 0, {1, 1, 1});
    EXPECT_TRUE(Gleich(
        out,
        Bild(ie8g, 5, {{0, 33, 33, 33, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}})));
    // Sum 0 divides by 1; a negative result keeps its low byte.
    const TIEBitmap falling =
        Bild(ie8g, 5, {{4, 3, 2, 1, 0}, {4, 3, 2, 1, 0}, {4, 3, 2, 1, 0}, {4, 3, 2, 1, 0}});
    BitmapFilterXLinInt(falling, out, 0, 0, 0, 0, {-1, 0, 1});
    // Column 1 sums -4 + 2 = -2 with divisor 1; the test expects it stored as 254.
    EXPECT_EQ(Wert(out, 1, 0), 254);
    // The mirror places column 1 on both sides of column 0, so -3 + 3 = 0.
    EXPECT_EQ(Wert(out, 0, 0), 0);  // mirrored neighbours are equal
    // Float {1, 2, 1} on ie48RGB: a quotient of 10.5 rounds horizontally, floors vertically.
    TIEBitmap h = Bild(ie48RGB, 3,
                       {{0, 0, 0, 21, 21, 21, 0, 0, 0},
                        {0, 0, 0, 21, 21, 21, 0, 0, 0},
                        {0, 0, 0, 21, 21, 21, 0, 0, 0},
                        {0, 0, 0, 21, 21, 21, 0, 0, 0}});
    // The middle pixel gives (0 + 2 * 21 + 0) / 4 = 10.5 horizontally.
    BitmapFilterXLinFloat(h, out, 0, 0, 0, 0, {1, 2, 1});
    EXPECT_EQ(Wert(out, 3, 1), 11);
    const TIEBitmap v = Bild(ie48RGB, 4,
                             {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                              {21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21},
                              {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                              {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}});
    BitmapFilterYLinFloat(v, out, 0, 0, 0, 0, {1, 2, 1});
    // The same 10.5 floors to 10 in the vertical ie48RGB pass.
    EXPECT_EQ(Wert(out, 4, 1), 10);
    TIEBitmap v24 = Bild(ie24RGB, 1, {{0, 0, 0}, {21, 21, 21}, {0, 0, 0}, {0, 0, 0}});
    BitmapFilterYLinFloat(v24, out, 0, 0, 0, 0, {1, 2, 1});
    EXPECT_EQ(Wert(out, 0, 1), 11);  // the other integer formats round vertically too
    // Column 0 reads column 1 as its left neighbour.
    const TIEBitmap edge = Bild(ie8g, 4, {{9, 5, 0, 0}, {9, 5, 0, 0}, {9, 5, 0, 0}, {9, 5, 0, 0}});
    // Kernel {1, 0, 0} has divisor 1 and takes only the left tap, which at column 0 is mirrored
    // column 1.
    BitmapFilterXLinInt(edge, out, 0, 0, 0, 0, {1, 0, 0});
    EXPECT_EQ(Wert(out, 0, 0), 5);
}

TEST(FilterSeparabel, RegionBounds) {
    TIEBitmap src(6, 5, ie16g), out;
    src.Fill(0);
    src.Row<uint16_t>(4)[5] = 300;  // last row, last column
    src.Row<uint16_t>(2)[2] = 300;
    // (0, 0, W, H) filters all but the last column and row.
    BitmapFilterXLinInt(src, out, 0, 0, 6, 5, {1, 1, 1});
    // Region 0, 0, 6, 5 clamps to ends 5 and 4, so row 4 and column 5 keep their values. Pixel (3,
    // 2) averages 0, 300 and 0 to 100.
    EXPECT_EQ(out.Row<uint16_t>(4)[4], 0);
    EXPECT_EQ(out.Row<uint16_t>(4)[5], 300);
    EXPECT_EQ(out.Row<uint16_t>(2)[5], 0);
    EXPECT_EQ(out.Row<uint16_t>(2)[3], 100);
    BitmapFilterXLinInt(src, out, 0, 0, 0, 0, {1, 1, 1});
    // Over the whole image, column 5 mirrors column 4 on both sides: (0 + 300 + 0) / 3 = 100.
    EXPECT_EQ(out.Row<uint16_t>(4)[4], 100);
    EXPECT_EQ(out.Row<uint16_t>(4)[5], 100);
    // Empty regions and short kernels copy.
    const Region leer[] = {{5, 5, 5, 9}, {3, 0, 2, 0}, {0, 0, -1, 0}, {6, 0, 0, 0}};
    for (const Region& g : leer) {
        BitmapFilterXLinInt(src, out, g.x0, g.y0, g.x1, g.y1, {1, 1, 1});
        EXPECT_TRUE(Gleich(out, src)) << g.x0 << " " << g.x1;
    }
    BitmapFilterXYLinFloat(src, out, std::vector<float>{1, 1});
    EXPECT_TRUE(Gleich(out, src));
    BitmapFilterXYLinInt(src, out, std::vector<int>{});
    EXPECT_TRUE(Gleich(out, src));
    // An ie1g image is expected back unchanged.
    TIEBitmap g1(10, 10, ie1g);
    g1.Fill(1);
    BitmapFilterXYLinFloat(g1, out, std::vector<float>{1, 2, 1});
    EXPECT_TRUE(Gleich(out, g1));
}

TEST(FilterSeparabel, ProgressWalksTheCanvasRows) {
    TIEBitmap src(4, 250, ie8g), out;
    // The callback is a global; the test resets it before asserting so that later filter calls
    // record nothing.
    BildFilter_progressZeiger = {nullptr, Merke};
    gProzente.clear();
    BitmapFilterXLinInt(src, out, 0, 0, 0, 0, {1, 1, 1});  // canvas rows 1 .. 254 of 256
    BildFilter_progressZeiger = {};
    EXPECT_EQ(gProzente, (std::vector<int>{39, 78}));
}

TEST(FilterSeparabel, GreyOutput) {
    const TIEBitmap src = Zufall(8, 6, ie24RGB, 3);
    TIEBitmap out;
    // The BG form turns ie24RGB input into ie8g output of the same width.
    BitmapFilterXYLinIntBG(src, out, {1, 2, 1});
    EXPECT_EQ(out.PixelFormat(), ie8g);
    EXPECT_EQ(out.Width(), 8);
}
