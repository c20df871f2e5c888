/*
 * Checks mask-weighted blends of a source RGB image into a destination, where source and
 * destination masks set the weights and the destination mask is updated too. Lauf runs one member
 * on one-pixel images and returns its code, the first destination sample and the new destination
 * mask, checking that the source mask stays unchanged. Mit binds trailing parameters so that every
 * member fits the four-image Member call. Further tests cover the three-image Q2 and Z2 forms, the
 * order of argument checks, table lengths, float-mask members and per-pixel mask use.
 */
#include "imaging/twoimage/BildZweiMaske.h"

#include <gtest/gtest.h>

#include <functional>

#include "BildZweiTestHilfen.h"
#include "foundation/Konstanten.h"

using namespace zwei_test;

namespace {

using Member = std::function<int(const TIEBitmap&, TIEBitmap&, const TIEBitmap&, TIEBitmap&)>;

// The [=] capture copies each p, so a table passed as const std::vector<float>& is copied into the
// closure and the Member outlives the call that built it. Callers spell out Mit<const
// std::vector<float>&> because deduction from fn and from the argument would otherwise give
// conflicting P.
template <class... P>
Member Mit(int (*fn)(const TIEBitmap&, TIEBitmap&, const TIEBitmap&, TIEBitmap&, P...), P... p) {
    return [=](const TIEBitmap& s, TIEBitmap& d, const TIEBitmap& a, TIEBitmap& b) {
        return fn(s, d, a, b, p...);
    };
}

// One grey-looking ie24RGB pixel (all three channels v) and one mask value.
TIEBitmap Px(double v) { return Flach(1, 1, ie24RGB, v); }
TIEBitmap M16(double v) { return Flach(1, 1, ie16g, v); }

struct Ergebnis {
    int code;
    double d;
    double b;
};

Ergebnis Lauf(const Member& m, double s, double d, double a, double b) {
    TIEBitmap src = Px(s), dst = Px(d), am = M16(a), bm = M16(b);
    const int code = m(src, dst, am, bm);
    EXPECT_EQ(Samples(am)[0], a);  // the source mask is never changed
    return {code, Samples(dst)[0], Samples(bm)[0]};
}

}  // namespace

