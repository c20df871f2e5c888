/*
 * Checks three automatic enhancement tools, called through a table of lambdas with fixed
 * parameters, on 8- and 16-bit grey and 24- and 48-bit colour images. Each test builds a 6 x 6
 * ramp, copies it with Assign and compares bytes afterwards. Working formats must report success
 * and change, while flat images keep their bytes. Float and empty bitmaps must be refused
 * untouched. Further checks are that gain/offset stretches each channel to 0 and full scale, that
 * sharpening lifts the bright spot, and that enhancing keeps the ramp rising.
 */
#include "imaging/point/AutoVerbessern.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

using Werkzeug = std::function<bool(TIEBitmap&)>;

struct Tool {
    const char* name;
    Werkzeug run;
};

const Tool kTools[] = {
    {"AutoSharp", [](TIEBitmap& b) { return BitmapAutoSharp(b, 68, 0.035); }},
    {"AutoImageEnhance3", [](TIEBitmap& b) { return BitmapAutoImageEnhance3(b, 0.35, 80); }},
    {"AdjustGainOffset", [](TIEBitmap& b) { return BitmapAdjustGainOffset(b); }},
};

// Only the two 16-bit formats top out at 65535; every other format, including ones the tools
// reject, is treated as 8-bit.
int maxOf(TIEPixelFormat f) { return (f == ie16g || f == ie48RGB) ? 65535 : 255; }
int channels(TIEPixelFormat f) { return (f == ie24RGB || f == ie48RGB) ? 3 : 1; }

// A 6 x 6 image: a dull ramp in the middle tones with a bright spot, scaled to the format.
TIEBitmap ramp(TIEPixelFormat f) {
    TIEBitmap b(6, 6, f);
    const int m = maxOf(f), c = channels(f);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            for (int k = 0; k < c; ++k) {
                // In 8 bits the ramp runs from 90 at x = y = k = 0 to 136 at x = y = 5, k = 2, all
                // middle tones. In 16 bits m / 255 is 257, giving 23130 to 34952. The spot is 150
                // where channel 0 would otherwise be 114.
                int v = (90 + 6 * x + 2 * y + 3 * k) * m / 255;
                if (x == 3 && y == 3) v = 150 * m / 255;
                if (m == 255)
                    b.ScanLine(y)[x * c + k] = static_cast<uint8_t>(v);
                else
                    b.Row<uint16_t>(y)[x * c + k] = static_cast<uint16_t>(v);
            }
    return b;
}

int sample(const TIEBitmap& b, int x, int y, int k) {
    const int c = channels(b.PixelFormat());
    return maxOf(b.PixelFormat()) == 255 ? b.ScanLine(y)[x * c + k] : b.Row<uint16_t>(y)[x * c + k];
}

// Compares RowLen bytes of each row, with the height taken from a, so both bitmaps must share size
// and format.
bool sameBytes(const TIEBitmap& a, const TIEBitmap& b) {
    for (int y = 0; y < a.Height(); ++y)
        if (std::memcmp(a.ScanLine(y), b.ScanLine(y), a.RowLen()) != 0) return false;
    return true;
}

}  // namespace

TEST(AutoVerbessern, EveryToolChangesEachWorkingFormatAndKeepsFlatImages) {
    for (const Tool& t : kTools)
        for (TIEPixelFormat f : {ie8g, ie16g, ie24RGB, ie48RGB}) {
            TIEBitmap b = ramp(f), before;
            // Assign gives a separate copy, so the byte compare still sees the original after run
            // changes b.
            before.Assign(b);
            EXPECT_TRUE(t.run(b)) << t.name << " " << f;
            EXPECT_FALSE(sameBytes(b, before)) << t.name << " " << f;
            EXPECT_EQ(b.PixelFormat(), f);

            TIEBitmap flat(5, 4, f);
            // A uniform image at a third of full scale (85 or 21845) has neither range nor detail.
            // The result of run is not checked, only that no byte changes.
            flat.Fill(maxOf(f) / 3);
            TIEBitmap flatBefore;
            flatBefore.Assign(flat);
            t.run(flat);
            EXPECT_TRUE(sameBytes(flat, flatBefore)) << t.name << " flat " << f;
        }
}

TEST(AutoVerbessern, OtherFormatsAreLeftAlone) {
    for (const Tool& t : kTools) {
        TIEBitmap f(3, 3, ie32f);
        f.Row<float>(1)[1] = 0.5f;
        EXPECT_FALSE(t.run(f)) << t.name;
        EXPECT_EQ(f.Row<float>(1)[1], 0.5f);
        TIEBitmap empty;
        EXPECT_FALSE(t.run(empty));
    }
}

TEST(AutoVerbessern, GainOffsetStretchesEachChannelToTheFullScale) {
    for (TIEPixelFormat f : {ie24RGB, ie48RGB}) {
        TIEBitmap b = ramp(f);
        BitmapAdjustGainOffset(b);
        for (int k = 0; k < 3; ++k) {
            // Starts above any 16-bit sample and below zero, so the first sample sets both.
            int mi = 1 << 20, ma = -1;
            for (int y = 0; y < 6; ++y)
                for (int x = 0; x < 6; ++x) {
                    mi = std::min(mi, sample(b, x, y, k));
                    ma = std::max(ma, sample(b, x, y, k));
                }
            EXPECT_EQ(mi, 0) << f << " channel " << k;
            EXPECT_EQ(ma, maxOf(f)) << f << " channel " << k;
        }
    }
}

TEST(AutoVerbessern, SharpenRaisesTheSpotAndEnhanceKeepsTheOrderOfValues) {
    TIEBitmap b = ramp(ie8g);
    const int spot = sample(b, 3, 3, 0);
    BitmapAutoSharp(b, 68, 0.035);
    EXPECT_GT(sample(b, 3, 3, 0), spot);

    // Below the threshold nothing changes: a gentle ramp has no detail to sharpen.
    TIEBitmap g(8, 1, ie8g);
    for (int x = 0; x < 8; ++x) g.ScanLine(0)[x] = static_cast<uint8_t>(100 + x);
    TIEBitmap g0;
    g0.Assign(g);
    BitmapAutoSharp(g, 68, 0.035);
    EXPECT_TRUE(sameBytes(g, g0));

    TIEBitmap e = ramp(ie16g);
    BitmapAutoImageEnhance3(e, 0.35, 80);
    for (int x = 1; x < 6; ++x) EXPECT_GE(sample(e, x, 0, 0), sample(e, x - 1, 0, 0));
    EXPECT_LT(sample(e, 0, 0, 0), sample(ramp(ie16g), 0, 0, 0));
}
