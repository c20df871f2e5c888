#include "imaging/filter/FilterMedianSobel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "imaging/filter/FilterTestHilfe.h"

using namespace filter_test;
using Kern = std::vector<std::vector<int>>;

namespace {

// Ramp image: value step * x in every row.
TIEBitmap Rampe(TIEPixelFormat f, int w, int h, double start, double step) {
    TIEBitmap b(w, h, f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < Kanaele(f); ++c) Setze(b, x * Kanaele(f) + c, y, start + step * x);
    return b;
}

}  // namespace

TEST(FilterMedianSobel, LinInt33MeanClampAndShortKernel) {
    const TIEBitmap src = Zufall(9, 7, ie8g, 5);
    const Kern ones{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    TIEBitmap out;
    BitmapFilterLinInt33(src, out, ones);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) {
            int sum = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int yy = y + dy < 0 ? 1 : y + dy >= 7 ? 5 : y + dy;  // row -1 reads row 1
                    const int xx = x + dx < 0 ? 1 : x + dx >= 9 ? 7 : x + dx;
                    sum += static_cast<int>(Wert(src, xx, yy));
                }
            EXPECT_EQ(Wert(out, x, y), sum / 9) << x << "," << y;
        }
    BitmapFilterLinInt33(src, out, Kern{{1, 1, 1}, {1, 1, 1}});
    EXPECT_TRUE(Gleich(out, src));
    BitmapFilterLinInt33(src, out, Kern{{1, 1, 1}, {1, 1}, {1, 1, 1}});
    EXPECT_TRUE(Gleich(out, src));
    // Results clamp to 0 .. 65535; the region keeps the rest. Step: 0 in columns 0..1,
    // 60000 from column 2; kernel (-1 0 2) in the middle row, sum 1.
    TIEBitmap w(5, 5, ie16g);
    for (int y = 0; y < 5; ++y)
        for (int x = 2; x < 5; ++x) w.Row<uint16_t>(y)[x] = 60000;
    const Kern step{{0, 0, 0}, {-1, 0, 2}, {0, 0, 0}};
    BitmapFilterLinInt33(w, out, step);
    EXPECT_EQ(out.Row<uint16_t>(2)[1], 65535);  // 2 * 60000 - 0
    EXPECT_EQ(out.Row<uint16_t>(2)[3], 60000);  // 2 * 60000 - 60000
    const Kern back{{0, 0, 0}, {2, 0, -1}, {0, 0, 0}};
    BitmapFilterLinInt33(w, out, back);
    EXPECT_EQ(out.Row<uint16_t>(2)[2], 0);  // 0 - 60000 clamps to 0
    BitmapFilterLinInt33(w, out, 0, 0, 2, 0, back);
    EXPECT_EQ(out.Row<uint16_t>(2)[2], 60000);  // outside the region
}

TEST(FilterMedianSobel, SobelResponses) {
    struct Case {
        TIEPixelFormat f;
        double start, step;
        int inner;
    };
    const Case cases[] = {{ie8g, 0, 10, 80},
                          {ie8g, 200, -10, 0},
                          {ie24RGB, 0, 10, 80},
                          {ie16g, 0, 1000, 8000},
                          {ie48RGB, 0, 1000, 8000}};
    for (const Case& c : cases) {
        TIEBitmap img = Rampe(c.f, 8, 6, c.start, c.step);
        BitmapFilterSobelX(img);
        ASSERT_EQ(img.Width(), 8);
        const int C = Kanaele(c.f);
        for (int y = 0; y < 6; ++y) {
            EXPECT_EQ(Wert(img, 0, y), 0);  // mirrored neighbours are equal
            EXPECT_EQ(Wert(img, 7 * C, y), 0);
            for (int x = 1; x < 7; ++x) EXPECT_EQ(Wert(img, x * C, y), c.inner) << c.f << " " << x;
        }
    }
    // ie32f keeps the absolute response in both directions; Y responds to brighter above.
    for (double step : {0.1, -0.1}) {
        TIEBitmap f = Rampe(ie32f, 6, 5, 1.0, step);
        BitmapFilterSobelX(f);
        EXPECT_NEAR(Wert(f, 3, 2), 0.8, 1e-5);
    }
    TIEBitmap v(5, 6, ie8g);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 5; ++x) v.Row<uint8_t>(y)[x] = static_cast<uint8_t>(100 - 10 * y);
    TIEBitmap v2;
    v2.Assign(v);
    BitmapFilterSobelY(v);
    EXPECT_EQ(Wert(v, 2, 2), 80);
    BitmapFilterSobelOptY(v2);
    EXPECT_EQ(Wert(v2, 2, 2), 255);  // 16 * 20 clamped
    TIEBitmap g1(8, 8, ie1g), ref;
    g1.Fill(1);
    ref.Assign(g1);
    BitmapFilterSobelOptX(g1);
    EXPECT_TRUE(Gleich(g1, ref));
}

