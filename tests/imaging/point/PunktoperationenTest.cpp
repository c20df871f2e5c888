/*
 * Tests the grey, float and colour point operations by building one-row images with Grau and Farbe
 * and reading them back through Zeile, FarbZeile and GetRGB, so expectations are written as R, G,
 * B whatever the memory order. Most cases are tables traced to exact truncated integers, which
 * pins down where each operation rounds. The last test installs a global progress callback and
 * must restore it afterwards.
 */
#include "imaging/point/Punktoperationen.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "PunktFixtures.h"
#include "foundation/Konstanten.h"
#include "imaging/bitmap/BildFilterBasis.h"

using namespace punkt_test;

TEST(Punktoperationen, AddClampsTheConstantAndTheResult) {
    struct Case {
        TIEPixelFormat f;
        float x;
        std::initializer_list<double> in;
        std::vector<double> out;
    };
    // The constant is x times the format maximum, truncated: 0.5 * 255 = 127.5 gives 127, and 200
    // + 127 = 327 clamps to 255; for ie16g, 65535 - 32767 = 32768 and 100 - 32767 clamps to 0;
    // floats clamp to [0, 1].
    const Case cases[] = {
        {ie8g, 0.5f, {0, 100, 200}, {127, 227, 255}},  // trunc(127.5)
        {ie8g, 2.0f, {0, 1}, {255, 255}},              // x clamped to 1
        {ie8g, -1.0f, {255, 7}, {0, 0}},
        {ie16g, -0.5f, {65535, 100}, {32768, 0}},
        {ie32f, 0.5f, {0.25, 0.75, -2}, {0.75, 1.0, 0.0}},
        {ie8g, 0.0f, {3}, {3}},
    };
    for (const auto& c : cases) {
        TIEBitmap b = Grau(c.f, c.in);
        BitmapAddS(b, c.x);
        EXPECT_EQ(Zeile(b), c.out) << c.f << " " << c.x;
    }
    TIEBitmap d;
    // 0.1 * 65535 = 6553.5 gives 6553, so 100 becomes 6653 and 60000 clamps to 65535.
    BitmapAdd(Farbe(ie48RGB, {{0, 60000, 100}}), d, 0.1f);
    EXPECT_EQ(GetRGB(d, 0, 0), (RGB{6553, 65535, 6653}));
}

TEST(Punktoperationen, TransformgrauMapsTheRangeWithASlopeInHundredths) {
    struct Case {
        TIEPixelFormat f;
        float a, b;
        std::initializer_list<double> in;
        std::vector<double> out;
    };
    // The slope is an integer count of hundredths, so the top of the range falls short: 210 maps
    // to 51 + 200 * 76 / 100 = 203, not 204, and 110 maps to 51 + 76 = 127. For ie16g, U =
    // trunc(32767.5) = 32767 and k = 32767 * 100 / 1000 = 3276, so 1000 maps to 32760.
    const Case cases[] = {
        // L = 51, U = 204, k = 153 * 100 / 200 = 76
        {ie8g, 0.2f, 0.8f, {10, 210, 110}, {51, 203, 127}},
        {ie8g, 0.0f, 1.0f, {0, 255, 128}, {0, 255, 128}},
        {ie16g, 0.0f, 0.5f, {0, 1000, 500}, {0, 32760, 16380}},  // k = 3276
        {ie8g, 0.5f, 0.5f, {0, 255}, {127, 127}},                // L = U: flat
        {ie8g, 0.5f, 0.2f, {0, 255}, {127, 127}},                // b below a is raised to a
        // A flat image has no range to map: the lower target level.
        {ie8g, 0.2f, 0.8f, {90, 90, 90}, {51, 51, 51}},
        {ie16g, 0.1f, 0.9f, {7, 7}, {6553, 6553}},
    };
    for (const auto& c : cases) {
        TIEBitmap d;
        BitmapTransformgrau(Grau(c.f, c.in), d, c.a, c.b);
        EXPECT_EQ(Zeile(d), c.out) << c.f << " " << c.a << " " << c.b;
        // The dispatcher sends grey images here.
        TIEBitmap e;
        // For grey input the dispatcher must give a byte-identical result.
        BitmapTransform(Grau(c.f, c.in), e, c.a, c.b);
        EXPECT_TRUE(Gleich(d, e));
    }
}