TEST(BildZweiMaske, PerPixelRules) {
    // Entry i holds i for all 65536 possible 16-bit mask values.
    const std::vector<float> ramp = [] {
        std::vector<float> t(65536);
        for (int i = 0; i < 65536; ++i) t[i] = static_cast<float>(i);
        return t;
    }();
    struct Case {
        const char* name;
        Member m;
        double s, d, a, b, expectedD, expectedB;
    };
    // Expected destinations follow floor((s * ws + d * wd) / (ws + wd)), using the weights noted
    // beside a case. So 3 : 1 gives (300 + 20) / 4 = 80, 7 : 2 gives 700 / 9 = 77, 10 : 1 gives
    // 1200 / 11 = 109, and equal zero masks give (100 + 51) / 2 = 75.
    const Case cases[] = {
        {"B00 both masks 0", BitmapsMittelnMaskeB00, 100, 51, 0, 0, 75, 0},
        {"B00 3:1", BitmapsMittelnMaskeB00, 100, 20, 3, 1, 80, 3},
        {"A0 mask follows the source", BitmapsMittelnMaskeA0, 100, 20, 1, 3, 40, 1},
        {"A1 copy", BitmapsMittelnMaskeA1, 100, 20, 7, 0, 100, 7},
        {"A1 saturates", BitmapsMittelnMaskeA1, 100, 20, 60000, 40000, 68, 65535},
        {"A1 b above a", BitmapsMittelnMaskeA1, 100, 20, 1, 2, 23, 3},  // ws 0.5, wd 12
        {"B01 p 0 equal masks", Mit(BitmapsMittelnMaskeB01, 0.0f), 100, 51, 5, 5, 75, 5},
        {"B01 p 0 a above b", Mit(BitmapsMittelnMaskeB01, 0.0f), 100, 0, 3, 1, 77, 3},  // 7 : 2
        {"B02 p 0 equal masks", Mit(BitmapsMittelnMaskeB02, 0.0f), 100, 51, 5, 5, 51, 5},
        {"B02 above threshold", Mit(BitmapsMittelnMaskeB02, 0.0f), 100, 0, 1, 3, 28, 3},  // 2 : 5
        {"B03 empty destination", BitmapsMittelnMaskeB03, 60, 0, 9, 0, 50, 9},
        {"B04 p 0 equal masks", Mit(BitmapsMittelnMaskeB04, 0.0f), 100, 51, 5, 5, 51, 5},
        {"B05 grows b", BitmapsMittelnMaskeB05, 100, 0, 0, 60000, 0, 60060},
        {"B05 saturates", BitmapsMittelnMaskeB05, 100, 0, 0, 65535, 0, 65535},
        {"B05 a above b", BitmapsMittelnMaskeB05, 100, 0, 3, 1, 85, 3},  // 6 : 1
        {"B12 frozen", Mit(BitmapsMittelnMaskeB12, 1), 100, 0, 10, 65535, 0, 65535},
        {"B12 no source weight", Mit(BitmapsMittelnMaskeB12, 1), 100, 0, 0, 65000, 0, 65535},
        {"B12 empty destination", Mit(BitmapsMittelnMaskeB12, 1), 100, 0, 300, 0, 100, 65535},
        {"B13 equal", BitmapsMittelnMaskeB13, 100, 51, 9, 9, 75, 9},
        {"B14 small difference", BitmapsMittelnMaskeB14, 120, 0, 2, 1, 109, 2},  // 10 : 1
        {"B14 large difference grows", BitmapsMittelnMaskeB14, 100, 0, 65535, 10000, 99, 65535},
        {"B15 frozen", Mit(BitmapsMittelnMaskeB15, 0.5f), 100, 0, 10, 65535, 0, 65535},
        {"B15 below threshold", Mit(BitmapsMittelnMaskeB15, 0.5f), 100, 51, 10, 20, 75, 15},
        {"B21 ramp", Mit<const std::vector<float>&>(BitmapsMittelnMaskeB21, ramp), 100, 0, 3, 1, 75,
         3},
        {"B22 small masks", BitmapsMittelnMaskeB22, 100, 51, 50, 60, 75, 60},
        {"B24 b above a keeps", Mit<const std::vector<float>&>(BitmapsMittelnMaskeB24, ramp), 100,
         0, 1, 2, 0, 2},
        {"B24 copies", Mit<const std::vector<float>&>(BitmapsMittelnMaskeB24, ramp), 100, 0, 2, 2,
         100, 2},
        {"B25 far above copies", BitmapsMittelnMaskeB25, 100, 0, 20000, 100, 100, 20000},
        {"B25 masks 0", BitmapsMittelnMaskeB25, 100, 51, 0, 0, 75, 0},
        {"B26 a above b", BitmapsMittelnMaskeB26, 100, 0, 2, 0, 83, 2},  // 5 : 1
        {"B27 wraps", BitmapsMittelnMaskeB27, 100, 0, 65533, 0, 83, 2},  // e = 2: 5 : 1
        {"C0 copy", BitmapsMittelnMaskeC0, 100, 0, 2, 1, 100, 2},
        {"C0 keep", BitmapsMittelnMaskeC0, 100, 0, 1, 1, 0, 1},
        {"C1 within threshold", Mit(BitmapsMittelnMaskeC1, 0.5f), 100, 0, 10, 30, 33,
         30},  // 10 : 20
        {"C1 masks 0", Mit(BitmapsMittelnMaskeC1, 0.0f), 100, 51, 0, 0, 75, 0},
        {"D0 above threshold", Mit(BitmapsMittelnMaskeD0, 0.0f), 100, 0, 1, 65535, 100, 65535},
        {"D0 frozen", Mit(BitmapsMittelnMaskeD0, 0.5f), 100, 0, 1, 65535, 0, 65535},
        {"D1 grows on copy", Mit(BitmapsMittelnMaskeD1, 0.0f), 100, 0, 60000, 1, 100, 65535},
        {"D1 below threshold", Mit(BitmapsMittelnMaskeD1, 0.5f), 100, 0, 0, 0, 50, 0},
        {"D2 frozen", Mit(BitmapsMittelnMaskeD2, 0.0f), 100, 0, 10, 65535, 0, 65535},
        {"D2 grows", Mit(BitmapsMittelnMaskeD2, 0.0f), 100, 0, 60000, 60001, 0, 65535},
        {"D2 low masks", Mit(BitmapsMittelnMaskeD2, 0.5f), 100, 51, 10, 20, 75, 15},
    };
    for (const auto& c : cases) {
        const Ergebnis r = Lauf(c.m, c.s, c.d, c.a, c.b);
        EXPECT_EQ(r.code, 0) << c.name;
        EXPECT_EQ(r.d, c.expectedD) << c.name;
        EXPECT_EQ(r.b, c.expectedB) << c.name;
    }
}

