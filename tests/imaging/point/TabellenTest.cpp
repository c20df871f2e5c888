#include "imaging/point/Tabellen.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "PunktFixtures.h"
#include "foundation/Konstanten.h"
#include "imaging/filter/FilterArrays.h"

using namespace punkt_test;

namespace {
std::vector<int> Identitaet(int n) {
    std::vector<int> t(n);
    std::iota(t.begin(), t.end(), 0);
    return t;
}
}  // namespace

TEST(Tabellen, ReplacementByDepth) {
    std::vector<int> t8 = Identitaet(256);
    t8[7] = 300;  // stored as its low byte
    TIEBitmap d;
    EXPECT_EQ(BitmapErsetzeMitArray(Grau(ie8g, {0, 7, 255}), d, t8), 0);
    EXPECT_EQ(Zeile(d), (std::vector<double>{0, 44, 255}));

    // 16-bit needs 65536 entries: a 256-entry table leaves a copy.
    TIEBitmap s48 = Farbe(ie48RGB, {{1, 2, 3}});
    EXPECT_EQ(BitmapErsetzeMitArray(s48, d, t8), ERR_FILTERARRAYDIMENSIONFALSCH);
    EXPECT_TRUE(Gleich(s48, d));
    std::vector<int> t16(65536);
    for (int i = 0; i < 65536; ++i) t16[i] = 65535 - i;
    EXPECT_EQ(BitmapErsetzeMitArray(s48, d, t16), 0);
    EXPECT_EQ(GetRGB(d, 0, 0), (RGB{65534, 65533, 65532}));

    // The members hand the other depth to each other; the Fun members give the same.
    EXPECT_EQ(BitmapErsetzeMitArray08(s48, d, t16), 0);
    EXPECT_EQ(GetRGB(d, 0, 0), (RGB{65534, 65533, 65532}));
    EXPECT_EQ(BitmapErsetzeMitArrayFun16(Grau(ie8g, {7}), d, t8), 0);
    EXPECT_EQ(Zeile(d), (std::vector<double>{44}));
    EXPECT_EQ(BitmapErsetzeMitArray08(Grau(ie8g, {7}), d, std::vector<int>(255, 1)),
              ERR_FILTERARRAYDIMENSIONFALSCH);
    EXPECT_EQ(Zeile(d), (std::vector<double>{7}));

    // Other formats: refused, destination untouched.
    TIEBitmap unberuehrt = Grau(ie8g, {9});
    EXPECT_EQ(BitmapErsetzeMitArray(Grau(ie32f, {0.5}), unberuehrt, t16), ERR_PIXELFORMATFALSCH);
    EXPECT_EQ(Zeile(unberuehrt), (std::vector<double>{9}));

    TIEBitmap img = Farbe(ie24RGB, {{1, 2, 7}});
    EXPECT_EQ(BitmapErsetzeMitArrayS(img, t8), 0);
    EXPECT_EQ(GetRGB(img, 0, 0), (RGB{1, 2, 44}));
    EXPECT_EQ(BitmapErsetzeMitArrayFunS(img, t8), 0);
    EXPECT_EQ(GetRGB(img, 0, 0), (RGB{1, 2, 44}));
}

TEST(Tabellen, Stufenbild) {
    struct Case {
        int n;
        std::initializer_list<double> in;
        std::vector<double> out;
    };
    const Case cases[] = {
        {2, {0, 128, 129, 255}, {127, 127, 254, 254}},
        {4, {64, 65, 129, 130, 194, 195}, {63, 126, 126, 189, 189, 252}},
        {1, {0, 255}, {255, 255}},
    };
    for (const auto& c : cases) {
        TIEBitmap d;
        EXPECT_EQ(BitmapGetStufenbild(Grau(ie8g, c.in), d, c.n), 0);
        EXPECT_EQ(Zeile(d), c.out) << "n=" << c.n;
    }
    // No steps: an error instead of a division by zero, and the copy.
    for (int n : {0, -256}) {
        TIEBitmap d;
        EXPECT_EQ(BitmapGetStufenbild(Grau(ie8g, {3, 200}), d, n), ERR_FILTERARRAYDIMENSIONFALSCH);
        EXPECT_EQ(Zeile(d), (std::vector<double>{3, 200}));
    }
    // 16-bit images meet a table too short for them and stay a copy.
    TIEBitmap d;
    BitmapGetStufenbild(Grau(ie16g, {1000}), d, 4);
    EXPECT_EQ(Zeile(d), (std::vector<double>{1000}));
}

TEST(Tabellen, GammaUsesTheTableOfTheDepth) {
    std::vector<int> t8, t16;
    getGamma1_int(t8, 256, 1.0f, 2.0f, 255);
    getGamma1_int(t16, 65536, 1.0f, 2.0f, 65535);
    TIEBitmap d;
    EXPECT_EQ(BitmapGamma(Grau(ie8g, {0, 100, 255}), d, 1.0f, 2.0f), 0);
    EXPECT_EQ(Zeile(d), (std::vector<double>{double(t8[0]), double(t8[100]), double(t8[255])}));
    EXPECT_LT(Wert(d, 1), 100);  // gamma 2 darkens the middle
    EXPECT_EQ(BitmapGamma(Grau(ie16g, {30000}), d, 1.0f, 2.0f), 0);
    EXPECT_EQ(Zeile(d), (std::vector<double>{double(t16[30000])}));
    // Other formats are converted to ie24RGB first.
    TIEBitmap p(1, 1, ie8p);
    p.Fill(100);
    EXPECT_EQ(BitmapGammaS(p, 1.0f, 2.0f), 0);
    EXPECT_EQ(p.PixelFormat(), ie24RGB);
    EXPECT_EQ(GetRGB(p, 0, 0), (RGB{t8[100], t8[100], t8[100]}));
}