TEST(Punktoperationen, TransformRGBKeepsTheChannelOffsets) {
    for (TIEPixelFormat f : {ie24RGB, ie48RGB}) {
        // 255 * 257 = 65535, so the 16-bit picture is the 8-bit one stretched to full scale.
        const int s = f == ie24RGB ? 1 : 257;  // the same picture on the 16-bit scale
        TIEBitmap src = Farbe(
            f,
            {{10 * s, 20 * s, 30 * s}, {200 * s, 220 * s, 240 * s}, {105 * s, 120 * s, 135 * s}});
        TIEBitmap d;
        BitmapTransformRGB(src, d, 0.2f, 0.8f);
        // Common range is 10 to 240 and L = 51, U = 204. Each channel keeps its distance to the
        // shared ends, e.g. G low 51 + 20 - 10 = 61 and high 204 - (240 - 220) = 184, so k_G = 123
        // * 100 / 200 = 61.
        if (f == ie24RGB) {
            // targets R [51, 164], G [61, 184], B [71, 204]; k_R = 59, k_G = 61, k_B = 63
            EXPECT_EQ(FarbZeile(d),
                      (std::vector<RGB>{{51, 61, 71}, {163, 183, 203}, {107, 122, 137}}));
        } else {
            // The ends land where the 8-bit ones do, scaled: checks the R, G, B memory order.
            EXPECT_EQ(GetRGB(d, 0, 0), (RGB{13107, 13107 + 2570, 13107 + 5140}));
        }
    }
    // Full-range channels stay with a = 0, b = 1.
    TIEBitmap voll = Farbe(ie24RGB, {{0, 0, 0}, {255, 255, 255}, {1, 2, 3}});
    TIEBitmap d;
    BitmapTransformRGB(voll, d, 0.0f, 1.0f);
    EXPECT_TRUE(Gleich(voll, d));
    // a = b: flat at trunc(b M) in the source's format.
    BitmapTransformRGB(voll, d, 0.3f, 0.3f);
    EXPECT_EQ(FarbZeile(d), (std::vector<RGB>{{76, 76, 76}, {76, 76, 76}, {76, 76, 76}}));
}

TEST(Punktoperationen, TransformRGBFillsAFlatChannelWithItsLowTarget) {
    // G is flat at 100: its low target is L + 100 - A = 51 + 100 - 10 = 141.
    TIEBitmap src = Farbe(ie24RGB, {{10, 100, 50}, {210, 100, 60}});
    TIEBitmap d;
    BitmapTransformRGB(src, d, 0.2f, 0.8f);
    // A flat channel has no range of its own, so every pixel gets its low target while R still
    // maps from 10 to 51.
    EXPECT_EQ(GetRGB(d, 0, 0)[1], 141);
    EXPECT_EQ(GetRGB(d, 1, 0)[1], 141);
    EXPECT_EQ(GetRGB(d, 0, 0)[0], 51);
    // A completely flat colour image: every channel at its low target, which is its own
    // level here (51 lies below the common minimum 80).
    TIEBitmap flach = Farbe(ie24RGB, {{80, 80, 80}, {80, 80, 80}});
    BitmapTransformS(flach, 0.2f, 0.8f);
    EXPECT_EQ(GetRGB(flach, 1, 0), (RGB{80, 80, 80}));
}

TEST(Punktoperationen, Transform32fAndTheDispatcher) {
    TIEBitmap d;
    BitmapTransform(Grau(ie32f, {0.0, 0.5, 1.0}), d, 0.2f, 0.6f);
    ASSERT_EQ(d.PixelFormat(), ie32f);
    // Floats map linearly without truncation: [0, 1] onto [0.2, 0.6] puts 0.5 at 0.4.
    EXPECT_NEAR(Wert(d, 0), 0.2, 1e-6);
    EXPECT_NEAR(Wert(d, 1), 0.4, 1e-6);
    EXPECT_NEAR(Wert(d, 2), 0.6, 1e-6);
    // Flat image (and equal bounds): filled with the lower level.
    BitmapTransform32f(Grau(ie32f, {0.5, 0.5}), d, 0.2f, 0.6f);
    EXPECT_EQ(Zeile(d), (std::vector<double>{0.2f, 0.2f}));
    BitmapTransform32f(Grau(ie32f, {0.1, 0.5}), d, 0.3f, 0.3f);
    EXPECT_EQ(Zeile(d), (std::vector<double>{0.3f, 0.3f}));
    // Other formats: the dispatcher copies.
    TIEBitmap p(2, 1, ie8p);
    p.Fill(9);
    BitmapTransform(p, d, 0.2f, 0.6f);
    EXPECT_TRUE(Gleich(p, d));
}

