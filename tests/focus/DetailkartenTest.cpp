// Detail maps: creation (serial and row-parallel), sums, conversions and statistics.
#include "focus/Detailkarten.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "focus/DetailTestBilder.h"
#include "focus/TFokusparaBild.h"
#include "foundation/Konstanten.h"

using namespace detailtest;

namespace {

struct ErzeugenFall {
    std::string name;
    TIEPixelFormat fa, fb;
    int a, b;  // every sample of A and B (at their own depth)
    // Threshold handed to both creation forms; in these cases 0.01 lies between 16-bit differences
    // of 655, which gives no detail, and 656, which passes.
    float thr;
    int u0;    // start value of U for the adding form
    int neu;   // expected sample of BFget48U
    int dazu;  // expected sample of BFgetAA48U from u0
};

// Each case runs the free function and the TFokusparaBild member on the same sources and expects
// the same samples. The adding form adds the detail, the new sample minus kNull, onto U:
// "threshold passes 656" gives 500 + 656 = 1156. The two clamped cases push 0xFFF0 + 60000 to
// 0xFFFF and 10 − 60000 to 0.
TEST(Detailkarten, CreationSerialAndParallel) {
    // Between two 8-bit sources the difference stays at 8-bit scale: 200 − 100 gives kNull + 100,
    // not a ×257 value.
    const std::vector<ErzeugenFall> faelle = {
        {"equal images", ie48RGB, ie48RGB, 1234, 1234, 0.0f, 100, kNull, 100},
        {"threshold ignores 655", ie48RGB, ie48RGB, 1655, 1000, 0.01f, 500, kNull, 500},
        {"threshold passes 656", ie48RGB, ie48RGB, 1656, 1000, 0.01f, 500, kNull + 656, 1156},
        {"8-bit +100", ie24RGB, ie24RGB, 200, 100, 0.0f, kNull, kNull + 100, kNull + 100},
        {"-1 over 255 is 0", ie24RGB, ie48RGB, 0, 1, 0.0f, kNull, kNull, kNull},
        {"16-bit grey divides by 1", ie16g, ie48RGB, 300, 100, 0.0f, kNull, kNull + 200,
         kNull + 200},
        {"clamped high", ie48RGB, ie48RGB, 60000, 0, 0.0f, 0xFFF0, 0xFFFF, 0xFFFF},
        {"clamped low", ie48RGB, ie48RGB, 0, 60000, 0.0f, 10, 0, 0},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        TIEBitmap A, B;
        if (f.fa == ie16g) {
            A.Allocate(3, 2, ie16g);
            A.Fill(f.a);
        } else {
            A = Flach(3, 2, f.a, f.fa);
        }
        B = Flach(3, 2, f.b, f.fb);
        TFokusparaBild fp;
        TIEBitmap Us, Up;
        // Us and Up start empty, so the creation forms must allocate them.
        EXPECT_EQ(BFget48U(A, B, Us, f.thr), 0);
        EXPECT_EQ(fp.BFget48U(A, B, Up, f.thr), 0);
        // Whatever the source formats, both results must come out as ie48RGB at the sources' 3 × 2
        // size.
        for (const TIEBitmap* u : {&Us, &Up}) {
            ASSERT_EQ(u->PixelFormat(), ie48RGB);
            ASSERT_EQ(u->Width(), 3);
            ASSERT_EQ(u->Height(), 2);
            // One far-corner sample, (2, 1) in channel 2, stands for the uniform map.
            EXPECT_EQ(S(*u, 2, 1, 2), f.neu);
        }
        // Separate targets filled with u0 for the serial and parallel adding forms, so neither
        // sees the other's result.
        TIEBitmap Vs = Flach(3, 2, f.u0), Vp = Flach(3, 2, f.u0);
        EXPECT_EQ(BFgetAA48U(A, B, Vs, f.thr), 0);
        EXPECT_EQ(fp.BFgetAA48U(A, B, Vp, f.thr), 0);
        EXPECT_EQ(S(Vs, 1, 0, 1), f.dazu);
        EXPECT_EQ(S(Vp, 1, 0, 1), f.dazu);
    }
}

// An 8-bit target is widened to ie48RGB by ×257 before the detail is added, while the 8-bit
// difference 10 − 0 is added unscaled.
TEST(Detailkarten, AddingConvertsTheMapToDeepColour) {
    const TIEBitmap A = Flach(2, 2, 10, ie24RGB), B = Flach(2, 2, 0, ie24RGB);
    TIEBitmap U = Flach(2, 2, 127, ie24RGB);  // 127 * 257 = 32639
    EXPECT_EQ(BFgetAA48U(A, B, U, 0.0f), 0);
    EXPECT_EQ(U.PixelFormat(), ie48RGB);
    EXPECT_EQ(S(U, 0, 0), 32639 + 10);
}

// Each form refuses inputs of unequal size with ERR_DIMENSIONENDIFFERENT and leaves its target as
// it was: U keeps 5 and Uk keeps its 3 × 4 size.
TEST(Detailkarten, SmallerInputsAreRefusedUnchanged) {
    TFokusparaBild fp;
    const TIEBitmap A = Flach(4, 4, 900), klein = Flach(4, 3, 0);
    TIEBitmap U = Flach(4, 4, 5), Uk = Flach(3, 4, 5);
    EXPECT_EQ(BFget48U(A, klein, U, 0.0f), ERR_DIMENSIONENDIFFERENT);
    EXPECT_EQ(fp.BFget48U(A, klein, U, 0.0f), ERR_DIMENSIONENDIFFERENT);
    EXPECT_EQ(BFgetAA48U(A, klein, U, 0.0f), ERR_DIMENSIONENDIFFERENT);
    // The adding form does not resize a target whose size differs from the sources; it refuses it.
    EXPECT_EQ(BFgetAA48U(A, A, Uk, 0.0f), ERR_DIMENSIONENDIFFERENT);
    EXPECT_EQ(fp.BFgetAA48U(A, A, Uk, 0.0f), ERR_DIMENSIONENDIFFERENT);
    EXPECT_EQ(S(U, 3, 3), 5);
    EXPECT_EQ(Uk.Width(), 3);
    EXPECT_EQ(S(Uk, 2, 3), 5);

    // The free two-argument sum is absent here because it resizes U2 instead of refusing, as
    // PlainSumResizesWithoutAddingNegativeDetail shows.
    TIEBitmap U2 = Flach(2, 2, kNull);
    TIEBitmap U1 = Flach(3, 3, kNull + 1);
    EXPECT_EQ(BFAdd48U(U1, U2, 0.5f), ERR_DIMENSIONENDIFFERENT);
    EXPECT_EQ(fp.BFAdd48U(U1, U2), ERR_DIMENSIONENDIFFERENT);
    EXPECT_EQ(fp.BFAdd48U(U1, U2, 0.5f), ERR_DIMENSIONENDIFFERENT);
    EXPECT_EQ(fp.BFAdd48U(U1, U2, 0.5f, 1.0f), ERR_DIMENSIONENDIFFERENT);
    EXPECT_EQ(BFMax48U(U1, U2), ERR_DIMENSIONENDIFFERENT);
    EXPECT_EQ(U2.Width(), 2);
    EXPECT_EQ(S(U2, 1, 1), kNull);
}

// Which sum variant a case runs: the plain sum (free and member), the free sum with one factor,
// the member with one factor, or the member with two.
enum class Form { Plain, SerialX, ParallelX, ParallelXY };

// One sum case: uniform maps U1 and U2, the factors x and y (y is read only by ParallelXY) and the
// sample expected in U2.
struct SummenFall {
    std::string name;
    Form form;
    int u1, u2;
    float x, y;
    int erwartet;
};

// Adding kNull changes nothing, so kNull is the no-detail value. Serial and parallel differ on a
// halved negative detail: −3 × 0.5 gives −1 serially but −2 in parallel, while +3 × 0.5 gives +1
// in both. Two factors scale each map: 10 × 0.5 + (−4) × 2 = −3. A negative or NaN factor drops
// U1's detail. An infinite factor saturates to 0 or 0xFFFF but adds nothing to kNull, and 1e30 −
// 2e30 clamps to 0.
TEST(Detailkarten, SumsOfTwoMaps) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<SummenFall> faelle = {
        {"full + full", Form::Plain, 0xFFFF, 0xFFFF, 1, 0, 0xFFFF},
        {"zero + zero", Form::Plain, 0, 0, 1, 0, 0},
        {"no detail + u", Form::Plain, kNull, 1234, 1, 0, 1234},
        {"x = 1 is the plain sum", Form::SerialX, 0, 0, 1.0f, 0, 0},
        {"serial +3 x 0.5", Form::SerialX, kNull + 3, kNull, 0.5f, 0, kNull + 1},
        {"parallel +3 x 0.5", Form::ParallelX, kNull + 3, kNull, 0.5f, 0, kNull + 1},
        {"serial -3 x 0.5", Form::SerialX, kNull - 3, kNull, 0.5f, 0, kNull - 1},
        {"parallel -3 x 0.5", Form::ParallelX, kNull - 3, kNull, 0.5f, 0, kNull - 2},
        {"serial negative factor", Form::SerialX, kNull + 300, 77, -2.0f, 0, 77},
        {"parallel negative factor", Form::ParallelX, kNull + 300, 77, -2.0f, 0, 77},
        {"serial clamps high", Form::SerialX, 0xFFFF, 0xFFFF, 2.0f, 0, 0xFFFF},
        {"parallel clamps low", Form::ParallelX, 0, 100, 2.0f, 0, 0},
        {"two factors", Form::ParallelXY, kNull + 10, kNull - 4, 0.5f, 2.0f, kNull - 3},
        {"two factors clamp", Form::ParallelXY, 0xFFFF, 0xFFFF, 1.0f, 1.0f, 0xFFFF},
        {"infinite factor saturates", Form::SerialX, kNull + 1, kNull, inf, 0, 0xFFFF},
        {"infinite factor, parallel", Form::ParallelX, kNull - 1, kNull, inf, 0, 0},
        {"infinite factor on no detail", Form::ParallelX, kNull, 500, inf, 0, 500},
        {"huge factors", Form::ParallelXY, kNull + 1, kNull - 2, 1e30f, 1e30f, 0},
        {"NaN factor acts as 0", Form::SerialX, kNull + 9, 400, nan, 0, 400},
    };
    TFokusparaBild fp;
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        TIEBitmap U1 = Flach(2, 3, f.u1), U2 = Flach(2, 3, f.u2);
        switch (f.form) {
            case Form::Plain: {
                // The plain member runs on the copy P so that U2 is still untouched for the free
                // plain sum; both are checked against the same value.
                TIEBitmap P = Flach(2, 3, f.u2);
                EXPECT_EQ(fp.BFAdd48U(U1, P), 0);
                EXPECT_EQ(S(P, 1, 2, 2), f.erwartet);
                EXPECT_EQ(BFAdd48U(U1, U2), 0);
                break;
            }
            case Form::SerialX:
                EXPECT_EQ(BFAdd48U(U1, U2, f.x), 0);
                break;
            case Form::ParallelX:
                EXPECT_EQ(fp.BFAdd48U(U1, U2, f.x), 0);
                break;
            case Form::ParallelXY:
                EXPECT_EQ(fp.BFAdd48U(U1, U2, f.x, f.y), 0);
                break;
        }
        // Both the last pixel's channel 2 and the first pixel's channel 0 are checked, so the
        // whole map must be written.
        EXPECT_EQ(S(U2, 1, 2, 2), f.erwartet);
        EXPECT_EQ(S(U2, 0, 0, 0), f.erwartet);
    }
}

