#include "imaging/filter/FilterArrays.h"

#include <gtest/gtest.h>

#include "support/DeutschesZahlformat.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using VF = std::vector<float>;
using VI = std::vector<int>;

TEST(FilterArrays, GaussianLengthSigmaAndPeak) {
    VF g;
    getGauss1_float(g, 4, 0.0f);  // even -> 5, width 0 -> 1.0, sigma 5/3
    ASSERT_EQ(g.size(), 5u);
    EXPECT_FLOAT_EQ(g[2], 1.0f);
    EXPECT_NEAR(g[1], std::exp(-0.5 * (0.6 * 0.6)), 1e-6);
    EXPECT_FLOAT_EQ(g[0], g[4]);
    getGauss1_float(g, 1, 1.0f);
    EXPECT_EQ(g.size(), 3u);
    // The centre element is 1.0 up to the single-precision product largest * (1 / largest).
    for (int n = 3; n <= 31; n += 2) {
        getGauss1_float(g, n, 1.0f);
        EXPECT_FLOAT_EQ(g[static_cast<size_t>(n / 2)], 1.0f) << n;
    }
    VF p, s;
    getGauss1_float(p, 9, 1.0f, 5.0f);
    getGauss1_float(s, 9, 1.0f, 5.0f, 0.0f);
    EXPECT_EQ(p, s);
    EXPECT_FLOAT_EQ(p[4], 5.0f);
    getGauss1_float(s, 9, 1.0f, 1.0f, 0.25f);  // centre moved by trunc(0.25 * 9) = 2
    EXPECT_FLOAT_EQ(s[6], 1.0f);
}

namespace {

// The Gaussian from its definition: sigma, the ratios and the final scaling in single
// precision; the normaliser and the exponential in double, each stored as a float.
VF GaussNachDefinition(int n, float width, float peak) {
    const int L = std::max(n % 2 == 0 ? n + 1 : n, 3);
    const float sigma = static_cast<float>(L) * (width > 0 ? width : 1.0f) / 3.0f;
    const double wurzel2pi = std::sqrt(2.0 * M_PI);
    const float norm = static_cast<float>(1.0 / (static_cast<double>(sigma) * wurzel2pi));
    VF g(static_cast<size_t>(L));
    float largest = 0.0f;
    for (int i = 0; i < L; ++i) {
        const float r = static_cast<float>(i - L / 2) / sigma;
        const float q = r * r;
        g[static_cast<size_t>(i)] =
            static_cast<float>(std::exp(-0.5 * static_cast<double>(q)) * static_cast<double>(norm));
        largest = std::max(largest, g[static_cast<size_t>(i)]);
    }
    for (float& v : g) v *= peak / largest;
    return g;
}

}  // namespace

// Every length and width the blurs of the program ask for (P1's (7, 1.1) and (17, 1.2) among
// them) and neighbouring widths, bit for bit: a sigma computed in double moves many of these
// kernels by one unit in the last place, which shows as one level in 16-bit results.
TEST(FilterArrays, GaussianIsItsSinglePrecisionDefinition) {
    std::vector<std::string> falsch;
    for (const float width : {0.0f, 0.5f, 0.8f, 1.0f, 1.1f, 1.2f, 1.3f, 1.4f, 2.0f})
        for (int n = 1; n <= 301; ++n) {
            VF g;
            getGauss1_float(g, n, width);
            if (g != GaussNachDefinition(n, width, 1.0f))
                falsch.push_back("(" + std::to_string(n) + ", " + std::to_string(width) + ")");
            getGauss1_float(g, n, width, 5.0f);
            if (g != GaussNachDefinition(n, width, 5.0f))
                falsch.push_back("(" + std::to_string(n) + ", " + std::to_string(width) + ", 5)");
        }
    std::string liste;
    for (size_t i = 0; i < std::min<size_t>(falsch.size(), 10); ++i) liste += falsch[i] + " ";
    EXPECT_TRUE(falsch.empty()) << falsch.size() << " kernels differ, among them " << liste;
}

TEST(FilterArrays, IntegerCurves) {
    VI k;
    getGauss1_int(k, 5, 1.0f, 1000);
    EXPECT_EQ(k, (VI{0, 679, 1000, 679, 0}));
    getGauss1_int(k, 5, 2.0f, 1000);
    EXPECT_EQ(k, (VI{0, 733, 1000, 733, 0}));
    getGauss1_int(k, 5, 0.5f, 1000);
    EXPECT_EQ(k, (VI{0, 456, 1000, 456, 0}));
    getGauss1_int5(k);
    EXPECT_EQ(k, (VI{4, 8, 10, 8, 4}));
    getGauss1_int7(k);
    EXPECT_EQ(k, (VI{3, 9, 13, 15, 13, 9, 3}));
    getGamma1_int(k, 5, 1, 2, 255);
    EXPECT_EQ(k, (VI{0, 16, 64, 143, 255}));
}

