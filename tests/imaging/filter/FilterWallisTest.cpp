/*
 * Checks WallisFilter against wallisSoll, a direct per-sample evaluation of the Wallis formula, on
 * 8- and 16-bit grey and colour formats. wallisSoll takes the mean and standard deviation over a
 * window clipped to the image and forms a gain ratio, capped when rmax is positive. It then blends
 * the target mean with the local mean. The test clamps that value to the sample range and allows
 * half a unit for rounding. Further tests cover flat, empty and float images and the rounding and
 * clamping of a gain-0 blend.
 */
#include "imaging/filter/FilterWallis.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Direct evaluation of the filter's formula for one sample.
double wallisSoll(const TIEBitmap& b, int ch, int x, int y, int c, int ww, int wh, double md,
                  double sd, double a, double alpha, double rmax) {
    double s = 0, q = 0;
    int n = 0;
    // The window is clipped at the borders, so corner samples average fewer values. The centre is
    // always inside, so n is never 0.
    for (int j = std::max(0, y - wh / 2); j <= std::min(b.Height() - 1, y + wh / 2); ++j)
        for (int i = std::max(0, x - ww / 2); i <= std::min(b.Width() - 1, x + ww / 2); ++i) {
            const double v = b.PixelFormat() == ie48RGB || b.PixelFormat() == ie16g
                                 ? reinterpret_cast<const uint16_t*>(b.ScanLine(j))[i * ch + c]
                                 : b.ScanLine(j)[i * ch + c];
            s += v;
            q += v * v;
            ++n;
        }
    // The variance is clamped at 0 so that rounding cannot make the square root negative.
    const double m = s / n, dev = std::sqrt(std::max(0.0, q / n - m * m));
    // On a flat window dev is 0 and r equals a, which the (v - m) factor then cancels.
    double r = a * sd / (a * dev + sd);
    if (rmax > 0) r = std::min(r, rmax);
    const double v = b.PixelFormat() == ie48RGB || b.PixelFormat() == ie16g
                         ? reinterpret_cast<const uint16_t*>(b.ScanLine(y))[x * ch + c]
                         : b.ScanLine(y)[x * ch + c];
    // For a flat 100 with md 110 and alpha 1, the result is 0 * r + 110 + 0 = 110.
    return (v - m) * r + alpha * md + (1 - alpha) * m;
}

void fuellen(TIEBitmap& b, int ch, bool wort) {
    for (int y = 0; y < b.Height(); ++y)
        for (int i = 0; i < b.Width() * ch; ++i) {
            // Keeping the top 8 bits of the 32-bit product gives a value from 0 to 255.
            const unsigned v = (static_cast<unsigned>(y * 131 + i * 71) * 2654435761u) >> 24;
            if (wort)
                reinterpret_cast<uint16_t*>(b.ScanLine(y))[i] = static_cast<uint16_t>(v * 257);
            else
                b.ScanLine(y)[i] = static_cast<uint8_t>(v);
        }
}

}  // namespace

