/*
 * Checks core TIEBitmap behaviour: the empty default and 4-byte row padding that stays zero. It
 * also covers Fill's per-format colour rules, Assign, SetSize, CopyRectTo clipping and 1-bit bit
 * offsets, and how allocation failures are reported. Finally it checks the lent state that
 * NichtBesessen pointers give an image.
 */
#include "imaging/bitmap/TIEBitmap.h"

#include <functional>

#include <gtest/gtest.h>

TEST(TIEBitmap, NewBitmapIsEmpty) {
    TIEBitmap b;
    EXPECT_EQ(b.Width(), 0);
    EXPECT_EQ(b.Height(), 0);
    EXPECT_EQ(b.PixelFormat(), ienull);
}

TEST(TIEBitmap, RowLenIsPaddedToFourBytesWithZeroPadding) {
    struct Case {
        int w;
        TIEPixelFormat f;
        int rowLen;
    };
    // For example, 33 one-bit pixels need 5 bytes, padded to 8, and three ie24RGB pixels need 9,
    // padded to 12.
    const Case cases[] = {{1, ie1g, 4},  {33, ie1g, 8},    {3, ie8g, 4},
                          {5, ie8g, 8},  {3, ie24RGB, 12}, {1, ie24RGB, 4},
                          {3, ie16g, 8}, {1, ie48RGB, 8},  {2, ie32f, 8}};
    for (const auto& c : cases) {
        TIEBitmap b(c.w, 2, c.f);
        EXPECT_EQ(b.RowLen(), c.rowLen) << c.w << " " << c.f;
        // Even a Fill with all bits set must leave the bytes past the used width zero.
        b.Fill(0xFFFFFF);
        const int used = (c.w * BitsPerPixel(c.f) + 7) / 8;
        for (int i = used; i < b.RowLen(); ++i) EXPECT_EQ(b.ScanLine(1)[i], 0);
    }
}

TEST(TIEBitmap, FillFollowsTheFormatRules) {
    TIEBitmap g1(3, 3, ie1g);
    g1.Fill(1);
    EXPECT_TRUE(g1.Pixel_ie1g(2, 2));
    TIEBitmap c24(2, 2, ie24RGB);
    c24.Fill(255);  // red in the low byte
    EXPECT_EQ(c24.ScanLine(0)[0], 0);
    EXPECT_EQ(c24.ScanLine(0)[2], 255);
    TIEBitmap c48(2, 2, ie48RGB);
    // Each byte of the value is one colour, red lowest, widened by 257: 0x01 gives 257 and 0xFF
    // gives 65535.
    c48.Fill(0x00FF0001);
    EXPECT_EQ(c48.Row<uint16_t>(1)[0], 257);
    EXPECT_EQ(c48.Row<uint16_t>(1)[1], 0);
    EXPECT_EQ(c48.Row<uint16_t>(1)[2], 65535);
    TIEBitmap g16(2, 2, ie16g);
    g16.Fill(0x12345);
    // Only the low 16 bits, 0x2345, are stored.
    EXPECT_EQ(g16.Pixel_ie16g(1, 1), 0x2345);
}

TEST(TIEBitmap, AssignCopiesAndSetSizeKeepsOverlap) {
    TIEBitmap a(4, 3, ie16g);
    a.Pixels_ie16g(1, 1, 77);
    TIEBitmap b;
    b.Assign(a);
    EXPECT_EQ(b.Width(), 4);
    EXPECT_EQ(b.Pixel_ie16g(1, 1), 77);
    // The 2 x 2 overlap keeps its pixels, and the new rows 3 and 4 are zero.
    b.SetSize(2, 5);
    EXPECT_EQ(b.Pixel_ie16g(1, 1), 77);
    EXPECT_EQ(b.Pixel_ie16g(1, 4), 0);
    EXPECT_EQ(b.PixelFormat(), ie16g);
}

TEST(TIEBitmap, CopyRectToClipsAndNeedsSameFormat) {
    TIEBitmap s(3, 3, ie8g), d(3, 3, ie8g), other(3, 3, ie16g);
    s.Fill(9);
    // The arguments are source x, y, destination x, y, width and height; the 5 x 5 request clips
    // to the single pixel (1, 1) -> (2, 2).
    s.CopyRectTo(d, 1, 1, 2, 2, 5, 5);
    EXPECT_EQ(d.ScanLine(2)[2], 9);
    EXPECT_EQ(d.ScanLine(1)[1], 0);
    // The formats differ, so nothing is copied.
    s.CopyRectTo(other, 0, 0, 0, 0, 3, 3);
    EXPECT_EQ(other.Pixel_ie16g(0, 0), 0);
}