TEST(FilterArrays, GammaCases) {
    VF g;
    getGamma1_float(g, 5, 1, 2, 10);
    EXPECT_EQ(g, (VF{0, 0.625f, 2.5f, 5.625f, 10}));
    getGamma1_float(g, 5, 1, 0, 10);
    EXPECT_EQ(g, (VF{1, 1, 1, 1, 1}));
    getGamma1_float(g, 5, 0, 2, 10);
    EXPECT_EQ(g, (VF{0, 0, 0, 0, 0}));
}

TEST(FilterArrays, LinesAndFlanks) {
    VF a(11, -1.0f);
    setLinief(a, 0.0f, 0, 1.0f, 10);
    for (int i = 0; i <= 10; ++i) EXPECT_FLOAT_EQ(a[static_cast<size_t>(i)], static_cast<float>(i));
    VF b(11, -1.0f);
    setLinief(b, 0.5f, 2, 0.5f, 7);
    EXPECT_EQ(b[5], 2.0f);
    EXPECT_EQ(b[6], 7.0f);
    EXPECT_EQ(b[4], -1.0f);

    VF up(10, 9.0f), down(10, 9.0f);
    setFlankeauff(up, 2, 4);
    setFlankeabf(down, 2, 4);
    EXPECT_EQ((VF{up[1], up[2], up[3], up[4], up[5]}), (VF{9, 0, 0.5f, 1, 9}));
    EXPECT_EQ((VF{down[2], down[3], down[4]}), (VF{1, 0.5f, 0}));
    // A long flank that runs past both ends writes only the elements inside.
    VF c(4, 9.0f);
    setFlankeauff(c, -2, 5);
    EXPECT_FLOAT_EQ(c[0], 2.0f / 7.0f);
    EXPECT_FLOAT_EQ(c[3], 5.0f / 7.0f);
}

