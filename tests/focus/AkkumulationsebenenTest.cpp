// Float accumulation planes: adders, conversions back to images and the plane-mass helpers.
#include "focus/Akkumulationsebenen.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "focus/DetailTestBilder.h"

using namespace detailtest;

namespace {

struct Ebenen {
    TIEBitmap r, g, b, w;
    Ebenen(int W, int H) {
        for (TIEBitmap* p : {&r, &g, &b, &w}) {
            p->Allocate(W, H, ie32f);
            p->Fill(0.0);
        }
    }
};

float F(const TIEBitmap& p, int x, int y) { return p.Row<float>(y)[x]; }

TEST(Akkumulationsebenen, AddersAndTheirRange) {
    struct Fall {
        std::string name;
        bool gewichtet;
        float w;
        TEbenenSpanne erwartet;
    };
    const std::vector<Fall> faelle = {
        {"unweighted", false, 1.0f, {1.0f, 1.0f}},
        {"weight 0.5", true, 0.5f, {0.5f, 0.5f}},
    };
    TIEBitmap img = Flach(3, 2, 100, ie24RGB);
    Setze(img, 1, 1, 2, 40);  // R of pixel (1, 1)
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        Ebenen e(3, 2);
        const TEbenenSpanne s = f.gewichtet ? BFAddto32f(img, e.r, e.g, e.b, e.w, f.w)
                                            : BFAddto32f(img, e.r, e.g, e.b, e.w);
        EXPECT_EQ(s, f.erwartet);
        EXPECT_FLOAT_EQ(F(e.r, 1, 1), 40.0f * f.w);
        EXPECT_FLOAT_EQ(F(e.g, 1, 1), 100.0f * f.w);
    }
    // Another format adds nothing and returns the start pair.
    Ebenen e(3, 2);
    TIEBitmap grau(3, 2, ie16g);
    grau.Fill(7);
    const TEbenenSpanne s = BFAddto32f(grau, e.r, e.g, e.b, e.w);
    EXPECT_EQ(s[0], FLT_MAX);
    EXPECT_EQ(s[1], 0.0f);
    EXPECT_EQ(F(e.w, 2, 1), 0.0f);
    // Planes smaller than the image: nothing.
    Ebenen klein(2, 2);
    EXPECT_EQ(BFAddto32f(img, klein.r, klein.g, klein.b, klein.w)[0], FLT_MAX);
    BFAddto32feinfach(img, klein.r, klein.g, klein.b);
    EXPECT_EQ(F(klein.r, 1, 1), 0.0f);
}

TEST(Akkumulationsebenen, PlainSumsScaledToTheBrightestSample) {
    TIEBitmap img = Flach(2, 2, 50, ie24RGB);
    Setze(img, 1, 0, 2, 200);  // R of pixel (1, 0): the brightest
    Ebenen e(2, 2);
    BFAddto32feinfach(img, e.r, e.g, e.b);
    BFAddto32feinfach(img, e.r, e.g, e.b);
    TIEBitmap out, out24;
    BFGetBitmapfromrgb48(out, e.r, e.g, e.b);
    ASSERT_EQ(out.PixelFormat(), ie48RGB);
    EXPECT_EQ(S(out, 1, 0, 0), 65534);      // 400 x float(65535 / 400) rounds below 65535
    EXPECT_EQ(S(out, 0, 0, 1), 65535 / 4);  // floor(100 x 65535 / 400)
    BFGetBitmapfromrgb24(out24, e.r, e.g, e.b);
    EXPECT_EQ(S(out24, 1, 0, 2), 255);
    EXPECT_EQ(S(out24, 0, 1, 0), 63);
    Ebenen null(2, 2);
    BFGetBitmapfromrgb24(out24, null.r, null.g, null.b);
    EXPECT_EQ(S(out24, 1, 0, 2), 0);
}

// The factor top / M and each product are single precision; a double product would give one
// level more in these cases.
TEST(Akkumulationsebenen, PlainSumsScaleInSinglePrecision) {
    struct Fall {
        float m, probe;
        int erwartet48, erwartet24;
    };
    const Fall faelle[] = {
        {11.0f, 11.0f, 65534, 255},
        {7.0f, 7.0f, 65535, 254},
        {400.0f, 200.0f, 32767, 127},
        {11.0f, 0.0f, 0, 0},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(testing::Message() << "M " << f.m << ", sample " << f.probe);
        Ebenen e(2, 1);
        e.g.Row<float>(0)[1] = f.m;
        e.b.Row<float>(0)[0] = f.probe;
        TIEBitmap out, out24;
        BFGetBitmapfromrgb48(out, e.r, e.g, e.b);
        BFGetBitmapfromrgb24(out24, e.r, e.g, e.b);
        EXPECT_EQ(S(out, 0, 0, 2), f.erwartet48);
        EXPECT_EQ(S(out24, 0, 0, 0), f.erwartet24);  // blue is byte 0 of ie24RGB
    }
}

