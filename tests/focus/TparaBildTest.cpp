// Row-parallel filters and reductions: rules, edge cases, serial counterparts, and results
// independent of the number of workers and of other objects running at the same time.
#include "focus/TparaBild.h"

#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "imaging/bitmap/Skalierung.h"
#include "imaging/filter/FilterArrays.h"
#include "imaging/filter/FilterBox.h"
#include "imaging/filter/FilterGauss.h"
#include "imaging/filter/FilterSeparabel.h"
#include "imaging/filter/FilterTestHilfe.h"
#include "imaging/point/Tonwerte.h"
#include "support/TestBilder.h"

using namespace filter_test;

namespace {

// The five formats the filters compute. ie32RGB and ie1g are only copied and are tested on their
// own.
const TIEPixelFormat kFormate[] = {ie48RGB, ie24RGB, ie16g, ie8g, ie32f};

// Reflects about the edge sample without repeating it: -1 maps to 1 and n maps to n - 2. Larger
// offsets loop: for n = 3, i = -5 goes to 5, then -1, then 1. n = 1 returns 0 at once, since 2 *
// (n - 1) - i would only flip the sign forever.
int Spiegel(int i, int n) {
    while (i < 0 || i >= n) {
        if (n == 1) return 0;
        if (i < 0) i = -i;
        if (i >= n) i = 2 * (n - 1) - i;
    }
    return i;
}

// Straightforward float-kernel pass: taps j at offset j - n/2, mirror without repeating the
// edge, float sums in kernel order, divided by the kernel sum (1 when 0), integer formats
// floored. Region as the filters take it.
TIEBitmap RefFloatPass(const TIEBitmap& s, const std::vector<float>& k, bool vertikal, int x0 = 0,
                       int y0 = 0, int x1 = 0, int y1 = 0) {
    // d starts as a copy of s, so samples outside the region keep their source values.
    TIEBitmap d;
    d.Assign(s);
    const int W = s.Width(), H = s.Height(), C = Kanaele(s.PixelFormat()),
              n = static_cast<int>(k.size());
    float S = 0.0f;
    for (float v : k) S += v;
    // A kernel summing to 0 would divide by zero. Dividing by 1 instead stores the raw weighted
    // sum, which the zero-sum test expects.
    if (S == 0.0f) S = 1.0f;
    // Starts below 0 clamp to 0, and ends beyond the image clamp to the last index. An end of 0
    // means the full extent. Ends are exclusive, so x1 = 50 on a width of 13 becomes 12 and leaves
    // the last column unfiltered.
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    if (x1 >= W) x1 = W - 1;
    if (y1 >= H) y1 = H - 1;
    const int xe = x1 == 0 ? W : x1, ye = y1 == 0 ? H : y1;
    for (int y = y0; y < ye; ++y)
        for (int x = x0; x < xe; ++x)
            for (int c = 0; c < C; ++c) {
                float sum = 0.0f;
                for (int j = 0; j < n; ++j) {
                    // The tap offset is j - n / 2. For n = 4 the taps sit at -2, -1, 0 and 1,
                    // reaching further left or up than right or down.
                    const int o = j - n / 2;
                    const int xx = vertikal ? x : Spiegel(x + o, W),
                              yy = vertikal ? Spiegel(y + o, H) : y;
                    // Float sums run in kernel order; the parallel filter must sum in the same
                    // order to produce the same bits.
                    sum += static_cast<float>(Wert(s, xx * C + c, yy)) * k[static_cast<size_t>(j)];
                }
                const float q = sum / S;
                // Integer formats floor the quotient; ie32f stores it as it is.
                Setze(d, x * C + c, y, s.PixelFormat() == ie32f ? q : std::floor(q));
            }
    return d;
}

using brivel_test::Kopie;

// Largest absolute sample difference of two images of one size and format.
double MaxDiff(const TIEBitmap& a, const TIEBitmap& b) {
    double m = 0;
    const int C = Kanaele(a.PixelFormat());
    for (int y = 0; y < a.Height(); ++y)
        for (int i = 0; i < a.Width() * C; ++i)
            m = std::max(m, std::abs(Wert(a, i, y) - Wert(b, i, y)));
    return m;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Kernel passes

TEST(TparaBildFilter, FloatPassesFollowTheKernelRegionAndBorderRules) {
    struct Fall {
        std::vector<float> kern;
        int x0, y0, x1, y1;
    };
    const Fall faelle[] = {
        {{1.0f, 2.0f, 1.0f}, 0, 0, 0, 0},
        {{0.5f, 1.0f, 3.0f, 1.0f}, 0, 0, 0, 0},        // even length reaches further left / up
        {{1.0f, 4.0f, 6.0f, 4.0f, 1.0f}, 2, 1, 9, 6},  // inner region, exclusive ends
        {{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}, -3, -2, 50, 50},  // clamped ends
    };
    TparaBild p;
    for (TIEPixelFormat f : kFormate) {
        const TIEBitmap src = Zufall(13, 9, f, 7u + static_cast<unsigned>(f));
        for (const Fall& c : faelle)
            for (bool vertikal : {false, true}) {
                TIEBitmap dst;
                if (vertikal)
                    p.BitmapParFilterYLinFloat(src, dst, c.x0, c.y0, c.x1, c.y1, c.kern);
                else
                    p.BitmapParFilterXLinFloat(src, dst, c.x0, c.y0, c.x1, c.y1, c.kern);
                const TIEBitmap ref = RefFloatPass(src, c.kern, vertikal, c.x0, c.y0, c.x1, c.y1);
                EXPECT_TRUE(Gleich(dst, ref))
                    << "format " << f << " kernel " << c.kern.size() << " vertical " << vertikal
                    << " region " << c.x0 << "," << c.y0 << "," << c.x1 << "," << c.y1;
            }
    }
}

TEST(TparaBildFilter, ShortKernelsAndEmptyRegionsGiveAnExactCopy) {
    TparaBild p;
    const TIEBitmap src = Zufall(7, 5, ie48RGB, 3);
    using Op = std::function<void(TIEBitmap&)>;
    // Each entry has a kernel or box of length 1 or 2, a Gauss length of 1 or 2, or an empty
    // region. Each must leave dst equal to src.
    const std::vector<std::pair<std::string, Op>> ops = {
        {"MittelwertX 2", [&](TIEBitmap& d) { p.BitmapParFilterMittelwertX(src, d, 2); }},
        {"MittelwertY 1", [&](TIEBitmap& d) { p.BitmapParFilterMittelwertY(src, d, 1); }},
        {"Mittelwert 2", [&](TIEBitmap& d) { p.BitmapParFilterMittelwert(src, d, 2); }},
        {"XLinFloat 2",
         [&](TIEBitmap& d) {
             p.BitmapParFilterXLinFloat(src, d, 0, 0, 0, 0, {1.0f, 1.0f});
         }},
        {"YLinFloat 1",
         [&](TIEBitmap& d) { p.BitmapParFilterYLinFloat(src, d, 0, 0, 0, 0, {3.0f}); }},
        {"XYLinFloat 2",
         [&](TIEBitmap& d) {
             p.BitmapParFilterXYLinFloat(src, d, {1.0f, 2.0f});
         }},
        {"XYLinInt 2",
         [&](TIEBitmap& d) {
             p.BitmapParFilterXYLinInt(src, d, {1, 1});
         }},
        {"XLinInt 1", [&](TIEBitmap& d) { p.BitmapParFilterXLinInt(src, d, 0, 0, 0, 0, {5}); }},
        {"GaussFlo 2", [&](TIEBitmap& d) { p.BitmapParFilterGaussFlo(src, d, 2); }},
        {"GaussFlo 1 wide", [&](TIEBitmap& d) { p.BitmapParFilterGaussFlo(src, d, 1, 3.0f); }},
        {"region x1 <= x0",
         [&](TIEBitmap& d) { p.BitmapParFilterMittelwertX(src, d, 4, 0, 3, 0, 3); }},
        {"region y1 <= y0",
         [&](TIEBitmap& d) {
             p.BitmapParFilterYLinFloat(src, d, 0, 3, 0, 3, {1, 1, 1});
         }},
    };
    for (const auto& [name, op] : ops) {
        TIEBitmap d(3, 3, ie8g);  // old content and format must go
        op(d);
        EXPECT_TRUE(Gleich(d, src)) << name;
    }

    // Running the in-place Gauss and box twins one after the other with length 2 also leaves the
    // image unchanged.
    TIEBitmap b = Kopie(src);
    p.BitmapParFilterGaussFloS(b, 2);
    p.BitmapParFilterMittelwertS(b, 2);
    EXPECT_TRUE(Gleich(b, src));

    // Formats without events: a copy as well.
    for (TIEPixelFormat f : {ie32RGB, ie1g}) {
        TIEBitmap g(9, 6, f);
        for (int y = 0; y < 6; ++y)
            for (int i = 0; i < (9 * BitsPerPixel(f) + 7) / 8; ++i)
                g.ScanLine(y)[i] = static_cast<uint8_t>(i * 37 + y * 11);
        TIEBitmap d;
        p.BitmapParFilterGaussFlo(g, d, 5);
        EXPECT_TRUE(Gleich(d, g)) << f;
        p.BitmapParFilterMittelwertY(g, d, 3);
        EXPECT_TRUE(Gleich(d, g)) << f;
    }
}

TEST(TparaBildFilter, RegionEndsAreExclusiveAndZeroMeansThroughTheEdge) {
    // A ramp whose every sample changes under a 3-box, edges included.
    TIEBitmap src(6, 4, ie8g);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            src.Row<uint8_t>(y)[x] = static_cast<uint8_t>(x * x * 10 + y * y * 7);
    TparaBild p;
    for (bool vertikal : {false, true}) {
        auto box = [&](TIEBitmap& d, int x0, int y0, int x1, int y1) {
            if (vertikal)
                p.BitmapParFilterMittelwertY(src, d, x0, y0, x1, y1, 3);
            else
                p.BitmapParFilterMittelwertX(src, d, x0, y0, x1, y1, 3);
        };
        TIEBitmap ganz, teil;
        // All-zero region arguments filter the whole image, edge samples included.
        box(ganz, 0, 0, 0, 0);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x)
                EXPECT_NE(ganz.Row<uint8_t>(y)[x], src.Row<uint8_t>(y)[x])
                    << x << "," << y << " " << vertikal;

        box(teil, 1, 1, 5, 3);  // x1 = W - 1, y1 = H - 1: the last column and row stay
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) {
                // Filtered samples lie at columns 1 .. 4 and rows 1 .. 2; everything else keeps
                // its source value.
                const bool innen = x >= 1 && x < 5 && y >= 1 && y < 3;
                EXPECT_EQ(teil.Row<uint8_t>(y)[x], (innen ? ganz : src).Row<uint8_t>(y)[x])
                    << x << "," << y << " " << vertikal;
            }
    }
}

