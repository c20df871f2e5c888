/*
 * Checks the rework arithmetic against hand-worked numbers: the slider buttons, the mappings from
 * sliders to weights, contrast and brightness, the clamped band sum, the band factor from base
 * headroom and sum spread, and the P1 and S2 compositions of TReworkKern. The composition tests
 * rebuild each sample from the mapping functions with the same float order and truncation, so
 * results must match exactly. The last tests hold the row-parallel functions to the serial
 * BFAdd48U functions byte for byte.
 */
#include "stacking/ReworkRechnen.h"

#include <algorithm>
#include <cmath>

#include <cstring>

#include <gtest/gtest.h>

#include "focus/Detailkarten.h"
#include "focus/DetailkartenAnwenden.h"

#include "imaging/point/BildStatistik.h"
#include "imaging/point/Punktoperationen.h"
#include "stacking/ReworkKern.h"
#include "stacking/ReworkTestHilfen.h"

using namespace rework_test;

// The table fixes a step of 5 and its edges: going down, 6 gives 1 while 5 stays 5 and 0 stays 0;
// going up, 94 gives 99 while 95 and 100 stay as they are. Each case runs for S2 and for P1.
TEST(ReworkRegler, AllBandsButtons) {
    struct Fall {
        int vorher;
        int weniger, mehr;
    };
    for (const Fall f : {Fall{5, 5, 10}, Fall{6, 1, 11}, Fall{95, 90, 95}, Fall{94, 89, 99},
                         Fall{0, 0, 5}, Fall{100, 95, 100}}) {
        for (bool p1 : {false, true}) {
            ReworkRegler r;
            r.Band.fill(f.vorher);
            Alleweniger(r, p1);
            EXPECT_EQ(r.Band[0], f.weniger) << f.vorher;
            EXPECT_EQ(r.Band[1], f.weniger);
            // S2 leaves the hidden sliders 2 .. 6 alone.
            EXPECT_EQ(r.Band[6], p1 ? f.weniger : f.vorher);
            r.Band.fill(f.vorher);
            Allemehr(r, p1);
            EXPECT_EQ(r.Band[1], f.mehr) << f.vorher;
            // Band 2 is one of the sliders S2 hides, so only P1 moves it.
            EXPECT_EQ(r.Band[2], p1 ? f.mehr : f.vorher);
        }
    }
    ReworkRegler r;
    // A first press at the start sets every band to 1 and a second one sets them to 0; the end
    // button sets 100, and Helligkeit is still 50 after all three presses.
    AlleanAnfang(r);
    EXPECT_EQ(r.Band, (std::array<int, 7>{1, 1, 1, 1, 1, 1, 1}));
    AlleanAnfang(r);
    EXPECT_EQ(r.Band, (std::array<int, 7>{}));
    AlleanEnde(r);
    EXPECT_EQ(r.Band, (std::array<int, 7>{100, 100, 100, 100, 100, 100, 100}));
    EXPECT_EQ(r.Helligkeit, 50);
}

