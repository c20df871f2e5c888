/*
 * Checks BitmapVierteldrehung and its in-place form BitmapVierteldrehungS, which turn an image by
 * 90 or 180 degrees or mirror it. For every byte format, a 3 x 2 source with a distinct byte
 * pattern per pixel shows where each sample lands, and single set bits do the same for 1-bit
 * images. Larger random images test that the operations compose like turns do, and an empty source
 * shows that the result keeps the format. Padding past the used width must stay zero after each
 * call.
 */
#include "imaging/bitmap/Vierteldrehung.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>
#include "support/BitmapVergleich.h"

namespace {

const TIEPixelFormat kFormate[] = {ie8p,   ie8g,    ie16g,    ie24RGB, ie32f,
                                   ieCMYK, ie48RGB, ieCIELab, ie32RGB};

// Used only for whole-byte formats, never for ie1g.
int BytesJePixel(TIEPixelFormat f) { return BitsPerPixel(f) / 8; }

// Every byte of pixel k (0-based, row by row) is distinct from all bytes of other pixels.
uint8_t Musterbyte(int k, int b) { return static_cast<uint8_t>(1 + k * 16 + b); }

std::vector<uint8_t> PixelBytes(const TIEBitmap& img, int x, int y) {
    const int n = BytesJePixel(img.PixelFormat());
    const uint8_t* p = img.ScanLine(y) + static_cast<size_t>(x) * n;
    return {p, p + n};
}

bool Bit(const TIEBitmap& img, int x, int y) {
    // Bit 7 of a byte is the leftmost pixel.
    return (img.ScanLine(y)[x >> 3] >> (7 - (x & 7))) & 1;
}

void SetzeBit(TIEBitmap& img, int x, int y) {
    img.ScanLine(y)[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
}

// The 3 x 2 source "abc / def" and where each letter lands.
struct Fall {
    TVierteldrehung art;
    int w, h;
    const char* zeilen;  // the result's rows, concatenated
};
// Pixel k is the letter 'a' + k, with a b c on row 0 and d e f on row 1; for example, Rechts90
// puts d and then a on the first result row.
const Fall kFaelle[] = {
    {TVierteldrehung::Rechts90, 2, 3,
     "da"
     "eb"
     "fc"},
    {TVierteldrehung::Links90, 2, 3,
     "cf"
     "be"
     "ad"},
    {TVierteldrehung::Um180, 3, 2,
     "fed"
     "cba"},
    {TVierteldrehung::Horizontal, 3, 2,
     "cba"
     "fed"},
    {TVierteldrehung::Vertikal, 3, 2,
     "def"
     "abc"},
};

bool PaddingNull(const TIEBitmap& img) {
    // The bytes from genutzt up to RowLen are padding.
    const int genutzt = (img.Width() * BitsPerPixel(img.PixelFormat()) + 7) / 8;
    for (int y = 0; y < img.Height(); ++y)
        for (int i = genutzt; i < img.RowLen(); ++i)
            if (img.ScanLine(y)[i] != 0) return false;
    return true;
}

bool Gleich(const TIEBitmap& a, const TIEBitmap& b) { return brivel_test::BitmapsGleich(a, b); }

}  // namespace

TEST(Vierteldrehung, EveryCodeAndByteFormatMovesEachSampleToItsPlace) {
    for (TIEPixelFormat f : kFormate) {
        TIEBitmap src(3, 2, f);
        for (int k = 0; k < 6; ++k)
            for (int b = 0; b < BytesJePixel(f); ++b)
                src.ScanLine(k / 3)[(k % 3) * BytesJePixel(f) + b] = Musterbyte(k, b);
        for (const Fall& fall : kFaelle) {
            SCOPED_TRACE("format " + std::to_string(f) + " result " + fall.zeilen);
            TIEBitmap dst;
            ASSERT_TRUE(BitmapVierteldrehung(src, dst, fall.art));
            ASSERT_EQ(dst.Width(), fall.w);
            ASSERT_EQ(dst.Height(), fall.h);
            EXPECT_EQ(dst.PixelFormat(), f);
            for (int i = 0; i < fall.w * fall.h; ++i) {
                // Letter i of the string names the source pixel expected at result position i.
                const int k = fall.zeilen[i] - 'a';
                std::vector<uint8_t> erwartet;
                for (int b = 0; b < BytesJePixel(f); ++b) erwartet.push_back(Musterbyte(k, b));
                EXPECT_EQ(PixelBytes(dst, i % fall.w, i / fall.w), erwartet) << "pixel " << i;
            }
            EXPECT_TRUE(PaddingNull(dst));
        }
    }
}

TEST(Vierteldrehung, OneBitPixelsLandAloneOnTheirPlace) {
    for (const Fall& fall : kFaelle) {
        for (int k = 0; k < 6; ++k) {
            TIEBitmap src(3, 2, ie1g);
            // Only one bit is set per run, so a misplaced or duplicated bit shows up.
            SetzeBit(src, k % 3, k / 3);
            TIEBitmap dst;
            ASSERT_TRUE(BitmapVierteldrehung(src, dst, fall.art));
            ASSERT_EQ(dst.PixelFormat(), ie1g);
            for (int i = 0; i < fall.w * fall.h; ++i)
                EXPECT_EQ(Bit(dst, i % fall.w, i / fall.w), fall.zeilen[i] - 'a' == k)
                    << fall.zeilen << " pixel " << k;
            EXPECT_TRUE(PaddingNull(dst));
        }
    }
}

// Sizes past a tile and across byte boundaries of 1-bit rows: the codes compose as turns do.
TEST(Vierteldrehung, CompositionsOnLargerImages) {
    std::mt19937 zufall(7);
    std::vector<TIEPixelFormat> formate(std::begin(kFormate), std::end(kFormate));
    formate.push_back(ie1g);
    for (TIEPixelFormat f : formate) {
        SCOPED_TRACE(f);
        TIEBitmap src(131, 67, f);
        const int genutzt = (src.Width() * BitsPerPixel(f) + 7) / 8;
        for (int y = 0; y < src.Height(); ++y)
            for (int i = 0; i < genutzt; ++i) src.ScanLine(y)[i] = static_cast<uint8_t>(zufall());
        if (f == ie1g)  // unused bits of the last byte stay zero (131 = 16 * 8 + 3)
            for (int y = 0; y < src.Height(); ++y) src.ScanLine(y)[genutzt - 1] &= 0xE0;

        TIEBitmap img, a, b;
        img.Assign(src);
        // Four right turns in place must return the source.
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(BitmapVierteldrehungS(img, TVierteldrehung::Rechts90));
        EXPECT_TRUE(Gleich(img, src));

        // Two right turns must equal Um180, and so must Horizontal followed by Vertikal; Links90
        // followed by Rechts90 must return the source.
        BitmapVierteldrehung(src, a, TVierteldrehung::Rechts90);
        BitmapVierteldrehungS(a, TVierteldrehung::Rechts90);
        BitmapVierteldrehung(src, b, TVierteldrehung::Um180);
        EXPECT_TRUE(Gleich(a, b));

        BitmapVierteldrehung(src, a, TVierteldrehung::Horizontal);
        BitmapVierteldrehungS(a, TVierteldrehung::Vertikal);
        EXPECT_TRUE(Gleich(a, b));

        BitmapVierteldrehung(src, a, TVierteldrehung::Links90);
        BitmapVierteldrehungS(a, TVierteldrehung::Rechts90);
        EXPECT_TRUE(Gleich(a, src));
        EXPECT_TRUE(PaddingNull(b));
    }
}

TEST(Vierteldrehung, EmptyImageStaysEmptyWithItsFormat) {
    TIEBitmap leer(0, 0, ie48RGB), dst(4, 4, ie8g);
    // dst's earlier 4 x 4 ie8g content is replaced by an empty image in the source's format.
    EXPECT_TRUE(BitmapVierteldrehung(leer, dst, TVierteldrehung::Rechts90));
    EXPECT_TRUE(dst.IsEmpty());
    EXPECT_EQ(dst.PixelFormat(), ie48RGB);
}