TEST(TparaBildFilter, BoxMeanOfEvenLengthAveragesFromTwoLeftToOneRight) {
    const TIEBitmap src = Bild(ie8g, 6, {{0, 10, 20, 30, 40, 51}});
    TparaBild p;
    TIEBitmap d;
    p.BitmapParFilterMittelwertX(src, d, 4);
    // x = 0 reads 20, 10, 0, 10; x = 5 reads 30, 40, 51, 40 (mirrored).
    const int erwartet[] = {10, 10, 15, 25, 35, 40};
    for (int x = 0; x < 6; ++x) EXPECT_EQ(d.Row<uint8_t>(0)[x], erwartet[x]) << x;
}

TEST(TparaBildFilter, BoxMeansMatchTheSerialLibraryInEveryFormat) {
    TparaBild p;
    for (TIEPixelFormat f : kFormate)
        for (int n : {3, 4, 7}) {
            const TIEBitmap src = Zufall(17, 11, f, 40u + static_cast<unsigned>(n));
            TIEBitmap a, b;
            // Region: columns 1 .. 14, and rows from 2 to the bottom, since y1 = 0 runs through
            // the edge.
            p.BitmapParFilterMittelwertX(src, a, 1, 2, 15, 0, n);
            BitmapFilterMittelwertX(src, b, 1, 2, 15, 0, n);
            EXPECT_TRUE(Gleich(a, b)) << "X format " << f << " n " << n;
            p.BitmapParFilterMittelwert(src, a, n);
            BitmapFilterMittelwert(src, b, n);
            EXPECT_TRUE(Gleich(a, b)) << "XY format " << f << " n " << n;
        }
}