TEST(ReworkRegler, WeightsContrastAndBrightness) {
    ReworkRegler r;
    r.Band.fill(0);
    // With every band at 0, each weight is 0.0001 whatever the factor, so the weights stay above
    // zero.
    for (float w : GewichteP1(r, 123.0f)) EXPECT_FLOAT_EQ(w, 0.0001f);
    for (float w : GewichteS2(r, 123.0f)) EXPECT_FLOAT_EQ(w, 0.0001f);
    r.Band.fill(100);
    // At 100 with factor 2, P1 weighs band 0 at 25.0001 and band 6 at 10.0001, and S2 weighs its
    // two bands at 100.0001 and 50.0001.
    const auto p1 = GewichteP1(r, 2.0f);
    EXPECT_FLOAT_EQ(p1[0], static_cast<float>(200.0 / 8 + 0.0001));
    EXPECT_FLOAT_EQ(p1[6], static_cast<float>(200.0 / 20 + 0.0001));
    const auto s2 = GewichteS2(r, 2.0f);
    EXPECT_FLOAT_EQ(s2[0], 100.0001f);
    EXPECT_FLOAT_EQ(s2[1], 50.0001f);

    // Each mapping is linear in the slider position: contrast 0.6 + 0.004 pos, P1 brightness -0.35
    // + 0.005 pos, S2 brightness (pos - 50) / 100. So position 70 puts the P1 brightness at 0.
    const struct {
        int pos;
        float g, h, c;
    } faelle[] = {{0, 0.6f, -0.35f, -0.5f},
                  {50, 0.8f, -0.1f, 0.0f},
                  {70, 0.88f, 0.0f, 0.2f},
                  {100, 1.0f, 0.15f, 0.5f}};
    for (const auto& f : faelle) {
        r.Kontrast = r.Helligkeit = f.pos;
        EXPECT_FLOAT_EQ(KontrastP1(r), f.g) << f.pos;
        // An absolute bound is used because the expected value at position 70 is 0, where a
        // relative float comparison leaves no room for rounding.
        EXPECT_NEAR(HelligkeitP1(r), f.h, 1e-7) << f.pos;
        EXPECT_FLOAT_EQ(HelligkeitS2(r), f.c) << f.pos;
    }
}

TEST(ReworkBandSumme, WeightedAndClamped) {
    TIEBitmap band(2, 1, ie48RGB), summe(2, 1, ie48RGB);
    const uint16_t u[6] = {0x7FFF + 10, 0x7FFF - 10, 0xFFFF, 0, 0x7FFF, 0x7FFF};
    const uint16_t s[6] = {1000, 1000, 0xFFF0, 5, 0, 0xFFFF};
    std::copy(u, u + 6, band.Row<uint16_t>(0));
    std::copy(s, s + 6, summe.Row<uint16_t>(0));
    // Each sample adds weight times (band - 0x7FFF) and clamps. So 1000 + 3 * 10 = 1030 and 1000 -
    // 30 = 970; 65520 + 3 * 32768 clamps to 65535 and 5 - 3 * 32767 clamps to 0; a band at 0x7FFF
    // leaves 0 and 65535 as they are.
    ReworkBandSumme(band, summe, 3);
    const uint16_t erwartet[6] = {1030, 970, 0xFFFF, 0, 0, 0xFFFF};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(summe.Row<uint16_t>(0)[k], erwartet[k]) << k;
}

TEST(ReworkBandSumme, SeveralBandsInOnePassClampAfterEachBand) {
    // Start near white: +30 clamps at white before -20 comes; each step is clamped.
    TIEBitmap summe(2, 1, ie48RGB), a(2, 1, ie48RGB), b(2, 1, ie48RGB), c(2, 1, ie48RGB);
    const uint16_t s[6] = {0xFFF0, 10, 0x7FFF, 0xFFFF, 0, 40000};
    const uint16_t ua[6] = {0x7FFF + 10, 0x7FFF - 10, 0xFFFF, 0, 0x7FFF, 0x7FFF + 5};
    const uint16_t ub[6] = {0x7FFF - 10, 0x7FFF + 10, 0, 0xFFFF, 0x7FFF + 1, 0x7FFF - 7};
    const uint16_t uc[6] = {0x7FFF, 0x7FFF + 3, 0x7FFF + 100, 0x7FFF - 100, 0x7FFF, 0};
    std::copy(s, s + 6, summe.Row<uint16_t>(0));
    std::copy(ua, ua + 6, a.Row<uint16_t>(0));
    std::copy(ub, ub + 6, b.Row<uint16_t>(0));
    std::copy(uc, uc + 6, c.Row<uint16_t>(0));
    TIEBitmap einzeln;
    einzeln.Assign(summe);
    ReworkBandSumme(a, einzeln, 3);
    ReworkBandSumme(b, einzeln, 2);
    ReworkBandSumme(c, einzeln, 1);
    // The list form is held to the three single calls in the same order, band a with weight 3
    // first.
    ReworkBandSumme({{&a, 3}, {&b, 2}, {&c, 1}}, summe);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(summe.Row<uint16_t>(0)[k], einzeln.Row<uint16_t>(0)[k]) << k;
    // 65520 + 30 -> 65535, - 20, + 0 (not 65530); 10 - 30 -> 0, + 20, + 3 (not 3).
    EXPECT_EQ(summe.Row<uint16_t>(0)[0], 65515);
    EXPECT_EQ(summe.Row<uint16_t>(0)[1], 23);
}