TEST(FilterArrays, ShapesStayInsideTheArray) {
    // Centres near or beyond the ends must not write outside (checked by the sanitiser
    // builds and by the length here).
    VF r;
    getRechteck1_float(r, 11, 0.5f, 0.95f, 0);
    ASSERT_EQ(r.size(), 11u);
    EXPECT_EQ(r[10], 1.0f);
    EXPECT_EQ(r[6], 0.0f);
    getRechteck1_float(r, 11, 0.3f, 1.5f, 0);
    EXPECT_EQ(r.size(), 11u);
    VF d;
    getDreieck1_float(d, 21, 0.1f, 0.99f, 0);  // b = 5 at the last element
    ASSERT_EQ(d.size(), 21u);
    EXPECT_EQ(d[19], 0.5f);
    EXPECT_EQ(d[20], 1.0f);
    getDreieck1_float(d, 21, 0.3f, 0.5f, 0);  // b = 13, flanks from 4 to 10 to 16
    EXPECT_EQ(d[10], 1.0f);
    EXPECT_FLOAT_EQ(d[7], 0.5f);
    EXPECT_EQ(d[3], 0.0f);
    VF t;
    getTrapez1_float(t, 21, 0.2f, 0.5f, 0.2f);  // h = 2, c = 10, r = 4: flanks 5..8, 12..15
    EXPECT_EQ(t[10], 1.0f);
    EXPECT_EQ(t[8], 1.0f);
    EXPECT_FLOAT_EQ(t[6], 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(t[14], 1.0f / 3.0f);
    EXPECT_EQ(t[5], 0.0f);
    EXPECT_EQ(t[4], 0.0f);
    getTrapez1_float(t, 5, 0.2f, 0.5f, 0.2f);
    EXPECT_EQ(t, (VF{0, 0.5f, 1, 0.5f, 0}));
    getTrapez1_float(t, 257, 0.3f, 0.5f, 0.1f, 0.05f);
    EXPECT_FLOAT_EQ(getFilterMaximum(t), 1.0f);
    EXPECT_FLOAT_EQ(getFilterMinimum(t), 0.0f);
}

TEST(FilterArrays, SmoothIntegralKomplementMaximum) {
    VF s{0, 0, 3, 0, 0};
    Filter1Smooth(s, 3);
    EXPECT_EQ(s, (VF{0, 1, 1, 1, 0}));
    VI si{0, 0, 3, 0, 0};
    Filter1Smooth(si, 2);  // window 3
    EXPECT_EQ(si, (VI{0, 1, 1, 1, 0}));
    EXPECT_EQ(filter1Integral(VF{5, 1, 2}), (VF{0, 1, 3}));
    EXPECT_EQ(filter1Integral(VI{5, 1, 2}), (VI{0, 1, 3}));
    EXPECT_EQ(filterkomplement(VF{2, 5, 3}), (VF{5, 2, 4}));
    EXPECT_EQ(filterkomplement(VF{-4, -1}), (VF{0, -3}));
    EXPECT_EQ(getFilterMaximum(VF{-3, -1}), 0.0f);
    EXPECT_EQ(filter1Ableitung(VI{1, 4, 6}), (VI{3, 2, -2}));
}

TEST(FilterArrays, ValueAndLengthRescaling) {
    EXPECT_EQ(filter1Transformyf(VF{1, 3, 5}, 0, 1), (VF{0, 0.5f, 1}));
    EXPECT_EQ(filter1Transformyf(VF{1, 3, 5}, 1, 1), (VF{1, 3, 5}));
    EXPECT_EQ(filter1Transformyf(VF{2, 2}, 0, 1), (VF{2, 2}));
    EXPECT_EQ(filter1Transformyi(VI{0, 5, 10}, 0, 100), (VI{0, 50, 100}));
    // The last interval interpolates towards the last element, never past it.
    EXPECT_EQ(filter1Transformxf(VF{0, 10}, 4), (VF{0, 5, 10, 10}));
    EXPECT_EQ(filter1Transformxi(VI{0, 10}, 4), (VI{0, 5, 10, 10}));
    EXPECT_EQ(filter1Transformxf(VF{7}, 3), (VF{7, 7, 7}));
    EXPECT_EQ(filter1Transformxf(VF{0, 4, 8, 12}, 2), (VF{0, 8}));
    EXPECT_EQ(filter1Invert(VF{1, 2, 5}), (VF{5, 4, 1}));
    EXPECT_EQ(filter1Invert(VI{1, 2, 4}), (VI{3, 2, 0}));
}

TEST(FilterArrays, ConversionsAndBorders) {
    VI out;
    fFloatTofInt(VF{0.0f, 0.25f, 1.0f}, out, 0, 10);
    EXPECT_EQ(out, (VI{0, 3, 10}));           // 2.5 rounds away from zero
    fFloatTofInt(VF{0.0f, 1.0f}, out, 5, 5);  // top = a + 1
    EXPECT_EQ(out, (VI{5, 6}));
    EXPECT_EQ(filter1ftoint(VF{0.0f, 0.5f, 1.0f}, 0, 2000), (VI{0, 1000, 2000}));
    EXPECT_EQ(filter1ftoint(VF{3.0f, 3.0f}, 7, 9), (VI{7, 7}));

    VI ext;
    filterAddRand(VI{1, 2, 3}, ext, 2);
    EXPECT_EQ(ext, (VI{1, 1, 1, 2, 3, 3, 3}));
    VI cut;
    filterRemoveRand(ext, cut, 2);
    EXPECT_EQ(cut, (VI{1, 2, 3}));
    filterRemoveRand(VI{1, 2}, cut, 1);
    EXPECT_TRUE(cut.empty());
}

TEST(FilterArrays, StaircaseAndText) {
    VI a(8, 0);
    getStufenFilter(a, 2);  // s = 4: (s - 1) * (i / 5 + 1)
    EXPECT_EQ(a, (VI{3, 3, 3, 3, 3, 6, 6, 6}));
    EXPECT_EQ(FilterText(VI{7, -2}), "    0:  7\r\n    1:  -2\r\n");
    EXPECT_EQ(FilterText(VF{0.5f, 1.0f}), "    0:  0.5\r\n    1:  1\r\n");
    EXPECT_EQ(FilterText(VF{}), "");
}

// The array text keeps the point and the exponent form under a German number format.
TEST(FilterArrays, TextIgnoresTheLocale) {
    brivel_test::DeutschesZahlformat deutsch;
    if (!deutsch.cBibliothek()) GTEST_SKIP() << "no German locale for the C library here";
    EXPECT_EQ(FilterText(VF{0.5f, 1e-5f, 3e20f}),
              "    0:  0.5\r\n    1:  9.99999974737875E-6\r\n    2:  3.00000006012263E+20\r\n");
}