TEST(TparaBildFilter, ConstantImagesStayConstantUnderTheBoxMeanAtAnySize) {
    TparaBild p;
    // 2 x 2 and 1 x 5 are smaller than the box of 5, so the mirror folds back more than once.
    for (auto [w, h] : {std::pair{9, 6}, std::pair{2, 2}, std::pair{1, 5}}) {
        TIEBitmap src(w, h, ie48RGB);
        for (int y = 0; y < h; ++y)
            for (int i = 0; i < 3 * w; ++i)
                src.Row<uint16_t>(y)[i] = static_cast<uint16_t>(1000 + 20000 * (i % 3));
        TIEBitmap d;
        p.BitmapParFilterMittelwert(src, d, 5);
        EXPECT_TRUE(Gleich(d, src)) << w << " x " << h;
    }
}

TEST(TparaBildFilter, KernelWhoseWeightsSumToZeroDividesByOne) {
    const TIEBitmap src = Bild(ie32f, 4, {{1, 2, 4, 8}});
    TparaBild p;
    TIEBitmap d;
    // x = 1 gives in(2) - in(0) = 4 - 1 = 3. x = 0 gives in(1) - in(-1) = 0, because -1 mirrors to
    // 1.
    p.BitmapParFilterXLinFloat(src, d, 0, 0, 0, 0, {-1.0f, 0.0f, 1.0f});
    const float erwartet[] = {0, 3, 6, 0};  // mirrored: in(-1) = in(1), in(4) = in(2)
    for (int x = 0; x < 4; ++x) EXPECT_FLOAT_EQ(d.Row<float>(0)[x], erwartet[x]) << x;
    // The integer kernel with the same weights on ie32f must give the same values.
    p.BitmapParFilterXLinInt(src, d, 0, 0, 0, 0, {-1, 0, 1});
    for (int x = 0; x < 4; ++x) EXPECT_FLOAT_EQ(d.Row<float>(0)[x], erwartet[x]) << x;
}