TEST(BandFaktor, HeadroomOverSpreadAndNoneWithoutSpread) {
    TIEBitmap basis(10, 10, ie48RGB), summe(10, 10, ie48RGB);
    BitmapFill48RGB(basis, 20000, 20000, 20000);
    BitmapFill48RGB(summe, 0x7FFF, 0x7FFF, 0x7FFF);
    // A sum at 0x7FFF everywhere has no spread, so no factor comes back.
    EXPECT_FALSE(BandFaktor(basis, summe, 3.0f));
    // Half the sum at +1000, half at -1000: spread 2000; headroom min(20000, 45535).
    for (int y = 0; y < 5; ++y)
        for (int k = 0; k < 30; ++k) summe.Row<uint16_t>(y)[k] = 0x7FFF + 1000;
    for (int y = 5; y < 10; ++y)
        for (int k = 0; k < 30; ++k) summe.Row<uint16_t>(y)[k] = 0x7FFF - 1000;
    const auto f = BandFaktor(basis, summe, 10.0f);
    ASSERT_TRUE(f);
    const auto b = getProzSpanne(basis, 0.995f);
    const auto s = getProzSpanne(summe, 0.995f);
    // This guards the expected factor below against a span much narrower than the 2000 that was
    // written.
    ASSERT_GT(s[1] - s[0], 1900);
    // With the base at 20000 and a span of 2000, this is min(20000, 45535) / 2000 / 10 = 1.
    EXPECT_FLOAT_EQ(*f, static_cast<float>(std::min(b[0], 65535 - b[1])) /
                            static_cast<float>(s[1] - s[0]) / 10.0f);
    // The headroom is the nearer end: a bright base leaves less room above.
    BitmapFill48RGB(basis, 60000, 60000, 60000);
    const auto hell = getProzSpanne(basis, 0.995f);
    // With the base at 60000, the room above it (5535) is the smaller end, giving about 5535 /
    // 2000 / 3, near 0.92.
    EXPECT_FLOAT_EQ(*BandFaktor(basis, summe, 3.0f),
                    static_cast<float>(65535 - hell[1]) / static_cast<float>(s[1] - s[0]) / 3.0f);
}

namespace {

// The composition of one sample as the formulas state it.
int ErwartetP1(int a, const std::array<int, 7>& u, const std::array<float, 7>& f) {
    // The weights' sum times 32767, truncated, is the total offset that the bands' centre value
    // adds; it is taken off once, after all bands. With seven weights of 0.0001 and flat bands at
    // 32767, zi = 22 and s = 22.9369, so the sample moves by int(0.9369) = 0.
    float z = 0;
    for (float v : f) z += v;
    const float zi = static_cast<float>(static_cast<int>(z * 32767.0f));
    // The sum starts from band 0 and adds the others in order, because a different float order can
    // round differently and break the exact comparison.
    float s = static_cast<float>(u[0]) * f[0];
    for (int i = 1; i < 7; ++i) s += static_cast<float>(u[i]) * f[i];
    return std::clamp(a + static_cast<int>(s - zi), 0, 65535);
}

}  // namespace