TEST(Punktoperationen, Fills) {
    TIEBitmap b = Farbe(ie24RGB, {{1, 2, 3}, {4, 5, 6}});
    // Filling a 24-bit bitmap with BitmapFill48RGB changes its format to ie48RGB and returns 0.
    EXPECT_EQ(BitmapFill48RGB(b, 0x7FFF, 1, 65535), 0);
    EXPECT_EQ(b.PixelFormat(), ie48RGB);
    EXPECT_EQ(FarbZeile(b), (std::vector<RGB>{{0x7FFF, 1, 65535}, {0x7FFF, 1, 65535}}));
    // The 24-bit fill refuses a 48-bit bitmap with an error and leaves the pixels as they were.
    EXPECT_EQ(BitmapFill24RGB(b, 1, 2, 3), ERR_PIXELFORMATFALSCH);
    EXPECT_EQ(GetRGB(b, 0, 0), (RGB{0x7FFF, 1, 65535}));
    TIEBitmap c = Farbe(ie24RGB, {{0, 0, 0}});
    EXPECT_EQ(BitmapFill24RGB(c, 10, 20, 30), 0);
    EXPECT_EQ(GetRGB(c, 0, 0), (RGB{10, 20, 30}));
}

TEST(Punktoperationen, RelAndShiftGrau) {
    struct Case {
        TIEPixelFormat f;
        float x;
        std::initializer_list<double> in;
        std::vector<double> out;
    };
    // Samples are multiplied by x and truncated: 3 * 0.5 = 1.5 gives 1, 200 * 2 = 400 clamps to
    // 255, and x <= 0 gives 0 even for floats.
    const Case rel[] = {
        {ie8g, 0.5f, {255, 3}, {127, 1}}, {ie16g, 0.5f, {65535}, {32767}},
        {ie8g, 1.0f, {255, 3}, {255, 3}}, {ie8g, 2.0f, {100, 200}, {200, 255}},  // saturates
        {ie8g, 0.0f, {100}, {0}},         {ie32f, -1.0f, {0.5}, {0.0}},  // x <= 0 fills any format
        {ie32f, 0.5f, {0.5}, {0.5}},  // float samples are not scaled
    };
    for (const auto& c : rel) {
        TIEBitmap b = Grau(c.f, c.in);
        BitmaprelS(b, c.x);
        EXPECT_EQ(Zeile(b), c.out) << c.f << " " << c.x;
    }
    TIEBitmap g = Farbe(ie24RGB, {{0, 255, 100}});
    // The values fit 128 + (v - 128) * x truncated: 0 gives 64, 255 gives 191, 100 gives 114; x =
    // 0 collapses everything to 128.
    BitmapShiftGrauS(g, 0.5f);
    EXPECT_EQ(GetRGB(g, 0, 0), (RGB{64, 191, 114}));
    BitmapShiftGrauS(g, 1.0f);
    EXPECT_EQ(GetRGB(g, 0, 0), (RGB{64, 191, 114}));
    BitmapShiftGrauS(g, 0.0f);
    EXPECT_EQ(GetRGB(g, 0, 0), (RGB{128, 128, 128}));
    TIEBitmap grau = Grau(ie8g, {0});
    // A grey image is left alone: 0 stays 0 instead of becoming 128.
    BitmapShiftGrauS(grau, 0.0f);
    EXPECT_EQ(Wert(grau, 0), 0);
}