TEST(TparaBildFilter, IntegerKernelsMatchTheSerialLibrary) {
    // Small sums, so the float quotient truncates like the serial integer division.
    TparaBild p;
    const std::vector<int> kern = {1, 3, 5, 3, 1, 2};
    for (TIEPixelFormat f : {ie24RGB, ie8g, ie32f, ie16g}) {
        const TIEBitmap src = Zufall(15, 10, f, 90u, f == ie16g ? 4000 : -1);
        TIEBitmap a, b;
        p.BitmapParFilterXLinInt(src, a, 2, 0, 0, 8, kern);
        BitmapFilterXLinInt(src, b, 2, 0, 0, 8, kern);
        EXPECT_TRUE(Gleich(a, b)) << "X format " << f;
        p.BitmapParFilterXYLinInt(src, a, kern);
        BitmapFilterXYLinInt(src, b, kern);
        EXPECT_TRUE(Gleich(a, b)) << "XY format " << f;
    }
}

// ---------------------------------------------------------------------------------------------
// Gaussian blur

TEST(TparaBildGauss, EvenLengthBlursWithTheNextOddKernel) {
    TparaBild p;
    const TIEBitmap src = Zufall(20, 12, ie24RGB, 5);
    TIEBitmap a, b;
    // A Gauss length of 4 is raised to 5. The result must equal length 5, the separable pass with
    // the length-5 kernel from getGauss1_float at width 1.0, and length 5 with width 0.
    p.BitmapParFilterGaussFlo(src, a, 4);
    p.BitmapParFilterGaussFlo(src, b, 5);
    EXPECT_TRUE(Gleich(a, b));
    std::vector<float> k;
    getGauss1_float(k, 5, 1.0f);
    p.BitmapParFilterXYLinFloat(src, b, k);
    EXPECT_TRUE(Gleich(a, b));
    p.BitmapParFilterGaussFlo(src, b, 5, 0.0f);  // width 0 means 1.0
    EXPECT_TRUE(Gleich(a, b));
    p.BitmapParFilterGaussFlo(src, b, 5, 2.0f);
    EXPECT_FALSE(Gleich(a, b));
}

// The blur runs both passes per output row; it must give the samples of the Y pass into an
// image of the source's format followed by the X pass, on every format, on rows that are not
// a whole number of vector lanes, on images narrower or lower than the kernel (mirror folded
// back) and in place.
TEST(TparaBildGauss, MatchesTheTwoSeparatePasses) {
    TparaBild p;
    const std::pair<int, int> groessen[] = {{1, 1}, {3, 2}, {2, 9}, {11, 5}, {37, 19}};
    unsigned saat = 100;
    for (TIEPixelFormat f : {ie48RGB, ie24RGB, ie16g, ie8g, ie32f})
        for (auto [w, h] : groessen)
            for (int n : {3, 5, 7, 21}) {
                const TIEBitmap src = Zufall(w, h, f, ++saat);
                std::vector<float> k;
                // The kernel for the two-pass comparison uses the same length and width of 1.1 as
                // the blur.
                getGauss1_float(k, n, 1.1f);
                TIEBitmap a, b;
                p.BitmapParFilterGaussFlo(src, a, n, 1.1f);
                p.BitmapParFilterXYLinFloat(src, b, k);
                const std::string fall = "format " + std::to_string(f) + " " + std::to_string(w) +
                                         " x " + std::to_string(h) + " n " + std::to_string(n);
                EXPECT_TRUE(Gleich(a, b)) << fall;
                TIEBitmap c = Kopie(src);
                p.BitmapParFilterGaussFloS(c, n, 1.1f);
                EXPECT_TRUE(Gleich(c, b)) << "in place, " << fall;
            }
}

