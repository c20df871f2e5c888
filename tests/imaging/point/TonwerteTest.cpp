/*
 * Checks the tone operations of Tonwerte: scaling by a factor, reducing contrast towards the
 * middle, and stretching onto a band of the range. The stretch works over the whole image, under a
 * mask or per channel. Also checked are a curve around a movable centre and a split into two
 * levels. Integer formats saturate at 0 and at their maximum, and the integer results expected
 * here are truncated. ie32f samples either follow the same rules on 0..1 or stay unbounded. A
 * counting host checks that BitmapContrast3 hands control to the host's message loop on 48-bit
 * images.
 */
#include "imaging/point/Tonwerte.h"

#include <gtest/gtest.h>

#include <vector>

#include "PunktFixtures.h"
#include "foundation/BrivelHost.h"
#include "foundation/Konstanten.h"

using namespace punkt_test;

namespace {

// This host only counts processMessages calls and answers every messageBox with the default it is
// given.
struct ZaehlHost : BrivelHost {
    int nachrichten = 0;
    void processMessages() override { ++nachrichten; }
    void setInfoLinksText(const std::string&) override {}
    void setInfoLinksColor(unsigned) override {}
    bool messageBox(MessageKind, const std::string&, const std::string&, bool d) override {
        return d;
    }
};

}  // namespace

TEST(Tonwerte, FakScalesAndSaturates) {
    struct Case {
        TIEPixelFormat f;
        float x;
        std::initializer_list<double> in;
        std::vector<double> out;
    };
    // 200 * 2 saturates at 255, 65535 * 0.5 truncates to 32767, and a negative factor clamps to 0.
    const Case cases[] = {
        {ie8g, 2.0f, {100, 200, 0}, {200, 255, 0}},
        {ie16g, 0.5f, {65535, 3}, {32767, 1}},
        {ie8g, -1.0f, {100}, {0}},
        {ie32f, 3.0f, {0.5, -1}, {1.5, -3}},  // float samples are not bounded
    };
    for (const auto& c : cases) {
        TIEBitmap b = Grau(c.f, c.in);
        BitmapFakS(b, c.x);
        EXPECT_EQ(Zeile(b), c.out) << c.f << " " << c.x;
    }
    TIEBitmap d;
    BitmapFak(Farbe(ie24RGB, {{10, 100, 200}}), d, 1.5f);
    // Each channel is scaled on its own, so 200 * 1.5 saturates at 255.
    EXPECT_EQ(GetRGB(d, 0, 0), (RGB{15, 150, 255}));
}

TEST(Tonwerte, ContrastReductions) {
    struct Case {
        const char* name;
        TIEPixelFormat f;
        std::initializer_list<double> in;
        std::vector<double> out;
        void (*op)(TIEBitmap&);
    };
    // ReduCon maps v to mid + a * (v - mid), with a clamped to 0..1 and mid at half the maximum.
    // For a = 0.81 that gives 127.5 - 103.3 = 24 and 127.5 + 103.3 = 230 after truncation. a = -2
    // acts as 0 and a = 1.5 acts as 1.
    const Case cases[] = {
        {"ReduCon 0.81",
         ie8g,
         {0, 255, 128},
         {24, 230, 127},
         [](TIEBitmap& b) { BitmapReduConS(b, 0.81f); }},
        {"ReduCon 0", ie8g, {0, 255}, {127, 127}, [](TIEBitmap& b) { BitmapReduConS(b, 0.0f); }},
        {"ReduCon 0 16-bit",
         ie16g,
         {0, 65535},
         {32767, 32767},
         [](TIEBitmap& b) { BitmapReduConS(b, -2.0f); }},
        {"ReduCon 1", ie8g, {0, 255}, {0, 255}, [](TIEBitmap& b) { BitmapReduConS(b, 1.5f); }},
        {"ReduCon float",
         ie32f,
         {0, 1},
         {0.25, 0.75},
         [](TIEBitmap& b) { BitmapReduConS(b, 0.5f); }},
        {"ReduCon 0 float",
         ie32f,
         {0, 1},
         {0.5, 0.5},
         [](TIEBitmap& b) { BitmapReduConS(b, 0.0f); }},
        {"ReduConFak S2",
         ie8g,
         {0, 100, 255},
         {5, 100, 247},
         [](TIEBitmap& b) { BitmapReduConFakS(b, 0.95f, 0.03f); }},
        {"ReduConFak a=0",
         ie8g,
         {0, 255},
         {127, 127},
         [](TIEBitmap& b) { BitmapReduConFakS(b, 0.0f, 1.0f); }},
        {"ReduConFak clamps at 0",
         ie8g,
         {0, 255},
         {0, 0},
         [](TIEBitmap& b) { BitmapReduConFakS(b, 0.5f, 1.0f); }},
        {"ReduConFak float",
         ie32f,
         {0, 1},
         {0, 0.25},
         [](TIEBitmap& b) { BitmapReduConFakS(b, 0.5f, 0.75f); }},
    };
    for (const auto& c : cases) {
        TIEBitmap b = Grau(c.f, c.in);
        c.op(b);
        EXPECT_EQ(Zeile(b), c.out) << c.name;
    }
    TIEBitmap d;
    EXPECT_EQ(BitmapReduCon(Farbe(ie48RGB, {{0, 65535, 0}}), d, 0.0f), 0);
    // Half of 65535 truncates to 0x7FFF on every channel.
    EXPECT_EQ(GetRGB(d, 0, 0), (RGB{0x7FFF, 0x7FFF, 0x7FFF}));
}