TEST(Punktoperationen, ChannelMovesCountInMemoryOrder) {
    TIEBitmap d;
    // ie24RGB: index 2 is R, index 0 is B.
    BitmapFTransfer(Farbe(ie24RGB, {{1, 2, 3}}), d, 2, 0);
    // Index 2 is red in ie24RGB, so red 1 is copied over blue.
    EXPECT_EQ(GetRGB(d, 0, 0), (RGB{1, 2, 1}));
    // ie48RGB: index 2 is B, index 0 is R.
    BitmapFTransfer(Farbe(ie48RGB, {{1, 2, 3}}), d, 2, 0);
    // The same indices on ie48RGB copy blue 3 over red, because that format stores R first.
    EXPECT_EQ(GetRGB(d, 0, 0), (RGB{3, 2, 3}));
    // Indices outside the pixel leave the destination untouched.
    TIEBitmap unberuehrt = Grau(ie8g, {5});
    // Index 3 and index -1 lie outside a three-channel pixel, and index 1 lies outside a grey one.
    // None of these calls may even reformat the destination.
    BitmapFTransfer(Farbe(ie24RGB, {{1, 2, 3}}), unberuehrt, 3, 0);
    BitmapFExChange(Farbe(ie24RGB, {{1, 2, 3}}), unberuehrt, 0, -1);
    BitmapFTransfer(Grau(ie8g, {9}), unberuehrt, 0, 1);
    EXPECT_EQ(unberuehrt.PixelFormat(), ie8g);
    EXPECT_EQ(Wert(unberuehrt, 0), 5);

    BitmapFExChange(Farbe(ie24RGB, {{1, 2, 3}}), d, 0, 2);  // B <-> R
    EXPECT_EQ(GetRGB(d, 0, 0), (RGB{3, 2, 1}));
    // In memory [B, G, R] = [3, 2, 1] becomes [1, 3, 2], which reads as R 2, G 3, B 1.
    BitmapFRotate1(Farbe(ie24RGB, {{1, 2, 3}}), d);  // B = R, G = B, R = G
    EXPECT_EQ(GetRGB(d, 0, 0), (RGB{2, 3, 1}));
    BitmapFRotate2(Farbe(ie24RGB, {{1, 2, 3}}), d);  // B = G, G = R, R = B
    EXPECT_EQ(GetRGB(d, 0, 0), (RGB{3, 1, 2}));
}

TEST(Punktoperationen, InvertAllFiveFormats) {
    struct Case {
        TIEPixelFormat f;
        std::initializer_list<double> in;
        std::vector<double> out;
    };
    // Each sample is subtracted from the format maximum; floats use 1 and are not clamped, so 1.5
    // becomes -0.5.
    const Case cases[] = {
        {ie8g, {0, 255, 100}, {255, 0, 155}},
        {ie16g, {0, 65535, 1000}, {65535, 0, 64535}},
        {ie32f, {0.25, 1.5}, {0.75, -0.5}},
    };
    for (const auto& c : cases) {
        TIEBitmap b = Grau(c.f, c.in);
        BitmapInvertS(b);
        EXPECT_EQ(Zeile(b), c.out) << c.f;
    }
    TIEBitmap d;
    BitmapInvert(Farbe(ie48RGB, {{0, 1, 65535}}), d);
    EXPECT_EQ(GetRGB(d, 0, 0), (RGB{65535, 65534, 0}));
    BitmapInvert(Farbe(ie24RGB, {{0, 1, 255}}), d);
    EXPECT_EQ(GetRGB(d, 0, 0), (RGB{255, 254, 0}));
}

TEST(Punktoperationen, TintAndChannelViews) {
    TIEBitmap d;
    BitmapEinfaerben(Farbe(ie24RGB, {{100, 100, 100}}), d, 10, -200, 300);
    EXPECT_EQ(GetRGB(d, 0, 0), (RGB{110, 0, 255}));
    // The expected values imply 16-bit offsets are the 8-bit ones times 255: 1000 + 255 = 1255,
    // 1000 - 1275 clamps to 0 and 65000 + 2550 clamps to 65535.
    BitmapEinfaerben(Farbe(ie48RGB, {{1000, 1000, 65000}}), d, 1, -5, 10);
    EXPECT_EQ(GetRGB(d, 0, 0), (RGB{1255, 0, 65535}));

    struct Case {
        void (*op)(TIEBitmap&);
        RGB want;
    };
    // Each view copies one channel into all three, for both colour formats.
    const Case views[] = {
        {BitmapKanalrS, {1, 1, 1}}, {BitmapKanalgS, {2, 2, 2}}, {BitmapKanalbS, {3, 3, 3}}};
    for (TIEPixelFormat f : {ie24RGB, ie48RGB})
        for (const auto& c : views) {
            TIEBitmap b = Farbe(f, {{1, 2, 3}});
            c.op(b);
            EXPECT_EQ(GetRGB(b, 0, 0), c.want) << f;
        }
    TIEBitmap grau = Grau(ie8g, {4});
    BitmapKanalgS(grau);
    EXPECT_EQ(Wert(grau, 0), 4);
}