TEST(TIEBitmap, OneBitCopyRectToMatchesPixelCopies) {
    // A pseudo-random 1-bit source copied at every bit offset pairing.
    TIEBitmap s(37, 3, ie1g);
    unsigned seed = 12345;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 37; ++x) {
            // A linear congruential sequence makes the source bits repeatable.
            seed = seed * 1103515245u + 12345u;
            s.Pixels_ie1g(x, y, (seed >> 16) & 1);
        }
    for (int sx = 0; sx < 9; ++sx)
        for (int dx = 0; dx < 9; ++dx)
            for (int w : {1, 7, 8, 9, 25}) {
                TIEBitmap d(40, 3, ie1g);
                d.Fill(1);
                s.CopyRectTo(d, sx, 0, dx, 0, w, 3);
                for (int y = 0; y < 3; ++y)
                    for (int x = 0; x < 40; ++x) {
                        // Pixels past source column 36 fall outside the copy, so the destination
                        // keeps its fill there.
                        const bool inside = x >= dx && x < dx + w && x - dx + sx < 37;
                        const bool want = inside ? s.Pixel_ie1g(x - dx + sx, y) : true;
                        ASSERT_EQ(d.Pixel_ie1g(x, y), want)
                            << sx << " " << dx << " " << w << " x " << x;
                    }
                // Width 40 uses bytes 0 .. 4, so byte 5 is padding.
                for (int y = 0; y < 3; ++y) EXPECT_EQ(d.ScanLine(y)[5], 0);  // padding stays zero
            }
}

TEST(TIEBitmap, AllocationFailureLeavesAnEmptyBitmapAndAMessage) {
    // Rows too long for an int: refused without an exception.
    {
        TIEBitmap b(4, 4, ie8g);
        // INT32_MAX / 2 pixels at 48 bits each give a row length beyond int, so Allocate returns
        // false.
        EXPECT_FALSE(b.Allocate(INT32_MAX / 2, 2, ie48RGB));
        EXPECT_TRUE(b.IsEmpty());
        EXPECT_EQ(b.ScanLine(0), nullptr);
    }
    // A buffer no machine has (beyond any address space): thrown, as a std::bad_alloc that
    // names the image. Every way to a new buffer passes it on.
    const int w = 1 << 30, h = 1 << 30;
    const std::string text = TIEBitmapSpeicherFehler(w, h, ie8g);
    const std::function<void(TIEBitmap&)> wege[] = {
        [&](TIEBitmap& b) { b.Allocate(w, h, ie8g); },
        [&](TIEBitmap& b) { b.SetSize(w, h); },
        [&](TIEBitmap& b) { TIEBitmap r(w, h, ie8g); },
    };
    for (size_t i = 0; i < std::size(wege); ++i) {
        SCOPED_TRACE(i);
        TIEBitmap b(4, 4, ie8g);
        try {
            wege[i](b);
            ADD_FAILURE() << "no exception";
        } catch (const std::bad_alloc& e) {
            EXPECT_NE(dynamic_cast<const TIEBitmapKeinSpeicher*>(&e), nullptr);
            EXPECT_EQ(e.what(), text);
        }
        // Only the Allocate path empties b, and it keeps ie8g as the format.
        if (i == 0) {
            EXPECT_TRUE(b.IsEmpty());
            EXPECT_EQ(b.PixelFormat(), ie8g);
            EXPECT_EQ(b.ScanLine(0), nullptr);
        } else {
            EXPECT_EQ(b.Width(), 4);  // a failed resize keeps the image
        }
    }
    // 6000 * 4000 * 6 = 144,000,000 bytes, about 137.3 MiB, which is printed as 138.
    EXPECT_EQ(TIEBitmapSpeicherFehler(6000, 4000, ie48RGB),
              "not enough memory for 6000 x 4000 pixels (138 MB)");
}

// An image counts as lent while any copy of its non-owning pointer lives, and only that image.
TEST(TIEBitmap, NonOwningPointerMarksTheImageLentWhileItLives) {
    TIEBitmap a(3, 3, ie24RGB), b(3, 3, ie24RGB);
    EXPECT_FALSE(IstVerliehen(a));
    std::shared_ptr<const TIEBitmap> p = NichtBesessen(a);
    std::shared_ptr<const TIEBitmap> kopie = p;
    std::shared_ptr<const TIEBitmap> zweiter = NichtBesessen(a);
    EXPECT_EQ(p.get(), &a);
    EXPECT_TRUE(IstVerliehen(a));
    EXPECT_FALSE(IstVerliehen(b));
    p.reset();
    zweiter.reset();
    EXPECT_TRUE(IstVerliehen(a)) << "a copy still lives";
    kopie.reset();
    EXPECT_FALSE(IstVerliehen(a));
    EXPECT_EQ(a.Width(), 3) << "letting go frees nothing";
}
