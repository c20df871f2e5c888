#include "imaging/twoimage/BildZweiGewichtet.h"

#include <gtest/gtest.h>

#include <functional>

#include "BildZweiTestHilfen.h"
#include "foundation/Konstanten.h"

using namespace zwei_test;

namespace {

// Checkerboard of lo and hi: every 2 x 2 block has contrast.
TIEBitmap Schach(int w, int h, TIEPixelFormat f, double lo, double hi) {
    std::vector<double> v;
    const int c = KanaeleVon(f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < c; ++k) v.push_back((x + y) % 2 ? hi : lo);
    return Bild(w, h, f, v);
}

// Irregular texture: neighbours at every distance differ.
TIEBitmap Rauschen(int w, int h, TIEPixelFormat f) {
    std::vector<double> v;
    uint32_t r = 12345;
    for (int i = 0; i < w * h * KanaeleVon(f); ++i) {
        r = r * 1664525u + 1013904223u;
        v.push_back(r >> 24);
    }
    return Bild(w, h, f, v);
}

}  // namespace

TEST(BildZweiGewichtet, BlockMergesTakeTheSourceWhereItHasMoreContrast) {
    using Op = std::function<void(const TIEBitmap&, TIEBitmap&, float)>;
    struct Case {
        const char* name;
        Op op;
        bool mean;
    };
    const Case cases[] = {{"Gk", BitmapsMittelnGk, false},
                          {"Gkv", BitmapsMittelnGkv, false},
                          {"Gm", BitmapsMittelnGm, true}};
    for (TIEPixelFormat f : {ie8g, ie24RGB, ie16g, ie48RGB, ie32f}) {
        const double hi = f == ie32f ? 1.0 : 100.0;
        for (const auto& c : cases) {
            const TIEBitmap src = Schach(7, 6, f, 0, hi);
            TIEBitmap srcCopy;
            srcCopy.Assign(src);
            // A flat destination loses everywhere, whatever f. (The image is large enough
            // for the mirror border to reach every border pixel.)
            TIEBitmap d = Flach(7, 6, f, hi / 2);
            c.op(src, d, 50.0f);
            if (c.mean) {
                const TIEBitmap expected =
                    Schach(7, 6, f, f == ie32f ? 0.25 : 25, f == ie32f ? 0.75 : 75);
                EXPECT_TRUE(Gleich(d, expected)) << c.name << " " << f;
            } else {
                EXPECT_TRUE(Gleich(d, src)) << c.name << " " << f;
            }
            EXPECT_TRUE(Gleich(src, srcCopy)) << c.name;

            // A flat source never wins; equal contrast keeps the destination for f = 0.
            TIEBitmap d2 = Schach(7, 6, f, hi, 0);
            c.op(Flach(7, 6, f, 7), d2, -1.0f);
            EXPECT_TRUE(Gleich(d2, Schach(7, 6, f, hi, 0))) << c.name;
            c.op(src, d2, 0.0f);
            EXPECT_TRUE(Gleich(d2, Schach(7, 6, f, hi, 0))) << c.name;
            // Below -1 even a flat source wins over a textured destination.
            c.op(Flach(7, 6, f, 0), d2, -2.0f);
            EXPECT_FALSE(Gleich(d2, Schach(7, 6, f, hi, 0))) << c.name;
        }
    }
}

TEST(BildZweiGewichtet, DisjointBlocksAreAnchoredOutsideTheImage) {
    // Source texture only in image columns 1 and 2 of row 0/1: with the grid starting five
    // pixels outside, columns 1 and 2 form one block.
    const TIEBitmap src = Bild(4, 2, ie8g, {0, 90, 10, 0, 0, 20, 80, 0});
    TIEBitmap d = Flach(4, 2, ie8g, 0);
    BitmapsMittelnGk(src, d, 0.0f);
    EXPECT_EQ(Samples(d), (std::vector<double>{0, 90, 10, 0, 0, 20, 80, 0}));
}

