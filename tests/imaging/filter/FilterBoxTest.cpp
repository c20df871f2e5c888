/*
 * Tests the box-mean filters: the two-image form, the in-place S form, and the separate X and Y
 * passes, each with a region variant taking (x0, y0, x1, y1, n). The checks cover windows too
 * short to do anything, uniform images staying uniform in every pixel format, where an even window
 * sits, how edges are mirrored, and whether the 2D filter and its in-place form give the same
 * result as an X pass followed by a Y pass.
 */
#include "imaging/filter/FilterBox.h"

#include <gtest/gtest.h>

#include "imaging/filter/FilterTestHilfe.h"

using namespace filter_test;

// A window of 2 (1 for the X pass) is expected to leave every pixel unchanged in all three call
// forms.
TEST(FilterBox, ShortWindowsCopyOrDoNothing) {
    const TIEBitmap src = Zufall(7, 6, ie24RGB, 1);
    TIEBitmap img, out;
    img.Assign(src);
    BitmapFilterMittelwertS(img, 2);
    EXPECT_TRUE(Gleich(img, src));
    BitmapFilterMittelwert(src, out, 2);
    EXPECT_TRUE(Gleich(out, src));
    BitmapFilterMittelwertX(src, out, 1);
    EXPECT_TRUE(Gleich(out, src));
}

TEST(FilterBox, UniformStaysUniform) {
    for (TIEPixelFormat f : {ie8g, ie16g, ie24RGB, ie48RGB, ie32f}) {
        TIEBitmap img(12, 10, f);
        img.Fill(f == ie32f ? 0.25 : 200);
        TIEBitmap ref;
        ref.Assign(img);
        // The filter runs repeatedly in place on the same image, even n = 4 included; a mean of
        // equal values must give them back exactly.
        for (int n : {3, 4, 5, 9}) {
            BitmapFilterMittelwertS(img, n);
            EXPECT_TRUE(Gleich(img, ref)) << f << " n=" << n;
        }
    }
}

TEST(FilterBox, WindowsAndMirror) {
    TIEBitmap out;
    struct Case {
        int n;
        std::initializer_list<double> in, out;
    };
    // n = 4 at x = 0 reads columns 2, 1, 0, 1, so 9 / 4 = 2.25 is stored as 2. The integer result
    // truncates.
    const Case cases[] = {
        {3, {0, 0, 9, 0, 0}, {0, 3, 3, 3, 0}},
        {4, {0, 0, 0, 8, 0, 0, 0}, {0, 0, 2, 2, 2, 2, 0}},  // columns x - 2 .. x + 1
        {3, {9, 0, 0, 0}, {3, 3, 0, 0}},                    // column -1 reads column 1
        {4, {9, 0, 0, 0, 0}, {2, 2, 2, 0, 0}},              // x = 0 reads -2, -1 as 2, 1
    };
    for (const Case& c : cases) {
        const int w = static_cast<int>(c.in.size());
        // All six rows are identical, so every output row must match the expected row.
        const TIEBitmap src = Bild(ie8g, w, {c.in, c.in, c.in, c.in, c.in, c.in});
        BitmapFilterMittelwertX(src, out, c.n);
        const TIEBitmap expect = Bild(ie8g, w, {c.out, c.out, c.out, c.out, c.out, c.out});
        EXPECT_TRUE(Gleich(out, expect))
            << c.n << " " << Wert(out, 0, 0) << Wert(out, 1, 0) << Wert(out, 2, 0);
    }
    // Vertical pass on a column.
    const TIEBitmap col = Bild(ie16g, 1, {{0}, {0}, {9}, {0}, {0}});
    BitmapFilterMittelwertY(col, out, 3);
    EXPECT_TRUE(Gleich(out, Bild(ie16g, 1, {{0}, {3}, {3}, {3}, {0}})));
}

// With n = 3, a lone 9 is spread as 9 / 9 = 1 over the 3 x 3 block around (3, 3).
TEST(FilterBox, TwoDimensionalBoxAndFloat) {
    TIEBitmap img(7, 7, ie16g);
    img.Row<uint16_t>(3)[3] = 9;
    BitmapFilterMittelwertS(img, 3);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(img.Row<uint16_t>(y)[x],
                      (std::abs(x - 3) <= 1 && std::abs(y - 3) <= 1) ? 1 : 0)
                << x << y;
    // ie32f: float sum divided by n; the region keeps the outside unchanged.
    TIEBitmap f(6, 4, ie32f), out;
    f.Row<float>(1)[2] = 1.0f;
    BitmapFilterMittelwertX(f, out, 0, 1, 0, 2, 3);
    // The float sum 1 divided by 3 is kept as 1/3; integer truncation would have given 0.
    EXPECT_FLOAT_EQ(out.Row<float>(1)[1], 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(out.Row<float>(1)[2], 1.0f / 3.0f);
    EXPECT_EQ(out.Row<float>(0)[2], 0.0f);
}

TEST(FilterBox, TwoDimensionalEqualsBothPasses) {
    struct Region {
        int x0, y0, x1, y1;
    };
    // The regions include zero coordinates and one reaching past both sides of the 13-pixel width.
    // Every one must agree between the 2D form and the two passes.
    const Region regionen[] = {
        {0, 0, 0, 0}, {2, 3, 9, 8}, {0, 4, 0, 0}, {5, 5, 5, 9}, {-3, 0, 40, 6}};
    for (TIEPixelFormat f : {ie8g, ie16g, ie24RGB, ie48RGB, ie32f}) {
        const TIEBitmap src = Zufall(13, 11, f, 21u + f);
        for (int n : {3, 4, 5, 8})
            for (const Region& g : regionen) {
                TIEBitmap tmp, expect, out;
                BitmapFilterMittelwertX(src, tmp, g.x0, g.y0, g.x1, g.y1, n);
                BitmapFilterMittelwertY(tmp, expect, g.x0, g.y0, g.x1, g.y1, n);
                BitmapFilterMittelwert(src, out, g.x0, g.y0, g.x1, g.y1, n);
                EXPECT_TRUE(Gleich(out, expect)) << f << " n=" << n << " x0=" << g.x0;
                // out is reset to src so that the in-place form starts from the same pixels.
                out.Assign(src);
                BitmapFilterMittelwertS(out, g.x0, g.y0, g.x1, g.y1, n);
                EXPECT_TRUE(Gleich(out, expect)) << f << " n=" << n << " in place";
            }
    }
}
