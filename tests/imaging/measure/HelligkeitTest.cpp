/*
 * Checks the two brightness maps, mittlereHelligkeit1_f and mittlereHelligkeit_f. On flat images,
 * every output sample must equal one entry of a trapezoid table built by getTrapez1_float, taken
 * at the image's luminance index. Parameters outside [0, 1] must give the same map as their
 * clamped values. Each case fills a 5 x 4 source, runs the map into an empty bitmap, and checks
 * the ie32f format and the size. ErwarteRinge then compares every pixel with one constant.
 */
#include <gtest/gtest.h>

#include <vector>

#include "imaging/filter/FilterArrays.h"
#include "imaging/measure/Helligkeit.h"
#include "imaging/measure/MessTestHilfe.h"

using namespace mess_test;

namespace {

using Karte = void (*)(const TIEBitmap&, TIEBitmap&, float, float, float);

// Flat images keep their value through the blur, so every sample is table[L].
TEST(Helligkeit, FlatImagesTakeTheTableEntryOfTheirLuminance) {
    // The same w, c and f go to both the table builder and the map under test, so the expected
    // entry matches the map's own parameters.
    const float w = 0.1f, c = 0.3f, f = 0.05f;
    std::vector<float> t1, t3;
    // The one-pixel map's table has 257 entries and a last argument of f / 3. The 3 x 3 map's
    // table has 256 entries and 1.5 f.
    getTrapez1_float(t1, 257, w, c, f, f / 3.0f);
    getTrapez1_float(t3, 256, w, c, f, 1.5f * f);
    struct Fall {
        const char* name;
        Karte karte;
        const std::vector<float>* tabelle;
        TIEPixelFormat format;
        int r, g, b;  // ie24RGB channels; grey formats use r
        int index;
    };
    const Fall faelle[] = {
        // Red and blue weigh 11 and 30: 11 * 65535 / 25600 = 28, 30 * 65535 / 25600 = 76.
        {"1 red", mittlereHelligkeit1_f, &t1, ie24RGB, 255, 0, 0, 28},
        {"1 blue", mittlereHelligkeit1_f, &t1, ie24RGB, 0, 0, 255, 76},
        {"1 grey 77", mittlereHelligkeit1_f, &t1, ie8g, 77, 0, 0, 77},
        {"3x3 red", mittlereHelligkeit_f, &t3, ie24RGB, 255, 0, 0, 28},
        {"3x3 blue", mittlereHelligkeit_f, &t3, ie24RGB, 0, 0, 255, 76},
        {"3x3 grey 77", mittlereHelligkeit_f, &t3, ie8g, 77, 0, 0, 77},
    };
    // Red (index 28) and blue (index 76) must land on different table entries. Otherwise a swapped
    // channel order would still pass.
    ASSERT_NE(t1[76], t1[28]);
    for (const Fall& k : faelle) {
        TIEBitmap src(5, 4, k.format);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) {
                // For ie24RGB, channel 0 is written with blue and channel 2 with red, so r and b
                // in the case table keep their usual meaning.
                if (k.format == ie24RGB) {
                    Setze(src, x, y, 0, k.b);
                    Setze(src, x, y, 1, k.g);
                    Setze(src, x, y, 2, k.r);
                } else {
                    Setze(src, x, y, 0, k.r);
                }
            }
        TIEBitmap out;
        k.karte(src, out, w, c, f);
        ASSERT_EQ(out.PixelFormat(), ie32f) << k.name;
        ASSERT_EQ(out.Width(), 5) << k.name;
        ASSERT_EQ(out.Height(), 4) << k.name;
        // The index is converted to size_t before the lookup. Grey cases use their value directly
        // as the index, e.g. 77 gives entry 77.
        const double want = (*k.tabelle)[static_cast<size_t>(k.index)];
        // The lambda ignores the distance, so this only checks that every pixel of the 5 x 4 map
        // holds the same value.
        ErwarteRinge(
            out, 0, 0, [&](int) { return want; }, k.name);
    }
}

TEST(Helligkeit, ParametersAreClampedToTheUnitRange) {
    const TIEBitmap src = Zufall(ie24RGB, 6, 6, 3);
    for (Karte karte : {mittlereHelligkeit1_f, mittlereHelligkeit_f}) {
        TIEBitmap a, b;
        // 1.5 and 3.0 should clamp to 1 and -0.2 to 0, so both calls must give bit-identical maps,
        // as compared by Gleich.
        karte(src, a, 1.5f, -0.2f, 3.0f);
        karte(src, b, 1.0f, 0.0f, 1.0f);
        EXPECT_TRUE(Gleich(a, b));
    }
}

}  // namespace