TEST(Tonwerte, ContrastStretchesOntoABandOfTheRange) {
    struct Case {
        TIEPixelFormat f;
        float factor;
        std::initializer_list<double> in;
        std::vector<double> out;
        float scale;
    };
    // The return value is the scale applied. The 0.9 row fits a band (2 * 0.9 - 1) * 255 = 204
    // wide, centred at 25.5..229.5, so 50 -> 25 and 200 -> 229. A flat row returns 1 and is
    // copied, and ie32f stretches onto 0..factor.
    const Case cases[] = {
        {ie8g, 1.0f, {50, 200, 125}, {0, 255, 127}, 1.7f},
        {ie8g, 0.9f, {50, 200}, {25, 229}, 204.0f / 150.0f},
        {ie8g, 0.1f, {50, 200}, {122, 132}, 10.0f / 150.0f},  // acts as 0.52
        {ie16g, 1.0f, {1000, 2000}, {0, 65535}, 65.535f},
        {ie8g, 1.0f, {90, 90}, {90, 90}, 1.0f},           // flat: the copy
        {ie32f, 0.8f, {2, 4, 3}, {0, 0.8f, 0.4f}, 0.4f},  // float band [0, f]
        {ie32f, 1.0f, {0.5, 0.5}, {0.5, 0.5}, 1.0f},
    };
    for (const auto& c : cases) {
        TIEBitmap d;
        EXPECT_FLOAT_EQ(BitmapContrast(Grau(c.f, c.in), d, c.factor), c.scale)
            << c.f << " " << c.factor;
        ASSERT_EQ(d.Width(), static_cast<int>(c.out.size()));
        for (size_t i = 0; i < c.out.size(); ++i)
            EXPECT_NEAR(Wert(d, int(i)), c.out[i], 1e-6) << c.f << " " << i;
    }
    // Colour: one range over all channels.
    TIEBitmap b = Farbe(ie24RGB, {{50, 100, 200}});
    EXPECT_FLOAT_EQ(BitmapContrastS(b), 1.7f);
    // The range 50..200 over all channels gives 255 / 150 = 1.7, so green 100 becomes 50 * 1.7 =
    // 85.
    EXPECT_EQ(GetRGB(b, 0, 0), (RGB{0, 85, 255}));
}

