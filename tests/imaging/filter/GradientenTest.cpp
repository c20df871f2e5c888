/*
 * Tests the gradient and background maps: kAlle lists twelve operators with the signature (source,
 * destination, window size). Window sizes 1 and 2 must return a copy. A uniform image must give 0
 * for each gradient and 255 for each operator flagged hg, and 16-bit input comes back unchanged
 * for the two operators tried. Step-edge rows, gentle ramps, odd-sized half-size maps and
 * background neutralisation are checked against worked values.
 */
#include "imaging/filter/Gradienten.h"

#include <gtest/gtest.h>

#include <vector>

#include "imaging/filter/FilterTestHilfe.h"

using namespace filter_test;

namespace {

using Op = void (*)(const TIEBitmap&, TIEBitmap&, int);

struct Benannt {
    const char* name;
    Op op;
    // Set for operators whose output on a uniform image is 255 rather than 0.
    bool hg;
};

const Benannt kAlle[] = {{"LineDiff", BitmapLineDiffEndpunkte, false},
                         {"ColDiff", BitmapColDiffEndpunkte, false},
                         {"LineG1", BitmapLineGradient1, false},
                         {"ColG1", BitmapColGradient1, false},
                         {"LineG2", BitmapLineGradient2, false},
                         {"ColG2", BitmapColGradient2, false},
                         {"LineHG", BitmapLineHG, true},
                         {"ColHG", BitmapColHG, true},
                         {"Gradient1", BitmapGradient1, false},
                         {"Gradient2", BitmapGradient2, false},
                         {"Diff", BitmapDiffEndpunkte, false},
                         {"Hintergrund", BitmapHintergrund, true}};

// Step edge: columns 0..4 are 0, columns 5..9 are 100.
TIEBitmap Kante(TIEPixelFormat f = ie8g) {
    TIEBitmap b(10, 8, f);
    const int C = Kanaele(f);
    for (int y = 0; y < 8; ++y)
        for (int x = 5; x < 10; ++x)
            for (int c = 0; c < C; ++c) Setze(b, x * C + c, y, 100);
    return b;
}

std::vector<int> Zeile(const TIEBitmap& b, int y) {
    std::vector<int> v;
    // x indexes samples, not pixels, so the row matches pixels only for one-channel images; every
    // use here is ie8g.
    for (int x = 0; x < b.Width(); ++x) v.push_back(static_cast<int>(Wert(b, x, y)));
    return v;
}

}  // namespace

TEST(Gradienten, ShortWindowsUniformImagesAndOtherFormats) {
    const TIEBitmap src = Zufall(12, 10, ie24RGB, 6);
    TIEBitmap u(12, 10, ie24RGB);
    u.Fill(0x406080);
    for (const Benannt& b : kAlle) {
        TIEBitmap out;
        for (int n : {1, 2}) {
            b.op(src, out, n);
            EXPECT_TRUE(Gleich(out, src)) << b.name << " n=" << n;
        }
        // Every sample of every row is checked: 12 pixels times 3 channels is 36.
        b.op(u, out, 5);
        ASSERT_EQ(out.Width(), 12) << b.name;
        for (int y = 0; y < 10; ++y)
            for (int i = 0; i < 36; ++i) ASSERT_EQ(Wert(out, i, y), b.hg ? 255 : 0) << b.name;
    }
    // For ie16g and ie48RGB these two operators return the source unchanged.
    for (TIEPixelFormat f : {ie16g, ie48RGB}) {
        const TIEBitmap w = Zufall(9, 9, f, 2);
        TIEBitmap out;
        BitmapLineGradient1(w, out, 5);
        EXPECT_TRUE(Gleich(out, w));
        BitmapColHG(w, out, 5);
        EXPECT_TRUE(Gleich(out, w));
    }
}