TEST(Tabellen, GainsByBrightness) {
    TIEBitmap d;
    EXPECT_EQ(BitmapTransformMitArray08(Grau(ie8g, {100, 200}), d, std::vector<float>(256, 2.0f)),
              0);
    EXPECT_EQ(Zeile(d), (std::vector<double>{200, 255}));

    // Colour: the gain is looked up by the grey (red 11, blue 30). table[i] = i / 10.
    std::vector<float> t(256);
    for (int i = 0; i < 256; ++i) t[i] = i / 10.0f;
    EXPECT_EQ(BitmapTransformMitArray(Farbe(ie24RGB, {{100, 0, 0}, {0, 0, 100}}), d, t), 0);
    EXPECT_EQ(FarbZeile(d), (std::vector<RGB>{{110, 0, 0}, {0, 0, 255}}));  // gains 1.1 and 3.0

    // 16-bit tables need 65536 entries.
    TIEBitmap unberuehrt = Grau(ie8g, {9});
    EXPECT_EQ(BitmapTransformMitArray(Grau(ie16g, {5}), unberuehrt, t),
              ERR_FILTERARRAYDIMENSIONFALSCH);
    EXPECT_EQ(BitmapTransformMitArray08(Grau(ie8g, {5}), unberuehrt, std::vector<float>(255, 1.0f)),
              ERR_FILTERARRAYDIMENSIONFALSCH);
    EXPECT_EQ(BitmapTransformMitArray(Grau(ie32f, {5}), unberuehrt, t), ERR_PIXELFORMATFALSCH);
    EXPECT_EQ(Zeile(unberuehrt), (std::vector<double>{9}));
    std::vector<float> t16(65536, 0.5f);
    TIEBitmap img = Grau(ie16g, {65535, 3});
    EXPECT_EQ(BitmapTransformMitArrayS(img, t16), 0);
    EXPECT_EQ(Zeile(img), (std::vector<double>{32767, 1}));
}

TEST(Tabellen, GainsFromAnImage) {
    TIEBitmap d;
    EXPECT_EQ(BitmapTransformMitMaske(Grau(ie8g, {255, 3}), d, Grau(ie32f, {0.5, 0.5})), 0);
    EXPECT_EQ(Zeile(d), (std::vector<double>{127, 1}));
    // Per pixel, saturating; a larger gain image is fine.
    TIEBitmap gain = Grau(ie32f, {2.0, 0.25, 9});
    EXPECT_EQ(BitmapTransformMitMaske(Farbe(ie48RGB, {{40000, 100, 8}, {400, 400, 401}}), d, gain),
              0);
    EXPECT_EQ(FarbZeile(d), (std::vector<RGB>{{65535, 200, 16}, {100, 100, 100}}));
    // A gain image of another format is taken as ie32f (v / 65535 for 16-bit samples).
    TIEBitmap img = Grau(ie8g, {200});
    EXPECT_EQ(BitmapTransformMitMaskeS(img, Grau(ie16g, {65535})), 0);
    EXPECT_EQ(Zeile(img), (std::vector<double>{200}));

    // Too small: refused before anything is written.
    TIEBitmap unberuehrt = Grau(ie8g, {9});
    EXPECT_EQ(BitmapTransformMitMaske(Grau(ie8g, {1, 2, 3}), unberuehrt, Grau(ie32f, {1, 1})),
              ERR_MASKEDIMENSIONENDIFFERENT);
    EXPECT_EQ(Zeile(unberuehrt), (std::vector<double>{9}));
}

TEST(Tabellen, BrightnessMasks) {
    std::vector<float> rampe(256);
    for (int i = 0; i < 256; ++i) rampe[i] = static_cast<float>(i);
    TIEBitmap maske;
    EXPECT_EQ(BitmapArrayHellMaske(Grau(ie8g, {0, 100, 255}), maske, rampe), 0);
    EXPECT_EQ(maske.PixelFormat(), ie16g);
    EXPECT_EQ(Zeile(maske), (std::vector<double>{0, 25700, 65535}));
    // Colour: the 8-bit grey with red weighted 11.
    EXPECT_EQ(BitmapArrayHellMaske(Farbe(ie24RGB, {{255, 0, 0}}), maske, rampe), 0);
    EXPECT_EQ(Zeile(maske), (std::vector<double>{28 * 257}));

    TIEBitmap fmaske;
    EXPECT_EQ(BitmapArrayHellMaske_f(Farbe(ie24RGB, {{0, 0, 255}, {255, 255, 255}}), fmaske, rampe),
              0);
    EXPECT_EQ(fmaske.PixelFormat(), ie32f);
    EXPECT_NEAR(Wert(fmaske, 0), 76.0 / 255.0, 1e-6);
    EXPECT_NEAR(Wert(fmaske, 1), 1.0, 1e-6);

    // A curve shorter than the 256 grey levels is refused; the mask stays as it was.
    TIEBitmap unberuehrt = Grau(ie8g, {9});
    EXPECT_EQ(BitmapArrayHellMaske(Grau(ie8g, {255}), unberuehrt, std::vector<float>(100, 1.0f)),
              ERR_FILTERARRAYDIMENSIONFALSCH);
    EXPECT_EQ(BitmapArrayHellMaske_f(Grau(ie8g, {255}), unberuehrt, std::vector<float>(255, 1.0f)),
              ERR_FILTERARRAYDIMENSIONFALSCH);
    EXPECT_EQ(Zeile(unberuehrt), (std::vector<double>{9}));
}