// Blur and halving in one pass give the halving of the stored blur: every format, odd and
// tiny sizes (nothing left after halving), and one bitmap as source and destination.
TEST(TparaBildGauss, BlurAndHalvingMatchTheTwoSteps) {
    TparaBild p;
    const std::pair<int, int> groessen[] = {{1, 1}, {2, 2}, {3, 5}, {1, 8}, {37, 19}, {40, 22}};
    unsigned saat = 300;
    for (TIEPixelFormat f : {ie48RGB, ie24RGB, ie16g, ie8g, ie32f})
        for (auto [w, h] : groessen)
            for (int n : {2, 5, 7, 21}) {
                const TIEBitmap src = Zufall(w, h, f, ++saat);
                TIEBitmap blur, erwartet, a;
                p.BitmapParFilterGaussFlo(src, blur, n, 1.1f);
                p.BitmapParEin04tel(blur, erwartet);
                p.BitmapParFilterGaussFloEin04tel(src, a, n, 1.1f);
                const std::string fall = "format " + std::to_string(f) + " " + std::to_string(w) +
                                         " x " + std::to_string(h) + " n " + std::to_string(n);
                EXPECT_TRUE(Gleich(a, erwartet)) << fall;
                TIEBitmap c = Kopie(src);
                p.BitmapParFilterGaussFloEin04tel(c, c, n, 1.1f);
                EXPECT_TRUE(Gleich(c, erwartet)) << "in place, " << fall;
            }
}

TEST(TparaBildGauss, AgainstTheSerialBlur) {
    TparaBild p;
    for (int n : {3, 7}) {
        // Float samples: the same sums in the same order, so the same bits.
        const TIEBitmap f = Zufall(31, 23, ie32f, 11u + static_cast<unsigned>(n));
        TIEBitmap a, b;
        p.BitmapParFilterGaussFlo(f, a, n);
        BitmapFilterGaussFlo(f, b, n);
        EXPECT_TRUE(Gleich(a, b)) << "ie32f n " << n;

        // ie48RGB: both floor the vertical pass; the serial horizontal pass rounds where this
        // one floors, so it is the same or one more.
        const TIEBitmap r = Zufall(31, 23, ie48RGB, 12u + static_cast<unsigned>(n));
        p.BitmapParFilterGaussFlo(r, a, n);
        BitmapFilterGaussFlo(r, b, n);
        int hoeher = 0;
        for (int y = 0; y < r.Height(); ++y)
            for (int i = 0; i < 3 * r.Width(); ++i) {
                const int d = b.Row<uint16_t>(y)[i] - a.Row<uint16_t>(y)[i];
                ASSERT_TRUE(d == 0 || d == 1)
                    << "n " << n << " sample " << i << "," << y << " diff " << d;
                hoeher += d;
            }
        EXPECT_GT(hoeher, 0);

        // Other integer formats round both passes serially: at most one step apart per pass.
        const TIEBitmap g = Zufall(31, 23, ie24RGB, 13u + static_cast<unsigned>(n));
        p.BitmapParFilterGaussFlo(g, a, n);
        BitmapFilterGaussFlo(g, b, n);
        EXPECT_LE(MaxDiff(a, b), 2.0) << "ie24RGB n " << n;
    }
}

// ---------------------------------------------------------------------------------------------
// Contrast

