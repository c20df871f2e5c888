/*
 * Tests the kernel builders. These include 3 x 3 edge kernels chosen by a direction index, 2D
 * Gaussian kernels in float and in integers, and 16-bit gray maps of a Gaussian, a disc, a cone, a
 * flat-topped cone and a brush. A plot of an array into a 500-row RGB image is also tested. The
 * local helpers read every pixel as uint16_t, so map comparisons cover the size, the format and
 * each 16-bit value.
 */
#include "imaging/filter/FilterKerne.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Each row becomes a vector of its uint16_t values. This reading fits ie16g maps, which every map
// compared here is.
std::vector<std::vector<int>> Pixel16(const TIEBitmap& b) {
    std::vector<std::vector<int>> out;
    for (int y = 0; y < b.Height(); ++y) {
        out.emplace_back();
        for (int x = 0; x < b.Width(); ++x) out.back().push_back(b.Row<uint16_t>(y)[x]);
    }
    return out;
}

bool Gleich(const TIEBitmap& a, const TIEBitmap& b) {
    return a.Width() == b.Width() && a.Height() == b.Height() &&
           a.PixelFormat() == b.PixelFormat() && Pixel16(a) == Pixel16(b);
}

}  // namespace

TEST(FilterKerne, EdgeKernelsAndIndexRules) {
    TKernelInt k;
    getSobel(5, k);  // 5 mod 4 = 1
    EXPECT_EQ(k, (TKernelInt{{-2, -1, 0}, {-1, 0, 1}, {0, 1, 2}}));
    getSobelOptimiert(2, k);
    EXPECT_EQ(k, (TKernelInt{{3, 10, 3}, {0, 0, 0}, {-3, -10, -3}}));
    getKirsch(3, k);
    EXPECT_EQ(k, (TKernelInt{{-3, 5, 5}, {-3, 0, 5}, {-3, -3, -3}}));
    getLaplace(k);
    EXPECT_EQ(k, (TKernelInt{{1, 1, 1}, {1, -8, 1}, {1, 1, 1}}));

    struct Case {
        void (*fn)(int, TKernelInt&);
        int index;
    };
    // The index rules differ between builders: Sobel wraps 5 to 1, but Kirsch 4 and the negative
    // indices are expected to write nothing. A fresh kernel stays all zero, and one pre-filled
    // with 7 keeps its values.
    const Case untouched[] = {{getPrewitt, 5}, {getKirsch, 4}, {getSobel, -1}, {getPrewitt, -2}};
    for (const auto& c : untouched) {
        TKernelInt fresh;
        c.fn(c.index, fresh);
        EXPECT_EQ(fresh, (TKernelInt{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}})) << c.index;
        TKernelInt old{{7, 7, 7}, {7, 7, 7}, {7, 7, 7}};
        c.fn(c.index, old);
        EXPECT_EQ(old[1][1], 7);
    }
}

TEST(FilterKerne, GaussianKernels) {
    TKernelFloat f;
    getGauss2_float(f, 5, 1.0f);
    ASSERT_EQ(f.size(), 5u);
    EXPECT_FLOAT_EQ(f[2][2], 1.0f);
    EXPECT_FLOAT_EQ(f[1][3], f[3][1]);
    TKernelInt k;
    // The integer kernel is scaled so that its centre is the maximum 1000 and its corner is 0.
    getGauss2_int(k, 5, 1.0f, 1000);
    EXPECT_EQ(k[2][2], 1000);
    EXPECT_EQ(k[0][0], 0);
    // The corner g0 * g0 is the minimum: (g1 - g0^2) / (1 - g0^2) * 1000 with g0 = e^-0.72, g1 =
    // e^-0.18.
    EXPECT_EQ(k[2][1], 784);
    // A requested maximum of -5 still gives a centre of 1.
    getGauss2_int(k, 3, 1.0f, -5);  // maximum at least 1
    EXPECT_EQ(k[1][1], 1);

    TIEBitmap m;
    // The even side 4 becomes 5, and 70000 is capped at the 16-bit maximum 65535.
    getGaussMap(m, 4, 70000);
    ASSERT_EQ(m.Width(), 5);
    EXPECT_EQ(m.PixelFormat(), ie16g);
    EXPECT_EQ(m.Row<uint16_t>(2)[2], 65535);
    EXPECT_EQ(m.Row<uint16_t>(0)[0], 0);
    EXPECT_EQ(m.Row<uint16_t>(4)[4], 0);
}