// Sample table of the P1 and S2 compositions against the formulas, on a small project.
TEST(ReworkKomposition, SamplesFollowTheFormulas) {
    TReworkKern k;
    k.VorbereitenP1();
    k.BildBasis = Basis();
    for (int i = 0; i < 7; ++i) k.BildBand[i] = Band(i);
    k.FaktorP1 = 1.5f;
    k.FaktorS2 = 0.8f;
    for (int band : {0, 50, 100})
        for (int kontrast : {0, 100})
            for (int hell : {50, 70, 100}) {
                ReworkRegler r;
                r.Band.fill(band);
                r.Kontrast = kontrast;
                r.Helligkeit = hell;
                // P1: the base mapped by contrast and brightness, then the weighted bands.
                k.flag_P1 = true;
                k.flag_S2 = false;
                const TIEBitmap p1 = k.Komponiere(r);
                TIEBitmap t;
                t.Assign(k.BildBasis);
                BitmapTransformS(t, 1.0f - KontrastP1(r), KontrastP1(r));
                BitmapAddS(t, HelligkeitP1(r));
                const auto w = GewichteP1(r, k.FaktorP1);
                // S2: the base plus two bands and the brightness offset.
                k.flag_P1 = false;
                k.flag_S2 = true;
                const TIEBitmap s2 = k.Komponiere(r);
                const auto w2 = GewichteS2(r, k.FaktorS2);
                // The S2 brightness is a fraction of white: at position 100 it is 0.5 * 65535,
                // truncated to 32767.
                const int hOff = static_cast<int>(HelligkeitS2(r) * 65535.0f);
                // This is truncated the same way as in ErwartetP1, but over S2's two bands only.
                const float z2 = static_cast<float>(static_cast<int>((w2[0] + w2[1]) * 32767.0f));
                for (int y = 0; y < kH; ++y)
                    for (int x = 0; x < kW * 3; ++x) {
                        std::array<int, 7> u{};
                        for (int i = 0; i < 7; ++i) u[i] = k.BildBand[i].Row<uint16_t>(y)[x];
                        ASSERT_EQ(p1.Row<uint16_t>(y)[x], ErwartetP1(t.Row<uint16_t>(y)[x], u, w))
                            << band << " " << kontrast << " " << hell;
                        const float s = static_cast<float>(u[0]) * w2[0] +
                                        static_cast<float>(u[1]) * w2[1] - z2;
                        const int e = std::clamp(
                            k.BildBasis.Row<uint16_t>(y)[x] + hOff + static_cast<int>(s), 0, 65535);
                        ASSERT_EQ(s2.Row<uint16_t>(y)[x], e) << band << " " << hell;
                    }
                if (band == 0) {
                    // Weights of 0.0001 move no sample by more than 3 units.
                    for (int y = 0; y < kH; ++y)
                        for (int x = 0; x < kW * 3; ++x)
                            EXPECT_LE(std::abs(p1.Row<uint16_t>(y)[x] - t.Row<uint16_t>(y)[x]), 3);
                }
            }
}

TEST(ReworkKomposition, RowParallelEqualsOneThreadOnALargeImage) {
    // Rows are independent: the result does not depend on how they are split.
    const int w = 257, h = 193;
    TReworkKern k;
    k.VorbereitenP1();
    k.BildBasis = Basis(w, h);
    for (int i = 0; i < 7; ++i) k.BildBand[i] = Band(i, w, h);
    k.FaktorP1 = 0.7f;
    ReworkRegler r;
    r.Band = {10, 20, 30, 40, 60, 80, 100};
    const TIEBitmap p = k.Komponiere(r);
    TIEBitmap t;
    t.Assign(k.BildBasis);
    BitmapTransformS(t, 1.0f - KontrastP1(r), KontrastP1(r));
    BitmapAddS(t, HelligkeitP1(r));
    const auto wt = GewichteP1(r, k.FaktorP1);
    // Every seventh row is checked, which spreads the checks over the whole height while keeping
    // the loop short.
    for (int y = 0; y < h; y += 7)
        for (int x = 0; x < w * 3; ++x) {
            std::array<int, 7> u{};
            for (int i = 0; i < 7; ++i) u[i] = k.BildBand[i].Row<uint16_t>(y)[x];
            ASSERT_EQ(p.Row<uint16_t>(y)[x], ErwartetP1(t.Row<uint16_t>(y)[x], u, wt));
        }
}

