/*
 * Checks the point operations of Schwellen: clipping to a band, cutting or whitening at one
 * threshold, moving a colour cast to grey, bitwise masks and float normalisation. Thresholds are
 * fractions of the format's maximum, which is 255, 65535, or 1.0 for ie32f. Colour pixels are
 * judged by a luminance in some operations and channel by channel in others. Most operations come
 * as a source-to-destination form and an in-place S form. The refusals checked here return an
 * error code and either leave the destination as it was or hand back a copy.
 */
#include "imaging/point/Schwellen.h"

#include <gtest/gtest.h>

#include <vector>

#include "PunktFixtures.h"
#include "foundation/Konstanten.h"

using namespace punkt_test;

TEST(Schwellen, CutClipsGreyAndFloatSamples) {
    struct Case {
        TIEPixelFormat f;
        float lo, hi;
        std::initializer_list<double> in;
        std::vector<double> out;
    };
    // Samples below lo * max become 0 and samples above hi * max become hi * max, and both ends
    // are kept. For ie8g, 0.2 * 255 = 51 and 0.8 * 255 = 204, so 51 and 204 pass, 30 drops to 0
    // and 250 becomes 204.
    const Case cases[] = {
        {ie8g, 0.2f, 0.8f, {250, 30, 100, 51, 204}, {204, 0, 100, 51, 204}},
        {ie16g, 0.2f, 0.8f, {65535, 13106, 13107, 30000}, {52428, 0, 13107, 30000}},
        {ie32f, 0.2f, 0.8f, {0.9, 0.1, 0.5}, {0.8f, 0, 0.5f}},
        // lo >= hi (after clamping to 0..1) leaves the copy
        {ie8g, 0.7f, 0.3f, {250, 30}, {250, 30}},
        {ie8g, -1.0f, 2.0f, {255, 0}, {255, 0}},
    };
    for (const auto& c : cases) {
        TIEBitmap d;
        BitmapCut(Grau(c.f, c.in), d, c.lo, c.hi);
        EXPECT_EQ(Zeile(d), c.out) << c.f << " " << c.lo << " " << c.hi;
    }
}

TEST(Schwellen, CutJudgesColourByLuminanceWithRedWeighted30) {
    for (TIEPixelFormat f : {ie24RGB, ie48RGB}) {
        const int M = f == ie24RGB ? 255 : 65535;
        // Pure red has luminance 0.30 M and stays; pure blue (0.11 M) falls below 0.2 M.
        TIEBitmap s = Farbe(f, {{M, 0, 0}, {0, 0, M}, {M, M, M}, {M / 2, M / 2, M / 2}});
        TIEBitmap d;
        // White lies above 0.8 M and comes out as 0.8 M in every channel, while the grey M / 2
        // lies inside the band and stays.
        BitmapCut(s, d, 0.2f, 0.8f);
        const std::vector<RGB> want = {{M, 0, 0},
                                       {0, 0, 0},
                                       {int(M * 0.8f), int(M * 0.8f), int(M * 0.8f)},
                                       {M / 2, M / 2, M / 2}};
        EXPECT_EQ(FarbZeile(d), want) << f;
    }
    TIEBitmap d;
    // A grey of 250 becomes 200, which is 250 * 0.8 and not the 204 that the grey clamp at 0.8 *
    // 255 gives, so a bright colour pixel is scaled by hi rather than set to a level.
    BitmapCut(Farbe(ie24RGB, {{250, 250, 250}}), d, 0.2f, 0.8f);
    EXPECT_EQ(GetRGB(d, 0, 0), (RGB{200, 200, 200}));
}

