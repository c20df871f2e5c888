#include "stacking/ReworkMalen.h"

#include <cstring>

#include <gtest/gtest.h>

#include "stacking/ReworkKern.h"
#include "stacking/ReworkTestHilfen.h"

namespace {

// Every sample of an ie24RGB image.
bool Alle(const TIEBitmap& b, uint8_t v) {
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width() * 3; ++x)
            if (b.Row<uint8_t>(y)[x] != v) return false;
    return true;
}

TIEBitmap Grau(int w, int h, uint8_t v) {
    TIEBitmap b(w, h, ie8g);
    b.Fill(v);
    return b;
}

// Zero pixels of a hatching cell centred at (cx, cy), as "row:col" offsets.
std::vector<std::pair<int, int>> Schwarz(const TIEBitmap& b, int cx, int cy) {
    std::vector<std::pair<int, int>> r;
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx)
            if (b.Row<uint8_t>(cy + dy)[3 * (cx + dx)] == 0) r.push_back({dy, dx});
    return r;
}

}  // namespace

TEST(BitmapStrichzeichnung, UniformIsWhiteAndAnEdgeDrawsALine) {
    for (int d : {-3, 0, 1, 4, 9}) {
        TIEBitmap dst;
        BitmapStrichzeichnung1(Grau(9, 9, 200), dst, d);
        EXPECT_EQ(dst.PixelFormat(), ie24RGB);
        EXPECT_TRUE(Alle(dst, 255)) << d;
    }
    // Left half 0, right half 255 (bit 128 set): a vertical black line at the step.
    TIEBitmap kante = Grau(8, 5, 0);
    for (int y = 0; y < 5; ++y)
        for (int x = 4; x < 8; ++x) kante.Row<uint8_t>(y)[x] = 255;
    TIEBitmap a, b;
    BitmapStrichzeichnung1(kante, a, 1);
    EXPECT_EQ(a.Row<uint8_t>(2)[3 * 4], 0);
    EXPECT_EQ(a.Row<uint8_t>(2)[3 * 0], 255);
    EXPECT_EQ(a.Row<uint8_t>(2)[3 * 7], 255);
    // Density 0 acts as 1, 5 as 4 (mask 96 keeps nothing of 0 and 255's high bits 96).
    BitmapStrichzeichnung1(kante, b, 0);
    EXPECT_EQ(std::memcmp(a.ScanLine(2), b.ScanLine(2), a.RowLen()), 0);
}

TEST(BitmapWaageStrich, CellsByBrightness) {
    for (auto* fn : {&BitmapWaageStrich1, &BitmapWaageStrich2}) {
        TIEBitmap dst;
        fn(Grau(10, 30, 0), dst, 0);  // under 11 pixels wide
        EXPECT_TRUE(Alle(dst, 255));
        // A black image is stretched to itself (flat); a 255 image stays white.
        fn(Grau(12, 12, 255), dst, 0);
        EXPECT_TRUE(Alle(dst, 255));
    }
    // A dark cell gets all strokes, with the pixel displacements of the tables.
    TIEBitmap dunkel = Grau(12, 12, 0);
    dunkel.Row<uint8_t>(11)[11] = 255;  // outside the cell; gives the stretch a range
    TIEBitmap h1, h2;
    BitmapWaageStrich1(dunkel, h1, 0);
    std::vector<std::pair<int, int>> e1;
    for (int dy : {-3, -1, 0, 1, 3})
        for (int dx = -3; dx <= 3; ++dx)
            if (!((dy == -3 || dy == 3) && dx == 1)) e1.push_back({dy, dx});
    EXPECT_EQ(Schwarz(h1, 5, 5), e1);
    BitmapWaageStrich2(dunkel, h2, 0);
    std::vector<std::pair<int, int>> e2;
    for (int dy : {-3, -1, 0, 1, 3})
        for (int dx = -3; dx <= 3; ++dx)
            if (!((dy == -3 || dy == 3) && dx == 1)) e2.push_back({dy, dx});
    EXPECT_EQ(Schwarz(h2, 5, 5), e2);
    // Pixels outside the whole cells stay white.
    EXPECT_EQ(h1.Row<uint8_t>(10)[3 * 5], 255);
    EXPECT_EQ(h1.Row<uint8_t>(5)[3 * 1], 255);
}

TEST(BitmapWaageStrich, ABrightCellGetsOnlyTheMiddleStroke) {
    // Cell sum just below 15 x 784: step 14 only (three pixels of the middle row).
    TIEBitmap g = Grau(12, 12, 0);
    g.Row<uint8_t>(11)[11] = 255;
    for (int y = 2; y <= 8; ++y)
        for (int x = 2; x <= 8; ++x) g.Row<uint8_t>(y)[x] = 239;  // 49 x 239 = 11711 -> 14
    TIEBitmap h;
    BitmapWaageStrich1(g, h, 0);
    EXPECT_EQ(Schwarz(h, 5, 5), (std::vector<std::pair<int, int>>{{0, -1}, {0, 0}, {0, 1}}));
}