TEST(Punktoperationen, GreyValuesWeighRed11AndBlue30) {
    TIEBitmap b = Farbe(ie24RGB, {{255, 0, 0}, {0, 0, 255}, {100, 100, 100}});
    BitmapGrauwerteS(b);
    // Weights are 11 for R, 59 for G and 30 for B over 100, truncated: 255 * 11 / 100 = 28 and 255
    // * 30 / 100 = 76. A grey pixel keeps its level because the weights sum to 100.
    EXPECT_EQ(FarbZeile(b), (std::vector<RGB>{{28, 28, 28}, {76, 76, 76}, {100, 100, 100}}));
    TIEBitmap c = Farbe(ie48RGB, {{65535, 0, 0}});
    BitmapGrauwerteS(c);
    // 65535 * 11 / 100 = 7208.85 gives 7208.
    EXPECT_EQ(GetRGB(c, 0, 0), (RGB{7208, 7208, 7208}));
}

TEST(Punktoperationen, ChannelSum) {
    TIEBitmap d;
    BitmapFSummeBG(Farbe(ie24RGB, {{10, 20, 30}, {100, 100, 100}}), d);
    EXPECT_EQ(d.PixelFormat(), ie8g);
    // Channels add into an ie8g result clamped at 255: 10 + 20 + 30 = 60, while 300 becomes 255.
    EXPECT_EQ(Zeile(d), (std::vector<double>{60, 255}));
    BitmapFSummeBG(Grau(ie8g, {7}), d);
    EXPECT_EQ(Zeile(d), (std::vector<double>{7}));
}

TEST(Punktoperationen, DeleteBitsTable) {
    struct Case {
        bool hoch;
        int n;
        int in;
        int out;
    };
    // n counts bits removed from the top (hoch) or the bottom. Above 7 the high variant still
    // keeps bit 0 while the low variant clears everything. A negative n gives 0 in both, shown
    // with 0xFE so that a kept bit 0 could not hide it.
    const Case cases[] = {
        {true, 0, 0xFF, 0xFF},   {true, 3, 0xFF, 0x1F},  {true, 7, 0xFF, 0x01},
        {true, 9, 0xFF, 0x01},   {true, -1, 0xFE, 0x00}, {false, 0, 0xFF, 0xFF},
        {false, 3, 0xFF, 0xF8},  {false, 7, 0xFF, 0x80}, {false, 9, 0xFF, 0x00},
        {false, -2, 0xFF, 0x00},
    };
    for (const auto& c : cases) {
        TIEBitmap b = Grau(ie8g, {double(c.in)});
        if (c.hoch)
            BitmapDelBitH8BKanalS(b, c.n);
        else
            BitmapDelBitL8BKanalS(b, c.n);
        EXPECT_EQ(Wert(b, 0), c.out) << c.hoch << " n=" << c.n;
    }
    TIEBitmap d;
    // Four low bits are cleared in every channel: 0xF1 becomes 0xF0 and 0x0F becomes 0.
    BitmapDelBitL8BKanal(Farbe(ie24RGB, {{0xFF, 0x0F, 0xF1}}), d, 4);
    EXPECT_EQ(GetRGB(d, 0, 0), (RGB{0xF0, 0x00, 0xF0}));
}

TEST(Punktoperationen, ProgressEveryHundredRowsButNotForTheFills) {
    // Static because a capture-free lambda is needed to fit the plain function pointer of the
    // callback.
    static std::vector<int> gemeldet;
    gemeldet.clear();
    BildFilter_progressZeiger.object = nullptr;
    BildFilter_progressZeiger.method = [](void*, void*, int p) { gemeldet.push_back(p); };
    TIEBitmap b(2, 250, ie24RGB);
    BitmapInvertS(b);
    // Progress is reported at rows 0, 100 and 200 of 250, as percentages 0, 40 and 80.
    EXPECT_EQ(gemeldet, (std::vector<int>{0, 40, 80}));
    gemeldet.clear();
    BitmapFill48RGB(b, 1, 2, 3);
    BitmapFill24RGB(b, 1, 2, 3);
    EXPECT_TRUE(gemeldet.empty());
    // Restores the empty callback so later tests do not report into this vector.
    BildFilter_progressZeiger = {};
}
