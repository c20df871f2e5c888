#include "imaging/point/BildStatistik.h"

#include <gtest/gtest.h>

#include <vector>

#include "imaging/bitmap/BildFilterBasis.h"

namespace {

TIEBitmap grey8(const std::vector<int>& values, int w) {
    TIEBitmap b(w, static_cast<int>(values.size()) / w, ie8g);
    for (size_t i = 0; i < values.size(); ++i)
        b.ScanLine(static_cast<int>(i) / w)[i % w] = static_cast<uint8_t>(values[i]);
    return b;
}
TIEBitmap grey16(const std::vector<int>& values) {
    TIEBitmap b(static_cast<int>(values.size()), 1, ie16g);
    for (size_t i = 0; i < values.size(); ++i)
        b.Row<uint16_t>(0)[i] = static_cast<uint16_t>(values[i]);
    return b;
}
TIEBitmap floats(const std::vector<float>& values) {
    TIEBitmap b(static_cast<int>(values.size()), 1, ie32f);
    for (size_t i = 0; i < values.size(); ++i) b.Row<float>(0)[i] = values[i];
    return b;
}
// Pixels given as R, G, B.
TIEBitmap rgb24(const std::vector<std::array<int, 3>>& px) {
    TIEBitmap b(static_cast<int>(px.size()), 1, ie24RGB);
    for (size_t i = 0; i < px.size(); ++i)
        for (int c = 0; c < 3; ++c) b.ScanLine(0)[3 * i + 2 - c] = static_cast<uint8_t>(px[i][c]);
    return b;
}
TIEBitmap rgb48(const std::vector<std::array<int, 3>>& px) {
    TIEBitmap b(static_cast<int>(px.size()), 1, ie48RGB);
    for (size_t i = 0; i < px.size(); ++i)
        for (int c = 0; c < 3; ++c) b.Row<uint16_t>(0)[3 * i + c] = static_cast<uint16_t>(px[i][c]);
    return b;
}

std::vector<int> g_reported;
void record(void*, void*, int percent) { g_reported.push_back(percent); }

}  // namespace