TEST(TparaBildContrast, StretchesToTheFullRange) {
    TparaBild p;
    TIEBitmap d;
    p.BitmapParContrast(Bild(ie8g, 4, {{10, 11, 15, 20}}), d);
    // The factor is 255 / (20 - 10) = 25.5, so 15 gives floor(127.5) = 127.
    const int e8[] = {0, 25, 127, 255};  // floor((v - 10) * 25.5)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(d.Row<uint8_t>(0)[x], e8[x]) << x;

    // RGB: one minimum and maximum over all channels.
    p.BitmapParContrast(Bild(ie24RGB, 2, {{50, 60, 70, 80, 90, 101}}), d);
    // The range 50 .. 101 spans all six samples, so each value maps to (v - 50) * 255 / 51 = 5 (v
    // - 50).
    const int e24[] = {0, 50, 100, 150, 200, 255};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(d.Row<uint8_t>(0)[i], e24[i]) << i;

    // ie32f: the range is taken with the minimum at most 1 and the maximum at least 0.
    p.BitmapParContrast(Bild(ie32f, 3, {{0.25, 0.5, 0.75}}), d);
    EXPECT_FLOAT_EQ(d.Row<float>(0)[0], 0.0f);
    EXPECT_FLOAT_EQ(d.Row<float>(0)[1], 0.5f);
    EXPECT_FLOAT_EQ(d.Row<float>(0)[2], 1.0f);
    // The minimum 2 is capped to 1, so (2 - 1) / (3 - 1) = 0.5 and (3 - 1) / 2 = 1.
    p.BitmapParContrast(Bild(ie32f, 2, {{2, 3}}), d);
    EXPECT_FLOAT_EQ(d.Row<float>(0)[0], 0.5f);
    EXPECT_FLOAT_EQ(d.Row<float>(0)[1], 1.0f);
}

TEST(TparaBildContrast, FlatImageBecomesZeroUnlikeTheSerialStretch) {
    TparaBild p;
    for (TIEPixelFormat f : kFormate) {
        TIEBitmap src(5, 3, f);
        src.Fill(f == ie32f ? 0.5 : (f == ie24RGB || f == ie48RGB) ? 0x4D4D4D : 77.0);
        TIEBitmap d;
        // Parallel: a flat image gives all zeros in the source's size and format. Serial: the
        // image comes back unchanged.
        p.BitmapParContrast(src, d);
        TIEBitmap null(5, 3, f);
        EXPECT_TRUE(Gleich(d, null)) << f;
        TIEBitmap serial;
        BitmapContrast(src, serial);
        EXPECT_TRUE(Gleich(serial, src)) << f;
    }
}

// ---------------------------------------------------------------------------------------------
// Reductions

TEST(TparaBildReduktion, HalvingDropsTheOddColumnAndRow) {
    const TIEBitmap src =
        Bild(ie8g, 5, {{1, 2, 10, 20, 99}, {3, 5, 30, 41, 99}, {99, 99, 99, 99, 99}});
    TparaBild p;
    TIEBitmap d;
    // 5 x 3 halves to 2 x 1. The fifth column and third row, all 99, are dropped; each output is
    // the floored mean of a 2 x 2 block.
    p.BitmapParEin04tel(src, d);
    ASSERT_EQ(d.Width(), 2);
    ASSERT_EQ(d.Height(), 1);
    EXPECT_EQ(d.PixelFormat(), ie8g);
    EXPECT_EQ(d.Row<uint8_t>(0)[0], 2);   // 11 / 4
    EXPECT_EQ(d.Row<uint8_t>(0)[1], 25);  // 101 / 4
}

TEST(TparaBildReduktion, HalvingAndQuarteringMatchTheSerialBlockMeans) {
    TparaBild p;
    for (TIEPixelFormat f : {ie48RGB, ie24RGB, ie16g, ie8g}) {
        const TIEBitmap src = Zufall(37, 22, f, 21);
        TIEBitmap a, b;
        p.BitmapParEin04tel(src, a);
        BitmapEin04tel(src, b);
        EXPECT_TRUE(Gleich(a, b)) << "halving " << f;
        // ie48RGB quartering is not compared here; it gives only an empty map of the reduced size,
        // as the next test checks.
        if (f == ie48RGB) continue;
        p.BitmapParEin16tel(src, a);
        BitmapEin16tel(src, b);
        EXPECT_TRUE(Gleich(a, b)) << "quartering " << f;
    }
}

TEST(TparaBildReduktion, UncomputedFormatsGiveTheReducedSizeOnly) {
    TparaBild p;
    struct Fall {
        TIEPixelFormat f;
        bool viertel;
    };
    for (const Fall c : {Fall{ie48RGB, true}, Fall{ie32f, false}, Fall{ie32f, true}}) {
        TIEBitmap src(9, 10, c.f);
        src.Fill(1000.0);
        TIEBitmap d;
        if (c.viertel)
            p.BitmapParEin16tel(src, d);
        else
            p.BitmapParEin04tel(src, d);
        const int k = c.viertel ? 4 : 2;
        // 9 x 10 gives 4 x 5 when halved and 2 x 2 when quartered, every sample zero.
        TIEBitmap null(9 / k, 10 / k, c.f);
        EXPECT_TRUE(Gleich(d, null)) << c.f << " " << k;
    }
}