// The free plain sum resizes U2 to U1's size. The kept pixel sums +5 and +2, and the grown area
// starts without detail, so it takes U1's +5 alone. A larger U2 is cut back to 3 × 2 and sums +5
// and +1.
TEST(Detailkarten, PlainSumResizesWithoutAddingNegativeDetail) {
    TIEBitmap U1 = Flach(3, 2, kNull + 5);
    TIEBitmap U2 = Flach(1, 1, kNull + 2);
    EXPECT_EQ(BFAdd48U(U1, U2), 0);
    ASSERT_EQ(U2.Width(), 3);
    ASSERT_EQ(U2.Height(), 2);
    EXPECT_EQ(S(U2, 0, 0), kNull + 7);  // kept area
    EXPECT_EQ(S(U2, 2, 1), kNull + 5);  // added area held no detail
    TIEBitmap gross = Flach(4, 4, kNull + 1);
    EXPECT_EQ(BFAdd48U(U1, gross), 0);  // a larger U2 is cut to U1
    EXPECT_EQ(gross.Width(), 3);
    EXPECT_EQ(S(gross, 2, 1), kNull + 6);
}

// BFMax48U keeps in U2, per sample, the value farther from kNull: +10 beats −9 and −20 beats +19,
// while a tie (−10 against +10) keeps U2's value.
TEST(Detailkarten, MaxKeepsTheLargerDetailAndTies) {
    TIEBitmap U1(3, 1, ie48RGB), U2(3, 1, ie48RGB);
    const int a[] = {kNull + 10, kNull - 10, kNull - 20};
    const int b[] = {kNull - 9, kNull + 10, kNull + 19};
    for (int x = 0; x < 3; ++x) {
        // Only channel 0 is set and checked.
        Setze(U1, x, 0, 0, a[x]);
        Setze(U2, x, 0, 0, b[x]);
    }
    EXPECT_EQ(BFMax48U(U1, U2), 0);
    EXPECT_EQ(S(U2, 0, 0), kNull + 10);
    EXPECT_EQ(S(U2, 1, 0), kNull + 10);  // tie keeps U2
    EXPECT_EQ(S(U2, 2, 0), kNull - 20);
}