TEST(Schwellen, CutLowKeepsOnlyBrighterSamples) {
    struct Case {
        TIEPixelFormat f;
        float x;
        std::initializer_list<double> in;
        std::vector<double> out;
    };
    // Only samples above x * max survive. 0.5 * 255 = 127.5 drops 127 and keeps 128, the float
    // sample exactly at 0.5 becomes 0, and x = 1 cuts even 255.
    const Case cases[] = {
        {ie8g, 0.5f, {127, 128, 255, 0}, {0, 128, 255, 0}},
        {ie16g, 0.5f, {32767, 32768}, {0, 32768}},
        {ie32f, 0.5f, {0.5, 0.6, -1}, {0, 0.6f, 0}},
        {ie8g, 0.0f, {127, 3}, {127, 3}},  // nothing to cut: the copy
        {ie8g, -3.0f, {127, 3}, {127, 3}},
        {ie8g, 1.0f, {255, 128}, {0, 0}},  // everything cut
    };
    for (const auto& c : cases) {
        TIEBitmap d;
        BitmapCutLow(Grau(c.f, c.in), d, c.x);
        EXPECT_EQ(Zeile(d), c.out) << c.f << " " << c.x;
    }
    // Colour: pure red (luminance 76) is brighter than 0.25 * 255 = 63, pure blue (28) not.
    TIEBitmap d;
    BitmapCutLow(Farbe(ie24RGB, {{255, 0, 0}, {0, 0, 255}}), d, 0.25f);
    EXPECT_EQ(FarbZeile(d), (std::vector<RGB>{{255, 0, 0}, {0, 0, 0}}));
}

TEST(Schwellen, SetHighWhitensSamplesFromTheThreshold) {
    struct Case {
        TIEPixelFormat f;
        float x;
        std::initializer_list<double> in;
        std::vector<double> out;
    };
    // Samples from the truncated level x * max upwards become the maximum. 0.5 * 255 gives 127, so
    // 127 whitens and 126 stays. 0.5 * 65535 gives 32767 in the same way, and a negative x whitens
    // everything.
    const Case cases[] = {
        {ie8g, 0.5f, {126, 127, 200}, {126, 255, 255}},
        {ie16g, 0.5f, {32766, 32767}, {32766, 65535}},
        {ie32f, 0.5f, {0.5, 0.4}, {1.0, 0.4f}},
        {ie8g, 1.0f, {254, 255}, {254, 255}},
        {ie8g, -0.5f, {0, 9}, {255, 255}},
    };
    for (const auto& c : cases) {
        TIEBitmap d;
        BitmapSetHigh(Grau(c.f, c.in), d, c.x);
        EXPECT_EQ(Zeile(d), c.out) << c.f << " " << c.x;
    }
    TIEBitmap img = Farbe(ie24RGB, {{127, 126, 255}});
    // Colour goes channel by channel here, not by luminance: red 127 reaches the level 127 and
    // whitens, while green 126 stays.
    BitmapSetHighS(img, 0.5f);
    EXPECT_EQ(GetRGB(img, 0, 0), (RGB{255, 126, 255}));
}

TEST(Schwellen, FarbstichMovesEveryChannelMeanToTheGrey) {
    TIEBitmap d;
    // The target 96 equals 0.11 * 200 + 0.59 * 100 + 0.30 * 50, the channel means weighted with
    // red at 11 and blue at 30. A return of 0 means success.
    EXPECT_EQ(BitmapFarbstich(Farbe(ie24RGB, {{200, 100, 50}, {200, 100, 50}}), d, 0), 0);
    EXPECT_EQ(FarbZeile(d), (std::vector<RGB>{{96, 96, 96}, {96, 96, 96}}));

    // Mode 2 aims at 128 on the format's own scale, 16-bit too.
    EXPECT_EQ(BitmapFarbstich(Farbe(ie48RGB, {{1000, 300, 60000}}), d, 2), 0);
    EXPECT_EQ(GetRGB(d, 0, 0), (RGB{128, 128, 128}));

    // Shifting, not scaling: the spread of a channel stays; clamping at the ends.
    EXPECT_EQ(BitmapFarbstich(Farbe(ie24RGB, {{10, 0, 255}, {30, 255, 255}}), d, 2), 0);
    // Red has mean 20 and moves up 108, to 118 and 138. Green's mean of 127.5 already sits at the
    // target, so its 0..255 spread stays. Blue 255 lands on 128.
    EXPECT_EQ(FarbZeile(d), (std::vector<RGB>{{118, 0, 128}, {138, 255, 128}}));
}

