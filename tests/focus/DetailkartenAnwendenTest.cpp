// Adding detail maps onto images: serial forms and the two row-parallel members.
#include "focus/DetailkartenAnwenden.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "focus/DetailTestBilder.h"
#include "focus/TFokusparaBild.h"
#include "foundation/Konstanten.h"

using namespace detailtest;

namespace {

// One serial form on (U, A); out forms write into A through out = A.
using Form = std::function<int(TIEBitmap& U, TIEBitmap& A)>;

// One serial case: U is filled with u, A with a in the given format, and every channel at pixel
// (2, 1) must then equal erwartet.
struct Fall {
    std::string name;
    TIEPixelFormat format;  // of A
    Form form;
    int u, a;      // every map sample, every image sample
    int erwartet;  // every image sample after
};

TEST(DetailkartenAnwenden, SerialFormsPerSample) {
    const float inf = std::numeric_limits<float>::infinity();
    const auto mitOut48 = [](float x) {
        return [x](TIEBitmap& U, TIEBitmap& A) {
            TIEBitmap out(1, 1, ie8g);  // takes A's size and format
            const int r = BFAdd48U48A(U, A, out, x);
            A = std::move(out);
            return r;
        };
    };
    const auto mitOut24 = [](float x) {
        return [x](TIEBitmap& U, TIEBitmap& A) {
            TIEBitmap out;
            const int r = BFAdd48U24A(U, A, out, x);
            A = std::move(out);
            return r;
        };
    };
    // Map samples are details offset from kNull, and results are clamped to the target range. For
    // example, kNull - 3 at 0.5 is -1.5: the 48-bit form truncates to -1, giving 99, while the
    // 24-bit form floors to -2, giving 98. In 48A2, 4 x 0.5 + 4 x 1 adds 6, giving 16.
    const std::vector<Fall> faelle = {
        {"48A plain", ie48RGB, [](auto& U, auto& A) { return BFAdd48U48A(U, A); }, kNull + 5, 100,
         105},
        {"48A high clamp", ie48RGB, [](auto& U, auto& A) { return BFAdd48U48A(U, A); },
         kNull + 0x100, 0xFFF0, 0xFFFF},
        {"48A low clamp", ie48RGB, [](auto& U, auto& A) { return BFAdd48U48A(U, A, 1.0f); },
         kNull - 10, 5, 0},
        {"48A factor -2 acts as 0", ie48RGB,
         [](auto& U, auto& A) { return BFAdd48U48A(U, A, -2.0f); }, kNull + 999, 700, 700},
        {"48A x 0.5 truncates", ie48RGB, [](auto& U, auto& A) { return BFAdd48U48A(U, A, 0.5f); },
         kNull - 3, 100, 99},
        {"48A with out", ie48RGB,
         [](auto& U, auto& A) {
             TIEBitmap out;
             const int r = BFAdd48U48A(U, A, out);
             A = std::move(out);
             return r;
         },
         kNull + 7, 10, 17},
        {"48A with out and factor", ie48RGB, mitOut48(2.0f), kNull + 7, 10, 24},
        {"48A infinite factor", ie48RGB, [&](auto& U, auto& A) { return BFAdd48U48A(U, A, inf); },
         kNull + 1, 10, 0xFFFF},
        {"48A infinite factor, no detail", ie48RGB,
         [&](auto& U, auto& A) { return BFAdd48U48A(U, A, inf); }, kNull, 10, 10},
        {"48A2", ie48RGB, [](auto& U, auto& A) { return BFAdd48U48A2(U, 0.5f, U, 1.0f, A); },
         kNull + 4, 10, 16},
        {"48A2H brightness 0.1", ie48RGB,
         [](auto& U, auto& A) { return BFAdd48U48A2H(U, 0.0f, U, 0.0f, A, 0.1f); }, 0, 100, 6653},
        {"48A2H unit factors", ie48RGB,
         [](auto& U, auto& A) { return BFAdd48U48A2H(U, 1.0f, U, 1.0f, A, 0.0f); }, kNull + 3, 100,
         106},
        {"48A2H huge factors", ie48RGB,
         [](auto& U, auto& A) { return BFAdd48U48A2H(U, 1e30f, U, 1e30f, A, 1e30f); }, kNull + 3,
         100, 0xFFFF},
        {"48A7 as one map", ie48RGB,
         [](auto& U, auto& A) {
             // The negative factor acts as 0, as in the -2 case, so only the first map's -40
             // applies: 100 - 40 = 60.
             return BFAdd48U48A7(U, 1.0f, U, 0.0f, U, -1.0f, U, 0.0f, U, 0.0f, U, 0.0f, U, 0.0f, A);
         },
         kNull - 40, 100, 60},
        {"48A7 all seven", ie48RGB,
         [](auto& U, auto& A) {
             // Seven maps of detail 2 at factor 1 add 14, giving 114.
             return BFAdd48U48A7(U, 1.0f, U, 1.0f, U, 1.0f, U, 1.0f, U, 1.0f, U, 1.0f, U, 1.0f, A);
         },
         kNull + 2, 100, 114},
        {"24A plain", ie24RGB, [](auto& U, auto& A) { return BFAdd48U24A(U, A); }, kNull + 200, 100,
         255},
        {"24A x 0.5 floors", ie24RGB, [](auto& U, auto& A) { return BFAdd48U24A(U, A, 0.5f); },
         kNull - 3, 100, 98},
        {"24A with out and factor", ie24RGB, mitOut24(0.5f), kNull - 3, 100, 98},
        {"24A offset", ie24RGB, [](auto& U, auto& A) { return BFAdd48U24A(U, A, 1.0f, -5); },
         kNull + 2, 100, 97},
        {"24A low clamp", ie24RGB, [](auto& U, auto& A) { return BFAdd48U24A(U, A, 3.0f); },
         kNull - 100, 100, 0},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        TIEBitmap U = Flach(3, 2, f.u), A = Flach(3, 2, f.a, f.format);
        EXPECT_EQ(f.form(U, A), 0);
        ASSERT_EQ(A.PixelFormat(), f.format);
        ASSERT_EQ(A.Width(), 3);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(S(A, 2, 1, c), f.erwartet);
    }
}

TEST(DetailkartenAnwenden, NoDetailLeavesTheImage) {
    const TIEBitmap U = Flach(4, 3, kNull);
    const TIEBitmap A48 = Muster(4, 3), A24 = Muster(4, 3, ie24RGB);
    for (float x : {1.0f, 0.37f, 5.0f}) {
        TIEBitmap a = Flach(1, 1, 0), o;
        a.Assign(A48);
        BFAdd48U48A(U, a, x);
        BFAdd48U48A2(U, x, U, x, a);
        BFAdd48U48Ah(U, a, x);
        EXPECT_TRUE(Gleich(a, A48));
        TIEBitmap b;
        b.Assign(A24);
        BFAdd48U24A(U, b, x);
        BFAdd48U24A(U, b);
        // This out form leaves the const A24 untouched and writes only o.
        BFAdd48U24A(U, A24, o, x);
        EXPECT_TRUE(Gleich(b, A24));
        EXPECT_TRUE(Gleich(o, A24));
    }
}

TEST(DetailkartenAnwenden, ChannelMappingAndGreyTargets) {
    TIEBitmap U = Flach(1, 1, kNull);
    Setze(U, 0, 0, 0, kNull + 10);  // R
    Setze(U, 0, 0, 1, kNull + 20);  // G
    Setze(U, 0, 0, 2, kNull + 30);  // B
    TIEBitmap A24 = Flach(1, 1, 100, ie24RGB);
    BFAdd48U24A(U, A24);
    // The R detail of 10 lands in byte 2 and the B detail of 30 in byte 0, so the map's RGB order
    // is mapped onto BGR bytes.
    EXPECT_EQ(S(A24, 0, 0, 2), 110);  // byte 2 is R
    EXPECT_EQ(S(A24, 0, 0, 0), 130);

    TIEBitmap g16(1, 1, ie16g), g8(1, 1, ie8g), o16, o8;
    g16.Fill(1000);
    g8.Fill(50);
    // Grey targets take only the map's R word, so 1000 + 10 and 50 + 10.
    EXPECT_EQ(BFAdd48U16A(U, g16, o16), 0);
    EXPECT_EQ(BFAdd48U8A(U, g8, o8), 0);
    EXPECT_EQ(S(o16, 0, 0), 1010);  // R word only
    EXPECT_EQ(S(o8, 0, 0), 60);
    BFAdd48U16A(U, g16);
    BFAdd48U8A(U, g8);
    EXPECT_EQ(S(g16, 0, 0), 1010);
    EXPECT_EQ(S(g8, 0, 0), 60);

    // One grey detail for all three channels: L = (11 R + 59 G + 30 B) / 100.
    TIEBitmap A = Flach(1, 1, 500);
    BFAdd48U48Ah(U, A, 1.0f);
    // The weighted sum is (100 x kNull + 2190) / 100 with integer division, which is kNull + 21,
    // so l is 21 and each channel becomes 521.
    const int l = (11 * (kNull + 10) + 59 * (kNull + 20) + 30 * (kNull + 30)) / 100 - kNull;
    for (int c = 0; c < 3; ++c) EXPECT_EQ(S(A, 0, 0, c), 500 + l);
}

TEST(DetailkartenAnwenden, SizesAndFormatsAreChecked) {
    TIEBitmap U = Flach(4, 4, kNull + 9);
    TIEBitmap klein = Flach(3, 4, 100), klein24 = Flach(4, 3, 100, ie24RGB), out;
    // Every size mismatch returns the error without writing the image or out.
    EXPECT_EQ(BFAdd48U48A(U, klein), ERR_DIMENSIONENDIFFERENT);
    EXPECT_EQ(BFAdd48U48A(U, klein, out), ERR_DIMENSIONENDIFFERENT);
    EXPECT_EQ(BFAdd48U48A2(U, 1.0f, Flach(2, 2, kNull), 1.0f, klein), ERR_DIMENSIONENDIFFERENT);
    EXPECT_EQ(BFAdd48U24A(U, klein24, 0.5f), ERR_DIMENSIONENDIFFERENT);
    EXPECT_EQ(BFAdd48U24A(U, klein24, out), ERR_DIMENSIONENDIFFERENT);
    EXPECT_EQ(S(klein, 2, 3), 100);
    EXPECT_EQ(S(klein24, 3, 2), 100);
    EXPECT_TRUE(out.IsEmpty());

    TIEBitmap falsch = Flach(4, 4, 100, ie24RGB);
    EXPECT_EQ(BFAdd48U48A(U, falsch, 1.0f), ERR_ZIELPIXELFORMATFALSCH);
    EXPECT_EQ(BFAdd48U8A(U, falsch), ERR_ZIELPIXELFORMATFALSCH);
    // A 24-bit image given as the map is rejected as a wrong source format before any write.
    EXPECT_EQ(BFAdd48U24A(falsch, falsch), ERR_QUELLPIXELFORMATFALSCH);
    EXPECT_EQ(S(falsch, 3, 3), 100);

    TFokusparaBild fp;
    TIEBitmap kleinP = Flach(3, 4, 100);
    EXPECT_EQ(fp.BFAdd48U48A(U, kleinP, 1.0f, 1.0f), ERR_DIMENSIONENDIFFERENT);
    EXPECT_EQ(fp.BFAdd48U24A(U, klein24, 1.0f, 1.0f), ERR_DIMENSIONENDIFFERENT);
    EXPECT_EQ(S(kleinP, 2, 3), 100);

    // An image larger than the map gets the detail in the map's area only.
    TIEBitmap gross = Flach(5, 5, 100);
    // Only the map's 4 x 4 area gets detail 9: (3, 3) becomes 109 and (4, 4) stays 100.
    EXPECT_EQ(BFAdd48U48A(U, gross), 0);
    EXPECT_EQ(S(gross, 3, 3), 109);
    EXPECT_EQ(S(gross, 4, 4), 100);
}

TEST(DetailkartenAnwenden, RowParallelWithTwoFactors) {
    TFokusparaBild fp;
    const TIEBitmap U = Muster(9, 7, ie48RGB, 11);
    const TIEBitmap A = Muster(9, 7, ie48RGB, 12);
    // d = 1: the serial single-factor form.
    for (float c : {0.5f, 1.0f, 2.25f}) {
        TIEBitmap p, s;
        p.Assign(A);
        s.Assign(A);
        // With the second factor 1, the row-parallel member must match the serial form with the
        // same single factor.
        fp.BFAdd48U48A(U, p, c, 1.0f);
        BFAdd48U48A(U, s, c);
        EXPECT_TRUE(Gleich(p, s)) << c;
    }
    // d = 0: the detail alone, clamped at 0.
    TIEBitmap d0;
    d0.Assign(A);
    fp.BFAdd48U48A(U, d0, 1.0f, 0.0f);
    // With d = 0 the image term drops out, leaving only the detail, clamped at 0.
    for (int x = 0; x < 9; ++x) EXPECT_EQ(S(d0, x, 3, 1), std::max(0, S(U, x, 3, 1) - kNull));
    // T(a d) is truncated on its own: 101 x 0.5 = 50.
    TIEBitmap h = Flach(1, 1, 101), u0 = Flach(1, 1, kNull);
    fp.BFAdd48U48A(u0, h, 1.0f, 0.5f);
    EXPECT_EQ(S(h, 0, 0), 50);
    // An ie48RGB image given to the 24-bit form comes back as ie24RGB.
    TIEBitmap a48 = Flach(2, 2, 200 * 257), u5 = Flach(2, 2, kNull + 5);
    fp.BFAdd48U24A(u5, a48, 1.0f, 1.0f);
    ASSERT_EQ(a48.PixelFormat(), ie24RGB);
    // 200 x 257 in 16 bits becomes 200 in 8 bits; adding detail 5 gives 205.
    EXPECT_EQ(S(a48, 1, 1, 2), 205);
    // 24-bit: T of the detail, 0 .. 255.
    TIEBitmap a24 = Flach(1, 1, 250, ie24RGB), u3 = Flach(1, 1, kNull - 3);
    fp.BFAdd48U24A(u3, a24, 0.5f, 1.0f);
    // -3 x 0.5 truncates to -1, so 250 becomes 249.
    EXPECT_EQ(S(a24, 0, 0), 249);
    // A map sample of 0xFFFF is a large positive detail, which clamps at 255.
    fp.BFAdd48U24A(Flach(1, 1, 0xFFFF), a24, 1.0f, 1.0f);
    EXPECT_EQ(S(a24, 0, 0), 255);
}

}  // namespace