// BF48Upmto48U reads each 16-bit word as signed and shifts it by kNull: 0xFFFF is −1 and gives
// kNull − 1, 5 gives kNull + 5, and 0 gives kNull.
TEST(Detailkarten, Conversions) {
    TIEBitmap w(2, 1, ie48RGB);
    Setze(w, 0, 0, 0, 0xFFFF);  // -1
    Setze(w, 1, 0, 0, 5);
    TIEBitmap U;
    EXPECT_EQ(BF48Upmto48U(w, U), 0);
    EXPECT_EQ(S(U, 0, 0), kNull - 1);
    EXPECT_EQ(S(U, 1, 0), kNull + 5);
    EXPECT_EQ(S(U, 1, 0, 1), kNull);
    TIEBitmap grau(2, 1, ie16g), vorher = Flach(1, 1, 9);
    // Only ie48RGB is accepted; a grey source is refused, and the target keeps its old size and
    // its sample 9.
    EXPECT_EQ(BF48Upmto48U(grau, vorher), ERR_QUELLPIXELFORMATFALSCH);
    EXPECT_EQ(S(vorher, 0, 0), 9);

    TIEBitmap M = Flach(2, 1, kNull);
    Setze(M, 0, 0, 0, kNull + 10);
    Setze(M, 0, 0, 2, kNull - 20);
    Setze(M, 1, 0, 0, 0);  // three channels far off: 3 x 32767 saturates
    Setze(M, 1, 0, 1, 0);
    Setze(M, 1, 0, 2, 0);
    TIEBitmap mask;
    // UDiff2Maske16g sums each pixel's distances from kNull over the three channels into an ie16g
    // mask: 10 + 0 + 20 = 30, and the second pixel saturates at 65535.
    EXPECT_EQ(UDiff2Maske16g(M, mask), 0);
    ASSERT_EQ(mask.PixelFormat(), ie16g);
    EXPECT_EQ(S(mask, 0, 0), 30);
    EXPECT_EQ(S(mask, 1, 0), 65535);
}

