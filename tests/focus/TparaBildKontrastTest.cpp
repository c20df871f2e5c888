// Row-parallel 3 x 3 sharpness measure, scatter contrasts and Gauss contrast: hand-computed
// small fixtures, a literal reference over the library's mirror border, and the same bits
// with one worker and with eight on a real frame.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "focus/TparaBild.h"
#include "imaging/bitmap/BildZahlen.h"
#include "imaging/filter/FilterTestHilfe.h"
#include "imaging/io/BildDatei.h"
#include "imaging/point/BildRaender.h"
#include "support/TestBilder.h"
#include "support/TestSupport.h"

using namespace filter_test;

namespace {

using brivel_test::Kopie;

using brivel_test::Flach;

// Grey image, black but for one pixel.
TIEBitmap Punkt(int w, int h, TIEPixelFormat f, int px, int py, double v) {
    // Samples are addressed per channel, so sample index px * Kanaele(f) + c reaches channel c of
    // pixel px; on an RGB format the dot gets v in every channel.
    TIEBitmap b(w, h, f);
    for (int c = 0; c < Kanaele(f); ++c) Setze(b, px * Kanaele(f) + c, py, v);
    return b;
}

// Sum over the 8 ring neighbours of (x, y) and the channels of the bordered image.
template <class Mass>
int64_t RingSumme(const TIEBitmap& r, int x, int y, Mass mass) {
    // C is the number of samples per pixel, so sample index x * C + c is channel c of pixel x. The
    // caller keeps (x, y) at least one pixel inside r, so that all eight neighbours exist.
    const int C = Kanaele(r.PixelFormat());
    int64_t s = 0;
    // Differences and sums are 64-bit because a squared 16-bit difference, up to 65535^2, summed
    // over 8 neighbours and 3 channels exceeds the 32-bit range.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (dx != 0 || dy != 0)
                for (int c = 0; c < C; ++c)
                    s += mass(static_cast<int64_t>(Wert(r, x * C + c, y)) -
                              static_cast<int64_t>(Wert(r, (x + dx) * C + c, y + dy)));
    return s;
}

// The sharpness measure as written: convert, border of 10 by the library, measure, crop.
TIEBitmap RefMSE33(const TIEBitmap& src, int fenster, float x, bool alsFloat) {
    // Works on a copy so the caller's image keeps its format. The float variant and ie24RGB are
    // measured as ie48RGB; every other format except ie48RGB is measured as ie16g, which is why an
    // ie8g value v counts as v * 257 in the tests.
    TIEBitmap q = Kopie(src);
    const TIEPixelFormat f = q.PixelFormat();
    if (alsFloat || f == ie24RGB)
        q.SetPixelFormat(ie48RGB);
    else if (f != ie48RGB)
        q.SetPixelFormat(ie16g);
    const bool rgb = q.PixelFormat() == ie48RGB;
    // A window of 0 or below counts as 1; the cases {0, ...} and {-3, ...} in the format test
    // depend on this.
    fenster = std::max(fenster, 1);
    // x is capped at 1 before rel2abs, which the case x = 2.0 exercises, and the threshold is
    // twice the absolute value.
    const int schwelle = 2 * rel2abs(q, std::min(x, 1.0f));
    TIEBitmap r;
    // The mirror border of 10 is wider than the one-pixel ring needs, so every output position
    // (x0, y) reads the bordered copy at (x0 + 10, y + 10).
    BitmapAddSpiegelRand(q, r, 10);
    TIEBitmap out(src.Width(), src.Height(), alsFloat ? ie32f : ie16g);
    for (int y = 0; y < src.Height(); ++y)
        for (int x0 = 0; x0 < src.Width(); ++x0) {
            const int64_t S = RingSumme(r, x0 + 10, y + 10, [](int64_t d) { return d * d; });
            // RGB sums over three channels are scaled by 8 and grey sums by 2, then divided by the
            // window. Example: a 100 dot in ie16g gives S = 80000, P = 160000, sqrt = 400 at the
            // centre.
            const double P = static_cast<double>(S) * (rgb ? 8.0 : 2.0) / fenster;
            // A P of 2 or less gives the fixed value 1.2 instead of sqrt(P). On a flat image this
            // becomes 1 in the integer map and 1.2 / 65535 in the float map.
            const double m = P > 2.0 ? std::sqrt(P) : 1.2;
            // The float map subtracts the threshold from the untruncated m and clamps to 0 .. 1.
            // The integer map truncates m first, then subtracts and clamps to 0 .. 65535.
            if (alsFloat)
                Setze(out, x0, y, std::clamp((m - schwelle) / 65535.0, 0.0, 1.0));
            else
                Setze(out, x0, y,
                      static_cast<double>(
                          std::clamp<int64_t>(static_cast<int64_t>(m) - schwelle, 0, 65535)));
        }
    return out;
}

// The scatter contrasts as written: V on the bordered image, for 2B spread as the 3 x 3
// maximum, then cropped.
TIEBitmap RefStreu(const TIEBitmap& src, int fenster, float x, bool spreizen) {
    const TIEPixelFormat f = src.PixelFormat();
    // Unlike the sharpness measure, the threshold is not doubled and the source is not converted
    // to another format.
    const int schwelle = rel2abs(src, std::min(x, 1.0f));
    fenster = std::max(fenster, 1);
    TIEBitmap r;
    BitmapAddSpiegelRand(src, r, 10);
    // V is computed over the whole bordered image except its outermost ring. The 2B maximum around
    // any output pixel therefore only reads computed values.
    TIEBitmap v(r.Width(), r.Height(), ie16g);
    for (int y = 1; y < r.Height() - 1; ++y)
        for (int x0 = 1; x0 < r.Width() - 1; ++x0) {
            const int64_t S = RingSumme(r, x0, y, [](int64_t d) { return d < 0 ? -d : d; });
            int64_t V;
            // Scaling per format. ie24RGB multiplies by 85. 2B on a grey format takes S as it is.
            // 2A on ie16g multiplies by 3 after subtracting 255 times the threshold, and ie8g
            // multiplies by 255. Example: an ie8g dot of 10 has S = 80 at its centre and V = 20400
            // there.
            if (f == ie24RGB)
                V = (S - schwelle) * 85 / fenster;
            else if (spreizen)
                V = (S - schwelle) / fenster;
            else if (f == ie16g)
                V = 3 * (S - 255 * schwelle) / fenster;
            else
                V = (S - schwelle) * 255 / fenster;
            // A threshold larger than S gives a negative V, which becomes 0; larger values are
            // capped at 65535.
            Setze(v, x0, y, static_cast<double>(std::clamp<int64_t>(V, 0, 65535)));
        }
    TIEBitmap out(src.Width(), src.Height(), ie16g);
    for (int y = 0; y < src.Height(); ++y)
        for (int x0 = 0; x0 < src.Width(); ++x0) {
            // For 2A the output is V at the shifted position. For 2B it is the 3 x 3 maximum,
            // which spreads a peak by one pixel; this is why the dot test sees 8 v at distance 1.
            double m = Wert(v, x0 + 10, y + 10);
            if (spreizen)
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        m = std::max(m, Wert(v, x0 + 10 + dx, y + 10 + dy));
            Setze(out, x0, y, m);
        }
    return out;
}

// Collects samples row by row with channels interleaved, so whole images compare with a single
// vector equality.
std::vector<double> Werte(const TIEBitmap& b) {
    std::vector<double> v;
    for (int y = 0; y < b.Height(); ++y)
        for (int i = 0; i < b.Width() * Kanaele(b.PixelFormat()); ++i) v.push_back(Wert(b, i, y));
    return v;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Sharpness measure

TEST(TparaBildMSE33, SinglePixelSeesItsMirrorImagesAtTheEdges) {
    // 3 x 3 ie16g, 100 in the centre: S = 8 * 100^2 there; an edge pixel sees the centre twice
    // (once mirrored), a corner four times. P = 2 S, output trunc(sqrt(P)).
    TparaBild p;
    TIEBitmap dst;
    p.BitmapParMSE33(Punkt(3, 3, ie16g, 1, 1, 100), dst, 1, 0.0f);
    ASSERT_EQ(dst.PixelFormat(), ie16g);
    // Corner: S = 4 * 10000, P = 80000, sqrt = 282.8, truncated to 282. Edge: P = 40000 gives 200.
    // Centre: P = 160000 gives 400.
    EXPECT_EQ(Werte(dst), (std::vector<double>{282, 200, 282, 200, 400, 200, 282, 200, 282}));
    // The same on ie8g counts v * 257; the float map divides m by 65535.
    p.BitmapParMSE33(Punkt(3, 3, ie8g, 1, 1, 10), dst, 1, 0.0f);
    // 10 becomes 2570 on the 16-bit scale. P = 2 * 8 * 2570^2, so sqrt(P) = 4 * 2570 = 10280 = 40
    // * 257.
    EXPECT_EQ(Wert(dst, 1, 1), 40 * 257);
    p.BitmapParMSE33_f(Punkt(3, 3, ie16g, 1, 1, 100), dst, 2, 0.0f);
    ASSERT_EQ(dst.PixelFormat(), ie32f);
    // Measured as ie48RGB: three channels of grey, P = 8 * 3 S / 2.
    EXPECT_FLOAT_EQ(Wert(dst, 1, 1), static_cast<float>(std::sqrt(12.0 * 80000) / 65535.0));
}

TEST(TparaBildMSE33, MatchesTheLiteralMeasureInEveryFormat) {
    struct Fall {
        int fenster;
        float x;
    };
    // The cases cover a window of 0 and a negative window (both taken as 1), a window of 7 with a
    // small threshold, and x = 2, which is capped at 1.
    const Fall faelle[] = {{1, 0.0f}, {7, 0.001f}, {0, 0.0f}, {-3, 0.0f}, {4, 2.0f}};
    TparaBild p;
    for (TIEPixelFormat f : {ie48RGB, ie24RGB, ie16g, ie8g, ie32f, ie1g}) {
        // The ie1g source is drawn as random ie8g and converted afterwards. The seed depends on
        // the format, so each format gets different data.
        TIEBitmap src = Zufall(13, 11, f == ie1g ? ie8g : f, 40u + f);
        if (f == ie32f) {
            // ie32f samples of 0 .. 1
            for (int y = 0; y < src.Height(); ++y)
                for (int i = 0; i < src.Width(); ++i)
                    Setze(src, i, y, std::fabs(Wert(src, i, y)) / 2.0);
        }
        if (f == ie1g) src.SetPixelFormat(ie1g);
        for (const Fall& c : faelle)
            for (bool alsFloat : {false, true}) {
                TIEBitmap dst;
                if (alsFloat)
                    p.BitmapParMSE33_f(src, dst, c.fenster, c.x);
                else
                    p.BitmapParMSE33(src, dst, c.fenster, c.x);
                // Every format, case and variant must equal the literal reference bit for bit.
                EXPECT_TRUE(Gleich(dst, RefMSE33(src, c.fenster, c.x, alsFloat)))
                    << "format " << f << " fenster " << c.fenster << " x " << c.x << " float "
                    << alsFloat;
            }
    }
}

TEST(TparaBildMSE33, FlatImagesAndReductionFactors) {
    // A flat image measures max(0, 1 - Schwelle); Schwelle = 2 * floor(x * 65535).
    TparaBild p;
    struct Fall {
        TIEPixelFormat f;
        float x;
        int b;
        double erwartet;
    };
    // b beyond the image leaves one pixel; ie1g and ie32f are converted after the reduction.
    const Fall faelle[] = {
        {ie24RGB, 0.0f, 1, 1}, {ie8g, 0.0f, 1, 1},  {ie48RGB, 1e-6f, 1, 1}, {ie16g, 0.5f, 1, 0},
        {ie24RGB, 0.0f, 2, 1}, {ie16g, 0.0f, 3, 1}, {ie8g, 0.0f, 100, 1},   {ie24RGB, 0.0f, -4, 1},
        {ie1g, 0.0f, 2, 1},    {ie32f, 0.0f, 2, 1},
    };
    // Example for ie16g with x = 0.5: the threshold is 2 * 32767 = 65534, so 1 - 65534 clamps to
    // 0. With x = 1e-6, floor(0.065535) = 0 leaves no threshold.
    for (const Fall& c : faelle) {
        const TIEBitmap src = Flach(7, 5, c.f, 77);
        TIEBitmap dst;
        // The fifth argument is the reduction factor b. Whatever b is, the map keeps the source's
        // 7 x 5 size.
        p.BitmapParMSE33(src, dst, 1, c.x, c.b);
        ASSERT_EQ(dst.Width(), 7);
        ASSERT_EQ(dst.Height(), 5);
        EXPECT_EQ(Werte(dst), std::vector<double>(35, c.erwartet))
            << "format " << c.f << " b " << c.b;
        p.BitmapParMSE33_f(src, dst, 1, c.x, c.b);
        EXPECT_EQ(dst.PixelFormat(), ie32f);
        EXPECT_EQ(dst.Width(), 7);
        // The float map of a flat image holds the raw 1.2 / 65535 when there is no threshold. When
        // the threshold exceeds 1.2, the value clamps to 0.
        EXPECT_FLOAT_EQ(static_cast<float>(Wert(dst, 3, 2)),
                        c.erwartet == 1 ? static_cast<float>(1.2 / 65535.0) : 0.0f);
    }
    // The reduction counts every source pixel: dots at columns and rows 0, 8, 16, ..., which
    // lie between the two nearest pixels of every output centre, still give contrast.
    TIEBitmap punkte(40, 40, ie16g);
    // White dots every 8 pixels on black, reduced by 4. The maximum must exceed 100, or 100 /
    // 65535 on the float scale.
    for (int y = 0; y < 40; y += 8)
        for (int x = 0; x < 40; x += 8) Setze(punkte, x, y, 65535);
    for (bool alsFloat : {false, true}) {
        TIEBitmap karte;
        if (alsFloat)
            p.BitmapParMSE33_f(punkte, karte, 1, 0.0f, 4);
        else
            p.BitmapParMSE33(punkte, karte, 1, 0.0f, 4);
        double groesster = 0;
        for (double w : Werte(karte)) groesster = std::max(groesster, w);
        EXPECT_GT(groesster, alsFloat ? 100.0 / 65535 : 100.0) << alsFloat;
    }
    // A reduced measure of a sharp image is enlarged back to its size.
    TIEBitmap bmp = Zufall(40, 30, ie24RGB, 5);
    // The in-place variant replaces the random ie24RGB frame with an ie16g map of the frame's
    // size. Its centre must show strong contrast.
    p.BitmapParMSE33S(bmp, 1, 0.0f, 4);
    EXPECT_EQ(bmp.Width(), 40);
    EXPECT_EQ(bmp.Height(), 30);
    EXPECT_EQ(bmp.PixelFormat(), ie16g);
    EXPECT_GT(Wert(bmp, 20, 15), 1000);
}

// ---------------------------------------------------------------------------------------------
// Scatter contrasts

TEST(TparaBildStreuKontrast, SinglePixelOnBlack) {
    TparaBild p;
    TIEBitmap dst;
    // 2A, ie8g: V = S * 255 at the pixel itself; the centre sees 8 v, a neighbour v.
    p.BitmapParStreuKontrast2A(Punkt(5, 5, ie8g, 2, 2, 10), dst, 1, 0.0f);
    EXPECT_EQ(Wert(dst, 2, 2), 80 * 255);
    EXPECT_EQ(Wert(dst, 1, 1), 10 * 255);
    EXPECT_EQ(Wert(dst, 0, 0), 0);
    // ie16g: 3 S; ie24RGB: 85 S over the three channels.
    p.BitmapParStreuKontrast2A(Punkt(5, 5, ie16g, 2, 2, 1000), dst, 4, 0.0f);
    // The centre has S = 8 * 1000; times 3 and divided by the window of 4, that is 6000.
    EXPECT_EQ(Wert(dst, 2, 2), 3 * 8000 / 4);
    p.BitmapParStreuKontrast2A(Punkt(5, 5, ie24RGB, 2, 2, 10), dst, 1, 0.0f);
    // Three channels of 10 give S = 3 * 80 = 240, and times 85 that is 20400.
    EXPECT_EQ(Wert(dst, 2, 2), 3 * 80 * 85);

    // 2B: 8 v at the pixel and its eight neighbours, v on the ring at distance 2, 0 beyond.
    const int v = 20;
    // For 2B on ie8g, S is not scaled, so the dot of 20 gives a raw ring sum of 8 * 20 = 160 near
    // the centre.
    p.BitmapParStreuKontrast2B(Punkt(9, 9, ie8g, 4, 4, v), dst, 1, 0.0f);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) {
            const int d = std::max(std::abs(x - 4), std::abs(y - 4));
            const int erwartet = d <= 1 ? 8 * v : d == 2 ? v : 0;
            EXPECT_EQ(Wert(dst, x, y), erwartet) << x << "," << y;
        }
    // In a corner.
    p.BitmapParStreuKontrast2B(Punkt(5, 4, ie8g, 0, 0, v), dst, 1, 0.0f);
    // (1, 1) still holds the dot in its 3 x 3 maximum. (2, 2) reaches (1, 1), whose ring contains
    // the dot. (4, 3) lies beyond both.
    EXPECT_EQ(Wert(dst, 1, 1), 8 * v);
    EXPECT_EQ(Wert(dst, 2, 2), v);
    EXPECT_EQ(Wert(dst, 4, 3), 0);
}

TEST(TparaBildStreuKontrast, ThresholdWindowAndOtherFormats) {
    TparaBild p;
    TIEBitmap dst, ref;
    // Schwelle 127 (x = 0.5 on the 8-bit scale) cuts S = 80 to 0; x above 1 counts as 1.
    p.BitmapParStreuKontrast2A(Punkt(5, 5, ie8g, 2, 2, 10), dst, 1, 0.5f);
    EXPECT_EQ(Werte(dst), std::vector<double>(25, 0));
    p.BitmapParStreuKontrast2B(Punkt(5, 5, ie8g, 2, 2, 255), dst, 1, 9.0f);
    // With x capped at 1 the threshold is 255, so the raw centre sum 8 * 255 = 2040 drops to 1785.
    EXPECT_EQ(Wert(dst, 2, 2), (8 * 255 - 255));
    // A window below 1 counts as 1.
    for (int fenster : {0, -5}) {
        p.BitmapParStreuKontrast2A(Punkt(5, 5, ie8g, 2, 2, 10), dst, fenster, 0.0f);
        p.BitmapParStreuKontrast2A(Punkt(5, 5, ie8g, 2, 2, 10), ref, 1, 0.0f);
        EXPECT_TRUE(Gleich(dst, ref)) << fenster;
    }
    // Other formats give the zero map of the source's size.
    for (TIEPixelFormat f : {ie48RGB, ie32f})
        for (bool b : {false, true}) {
            const TIEBitmap src = Zufall(6, 4, f, 3);
            // dst starts as a small ie8g image. The result must replace its size and format as
            // well as its content.
            dst = Zufall(2, 2, ie8g, 1);
            if (b)
                p.BitmapParStreuKontrast2B(src, dst, 1, 0.0f);
            else
                p.BitmapParStreuKontrast2A(src, dst, 1, 0.0f);
            EXPECT_TRUE(Gleich(dst, TIEBitmap(6, 4, ie16g))) << f;
        }
}

TEST(TparaBildStreuKontrast, MatchTheLiteralContrastsInEveryFormat) {
    struct Fall {
        int fenster;
        float x;
    };
    const Fall faelle[] = {{1, 0.0f}, {7, 0.0f}, {3, 0.05f}, {1, 0.002f}};
    TparaBild p;
    for (TIEPixelFormat f : {ie24RGB, ie16g, ie8g})
        for (const Fall& c : faelle) {
            // Low-contrast noise keeps most values inside the 16-bit range.
            const TIEBitmap src = Zufall(14, 11, f, 60u + f, f == ie16g ? 9000 : 40);
            for (bool b : {false, true}) {
                TIEBitmap dst;
                if (b)
                    p.BitmapParStreuKontrast2B(src, dst, c.fenster, c.x);
                else
                    p.BitmapParStreuKontrast2A(src, dst, c.fenster, c.x);
                // Out-of-range values are rare thanks to the low-contrast noise, so the clamping
                // in the reference is seldom what makes the results agree.
                EXPECT_TRUE(Gleich(dst, RefStreu(src, c.fenster, c.x, b)))
                    << "format " << f << " 2B " << b << " fenster " << c.fenster << " x " << c.x;
            }
        }
}

TEST(TparaBildKontrast, InPlaceTwinsAndAliasedCallsMatchOutOfPlace) {
    TparaBild p;
    using Aus = std::function<void(const TIEBitmap&, TIEBitmap&)>;
    using Ein = std::function<void(TIEBitmap&)>;
    struct Fall {
        std::string name;
        Aus aus;
        Ein ein;
    };
    const Fall faelle[] = {
        {"MSE33", [&](auto& s, auto& d) { p.BitmapParMSE33(s, d, 2, 0.0f); },
         [&](auto& b) { p.BitmapParMSE33S(b, 2, 0.0f); }},
        {"MSE33 b 3", [&](auto& s, auto& d) { p.BitmapParMSE33(s, d, 2, 0.0f, 3); },
         [&](auto& b) { p.BitmapParMSE33S(b, 2, 0.0f, 3); }},
        {"MSE33_f", [&](auto& s, auto& d) { p.BitmapParMSE33_f(s, d, 1, 0.0f); },
         [&](auto& b) { p.BitmapParMSE33_fS(b, 1, 0.0f); }},
        {"MSE33_f b 2", [&](auto& s, auto& d) { p.BitmapParMSE33_f(s, d, 1, 0.0f, 2); },
         [&](auto& b) { p.BitmapParMSE33_fS(b, 1, 0.0f, 2); }},
        {"2A", [&](auto& s, auto& d) { p.BitmapParStreuKontrast2A(s, d, 2, 0.01f); },
         [&](auto& b) { p.BitmapParStreuKontrast2AS(b, 2, 0.01f); }},
        {"2B", [&](auto& s, auto& d) { p.BitmapParStreuKontrast2B(s, d, 2, 0.01f); },
         [&](auto& b) { p.BitmapParStreuKontrast2BS(b, 2, 0.01f); }},
    };
    for (TIEPixelFormat f : {ie24RGB, ie16g})
        for (const Fall& c : faelle) {
            const TIEBitmap src = Zufall(23, 17, f, 90u + f);
            // Each case runs three ways: out of place into a fresh bitmap, with one object as both
            // source and destination, and through the in-place twin. The last two must equal the
            // first.
            TIEBitmap erwartet, aliased = Kopie(src), ein = Kopie(src);
            c.aus(src, erwartet);
            c.aus(aliased, aliased);
            c.ein(ein);
            EXPECT_TRUE(Gleich(aliased, erwartet)) << c.name << " format " << f;
            EXPECT_TRUE(Gleich(ein, erwartet)) << c.name << " format " << f;
        }
}

// ---------------------------------------------------------------------------------------------
// Gauss contrast

TEST(TparaBildGaussKontrast, AbsoluteDifferenceToTheBlur) {
    TparaBild p;
    const TIEBitmap src = Zufall(20, 15, ie48RGB, 8);
    TIEBitmap blur, dst;
    // The blur uses the same length and width as the contrast call, so the contrast should equal
    // the absolute sample-wise difference from it.
    p.BitmapParFilterGaussFlo(src, blur, 5, 1.5f);
    p.BitmapParGaussKontrast_Abs(src, dst, 5, 1.5f);
    ASSERT_EQ(dst.PixelFormat(), ie48RGB);
    for (int y = 0; y < 15; ++y)
        for (int i = 0; i < 60; ++i)
            ASSERT_EQ(Wert(dst, i, y), std::fabs(Wert(src, i, y) - Wert(blur, i, y)));
    // In place, and the default width is 1.0.
    TIEBitmap bmp = Kopie(src);
    p.BitmapParGaussKontrast_AbsS(bmp, 5, 1.5f);
    EXPECT_TRUE(Gleich(bmp, dst));
    TIEBitmap a, b;
    p.BitmapParGaussKontrast_Abs(src, a, 7);
    p.BitmapParGaussKontrast_Abs(src, b, 7, 1.0f);
    EXPECT_TRUE(Gleich(a, b));
    bmp = Kopie(src);
    p.BitmapParGaussKontrast_AbsS(bmp, 7);
    EXPECT_TRUE(Gleich(bmp, a));
    // Flat images and short kernels have no contrast.
    p.BitmapParGaussKontrast_Abs(Flach(9, 9, ie8g, 99), dst, 5);
    EXPECT_TRUE(Gleich(dst, TIEBitmap(9, 9, ie8g)));
    // A Gauss length of 2 leaves the image unchanged, so the difference from the source is zero
    // everywhere.
    p.BitmapParGaussKontrast_Abs(src, dst, 2);
    EXPECT_TRUE(Gleich(dst, TIEBitmap(20, 15, ie48RGB)));
}

// ---------------------------------------------------------------------------------------------
// Every operation with one worker and with eight, on a real frame

namespace {

std::vector<TIEBitmap> AlleOperationen(TparaBild& p, const TIEBitmap& a, const TIEBitmap& b24) {
    std::vector<TIEBitmap> r;
    // 64 exceeds the 24 results added here, so emplace_back never reallocates and each reference
    // returned by neu stays valid while later results are added.
    r.reserve(64);  // references stay valid
    auto neu = [&r]() -> TIEBitmap& { return r.emplace_back(); };
    // The grey, 16-bit and 48-bit variants are converted from the same frame, so each operation
    // sees the same picture in every format it is given.
    const TIEBitmap a24 = Kopie(a);
    TIEBitmap a8 = Kopie(a24), b8 = Kopie(b24);
    a8.SetPixelFormat(ie8g);
    b8.SetPixelFormat(ie8g);
    const TIEBitmap a16 = [&] {
        TIEBitmap g = Kopie(a8);
        g.SetPixelFormat(ie16g);
        return g;
    }();
    const TIEBitmap a48 = [&] {
        TIEBitmap g = Kopie(a24);
        g.SetPixelFormat(ie48RGB);
        return g;
    }();
    for (bool grau : {false, true}) {
        const TIEBitmap& s = grau ? a8 : a24;
        const TIEBitmap& b = grau ? b8 : b24;
        // Each two-image operation gets a destination that starts as a copy of the second frame,
        // with the grey or colour frame as first argument.
        TIEBitmap& m = neu();
        m.Assign(b);
        p.BitmapsParMitteln(s, m);
        TIEBitmap& e = neu();
        e.Assign(b);
        p.BitmapsParMittelnEx0(s, e);
        TIEBitmap& u = neu();
        u.Assign(b);
        p.BitmapsParMulti(s, u);
        TIEBitmap& z = neu();
        z.Assign(b);
        p.BitmapsParMittelnZFaktor(s, z, 2.5f);
    }
    // Masks: the brightness of each image.
    TIEBitmap& d = neu();
    d.Assign(b24);
    TIEBitmap& md = neu();
    md.Assign(b8);
    // The second mask is the grey second frame converted to ie16g; the first mask is a16.
    md.SetPixelFormat(ie16g);
    p.BitmapsParMittelnMaskeB14(a24, d, a16, md);
    for (const TIEBitmap* s : {&a48, &a24, &a16}) {
        p.BitmapParMSE33(*s, neu(), 2, 0.0001f);
        p.BitmapParMSE33_f(*s, neu(), 1, 0.0f);
    }
    p.BitmapParMSE33(a24, neu(), 1, 0.0f, 3);
    for (const TIEBitmap* s : {&a24, &a16, static_cast<const TIEBitmap*>(&a8)}) {
        p.BitmapParStreuKontrast2A(*s, neu(), 3, 0.01f);
        p.BitmapParStreuKontrast2B(*s, neu(), 3, 0.01f);
    }
    p.BitmapParGaussKontrast_Abs(a48, neu(), 5);
    return r;
}

}  // namespace

TEST(TparaBildKontrast, OneWorkerGivesTheSameBitsAsEightOnAFrame) {
    TIEBitmap a, b;
    std::string fehler;
    ASSERT_TRUE(LoadImageFile(brivel_test::dataDir() / "pcb" / "pcb_001.jpg", a, fehler)) << fehler;
    ASSERT_TRUE(LoadImageFile(brivel_test::dataDir() / "pcb" / "pcb_007.jpg", b, fehler)) << fehler;
    TparaBild eins, acht;
    // Setting equal minimum and maximum worker counts fixes one object's pool at one worker and
    // the other's at eight.
    eins.Pool->SetMinWorkerThreads(1);
    eins.Pool->SetMaxWorkerThreads(1);
    acht.Pool->SetMinWorkerThreads(8);
    acht.Pool->SetMaxWorkerThreads(8);
    const auto r1 = AlleOperationen(eins, a, b);
    const auto r8 = AlleOperationen(acht, a, b);
    ASSERT_EQ(r1.size(), r8.size());
    for (size_t i = 0; i < r1.size(); ++i) {
        // A non-empty result shows the operation produced output, so the equality below is not
        // between two empty images.
        EXPECT_FALSE(r1[i].IsEmpty()) << "operation " << i;
        EXPECT_TRUE(Gleich(r1[i], r8[i])) << "operation " << i;
    }
}