TEST(Tonwerte, ContrastUnderAMask) {
    TIEBitmap src = Grau(ie8g, {55, 100, 140, 250});
    TIEBitmap maske = Grau(ie32f, {1, 1, 0.5, 0});
    TIEBitmap d;
    // Range 55..140 under the mask, k = 3; the unmasked 250 keeps its value.
    EXPECT_EQ(BitmapContrastMaske_f(src, d, maske), 0);
    // 100 becomes (100 - 55) * 3 = 135, and 140, under the mask value 0.5, is stretched fully to
    // 255.
    EXPECT_EQ(Zeile(d), (std::vector<double>{0, 135, 255, 250}));
    // A flat masked region becomes 0.
    EXPECT_EQ(BitmapContrastMaske_f(Grau(ie8g, {80, 80, 9}), d, Grau(ie32f, {1, 1, 0})), 0);
    EXPECT_EQ(Zeile(d), (std::vector<double>{0, 0, 9}));

    // Refusals leave the destination (and the twin's image) as they were.
    TIEBitmap unberuehrt = Grau(ie8g, {7});
    // The mask must be ie32f and the size of the source. The format check returns
    // ERR_MASKEPIXELFORMATFALSCH and the size check returns ERR_DIMENSIONENDIFFERENT.
    EXPECT_EQ(BitmapContrastMaske_f(src, unberuehrt, Grau(ie16g, {1, 1, 1, 1})),
              ERR_MASKEPIXELFORMATFALSCH);
    EXPECT_EQ(BitmapContrastMaske_f(src, unberuehrt, Grau(ie32f, {1, 1, 1})),
              ERR_DIMENSIONENDIFFERENT);
    EXPECT_EQ(Zeile(unberuehrt), (std::vector<double>{7}));
    TIEBitmap img = Kopie(src);
    EXPECT_EQ(BitmapContrastMaskeS_f(img, Grau(ie8g, {1, 1, 1, 1})), ERR_MASKEPIXELFORMATFALSCH);
    EXPECT_TRUE(Gleich(img, src));
}

TEST(Tonwerte, ContrastRGBStretchesEachChannel) {
    TIEBitmap d;
    BitmapContrastRGB(Farbe(ie24RGB, {{10, 0, 100}, {20, 255, 100}, {15, 51, 100}}), d);
    // R: 10..20 (k = 25.5), G: full, B: flat -> 0.
    EXPECT_EQ(FarbZeile(d), (std::vector<RGB>{{0, 0, 0}, {255, 255, 0}, {127, 51, 0}}));
    BitmapContrastRGB(Farbe(ie48RGB, {{0, 1000, 7}, {32768, 2000, 7}}), d);
    // Red 0..32768 and green 1000..2000 each stretch to 0..65535, and the flat blue 7 becomes 0.
    EXPECT_EQ(FarbZeile(d), (std::vector<RGB>{{0, 0, 0}, {65535, 65535, 0}}));
    // Grey goes to the whole-image stretch; a flat grey image keeps the copy there.
    BitmapContrastRGB(Grau(ie8g, {50, 200}), d);
    EXPECT_EQ(Zeile(d), (std::vector<double>{0, 255}));
}

TEST(Tonwerte, OverContrastScalesThePerChannelStretch) {
    struct Case {
        TIEPixelFormat f;
        int n;
        std::initializer_list<double> in;
        std::vector<double> out;
    };
    // n is in thousandths of the full stretch. For 50..150, k = 2.55 at 1000, so 100 -> 127. 2000
    // doubles k, so 100 saturates, and 500 halves it, so 150 reaches only 127. The ie32f case
    // stretches onto 0..255.
    const Case cases[] = {
        {ie8g, 1000, {50, 100, 150}, {0, 127, 255}},
        {ie8g, 2000, {50, 100, 150}, {0, 255, 255}},
        {ie8g, 500, {50, 150}, {0, 127}},
        // 16-bit: k = (65535 / 1000) * 1000 / 1000 = 65 in integers.
        {ie16g, 1000, {1000, 2000}, {0, 65000}},
        {ie16g, 1000, {7, 7}, {0, 0}},
        {ie32f, 1000, {0.5, 1.5}, {0, 255}},
    };
    for (const auto& c : cases) {
        TIEBitmap d;
        BitmapOverContrast(Grau(c.f, c.in), d, c.n);
        EXPECT_EQ(Zeile(d), c.out) << c.f << " n=" << c.n;
    }
    TIEBitmap b = Farbe(ie24RGB, {{0, 100, 5}, {51, 200, 5}});
    BitmapOverContrastS(b, 1000);
    EXPECT_EQ(FarbZeile(b), (std::vector<RGB>{{0, 0, 0}, {255, 255, 0}}));
}

