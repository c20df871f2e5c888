#include "imaging/bitmap/BildFormat.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TIEBitmap grey16(const std::vector<int>& values) {
    TIEBitmap b(static_cast<int>(values.size()), 1, ie16g);
    for (size_t i = 0; i < values.size(); ++i)
        b.Row<uint16_t>(0)[i] = static_cast<uint16_t>(values[i]);
    return b;
}
TIEBitmap rgb48(int r, int g, int b) {
    TIEBitmap p(1, 1, ie48RGB);
    uint16_t* s = p.Row<uint16_t>(0);
    s[0] = static_cast<uint16_t>(r);
    s[1] = static_cast<uint16_t>(g);
    s[2] = static_cast<uint16_t>(b);
    return p;
}
std::vector<int> bytes(const TIEBitmap& b) {
    const int n = b.Width() * BitsPerPixel(b.PixelFormat()) / 8;
    return std::vector<int>(b.ScanLine(0), b.ScanLine(0) + n);
}

}  // namespace

TEST(BildFormat, NormalisingFormats) {
    struct Case {
        TIEPixelFormat from, to24_48, to16_24_48;
    };
    const Case cases[] = {
        {ie48RGB, ie48RGB, ie48RGB}, {ie24RGB, ie24RGB, ie24RGB}, {ie16g, ie24RGB, ie16g},
        {ie8g, ie24RGB, ie24RGB},    {ie1g, ie24RGB, ie16g},      {ie32f, ie24RGB, ie16g},
        {ie8p, ie24RGB, ie24RGB},    {ieCMYK, ie24RGB, ie24RGB},  {ie32RGB, ie24RGB, ie24RGB},
    };
    for (const auto& c : cases) {
        TIEBitmap a(2, 2, c.from), b(2, 2, c.from);
        EXPECT_EQ(SetPixelFormat_24_48(a), 0);
        EXPECT_EQ(a.PixelFormat(), c.to24_48) << c.from;
        EXPECT_EQ(SetPixelFormat_16_24_48(b), 0);
        EXPECT_EQ(b.PixelFormat(), c.to16_24_48) << c.from;
    }
    // The picture survives: a 48-bit pixel stays untouched, a white 1-bit pixel turns white.
    TIEBitmap p = rgb48(1, 2, 3);
    SetPixelFormat_24_48(p);
    EXPECT_EQ(p.Row<uint16_t>(0)[2], 3);
    TIEBitmap w(1, 1, ie1g);
    w.Fill(1);
    SetPixelFormat_16_24_48(w);
    EXPECT_EQ(w.Pixel_ie16g(0, 0), 65535);
}

TEST(BildFormat, ToEightBitGrey) {
    TIEBitmap d;
    BitmapToie8g(grey16({65535, 65279, 65024, 254}), d);
    EXPECT_EQ(d.PixelFormat(), ie8g);
    EXPECT_EQ(bytes(d), (std::vector<int>{255, 255, 254, 0}));
    BitmapToie8g(rgb48(65535, 65535, 65535), d);
    EXPECT_EQ(bytes(d), (std::vector<int>{255}));
    TIEBitmap c24(2, 1, ie24RGB);
    c24.ScanLine(0)[2] = 255;  // pure red
    c24.ScanLine(0)[3] = 255;  // pure blue
    BitmapToie8g(c24, d);
    EXPECT_EQ(bytes(d), (std::vector<int>{28, 76}));
    TIEBitmap g8(1, 1, ie8g);
    g8.Fill(42);
    BitmapToie8g(g8, d);
    EXPECT_EQ(bytes(d), (std::vector<int>{42}));

    // Another format leaves the destination untouched, and the twin leaves the image.
    TIEBitmap f(3, 2, ie32f);
    BitmapToie8g(f, d);
    EXPECT_EQ(d.Width(), 1);
    EXPECT_EQ(bytes(d), (std::vector<int>{42}));
    BitmapToie8gS(f);
    EXPECT_EQ(f.PixelFormat(), ie32f);
    EXPECT_EQ(f.Width(), 3);
    TIEBitmap s = grey16({65535});
    BitmapToie8gS(s);
    EXPECT_EQ(bytes(s), (std::vector<int>{255}));
}

TEST(BildFormat, ThreeSegmentCurve) {
    TIEBitmap d;
    BitmapAie16gToie8g(grey16({0, 21675, 43350, 65535}), d, 85, 170);
    EXPECT_EQ(bytes(d), (std::vector<int>{0, 85, 170, 255}));
    // lo = 0, hi = 300 become 1 and 254: 200 lies below L = 255, 300 in the middle.
    BitmapAie16gToie8g(grey16({200, 300, 65535}), d, 0, 300);
    EXPECT_EQ(bytes(d), (std::vector<int>{0, 1, 254}));
    // lo = hi = 100: grey keeps lo' = 100 (25400 is low), colour takes lo' = 99 (middle).
    BitmapAie16gToie8g(grey16({25400}), d, 100, 100);
    EXPECT_EQ(bytes(d), (std::vector<int>{117}));
    BitmapAie48RGBToie8g(rgb48(25400, 25400, 25400), d, 100, 100);
    EXPECT_EQ(bytes(d), (std::vector<int>{99}));
    // Colour: the segment comes from the grey, channels below its start give lo.
    BitmapAie48RGBToie24RGB(rgb48(0, 65535, 0), d, 85, 170);
    EXPECT_EQ(d.PixelFormat(), ie24RGB);
    EXPECT_EQ(bytes(d), (std::vector<int>{85, 255, 85}));
    TIEBitmap red = rgb48(65535, 0, 0);  // grey 7208: low segment
    Bitmapie48RGBToie24RGBS(red, 85, 170);
    EXPECT_EQ(bytes(red), (std::vector<int>{0, 0, 255}));
    // A source of the wrong format gives a black image of its size.
    TIEBitmap c24(2, 3, ie24RGB);
    c24.Fill(0xFFFFFF);
    BitmapAie48RGBToie8gS(c24, 85, 170);
    EXPECT_EQ(c24.PixelFormat(), ie8g);
    EXPECT_EQ(c24.Height(), 3);
    EXPECT_EQ(bytes(c24), (std::vector<int>{0, 0}));
    TIEBitmap g = grey16({65535});
    BitmapAie16gToie8gS(g, 85, 170);
    EXPECT_EQ(bytes(g), (std::vector<int>{255}));
}