// A non-48-bit image yields the untouched start values, minima 0xFFFF and maxima 0. Brightness
// weights channels 0, 1 and 2 by 11, 59 and 30 per hundred, truncated, so pixel 0, with channel 2
// at 10, is the darkest.
TEST(Detailkarten, Mapspanne) {
    const T48Mapspanne leer = get48Mapspanne(Flach(2, 2, 3, ie24RGB));
    EXPECT_EQ(leer.MinRot, 0xFFFF);
    EXPECT_EQ(leer.MaxHell, 0);
    TIEBitmap U = Flach(2, 1, kNull);
    Setze(U, 1, 0, 0, kNull + 100);
    Setze(U, 0, 0, 2, 10);
    const T48Mapspanne s = get48Mapspanne(U);
    EXPECT_EQ(s.MinRot, kNull);
    EXPECT_EQ(s.MaxRot, kNull + 100);
    EXPECT_EQ(s.MinBlau, 10);
    EXPECT_EQ(s.MaxGruen, kNull);
    EXPECT_EQ(s.MinHell, (11 * kNull + 59 * kNull + 30 * 10) / 100);
    EXPECT_EQ(s.MaxHell, (11 * (kNull + 100) + 59 * kNull + 30 * kNull) / 100);
}

// On this 37 × 29 source, levels 7 and −1 give the same band as level 1, and each band keeps the
// source size. Level 0 equals BFgetUDiff48U with threshold 0.01.
TEST(Detailkarten, BandsAtSourceSize) {
    const TIEBitmap src = Muster(37, 29);
    TIEBitmap l1, l7, lm, U0, ref;
    BFgetLaplaceE(src, l1, 1, 5);
    BFgetLaplaceE(src, l7, 7, 5);
    BFgetLaplaceE(src, lm, -1, 5);
    EXPECT_EQ(l1.Width(), 37);
    EXPECT_EQ(l1.Height(), 29);
    EXPECT_TRUE(Gleich(l1, l7));
    EXPECT_TRUE(Gleich(l1, lm));

    BFgetLaplaceE(src, U0, 0, 5);
    BFgetUDiff48U(src, ref, 0.01f, 5);
    EXPECT_TRUE(Gleich(U0, ref));

    TIEBitmap klein, gross, l2;
    // The five-argument form also returns the reduced image, 37 / 4 by 29 / 4 (9 × 7) at level 2,
    // and its source-size band equals the four-argument result.
    BFgetLaplaceE(src, klein, gross, 2, 5);
    BFgetLaplaceE(src, l2, 2, 5);
    EXPECT_EQ(klein.Width(), 37 / 4);
    EXPECT_EQ(klein.Height(), 29 / 4);
    EXPECT_TRUE(Gleich(gross, l2));

    // A band whose reduction is empty carries no detail.
    TIEBitmap leer;
    BFgetLaplaceE(Muster(20, 20), leer, 5, 5);
    ASSERT_EQ(leer.Width(), 20);
    const T48Mapspanne s = get48Mapspanne(leer);
    EXPECT_EQ(s.MinRot, kNull);
    EXPECT_EQ(s.MaxRot, kNull);

    // Adding a band equals forming it and the plain sum.
    TIEBitmap acc = Flach(37, 29, kNull + 1), ref2 = Flach(37, 29, kNull + 1);
    BFgetAndAddLaplaceE(src, acc, 1, 5);
    BFAdd48U(l1, ref2);
    EXPECT_TRUE(Gleich(acc, ref2));
}