// ---------------------------------------------------------------------------------------------
// In-place twins, aliasing, tiny images, workers, threads, the program-wide instance

TEST(TparaBildAblauf, InPlaceAndAliasedCallsMatchOutOfPlace) {
    TparaBild p;
    const TIEBitmap src = Zufall(19, 14, ie48RGB, 8);
    using Paar = std::pair<std::function<void(const TIEBitmap&, TIEBitmap&)>,
                           std::function<void(TIEBitmap&)>>;
    const std::vector<std::pair<std::string, Paar>> ops = {
        {"Gauss",
         {[&](const TIEBitmap& s, TIEBitmap& d) { p.BitmapParFilterGaussFlo(s, d, 5, 1.3f); },
          [&](TIEBitmap& b) { p.BitmapParFilterGaussFloS(b, 5, 1.3f); }}},
        {"Mittelwert",
         {[&](const TIEBitmap& s, TIEBitmap& d) {
              p.BitmapParFilterMittelwert(s, d, 1, 2, 0, 9, 3);
          },
          [&](TIEBitmap& b) { p.BitmapParFilterMittelwertS(b, 1, 2, 0, 9, 3); }}},
        {"XYLinFloat",
         {[&](const TIEBitmap& s, TIEBitmap& d) {
              p.BitmapParFilterXYLinFloat(s, d, {1, 2, 1});
          },
          [&](TIEBitmap& b) {
              p.BitmapParFilterXYLinFloatS(b, {1, 2, 1});
          }}},
        {"XYLinInt",
         {[&](const TIEBitmap& s, TIEBitmap& d) {
              p.BitmapParFilterXYLinInt(s, d, {1, 2, 2, 1});
          },
          [&](TIEBitmap& b) {
              p.BitmapParFilterXYLinIntS(b, {1, 2, 2, 1});
          }}},
        {"Contrast",
         {[&](const TIEBitmap& s, TIEBitmap& d) { p.BitmapParContrast(s, d); },
          [&](TIEBitmap& b) { p.BitmapParContrastS(b); }}},
        {"Ein04tel",
         {[&](const TIEBitmap& s, TIEBitmap& d) { p.BitmapParEin04tel(s, d); },
          [&](TIEBitmap& b) { p.BitmapParEin04telS(b); }}},
    };
    for (const auto& [name, op] : ops) {
        TIEBitmap erwartet;
        op.first(src, erwartet);
        TIEBitmap b = Kopie(src);
        op.second(b);
        EXPECT_TRUE(Gleich(b, erwartet)) << name << " in place";
        TIEBitmap c = Kopie(src);
        op.first(c, c);
        EXPECT_TRUE(Gleich(c, erwartet)) << name << " aliased";
    }
    // Quartering's twin is checked on ie24RGB because ie48RGB quartering computes no values.
    TIEBitmap q = Zufall(16, 12, ie24RGB, 9), e;
    p.BitmapParEin16tel(q, e);
    p.BitmapParEin16telS(q);
    EXPECT_TRUE(Gleich(q, e));
}

TEST(TparaBildAblauf, ImagesWithFewRowsOrColumnsAreProcessedCompletely) {
    TparaBild p;
    // Sizes include a single row, a single column and heights below the kernel length of 5.
    for (auto [w, h] : {std::pair{9, 1}, std::pair{9, 3}, std::pair{1, 7}, std::pair{2, 5}}) {
        const TIEBitmap src = Zufall(w, h, ie16g, 60u + static_cast<unsigned>(h));
        for (bool vertikal : {false, true}) {
            const std::vector<float> k = {1, 2, 3, 2, 1};
            TIEBitmap d;
            if (vertikal)
                p.BitmapParFilterYLinFloat(src, d, 0, 0, 0, 0, k);
            else
                p.BitmapParFilterXLinFloat(src, d, 0, 0, 0, 0, k);
            EXPECT_TRUE(Gleich(d, RefFloatPass(src, k, vertikal)))
                << w << " x " << h << " vertical " << vertikal;
        }
    }
    const TIEBitmap vier = Zufall(8, 4, ie8g, 61);
    TIEBitmap a, b;
    p.BitmapParEin04tel(vier, a);
    BitmapEin04tel(vier, b);
    EXPECT_TRUE(Gleich(a, b));

    // An empty image gives an empty result from the blur, the stretch and the halving.
    TIEBitmap leer(0, 0, ie24RGB), d;
    p.BitmapParFilterGaussFlo(leer, d, 5);
    EXPECT_TRUE(d.IsEmpty());
    p.BitmapParContrast(leer, d);
    EXPECT_TRUE(d.IsEmpty());
    p.BitmapParEin04tel(leer, d);
    EXPECT_TRUE(d.IsEmpty());
}