TEST(ReworkZeichnung, EveryTypeDrawsWithoutChangingTheComposition) {
    using namespace rework_test;
    for (bool p1 : {false, true}) {
        TReworkKern k;
        if (p1)
            k.VorbereitenP1();
        else
            k.VorbereitenS2(true);
        k.BildBasis = Basis(16, 14);
        for (int i = 0; i < (p1 ? 7 : 2); ++i) k.BildBand[i] = Band(i, 16, 14);
        if (!p1) k.BildBand[4] = Band(4, 17, 14);  // an earlier project's band of another size
        k.BildErgebnis.Assign(k.BildBasis);
        for (int art = 0; art < 9; ++art)
            for (int d = 0; d < 3; ++d) {
                const TIEBitmap v = ReworkZeichnung(k, art, d);
                EXPECT_EQ(v.Width(), 16) << art;
                EXPECT_EQ(v.Height(), 14) << art;
            }
        EXPECT_EQ(
            std::memcmp(k.BildErgebnis.ScanLine(5), k.BildBasis.ScanLine(5), k.BildBasis.RowLen()),
            0);
    }
}

TEST(BitmapZeichnen, BlendsTheSketchWithTheReducedSource) {
    // A uniform source: white sketch; contrast reduced to flat mid-grey at f = 0: sqrt(255 x 127).
    TIEBitmap src(5, 5, ie24RGB);
    src.Fill(0x204080);
    for (auto* fn : {&BitmapZeichnen1, &BitmapZeichnen2}) {
        TIEBitmap dst;
        fn(src, dst, 1, 1, 0.0f);
        EXPECT_EQ(dst.Row<uint8_t>(2)[0], 179);  // trunc(sqrt(255 x 127))
    }
    // f = 1 keeps the source; the grey form takes its grey value.
    TIEBitmap d1, d2;
    BitmapZeichnen1(src, d1, 1, 1, 1.0f);
    BitmapZeichnen2(src, d2, 1, 1, 1.0f);
    EXPECT_EQ(d1.Row<uint8_t>(0)[0], d1.Row<uint8_t>(0)[2]);
    EXPECT_NE(d2.Row<uint8_t>(0)[0], d2.Row<uint8_t>(0)[2]);
}

TEST(BitmapZeichnenM, TheSketchShowsOnlyWhereTheSourceIsSharp) {
    // Left half black, right half white: a line at the step, flat areas elsewhere.
    for (TIEPixelFormat f : {ie24RGB, ie48RGB})
        for (auto* fn : {&BitmapZeichnenM1, &BitmapZeichnenM2}) {
            TIEBitmap src(16, 6, f);
            src.Fill(0);
            TIEBitmap weiss(8, 6, f);
            weiss.Fill(0xFFFFFF);
            for (int y = 0; y < 6; ++y)
                std::memcpy(src.ScanLine(y) + src.RowLen() / 2, weiss.ScanLine(y), weiss.RowLen());
            TIEBitmap dst;
            fn(src, dst, 1, 1, 0.0f);
            ASSERT_EQ(dst.PixelFormat(), ie24RGB);
            const uint8_t* z = dst.Row<uint8_t>(3);
            // Three pixels from the step the source is kept (the plain blend gives 179 there).
            EXPECT_EQ(z[3 * 0], 0) << f;
            EXPECT_EQ(z[3 * 4], 0) << f;
            EXPECT_EQ(z[3 * 11], 255) << f;
            EXPECT_EQ(z[3 * 15], 255) << f;
            // On the step the black line dominates the white source.
            EXPECT_LT(z[3 * 8], 16) << f;
        }
    // A uniform source has no sharpness: the source itself, not the blend with the sketch.
    TIEBitmap flach(7, 7, ie24RGB);
    flach.Fill(0x606060);
    TIEBitmap dst;
    BitmapZeichnenM1(flach, dst, 2, 2, 0.0f);
    EXPECT_TRUE(Alle(dst, 0x60));
}

TEST(DoPainting8, DrawsTheDarkenedPosterisedBase) {
    using namespace rework_test;
    TReworkKern k;
    k.VorbereitenP1();
    // Uniform 0x8080: 128 - 51 = 77, AND 192 = 64, lightness 25.1 % + 5 = 30.1 % -> 77 grey.
    k.BildBasis.Allocate(9, 7, ie48RGB);
    k.BildBasis.Fill(0x808080);
    k.BildErgebnis = Basis(9, 7);
    const TIEBitmap ergebnis = Basis(9, 7);
    const TIEBitmap v = DoPainting8(k);
    ASSERT_EQ(v.PixelFormat(), ie24RGB);
    ASSERT_EQ(v.Width(), 9);
    ASSERT_EQ(v.Height(), 7);
    EXPECT_TRUE(Alle(v, 77));
    // Band 4 shows through; a band 4 of another size (an earlier project's) is left out.
    k.BildBand[4] = Band(4, 9, 7);
    EXPECT_FALSE(Alle(DoPainting8(k), 77));
    k.BildBand[4] = Band(4, 10, 7);
    EXPECT_TRUE(Alle(DoPainting8(k), 77));
    EXPECT_EQ(std::memcmp(k.BildErgebnis.ScanLine(3), ergebnis.ScanLine(3), ergebnis.RowLen()), 0);
}