TEST(BildStatistik, ExtremesAndMeans) {
    EXPECT_EQ(getStat2(floats({0.5f})), (TStat2{65535, -65535}));
    EXPECT_EQ(getStat2(TIEBitmap(0, 0, ie8g)), (TStat2{65535, -65535}));
    EXPECT_EQ(getmima(rgb24({{3, 200, 9}, {50, 1, 60}})), (TStat2{1, 200}));
    EXPECT_EQ(getStat6(grey8({10, 50, 200}, 3)), (TStat6{10, 10, 10, 200, 200, 200}));
    EXPECT_EQ(getmimaRGB(rgb48({{3, 200, 9}, {50, 1, 60}})), (TStat6{3, 1, 9, 50, 200, 60}));
    EXPECT_EQ(getStat6(floats({1})), (TStat6{65535, 65535, 65535, 0, 0, 0}));
    EXPECT_EQ(getStat9(rgb24({{3, 200, 9}, {50, 1, 60}})),
              (TStat9{3, 1, 9, 50, 200, 60, 26, 100, 34}));
    EXPECT_EQ(getStat9(grey8({1, 2}, 2)), (TStat9{1, 1, 1, 2, 2, 2, 1, 1, 1}));
    EXPECT_EQ(getStat12(grey16({100, 900, 500, 501})),
              (TStat12{0, 0, 0, 100, 0, 0, 0, 900, 0, 0, 0, 500}));
    EXPECT_EQ(getStat12(grey8({10, 13}, 2)), (TStat12{0, 0, 0, 10, 0, 0, 0, 13, 0, 0, 0, 11}));
    EXPECT_EQ(getStat12(rgb24({{255, 0, 0}})),
              (TStat12{255, 0, 0, 28, 255, 0, 0, 28, 255, 0, 0, 28}));
    EXPECT_EQ(getStat12(floats({1})),
              (TStat12{65535, 65535, 65535, 65535, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(BildStatistik, WholeImageSumsStayExact) {
    // 4 M samples of 65535: a single-precision running sum would be far off.
    TIEBitmap big(2048, 2048, ie16g);
    big.Fill(65535);
    big.Pixels_ie16g(0, 0, 0);
    const TStat12 s = getStat12(big);
    EXPECT_EQ(s[11], 65534);  // floor(65535 - 65535 / 4M)
    EXPECT_FLOAT_EQ(getmittlereHelligkeit(big), 1.0f - 1.0f / (2048.0f * 2048.0f));
    EXPECT_EQ(gestStatRGB(big), (TStatRGB{65534, 65534, 65534}));
}

TEST(BildStatistik, FloatExtremes) {
    struct Case {
        std::vector<float> v;
        TStat2f expected;
    };
    const Case cases[] = {{{2.0f, 2.0f}, {1.0f, 2.0f}},
                          {{0.5f, 0.5f}, {0.5f, 0.5f}},
                          {{-1.0f}, {-1.0f, 0.0f}},
                          {{0.2f, 0.7f}, {0.2f, 0.7f}}};
    for (const auto& c : cases) EXPECT_EQ(getmima_f(floats(c.v)), c.expected);
    EXPECT_EQ(getmima_f(grey8({5}, 1)), (TStat2f{1.0f, 0.0f}));
}

TEST(BildStatistik, MeanBrightness) {
    EXPECT_FLOAT_EQ(getmittlereHelligkeit(grey8({51, 51}, 2)), 0.2f);
    EXPECT_FLOAT_EQ(getmittlereHelligkeit(rgb48({{65535, 65535, 65535}})), 1.0f);
    // Red weighs 11: 255 * 0.11 / 255 (in double, not int division).
    EXPECT_FLOAT_EQ(getmittlereHelligkeit(rgb24({{255, 0, 0}, {0, 0, 0}})), 0.055f);
    EXPECT_EQ(getmittlereHelligkeit(floats({0.5f})), 0.0f);
}

TEST(BildStatistik, PercentileSpan) {
    TIEBitmap zeros(4, 4, ie8g);
    EXPECT_EQ(getProzSpanne(zeros, 0.5f), (std::array<int, 2>{0, -1}));
    EXPECT_EQ(getProzSpanne(zeros, 1.0f), (std::array<int, 2>{0, 255}));
    EXPECT_EQ(getProzSpanne(grey16({7, 9}), 1.0f), (std::array<int, 2>{7, 65535}));
    EXPECT_EQ(getProzSpanne(grey16({7, 9}), 3.0f), (std::array<int, 2>{7, 65535}));  // clamped to 1
    std::vector<int> ramp(256);
    for (int i = 0; i < 256; ++i) ramp[i] = i;
    // t = 64, u = 192: low is the level where the count first exceeds 64, high one below
    // the level where it first exceeds 192.
    EXPECT_EQ(getProzSpanne(grey8(ramp, 16), 0.5f), (std::array<int, 2>{64, 191}));
    // Colour images count their grey L: red 255 -> 28 in 8 bits, 65535 -> 7208 in 16 bits.
    EXPECT_EQ(getProzSpanne(rgb24({{255, 0, 0}}), 0.5f), (std::array<int, 2>{28, 27}));
    EXPECT_EQ(getProzSpanne(rgb48({{65535, 0, 0}}), 0.5f), (std::array<int, 2>{7208, 7207}));
}

TEST(BildStatistik, Median) {
    TIEBitmap hundred(3, 3, ie8g);
    hundred.Fill(100);
    EXPECT_EQ(getMedian(hundred), (TMedian{0, 0, 0, 101}));
    EXPECT_EQ(getMedian(grey16({5, 6, 70000 & 0xFFFF})), (TMedian{0, 0, 0, 7}));
    EXPECT_EQ(getMedian(rgb24({{10, 20, 30}, {10, 20, 30}, {90, 90, 90}})),
              (TMedian{11, 21, 31, 22}));
    // The top level is never added: an all-white image gives the level count.
    TIEBitmap white(2, 2, ie8g);
    white.Fill(255);
    EXPECT_EQ(getMedian(white)[3], 256.0f);
    // Float: samples below 0 and at the maximum (bin 256) are clamped into the 256 bins.
    // Maximum 2: bins 0, 32, 64, 255, 255; the count exceeds 2 at bin 64.
    EXPECT_FLOAT_EQ(getMedian(floats({-1.0f, 0.25f, 0.5f, 2.0f, 2.0f}))[3], 65.0f / 256.0f);
    EXPECT_FLOAT_EQ(getMedian(floats({-3.0f, -1.0f}))[3], 1.0f / 256.0f);  // maximum 0
}

TEST(BildStatistik, ContrastAndBitCounts) {
    EXPECT_FLOAT_EQ(getKontrast(grey8({0, 0, 0, 0, 9, 0, 0, 0, 0}, 3)), 72.0f);
    // 4 x 3 with a column of 9 on the left: the first interior pixel sees it three times,
    // the second not at all.
    EXPECT_FLOAT_EQ(getKontrast(grey8({9, 0, 0, 0, 9, 0, 0, 0, 9, 0, 0, 0}, 4)), 27.0f / 2.0f);
    EXPECT_EQ(getKontrast(grey8({1, 2, 3, 4}, 2)), 0.0f);

    TIEBitmap line(10, 1, ie1g);
    line.Fill(1);
    EXPECT_EQ(getNumber1g1(line), 10);
    EXPECT_EQ(getNumber1g1(grey8({200, 100, 128, 0}, 4)), 2);
}

TEST(BildStatistik, ChannelMeansAndThirds) {
    EXPECT_EQ(gestStatRGB(rgb24({{3, 200, 9}, {50, 1, 60}})), (TStatRGB{26, 100, 34}));
    EXPECT_EQ(gestStatRGB(floats({1.0f, 0.0f})), (TStatRGB{32767, 32767, 32767}));
    EXPECT_EQ(gestStatRGB24(rgb24({{3, 200, 9}, {50, 1, 60}})), (TStatRGB24{34, 100, 26}));
    EXPECT_EQ(gestStatRGB24(grey8({7}, 1)), (TStatRGB24{7, 7, 7}));
    // Every 4th row and column of an 8 x 8 image: (0,0), (4,0), (0,4), (4,4).
    TIEBitmap sparse(8, 8, ie8g);
    sparse.Fill(1);
    sparse.ScanLine(0)[0] = sparse.ScanLine(0)[4] = sparse.ScanLine(4)[0] = sparse.ScanLine(4)[4] =
        201;
    EXPECT_EQ(gestStatRGBS(sparse), (TStatRGB{201, 201, 201}));

    EXPECT_EQ(getStatHistoRGB(rgb24({{170, 169, 84}})), (TStatHisto{1, 0, 0, 1, 0, 1, 0, 0, 1, 0}));
    EXPECT_EQ(getStatHistoRGB(rgb48({{21843, 21844, 43690}})),
              (TStatHisto{1, 1, 0, 0, 0, 1, 0, 0, 0, 1}));
    EXPECT_EQ(getStatHistoRGB(grey8({0, 100, 200, 255}, 4)),
              (TStatHisto{4, 1, 1, 2, 1, 0, 2, 0, 0, 0}));
    EXPECT_EQ(getStatHistoRGB(floats({0.3f, 0.5f, 0.7f})),
              (TStatHisto{3, 1, 1, 1, 1, 0, 1, 0, 0, 0}));
    EXPECT_EQ(getStatHistoRGB(TIEBitmap(2, 1, ieCMYK)), (TStatHisto{2, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    const TPunkt c = getFocusSchwerpunkt(TIEBitmap(5, 4, ie8g));
    EXPECT_EQ(c.x, 2);
    EXPECT_EQ(c.y, 2);
}

TEST(BildStatistik, ProgressEveryHundredRows) {
    BildFilter_progressZeiger = {nullptr, record};
    struct Case {
        int rows;
        std::vector<int> expected;
    };
    for (const Case& c : {Case{250, {0, 40, 80}}, Case{100, {0}}}) {
        g_reported.clear();
        getStat2(TIEBitmap(2, c.rows, ie8g));
        EXPECT_EQ(g_reported, c.expected) << c.rows;
        g_reported.clear();
        getStatHistoRGB(TIEBitmap(2, c.rows, ie48RGB));
        EXPECT_EQ(g_reported, c.expected) << c.rows;
    }
    BildFilter_progressZeiger = {};
}

// Tall images are counted in blocks of rows: the span must be that of one count over all of
// them, whatever the split (1000 rows of 3 levels each, then the top rows brighter).
TEST(BildStatistik, PercentileSpanOfATallImage) {
    const int w = 3, h = 1000;
    TIEBitmap grau(w, h, ie16g);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) grau.Row<uint16_t>(y)[x] = static_cast<uint16_t>(y * 60 + x);
    // 3000 samples, tail 750 of each end at 0.5: low is the level of sample 751, high one below
    // that of sample 2251.
    EXPECT_EQ(getProzSpanne(grau, 0.5f), (std::array<int, 2>{250 * 60 + 0, 750 * 60 + 0 - 1}));
    TIEBitmap farbe(w, h, ie48RGB);
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < 3 * w; ++i) farbe.Row<uint16_t>(y)[i] = static_cast<uint16_t>(y * 60);
    EXPECT_EQ(getProzSpanne(farbe, 0.5f), (std::array<int, 2>{250 * 60, 750 * 60 - 1}));
}