TEST(Schwellen, FarbstichRefusesGreyAndKeepsTheCopy) {
    TIEBitmap s = Grau(ie8g, {1, 2, 3});
    TIEBitmap d;
    // A grey source gets ERR_PIXELFORMATFALSCH, and both forms still end with an image equal to
    // the source.
    EXPECT_EQ(BitmapFarbstich(s, d, 0), ERR_PIXELFORMATFALSCH);
    EXPECT_TRUE(Gleich(s, d));
    TIEBitmap img = Kopie(s);
    EXPECT_EQ(BitmapFarbstichS(img, 2), ERR_PIXELFORMATFALSCH);
    EXPECT_TRUE(Gleich(s, img));
}

TEST(Schwellen, FarbstichMeansStayExactOnLargeImages) {
    // A million equal samples: a single-precision sum drifts by more than one level.
    TIEBitmap img(1000, 1000, ie24RGB);
    // Fill puts 199 into each of the three 8-bit channels.
    img.Fill(199 | (199 << 8) | (199 << 16));
    ASSERT_EQ(BitmapFarbstichS(img, 2), 0);
    EXPECT_EQ(GetRGB(img, 999, 999), (RGB{128, 128, 128}));
}

TEST(Schwellen, BitwiseMasksTable) {
    struct Case {
        const char* name;
        TIEPixelFormat f;
        std::initializer_list<double> in;
        std::vector<double> out;
        // Each case's operation is a captureless lambda, which converts to this function pointer.
        void (*op)(TIEBitmap&);
    };
    const Case cases[] = {
        {"and3 8g uses the first mask",
         ie8g,
         {0xFF, 0x3C},
         {0xF0, 0x30},
         [](TIEBitmap& b) { BitmapAndS(b, uint8_t(0xF0), uint8_t(0xFF), uint8_t(0x0F)); }},
        {"and3 16g uses the second mask",
         ie16g,
         {0xFFFF},
         {0x0FF0},
         [](TIEBitmap& b) { BitmapAndS(b, uint16_t(0xF00F), uint16_t(0x0FF0), uint16_t(0x000F)); }},
        {"and1 8g",
         ie8g,
         {0xFF, 0x81},
         {0x0F, 0x01},
         [](TIEBitmap& b) { BitmapAndS(b, uint8_t(0x0F)); }},
        {"and1 16g",
         ie16g,
         {0xFFFF},
         {0x0F0F},
         [](TIEBitmap& b) { BitmapAndS(b, uint16_t(0x0F0F)); }},
        {"or 8g",
         ie8g,
         {0x10, 0x00},
         {0x13, 0x03},
         [](TIEBitmap& b) { BitmapOrS(b, uint8_t(0x03)); }},
        {"or 16g", ie16g, {0x1000}, {0x1003}, [](TIEBitmap& b) { BitmapOrS(b, uint16_t(0x0003)); }},
        {"xor 0xFF inverts",
         ie8g,
         {0, 100, 255},
         {255, 155, 0},
         [](TIEBitmap& b) { BitmapXorS(b, uint8_t(0xFF)); }},
        {"xor 16g",
         ie16g,
         {0, 1000},
         {65535, 64535},
         [](TIEBitmap& b) { BitmapXorS(b, uint16_t(0xFFFF)); }},
        // A mask of the other width leaves the image as it is.
        {"8-bit mask on 16g",
         ie16g,
         {0x1234},
         {0x1234},
         [](TIEBitmap& b) { BitmapOrS(b, uint8_t(0xFF)); }},
        {"16-bit mask on 8g",
         ie8g,
         {0x12},
         {0x12},
         [](TIEBitmap& b) { BitmapAndS(b, uint16_t(0)); }},
    };
    for (const auto& c : cases) {
        TIEBitmap b = Grau(c.f, c.in);
        c.op(b);
        EXPECT_EQ(Zeile(b), c.out) << c.name;
    }
}