TEST(Detailkarten, UDiffOfAFlatImageHasNoDetailAboveNoise) {
    // A flat source has no detail above the 0.001 threshold, so the new map stays at kNull and the
    // adding form leaves V's +4 unchanged.
    TIEBitmap U, V = Flach(6, 6, kNull + 4);
    EXPECT_EQ(BFgetUDiff48U(Flach(6, 6, 20000), U, 0.001f, 5), 0);
    EXPECT_EQ(get48Mapspanne(U).MaxRot, kNull);
    EXPECT_EQ(BFgetAndAddUDiff48U(Flach(6, 6, 20000), V, 0.001f, 3, 5), 0);
    EXPECT_EQ(get48Mapspanne(V).MinBlau, kNull + 4);
    // The adding twin needs a map of the source's size.
    TIEBitmap klein = Flach(5, 6, kNull);
    EXPECT_EQ(BFgetAndAddUDiff48U(Muster(6, 6), klein, 0.0f, 5), ERR_DIMENSIONENDIFFERENT);
}

// The two-factor addition onto a 48-bit (and a 24-bit) image, sample by sample as the safety rules state it:
// each product limited (an infinite factor saturates, 0 x infinity counts as 0), the sum
// clamped to the 16-bit range.
TEST(Detailkarten, TwoFactorAdditionOnto48BitLimitsEachProduct) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Fall {
        float c, d;
    };
    // The pairs include infinities, a negative factor and zeros, so 0 × infinity arises against
    // detail kNull and image value 0.
    const Fall faelle[] = {{0.7f, 0.9f}, {2.5f, 1.0f}, {inf, 1.0f}, {1.0f, inf},
                           {-1.0f, 2.0f}, {0.0f, 0.0f}, {inf, inf}};
    const int u[] = {0, 1, kNull - 1, kNull, kNull + 1, kNull + 300, 0xFFFF};
    const int a[] = {0, 1, 1000, 40000, 0xFFFF};
    // 7 x 5 pixels: every detail value against every image value, in all three channels.
    TIEBitmap U(7, 5, ie48RGB), A(7, 5, ie48RGB);
    // The detail u[(x + c) % 7] shifts per channel, so each pixel holds three different detail
    // values, while row y holds the image value a[y] in all channels.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            for (int c = 0; c < 3; ++c) {
                U.Row<uint16_t>(y)[3 * x + c] = static_cast<uint16_t>(u[(x + c) % 7]);
                A.Row<uint16_t>(y)[3 * x + c] = static_cast<uint16_t>(a[y]);
            }
    TFokusparaBild fp;
    for (const Fall& f : faelle) {
        TIEBitmap B;
        // B is a fresh copy of A for each factor pair, since the member writes its result into B.
        B.Assign(A);
        ASSERT_EQ(fp.BFAdd48U48A(U, B, f.c, f.d), 0);
        // The expected value per sample: a negative factor counts as 0, 0 × infinity (NaN) counts
        // as 0, and each product is clamped to ±65536 and truncated. With c = 2.5, d = 1, detail
        // +300 and image 1000 this gives 750 + 1000 = 1750.
        const auto produkt = [](float v, float k) -> int64_t {  // formed in float
            const float p = v * (k > 0.0f ? k : 0.0f);
            if (std::isnan(p)) return 0;
            return static_cast<int64_t>(std::clamp(p, -65536.0f, 65536.0f));
        };
        for (int y = 0; y < 5; ++y)
            for (int i = 0; i < 21; ++i) {
                const int uw = U.Row<uint16_t>(y)[i], aw = A.Row<uint16_t>(y)[i];
                const int64_t soll = std::clamp<int64_t>(
                    produkt(static_cast<float>(uw - kNull), f.c) +
                        produkt(static_cast<float>(aw), f.d),
                    0, 0xFFFF);
                ASSERT_EQ(B.Row<uint16_t>(y)[i], soll)
                    << "c " << f.c << " d " << f.d << " u " << uw << " a " << aw;
            }
        // Onto 8 bits: map word k (R, G, B) goes to byte 2 - k, clamped to 0 .. 255.
        TIEBitmap A8(7, 5, ie24RGB);
        for (int y = 0; y < 5; ++y)
            for (int i = 0; i < 21; ++i)
                A8.Row<uint8_t>(y)[i] = static_cast<uint8_t>(a[y] >> 8);
        TIEBitmap B8;
        B8.Assign(A8);
        // Onto 8 bits the detail is not scaled down; the same products are clamped to 0 .. 255
        // instead.
        ASSERT_EQ(fp.BFAdd48U24A(U, B8, f.c, f.d), 0);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
                for (int k = 0; k < 3; ++k) {
                    const int uw = U.Row<uint16_t>(y)[3 * x + k];
                    const int aw = A8.Row<uint8_t>(y)[3 * x + 2 - k];
                    const int64_t soll = std::clamp<int64_t>(
                        produkt(static_cast<float>(uw - kNull), f.c) +
                            produkt(static_cast<float>(aw), f.d),
                        0, 0xFF);
                    ASSERT_EQ(B8.Row<uint8_t>(y)[3 * x + 2 - k], soll)
                        << "8-bit c " << f.c << " d " << f.d << " u " << uw << " a " << aw;
                }
    }
}

