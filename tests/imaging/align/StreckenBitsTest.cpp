// The one-pass 1-bit content stretch against the plain road: bilinear Resample, then the crops
// or edge-repeating borders.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "imaging/align/Strecken.h"
#include "imaging/point/BildRaender.h"

namespace {

// Builds the expected result the plain way: bilinear Resample to (W + dx) x (H + dy), then back to
// W x H by cutting or adding borders; horizontally the right side takes the larger half,
// vertically the bottom, so dx = 5 cuts 3 columns on the right and 2 on the left, and dx = -3 adds
// 2 on the right and 1 on the left.
TIEBitmap Referenz(const TIEBitmap& source, int dx, int dy) {
    TIEBitmap d;
    d.Assign(source);
    const int W = source.Width(), H = source.Height();
    d.Resample(W + dx, H + dy, TResampleFilter::Bilinear);
    const int w = d.Width(), h = d.Height();
    if (dx > 0) {
        BitmapRemoveRandrS(d, dx - dx / 2);
        BitmapRemoveRandlS(d, dx / 2);
    } else if (dx < 0) {
        BitmapAddSpiegelRandrS(d, (W - w) - (W - w) / 2);
        BitmapAddSpiegelRandlS(d, (W - w) / 2);
    }
    if (dy > 0) {
        BitmapRemoveRandoS(d, dy / 2);
        BitmapRemoveRanduS(d, dy - dy / 2);
    } else if (dy < 0) {
        BitmapAddSpiegelRandoS(d, (H - h) / 2);
        BitmapAddSpiegelRanduS(d, (H - h) - (H - h) / 2);
    }
    return d;
}

// Random bits of the given density, or blobs (runs of equal bits) when `blobs` is set.
TIEBitmap Bits(int w, int h, unsigned seed, int percent, bool blobs) {
    std::mt19937 rng(seed);
    TIEBitmap b(w, h, ie1g);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Blob pixels follow the parity of x / 5 + y / 3, flipped for about one pixel in four;
            // otherwise each pixel is set with a chance of percent in 100.
            const bool on = blobs ? ((x / 5 + y / 3 + static_cast<int>(rng() % 4 == 0)) % 2 == 1)
                                  : static_cast<int>(rng() % 100) < percent;
            b.Pixels_ie1g(x, y, on);
        }
    return b;
}

void ExpectSameBytes(const TIEBitmap& got, const TIEBitmap& want, const char* what) {
    ASSERT_EQ(got.Width(), want.Width()) << what;
    ASSERT_EQ(got.Height(), want.Height()) << what;
    ASSERT_EQ(got.PixelFormat(), want.PixelFormat()) << what;
    for (int y = 0; y < got.Height(); ++y)
        ASSERT_EQ(std::memcmp(got.ScanLine(y), want.ScanLine(y), got.RowLen()), 0)
            << what << ", row " << y;
}

TEST(StreckenBits, MatchesResampleAndBordersOnRandomBits) {
    struct Fall {
        int w, h, percent;
        bool blobs;
    };
    const Fall faelle[] = {{1, 1, 50, false},  {3, 3, 50, false},    {7, 5, 30, false},
                           {64, 9, 50, false}, {65, 7, 70, false},   {130, 40, 50, false},
                           {200, 61, 0, true}, {97, 33, 100, false}, {256, 12, 50, true}};
    const int deltas[] = {-40, -9, -4, -3, -1, 0, 1, 2, 3, 5, 8, 33};
    unsigned seed = 1;
    for (const Fall& f : faelle) {
        const TIEBitmap src = Bits(f.w, f.h, seed++, f.percent, f.blobs);
        TIEBitmap reused;  // kept across candidates like the scans do
        for (int dx : deltas)
            for (int dy : deltas) {
                // Skips targets under one pixel, so the 1x1 image only takes deltas of 0 and up.
                if (f.w + dx < 1 || f.h + dy < 1) continue;
                const TIEBitmap want = Referenz(src, dx, dy);
                TIEBitmap fresh;
                BitmapStretchContent(src, fresh, dx, dy);
                const std::string what = std::to_string(f.w) + "x" + std::to_string(f.h) + " by " +
                                         std::to_string(dx) + "," + std::to_string(dy);
                ExpectSameBytes(fresh, want, what.c_str());
                // The same destination is fed again for each delta pair, still holding the
                // previous pair's size and bits.
                BitmapStretchContent(src, reused, dx, dy);
                ExpectSameBytes(reused, want, what.c_str());
            }
    }
}

TEST(StreckenBits, InPlaceTwinAndDirtyDestinationGiveTheSameBits) {
    const TIEBitmap src = Bits(77, 23, 9, 45, false);
    TIEBitmap dirty(77, 23, ie1g);
    // A same-sized destination full of ones shows any bit the stretch fails to write.
    dirty.Fill(1);
    BitmapStretchContent(src, dirty, 6, 2);
    ExpectSameBytes(dirty, Referenz(src, 6, 2), "dirty destination");
    TIEBitmap inPlace;
    inPlace.Assign(src);
    // The S form stretches its own argument, here shrinking both axes.
    BitmapStretchContentS(inPlace, -5, -2);
    ExpectSameBytes(inPlace, Referenz(src, -5, -2), "in place");
}

}  // namespace