TEST(BildZweiGewichtet, SlidingMeanOnColourImagesWithIndexMap) {
    const TIEBitmap src = Schach(4, 4, ie24RGB, 0, 100);
    TIEBitmap d = Flach(4, 4, ie24RGB, 50);
    TIEBitmap index = Flach(4, 4, ie8g, 0);
    ASSERT_EQ(BitmapsMittelnGmvHMAP(src, d, index, 0.0f, 0x1234), 0);
    EXPECT_EQ(index.PixelFormat(), ie16g);
    EXPECT_EQ(index.Width(), 4);
    for (double v : Samples(index)) EXPECT_EQ(v, 0x1234);
    for (double v : Samples(d)) EXPECT_NE(v, 50);

    TIEBitmap d2 = Flach(4, 4, ie24RGB, 50);
    ASSERT_EQ(BitmapsMittelnGmv(src, d2, 0.0f), 0);
    EXPECT_TRUE(Gleich(d, d2));

    TIEBitmap tall = Flach(4, 5, ie24RGB, 1), grey = Flach(4, 4, ie8g, 1),
              smallMap = Flach(3, 4, ie16g, 0);
    EXPECT_EQ(BitmapsMittelnGmv(src, tall, 0.0f), ERR_DIMENSIONENDIFFERENT);
    EXPECT_EQ(BitmapsMittelnGmv(src, grey, 0.0f), ERR_PIXELFORMATFALSCH);
    EXPECT_EQ(BitmapsMittelnGmvHMAP(src, d2, smallMap, 0.0f, 1), ERR_DIMENSIONENDIFFERENT);
    EXPECT_TRUE(Gleich(grey, Flach(4, 4, ie8g, 1)));
}

TEST(BildZweiGewichtet, ConePatchesFollowTheMeasureMap) {
    const TIEBitmap src = Rauschen(12, 12, ie24RGB);
    for (int k : {1, 2, 3, 5}) {
        // A measure map at 65535 stops all stamping for f >= 0.
        TIEBitmap d = Flach(12, 12, ie24RGB, 100);
        TIEBitmap full = Flach(12, 12, ie16g, 65535);
        ASSERT_EQ(BitmapsMittelnGmcpp(src, d, 0.0f, k, full), 0);
        EXPECT_TRUE(Gleich(d, Flach(12, 12, ie24RGB, 100))) << k;
        EXPECT_TRUE(Gleich(full, Flach(12, 12, ie16g, 65535))) << k;

        // From an empty map the textured source wins and the map records the measure.
        TIEBitmap m = Flach(12, 12, ie16g, 0);
        ASSERT_EQ(BitmapsMittelnGmcpp(src, d, 0.0f, k, m), 0);
        // (A cone of width 1 has no weight above 0 and changes no pixel.)
        if (k > 1) {
            EXPECT_FALSE(Gleich(d, Flach(12, 12, ie24RGB, 100))) << k;
        }
        EXPECT_FALSE(Gleich(m, Flach(12, 12, ie16g, 0))) << k;
        for (double v : Samples(m)) EXPECT_LE(v, 12240) << k;

        TIEBitmap d2 = Flach(12, 12, ie24RGB, 100), m2 = Flach(12, 12, ie16g, 0),
                  index = Flach(12, 12, ie16g, 0);
        ASSERT_EQ(BitmapsMittelnGmcppHMap(src, d2, 0.0f, k, index, m2, 7), 0);
        if (k > 1) {
            EXPECT_FALSE(Gleich(d2, Flach(12, 12, ie24RGB, 100))) << k;
        }
        for (double v : Samples(m2)) EXPECT_LE(v, 6120) << k;
        // The index is written wherever the measure was.
        const auto mv = Samples(m2), iv = Samples(index);
        for (size_t i = 0; i < mv.size(); ++i) EXPECT_EQ(iv[i], mv[i] > 0 ? 7 : 0) << k;
    }
}

TEST(BildZweiGewichtet, ConePatchErrors) {
    const TIEBitmap src = Flach(6, 6, ie24RGB, 1);
    TIEBitmap d = Flach(6, 6, ie24RGB, 2), m = Flach(6, 6, ie16g, 0), small = Flach(5, 6, ie16g, 0);
    TIEBitmap wide = Flach(7, 6, ie24RGB, 2), grey = Flach(6, 6, ie8g, 2);
    EXPECT_EQ(BitmapsMittelnGmcpp(src, wide, 0.0f, 3, m), ERR_DIMENSIONENDIFFERENT);
    EXPECT_EQ(BitmapsMittelnGmcpp(src, grey, 0.0f, 3, m), ERR_PIXELFORMATFALSCH);
    EXPECT_EQ(BitmapsMittelnGmcpp(src, d, 0.0f, 3, small), ERR_DIMENSIONENDIFFERENT);
    EXPECT_EQ(BitmapsMittelnGmcppHMap(src, d, 0.0f, 3, small, m, 1), ERR_DIMENSIONENDIFFERENT);
    EXPECT_EQ(BitmapsMittelnGmcpp(src, d, 0.0f, 0, m), ERR_FILTERARRAYDIMENSIONFALSCH);
    EXPECT_TRUE(Gleich(d, Flach(6, 6, ie24RGB, 2)));
}