TEST(BildZweiMaske, ThreeImageForm) {
    // Per pixel: mask 0 keeps the side with the linear weight; 65535 the squared side.
    const TIEBitmap src = Bild(3, 1, ie24RGB, {200, 200, 200, 200, 200, 200, 200, 200, 200});
    const TIEBitmap mask = Bild(3, 1, ie16g, {0, 65535, 256});
    TIEBitmap q = Flach(3, 1, ie24RGB, 10), z = Flach(3, 1, ie24RGB, 10);
    ASSERT_EQ(BitmapsMittelnMaskeQ2(src, q, mask), 0);
    ASSERT_EQ(BitmapsMittelnMaskeZ2(src, z, mask), 0);
    // m = 256: m * m = 65536 against 65279.
    EXPECT_EQ(Samples(q), (std::vector<double>{10, 10, 10, 200, 200, 200, 105, 105, 105}));
    EXPECT_EQ(Samples(z), (std::vector<double>{200, 200, 200, 10, 10, 10, 104, 104, 104}));

    // Any mask format is accepted (converted on a copy); other sizes are refused.
    TIEBitmap zero8 = Flach(3, 1, ie8g, 0);
    TIEBitmap d = Flach(3, 1, ie24RGB, 10);
    // A zero mask makes Z2 copy the source, as for pixel 0 above.
    ASSERT_EQ(BitmapsMittelnMaskeZ2(src, d, zero8), 0);
    EXPECT_TRUE(Gleich(d, src));
    EXPECT_EQ(zero8.PixelFormat(), ie8g);
    d = Flach(3, 1, ie24RGB, 10);
    // Taller, wider and narrower masks each get the mask code, while a destination of the wrong
    // size or format gets the general codes.
    EXPECT_EQ(BitmapsMittelnMaskeZ2(src, d, Flach(3, 2, ie16g, 0)), ERR_MASKEDIMENSIONENDIFFERENT);
    EXPECT_EQ(BitmapsMittelnMaskeQ2(src, d, Flach(4, 1, ie16g, 0)), ERR_MASKEDIMENSIONENDIFFERENT);
    EXPECT_EQ(BitmapsMittelnMaskeQ2(src, d, Flach(2, 1, ie16g, 0)), ERR_MASKEDIMENSIONENDIFFERENT);
    TIEBitmap wide = Flach(4, 1, ie24RGB, 10);
    EXPECT_EQ(BitmapsMittelnMaskeZ2(src, wide, mask), ERR_DIMENSIONENDIFFERENT);
    TIEBitmap grey = Flach(3, 1, ie8g, 10);
    EXPECT_EQ(BitmapsMittelnMaskeZ2(src, grey, mask), ERR_PIXELFORMATFALSCH);
    // None of the refused calls changed d.
    EXPECT_TRUE(Gleich(d, Flach(3, 1, ie24RGB, 10)));
}