TEST(Akkumulationsebenen, WeightedMeanBack) {
    Ebenen e(2, 1);
    e.r.Row<float>(0)[0] = 50.0f;
    e.w.Row<float>(0)[0] = 0.5f;   // below 1 still divides
    e.r.Row<float>(0)[1] = 50.0f;  // weight 0 gives 0
    TIEBitmap out = Flach(2, 1, 9);
    BFGetBitmapfromGewicht(out, e.r, e.g, e.b, e.w);
    EXPECT_EQ(S(out, 0, 0, 0), 100);
    EXPECT_EQ(S(out, 1, 0, 0), 0);
    TIEBitmap out24 = Flach(2, 1, 9, ie24RGB);
    e.r.Row<float>(0)[0] = 1000.0f;
    BFGetBitmapfromGewicht(out24, e.r, e.g, e.b, e.w);
    EXPECT_EQ(S(out24, 0, 0, 2), 255);
    TIEBitmap gross = Flach(3, 1, 9);
    BFGetBitmapfromGewicht(gross, e.r, e.g, e.b, e.w);  // planes too small: unchanged
    EXPECT_EQ(S(gross, 0, 0), 9);
}

TEST(Akkumulationsebenen, ThreeByThreeWeightsOfAUniformImage) {
    const TIEBitmap img = Flach(8, 7, 80, ie24RGB);
    Ebenen e1(8, 7), ew(8, 7);
    TIEBitmap n(8, 7, ie32f);
    n.Fill(0.0);
    const TEbenenSpanne s = BFGewichte1133to32f(img, e1.r, e1.g, e1.b, ew.r, ew.g, ew.b, n, ew.w);
    EXPECT_FLOAT_EQ(s[0], 0.1f);
    EXPECT_FLOAT_EQ(s[1], 0.1f);
    ASSERT_EQ(ew.w.Width(), 8);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 8; ++x) {
            EXPECT_FLOAT_EQ(F(ew.w, x, y), 0.1f);
            EXPECT_FLOAT_EQ(F(ew.r, x, y), 8.0f);
            EXPECT_FLOAT_EQ(F(e1.b, x, y), 80.0f);
            EXPECT_FLOAT_EQ(F(n, x, y), 1.0f);
        }
}

TEST(Akkumulationsebenen, PlaneMass) {
    // 32 x 24 plane: reduced 4 x 3; mass in block column 2 and block row 1.
    TIEBitmap p(32, 24, ie32f);
    p.Fill(0.0);
    for (int y = 8; y < 16; ++y)
        for (int x = 16; x < 24; ++x) p.Row<float>(y)[x] = 1.0f;
    const auto zx = getZentrumMaskex(p);
    EXPECT_EQ(zx[0], 16);
    EXPECT_EQ(zx[1], 8);
    EXPECT_FLOAT_EQ(getSummeMaske(p, 0, 0, 31, 23), 1.0f);
    // Corners outside the plane are brought into it.
    EXPECT_FLOAT_EQ(getSummeMaske(p, -50, -50, 5000, 5000), 1.0f);
    EXPECT_FLOAT_EQ(getSummeMaske(p, 24, 0, 31, 23), 0.0f);
    // An odd-sized plane whose last reduced row is cut off: y1 / 8 would pass it.
    TIEBitmap q(20, 20, ie32f);
    q.Fill(1.0);
    EXPECT_FLOAT_EQ(getSummeMaske(q, 0, 0, 19, 19), 4.0f);
    // 3 x 3 window: needs 5 reduced rows.
    TIEBitmap g(48, 40, ie32f);
    g.Fill(0.0);
    g.Row<float>(26)[30] = 5.0f;  // block (3, 3)
    const auto z = getZentrumMaske(g);
    EXPECT_EQ(z[0], 16);  // first window whose sum is largest: centre (2, 2)
    EXPECT_EQ(z[1], 16);
    const auto keine = getZentrumMaske(p);
    EXPECT_EQ(keine[0], 0);
    EXPECT_EQ(keine[1], 0);
}

}  // namespace
