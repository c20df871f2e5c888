/*
 * Tests the bilinear enlargers, the size-keeping content stretch and the parallel row-by-row
 * 16-bit enlarger. The content stretch grows an image and crops it, or shrinks it and pads it by
 * mirroring, back to its own size. References come from BitmapMagniBilin itself, from
 * TIEBitmap::Resample with the bilinear filter, and from the helpers Textur and Ausschnitt. The
 * parallel test checks that each row is handed to the callback exactly once and that the rows
 * equal the stored enlargement.
 */
#include "imaging/align/Strecken.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "AusrichtenTestHilfen.h"
#include "foundation/TThreadPool.h"
#include "support/BitmapVergleich.h"

namespace {

bool Gleich(const TIEBitmap& a, const TIEBitmap& b) { return brivel_test::BitmapsGleich(a, b); }

// Takes the first byte of each 3-byte texture pixel, which gives a deterministic 8-bit grey input
// that the tests can compare exactly.
TIEBitmap Grau(int w, int h) {
    TIEBitmap rgb = ausrichten_test::Textur(w, h, 3);
    TIEBitmap g(w, h, ie8g);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) g.ScanLine(y)[x] = rgb.ScanLine(y)[3 * x];
    return g;
}

TEST(Strecken, MagniBilinInterpolatesBetweenFirstAndLastPixels) {
    TIEBitmap src(2, 2, ie8g);
    src.ScanLine(0)[0] = 10;
    src.ScanLine(0)[1] = 20;
    src.ScanLine(1)[0] = 30;
    src.ScanLine(1)[1] = 40;
    TIEBitmap out;
    BitmapMagniBilin(src, out, 3, 3);
    // Going from 2 to 3 pixels maps the outer pixels onto the source corners and the middle one
    // half way between them. The centre is (10 + 20 + 30 + 40) / 4 = 25, and the right column is
    // (20 + 40) / 2 = 30.
    const int want[3][3] = {{10, 15, 20}, {20, 25, 30}, {30, 35, 40}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(out.ScanLine(y)[x], want[y][x]);

    TIEBitmap c(2, 1, ie24RGB), cw(2, 1, ie48RGB);
    c.ScanLine(0)[0] = 0;
    c.ScanLine(0)[3] = 101;  // B of both pixels
    c.ScanLine(0)[2] = 9;
    c.ScanLine(0)[5] = 9;  // R constant
    cw.Row<uint16_t>(0)[1] = 1;
    cw.Row<uint16_t>(0)[4] = 4;
    TIEBitmap co, cwo;
    // Both calls grow on both axes: 2 x 1 becomes 3 x 2 and 4 x 2, so the output pixels fall
    // between the two source pixels.
    BitmapMagni_08Bilin(c, co, 3, 2);
    BitmapMagni_16Bilin(cw, cwo, 4, 2);
    // The expected 50 rather than 51 shows that the result is truncated, not rounded.
    EXPECT_EQ(co.ScanLine(1)[3], 50);  // floor(101 * 0.5)
    EXPECT_EQ(co.ScanLine(1)[5], 9);
    EXPECT_EQ(cwo.Row<uint16_t>(1)[4], 2);  // G at 1/3: floor(1 + 3 / 3)
}

// A call that does not grow the width, a factor of 1, or a float source yields a plain copy of the
// source.
TEST(Strecken, MagniBilinCopiesWhatItDoesNotEnlarge) {
    TIEBitmap g = Grau(5, 4);
    TIEBitmap f(3, 3, ie32f), b(9, 9, ie1g);
    f.Fill(0.5);
    b.Pixels_ie1g(4, 4, true);
    for (const TIEBitmap* src : {&g, &f, &b}) {
        TIEBitmap out;
        const int h = src->Height();
        BitmapMagniBilin(*src, out, src->Width(), h + 3);  // width does not grow
        EXPECT_TRUE(Gleich(out, *src));
        BitmapMagniBilin(*src, out, 1.0f);
        EXPECT_TRUE(Gleich(out, *src));
    }
    // The float source is copied even at the larger 6 x 6 size, and this replaces g's grey content
    // with f.
    BitmapMagniBilin(f, g, 6, 6);
    EXPECT_TRUE(Gleich(g, f));

    TIEBitmap keep = Grau(4, 4), before;
    before.Assign(keep);
    // The reduction functions given a float source leave the destination's size, format and pixels
    // untouched.
    BitmapMini_24Bilin(f, keep, 2, 2);
    BitmapMini_48Bilin(f, keep, 2, 2);
    EXPECT_TRUE(Gleich(keep, before));
}

// A stretch of +3 enlarges 100 to 103 and crops back to 100. It cuts the smaller half, 1 pixel, at
// the left and top and the other 2 at the right and bottom. A factor of 1.03 on the same 100
// pixels gives the same 103.
TEST(Strecken, PositiveStretchCutsTheSmallerHalfLeftAndTop) {
    const TIEBitmap src = Grau(100, 100);
    TIEBitmap out, big;
    BitmapStretchContent(src, out, 3, 3);
    BitmapMagniBilin(src, big, 103, 103);
    ASSERT_EQ(out.Width(), 100);
    ASSERT_EQ(out.Height(), 100);
    EXPECT_TRUE(Gleich(out, ausrichten_test::Ausschnitt(big, 1, 1, 100, 100)));

    TIEBitmap in;  // in place and the float form give the same
    in.Assign(src);
    BitmapStretchContentS(in, 1.03f);
    EXPECT_TRUE(Gleich(in, out));
}

// A stretch of -3 shrinks the content to 97 and pads it with 1 mirrored column or row before it
// and 2 after it.
TEST(Strecken, NegativeStretchPadsMirroredColumnsAndRows) {
    const TIEBitmap src = Grau(100, 100);
    TIEBitmap out, small;
    BitmapStretchContent(src, out, -3, -3);
    small.Assign(src);
    small.Resample(97, 97, TResampleFilter::Bilinear);
    ASSERT_EQ(out.Width(), 100);
    // Output index -> index in the 97-pixel content: one mirrored at the start (no repeat),
    // two at the end (the first repeats the edge).
    auto map = [](int i) { return i == 0 ? 1 : i <= 97 ? i - 1 : i == 98 ? 96 : 95; };
    // For example, output x = 98 reads content column 96, the last one repeated, and x = 99 reads
    // column 95.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(out.ScanLine(y)[x], small.ScanLine(map(y))[map(x)]) << x << "," << y;
}

// A 1-bit source goes through Resample to 42 x 32 and is then cropped at 1, 1. The output matches
// that bit for bit.
TEST(Strecken, OneBitUsesTheBitmapResample) {
    TIEBitmap src(40, 30, ie1g);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) src.Pixels_ie1g(x, y, ((x / 3) + (y / 4)) % 2 == 0);
    TIEBitmap out, big;
    BitmapStretchContent(src, out, 2, 2);
    big.Assign(src);
    big.Resample(42, 32, TResampleFilter::Bilinear);
    EXPECT_TRUE(Gleich(out, ausrichten_test::Ausschnitt(big, 1, 1, 40, 30)));
}

