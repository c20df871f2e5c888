/*
 * Checks the rotation functions: quarter and half turns and a zero turn must move every sample of
 * four pixel formats exactly, and a free angle must grow the canvas to hold the turned image,
 * leave the uncovered corners black and leave an empty bitmap empty.
 */
#include "imaging/align/Drehen.h"

#include <gtest/gtest.h>
#include <cstdint>

namespace {

// Every sample gets its own value 10 + 17 i + 60 y, so a pixel landing in the wrong place shows;
// 16-bit formats store it times 100, at most 20600 for a 3x2 image.
TIEBitmap muster(int w, int h, TIEPixelFormat f) {
    TIEBitmap b(w, h, f);
    const int ch = f == ie24RGB || f == ie48RGB ? 3 : 1;
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < w * ch; ++i) {
            const int v = 10 + 17 * i + 60 * y;
            if (f == ie16g || f == ie48RGB)
                reinterpret_cast<uint16_t*>(b.ScanLine(y))[i] = static_cast<uint16_t>(v * 100);
            else
                b.ScanLine(y)[i] = static_cast<uint8_t>(v);
        }
    return b;
}

int wert(const TIEBitmap& b, int x, int y, int k) {
    const int ch = b.PixelFormat() == ie24RGB || b.PixelFormat() == ie48RGB ? 3 : 1;
    if (b.PixelFormat() == ie16g || b.PixelFormat() == ie48RGB)
        return reinterpret_cast<const uint16_t*>(b.ScanLine(y))[x * ch + k];
    return b.ScanLine(y)[x * ch + k];
}

}  // namespace

TEST(Drehen, QuarterTurnsMovePixelsExactly) {
    for (TIEPixelFormat f : {ie8g, ie16g, ie24RGB, ie48RGB}) {
        const TIEBitmap src = muster(3, 2, f);
        const int ch = f == ie24RGB || f == ie48RGB ? 3 : 1;
        TIEBitmap links, halb, null;
        BitmapDrehen(src, links, 90.0);  // counter-clockwise
        BitmapDrehen(src, halb, 180.0);
        BitmapDrehen(src, null, 0.0);
        // A quarter turn of the 3x2 source swaps the sides to 2x3.
        ASSERT_EQ(links.Width(), 2);
        ASSERT_EQ(links.Height(), 3);
        ASSERT_EQ(halb.Width(), 3);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                for (int k = 0; k < ch; ++k) {
                    // (x, y) goes to (y, w - 1 - x) on a counter-clockwise quarter turn.
                    EXPECT_EQ(wert(links, y, 2 - x, k), wert(src, x, y, k)) << f;
                    // A half turn maps (x, y) to (2 - x, 1 - y), the opposite corner of the 3x2
                    // grid.
                    EXPECT_EQ(wert(halb, 2 - x, 1 - y, k), wert(src, x, y, k)) << f;
                    EXPECT_EQ(wert(null, x, y, k), wert(src, x, y, k)) << f;
                }
    }
}

TEST(Drehen, AnyAngleFitsTheCanvasWithBlackCorners) {
    TIEBitmap b(40, 20, ie24RGB);
    b.Fill(0xC8C8C8);  // grey 200
    BitmapDrehenS(b, 45.0);
    // |40 cos 45| + |20 sin 45| = 42.4...
    EXPECT_EQ(b.Width(), 43);
    EXPECT_EQ(b.Height(), 43);
    // The corners lie outside the turned rectangle and must be black, while the centre pixel (21,
    // 21) keeps the fill.
    EXPECT_EQ(b.ScanLine(0)[0], 0);
    EXPECT_EQ(b.ScanLine(42)[3 * 42], 0);
    EXPECT_EQ(b.ScanLine(21)[3 * 21 + 1], 200);  // the centre keeps its value

    TIEBitmap leer;
    BitmapDrehenS(leer, 30.0);
    EXPECT_TRUE(leer.IsEmpty());
}
