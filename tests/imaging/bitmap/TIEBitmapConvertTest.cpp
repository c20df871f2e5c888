/*
 * Checks TIEBitmap::SetPixelFormat and AssignAs by building one-pixel or small bitmaps, converting
 * them and reading the samples back. A table pins the exact sample rule for each pair of working
 * formats. Round trips show that 8-bit and 16-bit grey levels survive, and CMYK and CIELab must
 * return close to the start colour. Further cases cover 1-bit row padding, empty bitmaps, unknown
 * formats and reuse of the target's memory.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "imaging/bitmap/TIEBitmap.h"

namespace {

// One pixel of a format with the given samples (colour channels R, G, B).
TIEBitmap rgb24(int r, int g, int b) {
    // ie24RGB stores its bytes in B, G, R order, while rgb48 below writes R, G, B; samples() reads
    // each format back in its own order.
    TIEBitmap p(1, 1, ie24RGB);
    p.ScanLine(0)[0] = static_cast<uint8_t>(b);
    p.ScanLine(0)[1] = static_cast<uint8_t>(g);
    p.ScanLine(0)[2] = static_cast<uint8_t>(r);
    return p;
}
TIEBitmap rgb48(int r, int g, int b) {
    TIEBitmap p(1, 1, ie48RGB);
    p.Row<uint16_t>(0)[0] = static_cast<uint16_t>(r);
    p.Row<uint16_t>(0)[1] = static_cast<uint16_t>(g);
    p.Row<uint16_t>(0)[2] = static_cast<uint16_t>(b);
    return p;
}
TIEBitmap grey(TIEPixelFormat f, double v) {
    TIEBitmap p(1, 1, f);
    p.Fill(v);
    return p;
}
// The samples of the single pixel: R, G, B for colour, the grey otherwise.
std::vector<double> samples(const TIEBitmap& p) {
    // Returns R, G, B for colour formats and a single value otherwise; a format with no case gives
    // an empty vector.
    switch (p.PixelFormat()) {
        case ie1g:
            return {static_cast<double>(p.Pixel_ie1g(0, 0))};
        case ie8g:
        case ie8p:
            return {static_cast<double>(p.ScanLine(0)[0])};
        case ie16g:
            return {static_cast<double>(p.Pixel_ie16g(0, 0))};
        case ie32f:
            return {p.Row<float>(0)[0]};
        case ie24RGB:
        case ie32RGB: {
            const uint8_t* s = p.ScanLine(0);
            return {double(s[2]), double(s[1]), double(s[0])};
        }
        case ie48RGB: {
            const uint16_t* s = p.Row<uint16_t>(0);
            return {double(s[0]), double(s[1]), double(s[2])};
        }
        default:
            return {};
    }
}

}  // namespace

TEST(TIEBitmapConvert, SampleRulesBetweenWorkingFormats) {
    struct Case {
        const char* name;
        TIEBitmap (*make)();
        TIEPixelFormat to;
        std::vector<double> expected;
    };
    // Widening multiplies by 257 (1 -> 257, 128 -> 32896), and narrowing keeps the high byte
    // (0x12FF -> 0x12, 0x00FF -> 0). Grey from RGB weighs red 11 and blue 30 per hundred and
    // truncates, so red 255 gives 28 and blue 255 gives 76. Green 65535 gives 59 * 65535 / 100 =
    // 38665, whose high byte is 151. The 1-bit thresholds sit at half range: 128, 32768 and 0.5.
    const Case cases[] = {
        {"24->48 widens c*257", [] { return rgb24(1, 128, 255); }, ie48RGB, {257, 32896, 65535}},
        {"48->24 keeps the high byte",
         [] { return rgb48(0x12FF, 0x0100, 0x00FF); },
         ie24RGB,
         {0x12, 1, 0}},
        {"24->8g red weighs 11", [] { return rgb24(255, 0, 0); }, ie8g, {28}},
        {"24->8g blue weighs 30", [] { return rgb24(0, 0, 255); }, ie8g, {76}},
        {"24->16g grey then widened", [] { return rgb24(0, 0, 255); }, ie16g, {76 * 257}},
        {"48->16g at 16 bits", [] { return rgb48(65535, 0, 0); }, ie16g, {7208}},
        {"48->8g grey then high byte",
         [] { return rgb48(0, 65535, 0); },
         ie8g,
         {(59 * 65535 / 100) >> 8}},
        {"8g->24 replicates", [] { return grey(ie8g, 77); }, ie24RGB, {77, 77, 77}},
        {"16g->48 replicates", [] { return grey(ie16g, 1234); }, ie48RGB, {1234, 1234, 1234}},
        {"8g->16g", [] { return grey(ie8g, 200); }, ie16g, {51400}},
        {"16g->8g high byte", [] { return grey(ie16g, 200 * 256 + 255); }, ie8g, {200}},
        {"16g->8g next level", [] { return grey(ie16g, 201 * 256); }, ie8g, {201}},
        {"8g->1g below 128", [] { return grey(ie8g, 127); }, ie1g, {0}},
        {"8g->1g at 128", [] { return grey(ie8g, 128); }, ie1g, {1}},
        {"16g->1g below", [] { return grey(ie16g, 32767); }, ie1g, {0}},
        {"16g->1g at", [] { return grey(ie16g, 32768); }, ie1g, {1}},
        {"24->1g by grey", [] { return rgb24(255, 0, 0); }, ie1g, {0}},
        {"32f->1g below half", [] { return grey(ie32f, 0.49); }, ie1g, {0}},
        {"32f->1g half", [] { return grey(ie32f, 0.5); }, ie1g, {1}},
        {"1g->8g", [] { return grey(ie1g, 1); }, ie8g, {255}},
        {"1g->48", [] { return grey(ie1g, 1); }, ie48RGB, {65535, 65535, 65535}},
        {"1g->32f", [] { return grey(ie1g, 1); }, ie32f, {1.0}},
        {"8g->32f", [] { return grey(ie8g, 255); }, ie32f, {1.0}},
        {"16g->32f", [] { return grey(ie16g, 0); }, ie32f, {0.0}},
        {"32f->8g rounds", [] { return grey(ie32f, 0.5); }, ie8g, {128}},
        {"32f->16g clamps high", [] { return grey(ie32f, 2.0); }, ie16g, {65535}},
        {"32f->24 clamps low", [] { return grey(ie32f, -1.0); }, ie24RGB, {0, 0, 0}},
        {"32f NaN -> 0",
         [] { return grey(ie32f, std::numeric_limits<double>::quiet_NaN()); },
         ie8g,
         {0}},
        {"8p index as grey", [] { return grey(ie8p, 9); }, ie24RGB, {9, 9, 9}},
        {"24->32RGB", [] { return rgb24(1, 2, 3); }, ie32RGB, {1, 2, 3}},
    };
    // Each case converts in place. 48->16g computes the grey at 16 bits (65535 * 11 / 100 = 7208),
    // 24->16g computes it at 8 bits and then widens (76 * 257), and 32f->8g rounds 127.5 up to
    // 128.
    for (const auto& c : cases) {
        TIEBitmap p = c.make();
        p.SetPixelFormat(c.to);
        EXPECT_EQ(p.PixelFormat(), c.to) << c.name;
        EXPECT_EQ(samples(p), c.expected) << c.name;
    }
}

TEST(TIEBitmapConvert, RoundTripsKeepEveryLevel) {
    TIEBitmap g(256, 1, ie8g);
    for (int x = 0; x < 256; ++x) g.ScanLine(0)[x] = static_cast<uint8_t>(x);
    // Going through each format and back, all 256 grey levels must return unchanged.
    for (TIEPixelFormat via : {ie16g, ie32f, ie24RGB, ie48RGB, ie32RGB}) {
        TIEBitmap t;
        t.Assign(g);
        t.SetPixelFormat(via);
        t.SetPixelFormat(ie8g);
        for (int x = 0; x < 256; ++x) ASSERT_EQ(t.ScanLine(0)[x], x) << "via " << via;
    }
    // All 65536 16-bit levels must survive the trip through float.
    TIEBitmap w(65536, 1, ie16g);
    for (int x = 0; x < 65536; ++x) w.Row<uint16_t>(0)[x] = static_cast<uint16_t>(x);
    w.SetPixelFormat(ie32f);
    w.SetPixelFormat(ie16g);
    for (int x = 0; x < 65536; ++x) ASSERT_EQ(w.Row<uint16_t>(0)[x], x);
}

TEST(TIEBitmapConvert, CmykAndLabShowTheSamePicture) {
    const int colours[][3] = {
        {0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {10, 200, 90}, {128, 64, 32}};
    for (TIEPixelFormat via : {ieCMYK, ieCIELab}) {
        for (const auto& c : colours) {
            TIEBitmap p = rgb24(c[0], c[1], c[2]);
            p.SetPixelFormat(via);
            EXPECT_EQ(p.PixelFormat(), via);
            p.SetPixelFormat(ie24RGB);
            const auto s = samples(p);
            for (int i = 0; i < 3; ++i)
                EXPECT_LE(std::abs(s[i] - c[i]), via == ieCMYK ? 1 : 3) << via << " " << i;
        }
    }
}

TEST(TIEBitmapConvert, GeometryPaddingAndNoOps) {
    // Width 11: the 1-bit row has 5 unused bits in its second byte and 2 zero padding bytes.
    TIEBitmap g(11, 3, ie8g);
    g.Fill(255);
    g.SetPixelFormat(ie1g);
    EXPECT_EQ(g.Width(), 11);
    EXPECT_EQ(g.Height(), 3);
    // 11 bits fill 2 bytes, padded to 4; the second byte holds 3 used bits, so it is 0xE0.
    EXPECT_EQ(g.RowLen(), 4);
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(g.ScanLine(y)[0], 0xFF);
        EXPECT_EQ(g.ScanLine(y)[1], 0xE0);
        EXPECT_EQ(g.ScanLine(y)[2], 0);
    }
    // An empty bitmap only takes the format; ienull or the same format change nothing.
    TIEBitmap e;
    e.SetPixelFormat(ie24RGB);
    EXPECT_EQ(e.PixelFormat(), ie24RGB);
    EXPECT_TRUE(e.IsEmpty());
    TIEBitmap p = rgb24(1, 2, 3);
    // Neither ienull nor the undefined value 42 changes the format or the pixels.
    p.SetPixelFormat(ienull);
    p.SetPixelFormat(static_cast<TIEPixelFormat>(42));
    p.SetPixelFormat(ie24RGB);
    EXPECT_EQ(p.PixelFormat(), ie24RGB);
    EXPECT_EQ(samples(p), (std::vector<double>{1, 2, 3}));
}

TEST(TIEBitmapConvert, AssignAsEqualsAssignThenConvertAlsoIntoReusedMemory) {
    // A 5 x 3 colour ramp; the target first holds another image of every kind it can meet.
    TIEBitmap src(5, 3, ie24RGB);
    for (int y = 0; y < 3; ++y)
        for (int i = 0; i < 15; ++i) src.ScanLine(y)[i] = static_cast<uint8_t>(17 * i + 40 * y);
    // The expectation is Assign followed by SetPixelFormat, and AssignAs must equal it whatever
    // the target held before.
    for (TIEPixelFormat f : {ie48RGB, ie8g, ie16g, ie32f, ie1g, ie24RGB}) {
        TIEBitmap erwartet;
        erwartet.Assign(src);
        erwartet.SetPixelFormat(f);
        for (int vorher : {0, 1, 2}) {
            TIEBitmap ziel;
            // Target 0 is empty, target 1 matches size and format, and target 2 has another size
            // and format; Fill(1.0) leaves old content that must not show through.
            if (vorher == 1) ziel = TIEBitmap(5, 3, f);  // same size and format: reused
            if (vorher == 2) ziel = TIEBitmap(7, 2, ie48RGB);
            if (!ziel.IsEmpty()) ziel.Fill(1.0);
            ziel.AssignAs(src, f);
            ASSERT_EQ(ziel.PixelFormat(), erwartet.PixelFormat()) << f;
            ASSERT_EQ(ziel.Width(), 5);
            for (int y = 0; y < 3; ++y)
                EXPECT_EQ(0, std::memcmp(ziel.ScanLine(y), erwartet.ScanLine(y), erwartet.RowLen()))
                    << "format " << f << ", target " << vorher << ", row " << y;
        }
    }
}