TEST(FilterWallis, MatchesTheFormulaForEveryFormatAndWindow) {
    struct Fall {
        TIEPixelFormat format;
        int kanaele;
        bool wort;
        int ww, wh, gain, edge, maximum;
    };
    const Fall faelle[] = {
        {ie8g, 1, false, 3, 5, 8, 5, 31},    {ie24RGB, 3, false, 6, 6, 8, 5, 31},
        {ie16g, 1, true, 4, 3, 8, 40, 0},    {ie48RGB, 3, true, 7, 2, 30, 5, 2},
        {ie24RGB, 3, false, 0, 0, 8, 5, 31},  // window 0 counts as 1
    };
    for (const Fall& f : faelle) {
        TIEBitmap b(11, 9, f.format);
        fuellen(b, f.kanaele, f.wort);
        TIEBitmap vorher;
        vorher.Assign(b);
        WallisFilter(b, f.ww, f.wh, 110, 60, f.gain, f.edge, f.maximum, false);
        // 16-bit formats scale the target mean and deviation by 257; edge / 100 becomes alpha.
        const double scale = f.wort ? 257.0 : 1.0;
        const int maxV = f.wort ? 65535 : 255;
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 11; ++x)
                for (int c = 0; c < f.kanaele; ++c) {
                    const double soll = std::clamp(
                        wallisSoll(vorher, f.kanaele, x, y, c, std::max(1, f.ww), std::max(1, f.wh),
                                   110 * scale, 60 * scale, f.gain, f.edge / 100.0, f.maximum),
                        0.0, static_cast<double>(maxV));
                    const double ist =
                        f.wort ? reinterpret_cast<const uint16_t*>(b.ScanLine(y))[x * f.kanaele + c]
                               : b.ScanLine(y)[x * f.kanaele + c];
                    ASSERT_NEAR(ist, soll, 0.5 + 1e-6)
                        << "format " << f.format << " at " << x << "," << y << "," << c;
                }
    }
}

TEST(FilterWallis, FlatImagesMoveTowardsTheTargetMean) {
    TIEBitmap b(5, 4, ie8g);
    b.Fill(100);
    // With edge 100, alpha is 1 and a flat window has no deviation, so every pixel becomes the
    // target mean.
    WallisFilter(b, 3, 3, 110, 60, 8, 100, 31, false);  // edge 100: the target mean alone
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(b.ScanLine(y)[x], 110);

    TIEBitmap leer;
    WallisFilter(leer, 6, 6, 110, 60, 8, 5, 31, false);
    EXPECT_TRUE(leer.IsEmpty());
    TIEBitmap f(3, 3, ie32f);
    f.Fill(0.25);
    // A float image is expected to come back unchanged.
    WallisFilter(f, 3, 3, 110, 60, 8, 5, 31, false);
    EXPECT_FLOAT_EQ(reinterpret_cast<const float*>(f.ScanLine(1))[1], 0.25f);
}

// With gain 0 a flat image becomes a * target mean + (1 - a) * its value: halves round away
// from zero and results beyond the sample range are clamped.
TEST(FilterWallis, HalvesRoundUpAndResultsAreClamped) {
    struct Fall {
        TIEPixelFormat format;
        int wert, edge, mean, soll;
    };
    const Fall faelle[] = {
        {ie8g, 100, 50, 101, 101},      // 100.5
        {ie24RGB, 3, 50, 0, 2},         // 1.5
        {ie8g, 255, 100, 300, 255},     // 300
        {ie16g, 1000, 50, 1, 629},      // 128.5 + 500
        {ie48RGB, 65535, 0, 0, 65535},  // unchanged at the top
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.soll);
        const bool wort = f.format == ie16g || f.format == ie48RGB;
        const int ch = f.format == ie24RGB || f.format == ie48RGB ? 3 : 1;
        TIEBitmap b(3, 3, f.format);
        for (int y = 0; y < 3; ++y)
            for (int i = 0; i < 3 * ch; ++i) {
                if (wort)
                    reinterpret_cast<uint16_t*>(b.ScanLine(y))[i] = static_cast<uint16_t>(f.wert);
                else
                    b.ScanLine(y)[i] = static_cast<uint8_t>(f.wert);
            }
        // Gain 0 makes r 0. For example, 0.5 * 101 + 0.5 * 100 = 100.5 rounds to 101, and 1.5
        // rounds to 2. Target 300 clamps to 255. For ie16g the mean 1 counts as 257: 128.5 + 500
        // gives 629.
        WallisFilter(b, 3, 3, f.mean, 60, 0, f.edge, 0, false);
        for (int y = 0; y < 3; ++y)
            for (int i = 0; i < 3 * ch; ++i)
                EXPECT_EQ(
                    wort ? reinterpret_cast<const uint16_t*>(b.ScanLine(y))[i] : b.ScanLine(y)[i],
                    f.soll)
                    << i << "," << y;
    }
}