namespace {
// Every operation of the object, one after the other, on one object; the results in order.
std::vector<TIEBitmap> AlleOperationen(TparaBild& p, const TIEBitmap& src) {
    std::vector<TIEBitmap> r(8);
    p.BitmapParFilterGaussFlo(src, r[0], 7);
    p.BitmapParFilterGaussFlo(src, r[1], 3, 0.7f);
    p.BitmapParFilterMittelwert(src, r[2], 3, 2, 0, 0, 5);
    p.BitmapParFilterXYLinInt(src, r[3], {1, 4, 6, 4, 1});
    // Region with x0 = 0, y0 = 5, x1 = 40 and y1 = 0: columns up to 40 exclusive, rows from 5 to
    // the bottom, with an even kernel.
    p.BitmapParFilterXYLinFloat(src, r[4], 0, 5, 40, 0, {0.5f, 1.0f, 2.0f, 1.0f});
    p.BitmapParContrast(src, r[5]);
    p.BitmapParEin04tel(src, r[6]);
    p.BitmapParEin16tel(src, r[7]);
    return r;
}
}  // namespace

TEST(TparaBildAblauf, OneWorkerGivesTheSameBitsAsEight) {
    for (TIEPixelFormat f : {ie48RGB, ie24RGB, ie8g}) {
        const TIEBitmap src = Zufall(203, 131, f, 33);
        TparaBild p;
        p.Pool->SetMinWorkerThreads(1);
        p.Pool->SetMaxWorkerThreads(1);
        const auto eins = AlleOperationen(p, src);
        // The same object is resized to eight workers between runs, so a pool change on a used
        // object must still give identical bits.
        p.Pool->SetMinWorkerThreads(8);
        p.Pool->SetMaxWorkerThreads(8);
        const auto acht = AlleOperationen(p, src);
        for (size_t i = 0; i < eins.size(); ++i)
            EXPECT_TRUE(Gleich(eins[i], acht[i])) << "format " << f << " op " << i;
    }
}

TEST(TparaBildAblauf, TwoObjectsOnTwoThreadsMatchSequentialRuns) {
    const TIEBitmap a = Zufall(160, 120, ie48RGB, 71), b = Zufall(150, 130, ie24RGB, 72);
    TparaBild pa, pb;
    // The sequential reference results come first, from the same objects the threads use later.
    const auto ea = AlleOperationen(pa, a), eb = AlleOperationen(pb, b);

    // Five repeated runs per object, each compared with the reference, so interference between the
    // two objects would show up.
    std::vector<std::vector<TIEBitmap>> ra(5), rb(5);
    std::thread ta([&] {
        for (auto& r : ra) r = AlleOperationen(pa, a);
    });
    std::thread tb([&] {
        for (auto& r : rb) r = AlleOperationen(pb, b);
    });
    ta.join();
    tb.join();
    for (size_t k = 0; k < ra.size(); ++k)
        for (size_t i = 0; i < ea.size(); ++i) {
            EXPECT_TRUE(Gleich(ra[k][i], ea[i])) << "A run " << k << " op " << i;
            EXPECT_TRUE(Gleich(rb[k][i], eb[i])) << "B run " << k << " op " << i;
        }
}

TEST(TparaBildAblauf, ProgramWideInstanceExistsAndBlursLikeAFreshObject) {
    ASSERT_NE(pBild0, nullptr);
    // The shared instance's pool has fixed limits of 12 and 24 workers.
    EXPECT_EQ(pBild0->Pool->MinWorkerThreads(), 12);
    EXPECT_EQ(pBild0->Pool->MaxWorkerThreads(), 24);
    for (const auto& b : pBild0->Bilder) EXPECT_NE(b, nullptr);
    TIEBitmap x = Zufall(40, 30, ie48RGB, 4);
    TIEBitmap y = Kopie(x);
    pBild0->BitmapParFilterGaussFloS(x, 3);
    TparaBild p;
    p.BitmapParFilterGaussFloS(y, 3);
    EXPECT_TRUE(Gleich(x, y));
    // Zufall with the same seed regenerates the original, so this shows the blur changed the
    // image.
    EXPECT_FALSE(Gleich(x, Zufall(40, 30, ie48RGB, 4)));
}