TEST(Gradienten, StepEdge) {
    TIEBitmap out;
    BitmapLineDiffEndpunkte(Kante(), out, 3);  // f = 1
    EXPECT_EQ(Zeile(out, 3), (std::vector<int>{0, 0, 0, 0, 100, 100, 0, 0, 0, 0}));
    BitmapLineGradient1(Kante(), out, 3);  // one more on the left: I(x - 1) vs I(x + 2)
    EXPECT_EQ(Zeile(out, 3), (std::vector<int>{0, 0, 0, 100, 100, 100, 0, 0, 0, 0}));
    BitmapLineGradient1(Kante(), out, 5);  // f = 2
    EXPECT_EQ(Zeile(out, 0), (std::vector<int>{0, 0, 100, 100, 100, 100, 100, 0, 0, 0}));
    BitmapColGradient1(Kante(), out, 5);
    // A vertical edge has no change down the columns, so the column gradient is 0 everywhere.
    EXPECT_EQ(Zeile(out, 3), (std::vector<int>(10, 0)));
    // Colour channels separately.
    BitmapLineDiffEndpunkte(Kante(ie24RGB), out, 3);
    EXPECT_EQ(Wert(out, 4 * 3 + 2, 0), 100);
    EXPECT_EQ(Wert(out, 6 * 3 + 1, 0), 0);
}

TEST(Gradienten, GentleStepsAndBackgroundProfile) {
    // Gradient2 keeps only steps smaller than the mean slope between the window ends.
    // Row 0 10 20 30 90 100 110 120: n = 5 (f = 2, b - 2 = 3) at x = 3: ends 10 and 90,
    // t = 26; steps -10, -10, -60, -10, -10 -> kept -40.
    TIEBitmap r = Bild(ie8g, 8,
                       {{0, 10, 20, 30, 90, 100, 110, 120},
                        {0, 10, 20, 30, 90, 100, 110, 120},
                        {0, 10, 20, 30, 90, 100, 110, 120}});
    TIEBitmap out;
    BitmapLineGradient2(r, out, 5);
    // The kept -40 is stored as its magnitude, 40.
    EXPECT_EQ(Wert(out, 3, 1), 40);
    // Equal ends keep nothing.
    TIEBitmap p = Bild(ie8g, 5, {{50, 0, 90, 0, 50}, {50, 0, 90, 0, 50}, {50, 0, 90, 0, 50}});
    BitmapLineGradient2(p, out, 5);
    // With both window ends at 50 the mean slope is 0, so no step is kept.
    EXPECT_EQ(Wert(out, 2, 0), 0);
    // HG: window 0 30 0: mean 10, deviation 40 / 3 = 13.
    TIEBitmap h =
        Bild(ie8g, 7, {{0, 0, 0, 30, 0, 0, 0}, {0, 0, 0, 30, 0, 0, 0}, {0, 0, 0, 30, 0, 0, 0}});
    BitmapLineHG(h, out, 3);
    // The expected 242 equals 255 minus that deviation of 13. Columns whose three-pixel window
    // misses column 3 stay 255.
    EXPECT_EQ(Zeile(out, 0), (std::vector<int>{255, 255, 242, 242, 242, 255, 255}));
}

TEST(Gradienten, HalfSizeMapsKeepOddSizes) {
    TIEBitmap src(11, 9, ie8g), out;
    for (int y = 0; y < 9; ++y)
        for (int x = 6; x < 11; ++x) src.Row<uint8_t>(y)[x] = 200;
    // An odd 11 x 9 size is kept rather than halved and doubled to 10 x 8.
    BitmapGradient1(src, out, 3);
    ASSERT_EQ(out.Width(), 11);
    ASSERT_EQ(out.Height(), 9);
    EXPECT_EQ(Wert(out, 10, 4), Wert(out, 9, 4));  // last column repeats its neighbour
    EXPECT_EQ(Zeile(out, 8), Zeile(out, 7));       // last row likewise
    EXPECT_GT(Wert(out, 5, 4), 0);                 // near the edge
    EXPECT_EQ(Wert(out, 0, 4), 0);
    BitmapHintergrund(src, out, 3);
    EXPECT_EQ(Wert(out, 0, 0), 255);
    EXPECT_LT(Wert(out, 5, 4), 255);
}

TEST(Gradienten, NeutralisationWithClearedMaskKeepsTheSource) {
    const TIEBitmap src = Zufall(24, 20, ie24RGB, 11);
    TIEBitmap out;
    // With these arguments the output must equal the source.
    BitmapHGneutralisieren(src, out, 0, 0, 0, 1);
    EXPECT_TRUE(Gleich(out, src));
    // A flat grey image is all background: it takes the flattened tone sqrt(v (255 - v)).
    TIEBitmap flat(24, 20, ie24RGB);
    flat.Fill(0x404040);  // 64
    BitmapHGneutralisierenS(flat, 0, 0, 0, 0);
    // Sample 30 is channel 0 of pixel 10.
    EXPECT_NEAR(Wert(flat, 30, 10), 110, 1);  // sqrt(64 * 191) = 110.6
}