TEST(ReworkKomposition, HugeOrInvalidFactorsStayInRange) {
    TIEBitmap a(2, 1, ie48RGB), u(2, 1, ie48RGB);
    BitmapFill48RGB(a, 30000, 30000, 30000);
    BitmapFill48RGB(u, 0x7FFF + 5, 0x7FFF + 5, 0x7FFF + 5);
    // A weight of 1e30 on a band 5 above the centre drives the sample far past white, and even
    // with the NaN weight on the second band it ends at 65535.
    ReworkKomposition2H(u, 1e30f, u, std::nanf(""), a, 0.0f);
    EXPECT_EQ(a.Row<uint16_t>(0)[0], 65535);
    BitmapFill48RGB(a, 30000, 30000, 30000);
    // Here -3 * 5 = -15, and a brightness of -2 takes about 2 * 65535 off 30000, so the sample
    // clamps to 0.
    ReworkKomposition2H(u, -3.0f, u, 0.0f, a, -2.0f);
    EXPECT_EQ(a.Row<uint16_t>(0)[0], 0);
}

// The row-parallel sum and compositions give the serial map functions' samples.
TEST(ReworkKomposition, EqualsTheSerialMapFunctions) {
    const int w = 97, h = 71;
    std::array<TIEBitmap, 7> u;
    for (int i = 0; i < 7; ++i) {
        u[i].Allocate(w, h, ie48RGB);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w * 3; ++x)
                u[i].Row<uint16_t>(y)[x] =
                    static_cast<uint16_t>((x * 7919 + y * 104729 + i * 15485863) % 65536);
    }
    TIEBitmap basis = Basis(w, h);
    // The weights mix 0.0001, values below 1 and values above 1, so both truncation and large sums
    // are exercised.
    const std::array<float, 7> f{0.3f, 0.0001f, 1.7f, 0.25f, 0.05f, 2.5f, 0.6f};
    TIEBitmap a, b;
    a.Assign(basis);
    b.Assign(basis);
    ReworkKomposition7({&u[0], &u[1], &u[2], &u[3], &u[4], &u[5], &u[6]}, f, a);
    // The serial function is expected to return 0. The rows are then compared as raw bytes, so
    // each sample must match exactly.
    ASSERT_EQ(BFAdd48U48A7(u[0], f[0], u[1], f[1], u[2], f[2], u[3], f[3], u[4], f[4], u[5], f[5],
                           u[6], f[6], b),
              0);
    for (int y = 0; y < h; ++y) ASSERT_EQ(std::memcmp(a.ScanLine(y), b.ScanLine(y), a.RowLen()), 0);

    for (float c : {-0.5f, 0.0f, 0.2f, 0.5f}) {
        a.Assign(basis);
        b.Assign(basis);
        // The 2H pair takes two weighted bands and the brightness offset c, which is tried below,
        // at and above zero.
        ReworkKomposition2H(u[0], 3.5f, u[1], 0.8f, a, c);
        ASSERT_EQ(BFAdd48U48A2H(u[0], 3.5f, u[1], 0.8f, b, c), 0);
        for (int y = 0; y < h; ++y)
            ASSERT_EQ(std::memcmp(a.ScanLine(y), b.ScanLine(y), a.RowLen()), 0) << c;
    }

    for (int gewicht : {1, 2, 3}) {
        a.Assign(u[2]);
        b.Assign(u[2]);
        // ReworkBandSumme takes the weight as an int, and BFAdd48U takes the same weight as a
        // float.
        ReworkBandSumme(u[5], a, gewicht);
        ASSERT_EQ(BFAdd48U(u[5], b, static_cast<float>(gewicht)), 0);
        for (int y = 0; y < h; ++y)
            ASSERT_EQ(std::memcmp(a.ScanLine(y), b.ScanLine(y), a.RowLen()), 0) << gewicht;
    }
}
