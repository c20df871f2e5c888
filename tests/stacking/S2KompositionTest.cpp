#include "stacking/S2Komposition.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "focus/Detailkarten.h"
#include "support/BitmapVergleich.h"

namespace {

// A 48U band whose samples sweep the whole range, different per channel and band.
TIEBitmap Band(int w, int h, int saat) {
    TIEBitmap b(w, h, ie48RGB);
    for (int y = 0; y < h; ++y) {
        uint16_t* z = b.Row<uint16_t>(y);
        for (int i = 0; i < 3 * w; ++i)
            z[i] = static_cast<uint16_t>((i * 7919 + y * 104729 + saat * 15485863) & 0xFFFF);
    }
    return b;
}

// The band sum is the library's sum, clamped at both ends, for sizes whose rows split
// unevenly over the workers; the result's former size and format do not matter.
TEST(S2Komposition, BandSumIsTheLibrarySum) {
    struct Fall {
        int w, h;
        TIEPixelFormat vorher;
    } faelle[] = {{1, 1, ienull}, {3, 3, ie24RGB}, {37, 65, ie48RGB}, {64, 200, ie32f}};
    for (const Fall& f : faelle) {
        SCOPED_TRACE(std::to_string(f.w) + " x " + std::to_string(f.h));
        const TIEBitmap b0 = Band(f.w, f.h, 1), b1 = Band(f.w, f.h, 2);
        TIEBitmap erwartet, kopie1;
        erwartet.Assign(b0);
        kopie1.Assign(b1);
        BFAdd48U(kopie1, erwartet);
        TIEBitmap summe;
        if (f.vorher != ienull) summe.Allocate(5, 4, f.vorher);
        S2BandSumme(b0, b1, summe);
        EXPECT_TRUE(brivel_test::BitmapsGleich(summe, erwartet));
    }
    // Both clamps are reached.
    TIEBitmap hoch(1, 1, ie48RGB), tief(1, 1, ie48RGB), summe;
    hoch.Row<uint16_t>(0)[0] = 0xFFFF;
    tief.Row<uint16_t>(0)[0] = 0;
    S2BandSumme(hoch, hoch, summe);
    EXPECT_EQ(summe.Row<uint16_t>(0)[0], 0xFFFF);
    S2BandSumme(tief, tief, summe);
    EXPECT_EQ(summe.Row<uint16_t>(0)[0], 0);
}

}  // namespace