// If either axis has a zero stretch, the image is left unchanged even when the other axis is
// nonzero.
TEST(Strecken, ZeroOrOneAxisStretchLeavesTheContent) {
    const TIEBitmap src = Grau(30, 20);
    for (auto [dx, dy] : {std::pair{0, 0}, {4, 0}, {0, 3}}) {
        TIEBitmap out;
        BitmapStretchContent(src, out, dx, dy);
        EXPECT_TRUE(Gleich(out, src)) << dx << "," << dy;
    }
    TIEBitmap out;
    BitmapStretchContent(src, out, 1.0f);
    EXPECT_TRUE(Gleich(out, src));
}

// The enlarger hands each finished 16-bit row to the callback. The rows are counted with atomics
// because the callbacks may run on several pool threads at once.
TEST(Strecken, MagniBilinRowsAreTheRowsOfTheStoredEnlargement) {
    struct Fall {
        TIEPixelFormat f;
        int w, h, neuW, neuH;
    };
    TThreadPool pool;
    pool.SetMinWorkerThreads(4);
    pool.SetMaxWorkerThreads(4);
    // The last case spans several runs of rows of the parallel form, the last one short.
    for (const Fall c : {Fall{ie48RGB, 7, 5, 29, 19}, Fall{ie16g, 3, 4, 16, 9},
                         Fall{ie48RGB, 1, 1, 4, 3}, Fall{ie48RGB, 9, 13, 23, 101}}) {
        TIEBitmap src = ausrichten_test::Textur(c.w, c.h, 5);
        // Converts the texture to the case's 16-bit format before it is enlarged.
        src.SetPixelFormat(c.f);
        TIEBitmap erwartet;
        BitmapMagniBilin(src, erwartet, c.neuW, c.neuH);
        // Every row once, the samples of the stored enlargement.
        TIEBitmap par(c.neuW, c.neuH, c.f);
        std::vector<std::atomic<int>> gesehen(static_cast<size_t>(c.neuH));
        ASSERT_TRUE(BitmapMagniBilinZeilen16Par(
            src, c.neuW, c.neuH,
            [&](int y, const uint16_t* z) {
                gesehen[static_cast<size_t>(y)]++;
                // Copies RowLen bytes, which assumes the handed row z holds at least a full stored
                // row of the output format.
                std::memcpy(par.ScanLine(y), z, par.RowLen());
            },
            &pool));
        for (int y = 0; y < c.neuH; ++y) EXPECT_EQ(gesehen[static_cast<size_t>(y)], 1) << y;
        EXPECT_TRUE(Gleich(par, erwartet)) << c.w << " x " << c.h;
    }
    // Not growing on both axes, or an 8-bit format: nothing handed over.
    TIEBitmap gross = ausrichten_test::Textur(8, 8, 1);
    gross.SetPixelFormat(ie48RGB);
    TIEBitmap acht = ausrichten_test::Textur(4, 4, 1);
    int aufrufe = 0;
    const auto zaehlen = [&](int, const uint16_t*) { ++aufrufe; };
    // The 8 x 8 image only grows in width, so the call returns false and never calls the callback.
    // A null pool is accepted here.
    EXPECT_FALSE(BitmapMagniBilinZeilen16Par(gross, 16, 8, zaehlen, nullptr));
    EXPECT_FALSE(BitmapMagniBilinZeilen16Par(acht, 16, 16, zaehlen, nullptr));
    EXPECT_EQ(aufrufe, 0);
}

}  // namespace