TEST(FilterMedianSobel, LinIntNxN) {
    const Kern ones5(5, std::vector<int>(5, 1));
    for (double v : {0.5, 1.5}) {
        TIEBitmap f(8, 8, ie32f), out;
        f.Fill(v);
        BitmapFilterLinInt(f, out, ones5);
        EXPECT_NEAR(Wert(out, 4, 4), std::min(v, 1.0), 1e-6);
    }
    // Negative ie32f results are stored (no lower bound); integer results clamp at 0.
    // Kernel: left neighbour minus centre, sum 0.
    const Kern diff{{0, 0, 0}, {1, -1, 0}, {0, 0, 0}};
    TIEBitmap f = Rampe(ie32f, 6, 6, 0.0, 0.1), out;
    BitmapFilterLinInt(f, out, diff);
    EXPECT_NEAR(Wert(out, 2, 2), -0.1, 1e-6);
    TIEBitmap g = Rampe(ie8g, 6, 6, 0.0, 10.0);
    BitmapFilterLinInt(g, out, diff);
    EXPECT_EQ(Wert(out, 2, 2), 0);
    // A row shorter than N, or fewer than 3 rows, gives a copy.
    BitmapFilterLinInt(g, out, Kern{{1, 1, 1}, {1, 1}, {1, 1, 1}});
    EXPECT_TRUE(Gleich(out, g));
    // 4 x 4 block reaches 2 up / left and 1 down / right; matches the 3 x 3 filter on 3 x 3.
    const TIEBitmap src = Zufall(9, 8, ie48RGB, 12);
    TIEBitmap a, b;
    const Kern k3{{1, 2, 1}, {0, 3, 0}, {1, 0, 2}};
    BitmapFilterLinInt(src, a, 1, 1, 7, 6, k3);
    BitmapFilterLinInt33(src, b, 1, 1, 7, 6, k3);
    EXPECT_TRUE(Gleich(a, b));
}

TEST(FilterMedianSobel, Median) {
    TIEBitmap dark(7, 7, ie16g), out;
    dark.Fill(100);
    dark.Row<uint16_t>(3)[3] = 60000;
    BitmapFilterMedian(dark, out, 3);
    EXPECT_EQ(out.Row<uint16_t>(3)[3], 100);
    BitmapFilterMedian(dark, out, 2);
    EXPECT_TRUE(Gleich(out, dark));
    // n = 4: block rows / columns -2 .. 1, the 9th of 16 sorted values.
    TIEBitmap z(4, 4, ie8g);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) z.Row<uint8_t>(y)[x] = static_cast<uint8_t>(1 + x + 4 * y);
    BitmapFilterMedian(z, out, 4);
    std::vector<int> block;
    for (int yy : {0, 1, 2, 3})  // rows 0 .. 3 around (2, 2): 0, 1, 2, 3
        for (int xx : {0, 1, 2, 3}) block.push_back(1 + xx + 4 * yy);
    std::sort(block.begin(), block.end());
    EXPECT_EQ(Wert(out, 2, 2), block[8]);
    // Mirrored edges (row -1 reads row 1): a corner value appears once in its block.
    const TIEBitmap c = Bild(
        ie24RGB, 3,
        {{9, 5, 1, 0, 5, 1, 0, 5, 1}, {0, 5, 1, 0, 5, 1, 0, 5, 1}, {0, 5, 1, 0, 5, 1, 0, 5, 1}});
    BitmapFilterMedian(c, out, 3);
    EXPECT_TRUE(Gleich(out, Bild(ie24RGB, 3,
                                 {{0, 5, 1, 0, 5, 1, 0, 5, 1},
                                  {0, 5, 1, 0, 5, 1, 0, 5, 1},
                                  {0, 5, 1, 0, 5, 1, 0, 5, 1}})));
    TIEBitmap img;
    img.Assign(c);
    BitmapFilterMedianS(img, 2);
    EXPECT_TRUE(Gleich(img, c));
    TIEBitmap g1(5, 5, ie32RGB);
    BitmapFilterMedian(g1, out, 3);
    EXPECT_EQ(out.Width(), 5);
    EXPECT_EQ(out.PixelFormat(), ie32RGB);
}