TEST(Tonwerte, Contrast3CurveAroundItsCentre) {
    struct Case {
        TIEPixelFormat f;
        int a, b;
        std::initializer_list<double> in;
        std::vector<double> out;
    };
    // The slope is 1 + a / 50 around the centre 100 - b, and the centre is 255 times larger for
    // 16-bit. a = 50 doubles, so 150 -> 200 and 40 -> -20 -> 0, and a = -25 halves, so 200 -> 150.
    // The 16-bit centre 25500 sends 38250 to 51000.
    const Case cases[] = {
        {ie8g, 50, 0, {100, 150, 40, 255}, {100, 200, 0, 255}},
        {ie8g, -25, 0, {100, 200, 0}, {100, 150, 50}},
        {ie8g, 50, 20, {80, 100}, {80, 120}},  // centre 100 - 20
        {ie8g, 0, 0, {3, 250}, {3, 250}},
        {ie8g, 1000, 0, {100, 101, 99}, {100, 106, 93}},  // strength clamped to 255: slope 6.1
        {ie16g, 50, 0, {25500, 38250, 0}, {25500, 51000, 0}},
    };
    for (const auto& c : cases) {
        TIEBitmap b = Grau(c.f, c.in);
        BitmapContrast3S(b, c.a, c.b);
        EXPECT_EQ(Zeile(b), c.out) << c.f << " a=" << c.a << " b=" << c.b;
    }
    TIEBitmap d;
    BitmapContrast3(Farbe(ie48RGB, {{25500, 38250, 12750}}), d, 50, 0);
    EXPECT_EQ(GetRGB(d, 0, 0), (RGB{25500, 51000, 0}));
}

TEST(Tonwerte, Contrast3Lets48BitRunsProcessMessages) {
    ZaehlHost host;
    // The host lives on this test's stack, so it is installed only for these calls and reset to
    // nullptr at the end.
    setBrivelHost(&host);
    TIEBitmap b48(2, 250, ie48RGB);
    BitmapContrast3S(b48, 30, 20);
    EXPECT_EQ(host.nachrichten, 3);  // rows 0, 100, 200
    TIEBitmap b24(2, 250, ie24RGB);
    BitmapContrast3S(b24, 30, 20);
    // The ie24RGB run adds no calls.
    EXPECT_EQ(host.nachrichten, 3);
    setBrivelHost(nullptr);
}

TEST(Tonwerte, TrennenTwoLevels) {
    struct Case {
        TIEPixelFormat f;
        float x;
        std::initializer_list<double> in;
        std::vector<double> out;
    };
    // Samples above x * max become the maximum and the rest become 0. 127 lies below 127.5, the
    // float 0.5 is not above 0.5, x = 2 turns 255 black and x = -1 turns 0 white.
    const Case cases[] = {
        {ie8g, 0.5f, {127, 128, 0}, {0, 255, 0}}, {ie16g, 0.5f, {32767, 32768}, {0, 65535}},
        {ie32f, 0.5f, {0.5, 0.51}, {0, 1}},       {ie8g, 2.0f, {255}, {0}},
        {ie8g, -1.0f, {0, 1}, {0, 255}},
    };
    for (const auto& c : cases) {
        TIEBitmap b = Grau(c.f, c.in);
        BitmapTrennenS(b, c.x);
        EXPECT_EQ(Zeile(b), c.out) << c.f << " " << c.x;
    }
    TIEBitmap d;
    BitmapTrennen(Farbe(ie24RGB, {{200, 100, 128}}), d, 0.5f);
    // Channels are split one by one: 200 and 128 lie above 127.5, and 100 does not.
    EXPECT_EQ(GetRGB(d, 0, 0), (RGB{255, 0, 255}));
}