TEST(BildZweiMaske, FourImageChecksInOrder) {
    const TIEBitmap s = Flach(2, 2, ie24RGB, 100), m = Flach(2, 2, ie16g, 5);
    const Member members[] = {BitmapsMittelnMaskeB00, BitmapsMittelnMaskeC0,
                              Mit(BitmapsMittelnMaskeD2, 0.1f)};
    for (const auto& member : members) {
        TIEBitmap d = Flach(2, 2, ie24RGB, 0), dm = Flach(2, 2, ie16g, 1);
        TIEBitmap m8 = Flach(2, 2, ie8g, 5), d8 = Flach(2, 2, ie8g, 0),
                  dWide = Flach(3, 2, ie24RGB, 0);
        TIEBitmap dm8 = Flach(2, 2, ie8g, 1);
        // Every argument but s is wrong here, and the source mask format is reported first. Each
        // following call fixes one more argument, so the checks run in this order: source mask
        // format, destination mask format, source format, destination format, image size, then
        // mask size.
        EXPECT_EQ(member(s, d8, m8, dm8), ERR_QUELLMASKEPIXELFORMATFALSCH);
        EXPECT_EQ(member(s, d8, m, dm8), ERR_ZIELMASKEPIXELFORMATFALSCH);
        EXPECT_EQ(member(d8, d8, m, dm), ERR_QUELLPIXELFORMATFALSCH);
        EXPECT_EQ(member(s, d8, m, dm), ERR_ZIELPIXELFORMATFALSCH);
        EXPECT_EQ(member(s, dWide, m, dm), ERR_DIMENSIONENDIFFERENT);
        // Masks that do not cover the images are refused, never read past.
        TIEBitmap small = Flach(2, 1, ie16g, 1);
        EXPECT_EQ(member(s, d, small, dm), ERR_MASKEDIMENSIONENDIFFERENT);
        EXPECT_EQ(member(s, d, m, small), ERR_MASKEDIMENSIONENDIFFERENT);
        EXPECT_TRUE(Gleich(d, Flach(2, 2, ie24RGB, 0)));
        EXPECT_TRUE(Gleich(dm, Flach(2, 2, ie16g, 1)));
        EXPECT_TRUE(Gleich(small, Flach(2, 1, ie16g, 1)));
    }
    // Larger masks are fine, except for C0, which wants the destination's size exactly.
    TIEBitmap d = Flach(2, 2, ie24RGB, 0), big = Flach(3, 3, ie16g, 9), dm = Flach(2, 2, ie16g, 1);
    EXPECT_EQ(BitmapsMittelnMaskeB00(s, d, big, dm), 0);
    EXPECT_EQ(BitmapsMittelnMaskeC0(s, d, big, dm), ERR_MASKEDIMENSIONENDIFFERENT);
}

TEST(BildZweiMaske, TablesAndParametersThatWouldReadOutOfRange) {
    const TIEBitmap s = Flach(2, 2, ie24RGB, 100), m = Flach(2, 2, ie16g, 5);
    TIEBitmap d = Flach(2, 2, ie24RGB, 0), dm = Flach(2, 2, ie16g, 1);
    // 16-bit masks index 0 .. 65535, so tables need 65536 entries. One entry short is refused for
    // B20, B21 and either table of B23, and B12 refuses a parameter of 0 with the same code.
    const std::vector<float> shortTable(65535, 1.0f), full(65536, 1.0f);
    EXPECT_EQ(BitmapsMittelnMaskeB20(s, d, m, dm, shortTable), ERR_FILTERARRAYDIMENSIONFALSCH);
    EXPECT_EQ(BitmapsMittelnMaskeB21(s, d, m, dm, shortTable), ERR_FILTERARRAYDIMENSIONFALSCH);
    EXPECT_EQ(BitmapsMittelnMaskeB23(s, d, m, dm, full, shortTable),
              ERR_FILTERARRAYDIMENSIONFALSCH);
    EXPECT_EQ(BitmapsMittelnMaskeB12(s, d, m, dm, 0), ERR_FILTERARRAYDIMENSIONFALSCH);
    EXPECT_TRUE(Gleich(d, Flach(2, 2, ie24RGB, 0)));

    // Weight sums of zero or less keep the destination pixel.
    EXPECT_EQ(BitmapsMittelnMaskeB21(s, d, m, dm, std::vector<float>(65536, -1.0f)), 0);
    EXPECT_TRUE(Gleich(d, Flach(2, 2, ie24RGB, 0)));

    // B20: weights from the table rescaled to 10 .. t[65535] / 1000, truncated.
    std::vector<float> t(65536, 0.0f);
    t[65535] = 50000.0f;  // u = 10 everywhere but u[65535] = 50
    TIEBitmap s2 = Flach(1, 1, ie24RGB, 100), d2 = Flach(1, 1, ie24RGB, 40);
    TIEBitmap a2 = Flach(1, 1, ie16g, 65535), b2 = Flach(1, 1, ie16g, 3);
    ASSERT_EQ(BitmapsMittelnMaskeB20(s2, d2, a2, b2, t), 0);
    EXPECT_EQ(Samples(d2)[0], 90);  // (100 * 50 + 40 * 10) / 60
    EXPECT_EQ(Samples(b2)[0], 65535);
    a2 = Flach(1, 1, ie16g, 3);
    b2 = Flach(1, 1, ie16g, 65535);
    // With the masks swapped, the source weight u[3] = 10 is below the destination weight u[65535]
    // = 50, so d2 keeps 90 and b2 keeps 65535.
    ASSERT_EQ(BitmapsMittelnMaskeB20(s2, d2, a2, b2, t), 0);  // wa < wb: nothing
    EXPECT_EQ(Samples(d2)[0], 90);
    EXPECT_EQ(Samples(b2)[0], 65535);
}