TEST(FilterKerne, DiscAndCone) {
    TIEBitmap d;
    getKreisMap(d, 5, 100);
    const std::vector<std::vector<int>> disc{{0, 0, 0, 0, 0},
                                             {0, 100, 100, 100, 0},
                                             {0, 100, 100, 100, 0},
                                             {0, 100, 100, 100, 0},
                                             {0, 0, 0, 0, 0}};
    EXPECT_EQ(Pixel16(d), disc);
    getKreisMap(d, 4, 90000);  // even side + 1, value capped
    EXPECT_EQ(d.Width(), 5);
    EXPECT_EQ(d.Row<uint16_t>(2)[2], 65535);

    TIEBitmap c;
    getKegelMap(c, 5, 1000);
    EXPECT_EQ(c.Row<uint16_t>(2)[2], 717);
    EXPECT_EQ(c.Row<uint16_t>(4)[4], 151);
    EXPECT_EQ(c.Row<uint16_t>(0)[0], 0);
}

TEST(FilterKerne, FlatToppedConeAndBrush) {
    TIEBitmap a, b;
    // These cases tie the plateau to its neighbours. A plateau of 1.0 gives the disc, and 0.04
    // gives the plain cone. A value of 0 acts as 1, and 70000 acts as 65535.
    getPlattKegelMap(a, 11, 1.0f, 500);
    getKreisMap(b, 11, 500);
    EXPECT_TRUE(Gleich(a, b));
    getPlattKegelMap(a, 11, 0.04f, 500);
    getKegelMap(b, 11, 500);
    EXPECT_TRUE(Gleich(a, b));
    getPlattKegelMap(a, 11, 0.04f, 0);
    getKegelMap(b, 11, 1);
    EXPECT_TRUE(Gleich(a, b));
    getPlattKegelMap(a, 11, 0.04f, 70000);
    getKegelMap(b, 11, 65535);
    EXPECT_TRUE(Gleich(a, b));

    // Plateau 0.5 on n = 21: R = 10.5, e = 2.625; pixels closer than e to (R, R) hold the peak.
    getPlattKegelMap(a, 21, 0.5f, 1000);
    EXPECT_EQ(a.Row<uint16_t>(10)[10], 1000);
    EXPECT_EQ(a.Row<uint16_t>(12)[12], 1000);  // distance 2.12
    const int ring = a.Row<uint16_t>(10)[16];  // distance 5.52: 1000 - round(2.895 * 127.0)
    EXPECT_EQ(ring, 1000 - 368);
    EXPECT_EQ(a.Row<uint16_t>(0)[0], 0);

    // Brush mode 0 is expected to draw the cone and mode 1 the disc, both at 65535.
    setPinsel(a, 21, 0, 65535);
    getKegelMap(b, 21, 65535);
    EXPECT_TRUE(Gleich(a, b));
    setPinsel(a, 21, 1, 65535);
    getKreisMap(b, 21, 65535);
    EXPECT_TRUE(Gleich(a, b));
}

TEST(FilterKerne, PlotFitsThe500RowImage) {
    TIEBitmap img;  // fresh: height 0 before the call
    // The width is the element count plus 2 (4 + 2 = 6), and the height is 500 whatever the values
    // are.
    filterToMap(std::vector<int>{5, 0, 10, 5}, img, 0x000000, 0x0000FF);
    ASSERT_EQ(img.Width(), 6);
    ASSERT_EQ(img.Height(), 500);
    EXPECT_EQ(img.PixelFormat(), ie24RGB);
    // Value 0 -> row 3, value 10 -> row 496, value 5 -> row 249; element 0 is not drawn.
    auto red = [&](int x, int y) { return img.ScanLine(y)[3 * x + 2]; };
    EXPECT_EQ(red(1, 3), 255);
    EXPECT_EQ(red(1, 2), 255);
    EXPECT_EQ(red(2, 496), 255);
    EXPECT_EQ(red(3, 497), 255);
    EXPECT_EQ(red(3, 249), 255);
    EXPECT_EQ(img.ScanLine(3)[3 * 1], 0);  // blue byte stays background
    EXPECT_EQ(red(0, 249), 0);             // only the dot of element 1 reaches column 0
    EXPECT_EQ(red(0, 2), 255);

    TIEBitmap f;
    // For floats, 1.0 maps to 2000, and three elements give a width of 5.
    filterToMap(std::vector<float>{0.0f, 1.0f, 0.5f}, f, 0xFFFFFF, 0);
    EXPECT_EQ(f.Width(), 5);
    EXPECT_EQ(f.ScanLine(496)[3], 0);      // 1.0 -> 2000 -> bottom row
    EXPECT_EQ(f.ScanLine(249)[3 * 2], 0);  // 0.5 -> 1000 -> row 249
    // Row 100 in column 2 lies away from the plotted values, so it keeps the white background
    // byte.
    EXPECT_EQ(f.ScanLine(100)[3 * 2], 255);
}