// Each run chains the same member calls and compares all seven results bit for bit. Later steps
// start from copies of e[0] and e[1], so a difference there would show in every later result too.
TEST(Detailkarten, ParallelMembersDoNotDependOnWorkers) {
    const TIEBitmap A = Muster(61, 47, ie48RGB, 3), B = Muster(61, 47, ie48RGB, 4);
    const TIEBitmap A8 = Muster(61, 47, ie24RGB, 5);
    std::vector<TIEBitmap> ergebnis[2];
    for (int lauf = 0; lauf < 2; ++lauf) {
        TFokusparaBild fp;
        fp.Pool->SetMinWorkerThreads(1);
        // Run 0 fixes the pool at one worker, and run 1 lets it grow to eight.
        fp.Pool->SetMaxWorkerThreads(lauf == 0 ? 1 : 8);
        auto& e = ergebnis[lauf];
        e.resize(7);
        fp.BFget48U(A, B, e[0], 0.002f);
        e[1].Assign(e[0]);
        fp.BFgetAA48U(A8, A, e[1], 0.0f);
        e[2].Assign(e[1]);
        fp.BFAdd48U(e[0], e[2]);
        e[3].Assign(e[1]);
        fp.BFAdd48U(e[0], e[3], 0.7f);
        e[4].Assign(e[1]);
        fp.BFAdd48U(e[0], e[4], 0.3f, 1.6f);
        e[5].Assign(B);
        fp.BFAdd48U48A(e[1], e[5], 2.5f, 0.9f);
        e[6].Assign(A8);
        fp.BFAdd48U24A(e[1], e[6], 0.5f, 1.0f);
    }
    for (size_t i = 0; i < ergebnis[0].size(); ++i)
        EXPECT_TRUE(Gleich(ergebnis[0][i], ergebnis[1][i])) << "result " << i;
    // Creation is the same serial and row-parallel, also from converted 8-bit images.
    TFokusparaBild fp;
    // p starts as a 2 × 2 map of 1, so the member must replace it with the 61 × 47 result.
    TIEBitmap s, p = Flach(2, 2, 1);
    BFget48U(A8, A, s, 0.001f);
    fp.BFget48U(A8, A, p, 0.001f);
    EXPECT_TRUE(Gleich(s, p));
    // The adding forms then work on s and p, which hold equal maps from the previous step.
    BFgetAA48U(A, A8, s, 0.0f);
    fp.BFgetAA48U(A, A8, p, 0.0f);
    EXPECT_TRUE(Gleich(s, p));
    // Both sources 8-bit, the second larger than the first: only the first's area is read.
    const TIEBitmap B8 = Muster(64, 50, ie24RGB, 6);
    BFget48U(A8, B8, s, 0.003f);
    fp.BFget48U(A8, B8, p, 0.003f);
    EXPECT_TRUE(Gleich(s, p));
    EXPECT_EQ(p.Width(), 61);
    // A 16-bit grey source is converted whole first, as before.
    TIEBitmap G(61, 47, ie16g);
    for (int y = 0; y < 47; ++y)
        for (int x = 0; x < 61; ++x) G.Row<uint16_t>(y)[x] = static_cast<uint16_t>(x * 1000 + y);
    BFget48U(G, A, s, 0.001f);
    fp.BFget48U(G, A, p, 0.001f);
    EXPECT_TRUE(Gleich(s, p));
}

}  // namespace