TEST(Schwellen, BitwiseColourMasksFollowTheChannels) {
    TIEBitmap d;
    // With three masks, each mask goes to its own channel: red 0xF0, green 0x3C and blue 0x0F.
    BitmapAnd(Farbe(ie24RGB, {{0xFF, 0xFF, 0xFF}}), d, uint8_t(0xF0), uint8_t(0x3C), uint8_t(0x0F));
    EXPECT_EQ(GetRGB(d, 0, 0), (RGB{0xF0, 0x3C, 0x0F}));
    BitmapAnd(Farbe(ie48RGB, {{0xFFFF, 0xFFFF, 0xFFFF}}), d, uint16_t(0xF000), uint16_t(0x0F00),
              uint16_t(0x000F));
    EXPECT_EQ(GetRGB(d, 0, 0), (RGB{0xF000, 0x0F00, 0x000F}));
    // A single mask acts on every channel: 0x1234 & 0x00FF gives 0x0034.
    BitmapAnd(Farbe(ie48RGB, {{0xFFFF, 0x1234, 0}}), d, uint16_t(0x00FF));
    EXPECT_EQ(GetRGB(d, 0, 0), (RGB{0x00FF, 0x0034, 0}));
    BitmapXor(Farbe(ie24RGB, {{1, 2, 3}}), d, uint8_t(0xFF));
    EXPECT_EQ(GetRGB(d, 0, 0), (RGB{254, 253, 252}));
}

TEST(Schwellen, OneMaskAndLeavesTheDestinationOfOtherFormatsUntouched) {
    TIEBitmap d = Grau(ie8g, {7});
    // An 8-bit mask does not match a 16-bit source, so the destination keeps its ie8g format and
    // its 7.
    BitmapAnd(Grau(ie16g, {0xFFFF}), d, uint8_t(0x0F));
    EXPECT_EQ(d.PixelFormat(), ie8g);
    EXPECT_EQ(Wert(d, 0), 7);
    TIEBitmap g = Grau(ie32f, {0.5});
    BitmapAndS(g, uint16_t(0));
    EXPECT_FLOAT_EQ(Wert(g, 0), 0.5);
    // The three-mask forms give a copy instead.
    BitmapAnd(Grau(ie16g, {0xFFFF}), d, uint8_t(0), uint8_t(0), uint8_t(0));
    EXPECT_EQ(d.PixelFormat(), ie16g);
    EXPECT_EQ(Wert(d, 0), 0xFFFF);
}

TEST(Schwellen, Normalisieren32f) {
    TIEBitmap d;
    // The return value is the sample range, maximum minus minimum: 2.5 - 0.5 = 2.
    EXPECT_FLOAT_EQ(BitmapNormalisieren32f(Grau(ie32f, {0.5, 2.5, 1.5}), d), 2.0f);
    EXPECT_EQ(Zeile(d), (std::vector<double>{0, 1, 0}));
    // Negative samples: the maximum starts at 0, so the range reaches 0 at least.
    EXPECT_FLOAT_EQ(BitmapNormalisieren32f(Grau(ie32f, {-2, -1}), d), 2.0f);
    EXPECT_EQ(Zeile(d), (std::vector<double>{0, 0}));
    // Flat: range 0 and the copy.
    TIEBitmap img = Grau(ie32f, {0.25, 0.25});
    EXPECT_FLOAT_EQ(BitmapNormalisieren32fS(img), 0.0f);
    EXPECT_EQ(Zeile(img), (std::vector<double>{0.25, 0.25}));
    // Not float rows: a copy and no reading past the row.
    EXPECT_FLOAT_EQ(BitmapNormalisieren32f(Grau(ie8g, {9, 200}), d), 0.0f);
    EXPECT_EQ(Zeile(d), (std::vector<double>{9, 200}));
}
