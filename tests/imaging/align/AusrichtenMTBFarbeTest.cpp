// The median-threshold bitmap of a colour image equals that of its grey conversion.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "imaging/align/AusrichtenMTB.h"

namespace {

TEST(AusrichtenMTBFarbe, ColourRowsGiveTheBitsOfTheConvertedGrey) {
    // Widths 7, 33 and 250 are not multiples of 8, so the last byte of each 1-bit row is only
    // partly used. memcmp over RowLen compares those spare bits as well. The fixed seed makes
    // every run see the same images.
    const int sizes[][2] = {{1, 1}, {7, 3}, {8, 2}, {33, 17}, {250, 41}};
    std::mt19937 rng(5);
    for (const auto& s : sizes) {
        for (int spread : {3, 256}) {  // narrow histograms put the median on a tie
            TIEBitmap rgb(s[0], s[1], ie24RGB);
            for (int y = 0; y < s[1]; ++y)
                for (int i = 0; i < 3 * s[0]; ++i)
                    rgb.ScanLine(y)[i] = static_cast<uint8_t>(120 + rng() % spread);
            // The grey image comes from the bitmap's own conversion, and the colour input must
            // give exactly its bits.
            TIEBitmap grey;
            grey.Assign(rgb);
            grey.SetPixelFormat(ie8g);
            TIEBitmap fromRgb, fromGrey;
            BitmapMTBBinaer(rgb, fromRgb);
            BitmapMTBBinaer(grey, fromGrey);
            ASSERT_EQ(fromRgb.Width(), s[0]);
            ASSERT_EQ(fromRgb.PixelFormat(), ie1g);
            for (int y = 0; y < s[1]; ++y)
                ASSERT_EQ(std::memcmp(fromRgb.ScanLine(y), fromGrey.ScanLine(y), fromRgb.RowLen()),
                          0)
                    << s[0] << "x" << s[1] << " spread " << spread << " row " << y;
        }
    }
}

}  // namespace