TEST(BildZweiMaske, FloatMaskMembers) {
    TIEBitmap s = Flach(1, 1, ie24RGB, 100), d = Flach(1, 1, ie24RGB, 51);
    TIEBitmap a = Flach(1, 1, ie32f, 0.0), b = Flach(1, 1, ie32f, 0.0);
    // Zero float masks give the plain mean (100 + 51) / 2 = 75 and leave b at 0.
    ASSERT_EQ(BitmapsMittelnMaskeB00_f1(s, d, a, b), 0);
    EXPECT_EQ(Samples(d)[0], 75);
    EXPECT_EQ(Samples(b)[0], 0.0);

    // ws = 96, wd = 104 x 0.25 = 26: floor((0 * 26 + 100 * 96) / 122) = 78.
    d = Flach(1, 1, ie24RGB, 0);
    a = Flach(1, 1, ie32f, 1.0);
    b = Flach(1, 1, ie32f, 0.5);
    ASSERT_EQ(BitmapsMittelnMaskeB00_f1(s, d, a, b), 0);
    EXPECT_EQ(Samples(d)[0], 78);
    EXPECT_FLOAT_EQ(Samples(b)[0], 0.867f);  // min(1, min(1, 0.3 + 0.55) * 1.02)

    // The first float member converts a destination of another format to ie24RGB.
    TIEBitmap g = Flach(1, 1, ie8g, 51);
    a = Flach(1, 1, ie32f, 0.0);
    b = Flach(1, 1, ie32f, 0.0);
    ASSERT_EQ(BitmapsMittelnMaskeB00_f1(s, g, a, b), 0);
    EXPECT_EQ(g.PixelFormat(), ie24RGB);
    EXPECT_EQ(Samples(g)[0], 75);

    // Masks must be float.
    TIEBitmap m16 = Flach(1, 1, ie16g, 0);
    // f1 checks the source mask's format and f2 the destination mask's, so a 16-bit mask in either
    // place is refused.
    EXPECT_EQ(BitmapsMittelnMaskeB00_f1(s, d, m16, b), ERR_QUELLMASKEPIXELFORMATFALSCH);
    EXPECT_EQ(BitmapsMittelnMaskeB00_f2(s, d, a, m16), ERR_ZIELMASKEPIXELFORMATFALSCH);

    // f2: wd = 1.04 x 0.25 = 0.26, ws = 0.96: floor(100 * 0.96 / 1.22) = 78; b = min(1, 0.5 + 0.3).
    d = Flach(1, 1, ie24RGB, 0);
    a = Flach(1, 1, ie32f, 1.0);
    b = Flach(1, 1, ie32f, 0.5);
    ASSERT_EQ(BitmapsMittelnMaskeB00_f2(s, d, a, b), 0);
    EXPECT_EQ(Samples(d)[0], 78);
    EXPECT_FLOAT_EQ(Samples(b)[0], 0.8f);
}

TEST(BildZweiMaske, EveryPixelUsesItsOwnMasks) {
    const TIEBitmap s = Flach(3, 2, ie24RGB, 100);
    TIEBitmap d = Flach(3, 2, ie24RGB, 0);
    const TIEBitmap a = Bild(3, 2, ie16g, {5, 0, 5, 0, 5, 0});
    TIEBitmap b = Bild(3, 2, ie16g, {0, 5, 0, 5, 0, 5});
    // C0 copies the source where a is above b (a 5, b 0) and keeps the destination where it is
    // not. A copy also sets b to a, so b ends at 5 everywhere.
    ASSERT_EQ(BitmapsMittelnMaskeC0(s, d, a, b), 0);
    EXPECT_EQ(Samples(d), (std::vector<double>{100, 100, 100, 0, 0, 0, 100, 100, 100, 0, 0, 0, 100,
                                               100, 100, 0, 0, 0}));
    EXPECT_EQ(Samples(b), (std::vector<double>{5, 5, 5, 5, 5, 5}));
}
