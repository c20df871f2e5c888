// Cubic B-spline resampling.
#include <gtest/gtest.h>

#include <cstdint>

#include "imaging/bitmap/TIEBitmap.h"

namespace {

// A constant image stays constant in each listed format, both enlarged to 13 x 7 and reduced to 2
// x 1.
TEST(ResampleBSpline, FlatImagesStayFlatInEveryFormat) {
    for (TIEPixelFormat f : {ie48RGB, ie24RGB, ie16g, ie8g, ie32f}) {
        SCOPED_TRACE(static_cast<int>(f));
        TIEBitmap b(5, 3, f);
        b.Fill(f == ie32f ? 0.25 : 77.0);
        for (auto [w, h] : {std::pair{13, 7}, std::pair{2, 1}}) {
            TIEBitmap c;
            c.Assign(b);
            c.Resample(w, h, TResampleFilter::BSpline);
            ASSERT_EQ(c.Width(), w);
            ASSERT_EQ(c.Height(), h);
            ASSERT_EQ(c.PixelFormat(), f);
            if (f == ie32f) {
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) ASSERT_NEAR(c.Row<float>(y)[x], 0.25f, 1e-6f);
                continue;
            }
            // The reference is filled with the same call, so it has the same channel layout as the
            // output.
            TIEBitmap ref(w, h, f);
            ref.Fill(77.0);
            for (int y = 0; y < h; ++y)
                for (int i = 0; i < w * BitsPerPixel(f) / 8; ++i)
                    ASSERT_EQ(c.ScanLine(y)[i], ref.ScanLine(y)[i]) << y << " " << i;
        }
    }
}

TEST(ResampleBSpline, EnlargedEdgeIsSmoothAndMonotone) {
    // A step 0 | 60000 along x, enlarged 4 times: values rise monotonously, never overshoot,
    // and are symmetric about the step.
    TIEBitmap b(4, 1, ie16g);
    for (int x = 0; x < 4; ++x) b.Row<uint16_t>(0)[x] = x < 2 ? 0 : 60000;
    // Going from 4 to 16 gives each source pixel 4 outputs, and from 1 to 2 rows makes both rows
    // equal.
    b.Resample(16, 2, TResampleFilter::BSpline);
    const uint16_t* r = b.Row<uint16_t>(0);
    for (int x = 1; x < 16; ++x) EXPECT_LE(r[x - 1], r[x]);
    EXPECT_GT(r[7], 0);
    EXPECT_LT(r[7], 60000);
    // The sum is allowed to differ by 1 to leave room for rounding.
    for (int x = 0; x < 8; ++x) EXPECT_NEAR(r[x] + r[15 - x], 60000, 1);
    EXPECT_EQ(b.Row<uint16_t>(1)[5], r[5]);
}

}  // namespace
