/*
 * Tests the pixel readout getPixelAnzeige and the BildAnsicht viewer. The readout tests cover
 * which positions count as inside, how each pixel format and display variant fills the value
 * texts, and the integer brightness formula. The viewer tests cover Fit and zoom geometry, scroll
 * clamping, the depth of the undo stack, the blank test and how a selection is clamped to the
 * bitmap. The geometry tests allocate the bitmap and call Update before they size the client and
 * zoom.
 */
#include "imaging/view/BildAnsicht.h"

#include <gtest/gtest.h>

namespace {

TIEBitmap rgb24(int w, int h) {
    TIEBitmap b(w, h, ie24RGB);
    return b;
}

void setRgb24(TIEBitmap& b, int x, int y, uint8_t r, uint8_t g, uint8_t bl) {
    // A 24-bit row stores each pixel as blue, green, red, three bytes each, so pixel x starts at
    // byte 3*x of its scan line; x = 1 writes bytes 3 to 5.
    uint8_t* p = b.ScanLine(y) + 3 * x;
    p[0] = bl;
    p[1] = g;
    p[2] = r;
}

}  // namespace

// Column 0 and row 0 count as outside, like negative positions and positions past the width or
// height; an outside readout leaves its coordinate and value texts empty.
TEST(PixelAnzeige, BoundsExcludeFirstRowAndColumn) {
    TIEBitmap b = rgb24(3, 3);
    struct Fall {
        int x, y;
        bool innen;
    } faelle[] = {{0, 0, false}, {0, 1, false}, {1, 0, false},  {1, 1, true},  {2, 2, true},
                  {3, 1, false}, {1, 3, false}, {-1, 1, false}, {2, -5, false}};
    for (const Fall& f : faelle) {
        PixelAnzeige a = getPixelAnzeige(b, f.x, f.y);
        EXPECT_EQ(a.innen, f.innen) << f.x << "," << f.y;
        if (!a.innen) {
            EXPECT_TRUE(a.x.empty() && a.y.empty() && a.r.empty() && a.h.empty());
        }
    }
}

TEST(PixelAnzeige, ValuesByFormat) {
    TIEBitmap c = rgb24(3, 3);
    setRgb24(c, 1, 2, 200, 100, 0);
    // Pixel (1,2) holds R = 200, G = 100, B = 0, so the brightness is 2200 + 5900 + 0 = 8100,
    // divided by 100, giving 81.
    PixelAnzeige a = getPixelAnzeige(c, 1, 2);
    EXPECT_EQ(a.x, "1");
    EXPECT_EQ(a.y, "2");
    EXPECT_TRUE(a.farbe);
    EXPECT_EQ(a.r, "200");
    EXPECT_EQ(a.g, "100");
    EXPECT_EQ(a.b, "0");
    EXPECT_EQ(a.h, "81");  // (11*200 + 59*100 + 30*0) / 100

    TIEBitmap d(2, 2, ie48RGB);
    // In ie48RGB each pixel is three 16-bit words in R, G, B order, so Row(1) + 3 points at pixel
    // 1 of row 1.
    uint16_t* p = d.Row<uint16_t>(1) + 3;
    p[0] = 65535;  // R
    p[1] = 0;
    p[2] = 1000;  // B
    a = getPixelAnzeige(d, 1, 1);
    EXPECT_EQ(a.r, "65535");
    EXPECT_EQ(a.g, "0");
    EXPECT_EQ(a.b, "1000");
    // 11 * 65535 = 720885, plus 30 * 1000 gives 750885; integer division by 100 gives 7508, a sum
    // that no 16-bit intermediate could hold.
    EXPECT_EQ(a.h, "7508");  // (11*65535 + 30*1000) / 100 without overflow

    TIEBitmap f(2, 2, ie32f);
    // ie32f holds one float per pixel, so Row(1)[1] is pixel (1,1); the default variant reports it
    // only as a brightness.
    f.Row<float>(1)[1] = 0.5f;
    a = getPixelAnzeige(f, 1, 1);
    EXPECT_FALSE(a.farbe);
    EXPECT_TRUE(a.helligkeit);
    EXPECT_EQ(a.h, "0.5");

    // For 8-bit, 16-bit and 1-bit grey, the default variant still reports an inside position with
    // its coordinates, but neither colour nor brightness.
    for (TIEPixelFormat fmt : {ie8g, ie16g, ie1g}) {
        TIEBitmap g(2, 2, fmt);
        a = getPixelAnzeige(g, 1, 1);
        EXPECT_TRUE(a.innen);
        EXPECT_EQ(a.x, "1");
        EXPECT_FALSE(a.farbe);
        EXPECT_FALSE(a.helligkeit);
    }
}

TEST(BildAnsicht, FitEnlargesAndCentres) {
    BildAnsicht v;
    v.IEBitmap().Allocate(10, 5, ie24RGB);
    v.Update();
    v.SetClientSize(200, 300);
    // 10 x 5 in a 200 x 300 client is limited by the width to a scale of 200 / 10 = 20 (zoom
    // 2000), giving a 200 x 100 extent. The 200 spare rows centre it at offset 100, so screen x
    // 199 maps to 199 / 20 = 9, y 99 lies above the image, and y 120 maps to (120 - 100) / 20 = 1.
    v.Fit();
    EXPECT_DOUBLE_EQ(v.Zoom(), 2000.0);
    EXPECT_EQ(v.ExtentX(), 200);
    EXPECT_EQ(v.ExtentY(), 100);
    EXPECT_EQ(v.OffsetY(), 100);
    EXPECT_EQ(v.XScr2Bmp(0), 0);
    EXPECT_EQ(v.XScr2Bmp(199), 9);
    EXPECT_EQ(v.YScr2Bmp(99), -1);  // above the centred image
    EXPECT_EQ(v.YScr2Bmp(100), 0);
    EXPECT_EQ(v.YScr2Bmp(120), 1);
}

TEST(BildAnsicht, ScrollIsClampedAndZoomAtKeepsThePoint) {
    BildAnsicht v;
    v.IEBitmap().Allocate(1000, 800, ie8g);
    v.Update();
    v.SetClientSize(100, 100);
    v.SetZoom(100);
    // At zoom 100 a 1000-wide image in a 100-wide client scrolls at most 1000 - 100 = 900 across,
    // and a negative y clamps to 0.
    v.SetViewXY(5000, -3);
    EXPECT_EQ(v.ViewX(), 900);
    EXPECT_EQ(v.ViewY(), 0);
    v.SetViewXY(200, 300);
    // These are the bitmap coordinates under screen (40, 60) before zooming; ZoomAt must keep the
    // same point under that screen position.
    const int bx = v.XScr2Bmp(40), by = v.YScr2Bmp(60);
    v.ZoomAt(200, 40, 60);
    EXPECT_DOUBLE_EQ(v.Zoom(), 200.0);
    EXPECT_EQ(v.XScr2Bmp(40), bx);
    EXPECT_EQ(v.YScr2Bmp(60), by);
    // Zooming out so far that the image fits resets the scroll position.
    v.SetZoom(5);
    EXPECT_EQ(v.ViewX(), 0);
    EXPECT_EQ(v.ViewY(), 0);
}

TEST(BildAnsicht, UndoKeepsTheLastTwentySteps) {
    BildAnsicht v;
    v.IEBitmap().Allocate(1, 1, ie8g);
    // There are 25 saves with pixel values 0 to 24, and only the newest 20 remain; the live pixel
    // is then set to 99 so that the effect of each undo shows.
    for (int i = 0; i < 25; ++i) {
        v.IEBitmap().ScanLine(0)[0] = static_cast<uint8_t>(i);
        v.SaveUndo();
    }
    v.IEBitmap().ScanLine(0)[0] = 99;
    EXPECT_EQ(v.UndoCount(), 20);
    const uint64_t before = v.Version();
    // The first undo restores the newest saved state (24) and raises Version.
    ASSERT_TRUE(v.Undo());
    EXPECT_GT(v.Version(), before);
    EXPECT_EQ(v.IEBitmap().ScanLine(0)[0], 24);
    ASSERT_TRUE(v.Undo());
    EXPECT_EQ(v.IEBitmap().ScanLine(0)[0], 23);
    // After two undos 18 entries remain; ClearUndoLast drops one, leaving 17.
    v.ClearUndoLast();
    EXPECT_EQ(v.UndoCount(), 17);
    v.ClearUndo();
    EXPECT_FALSE(v.CanUndo());
    EXPECT_FALSE(v.Undo());
    // Clearing the stack leaves the bitmap at the last state that was undone.
    EXPECT_EQ(v.IEBitmap().ScanLine(0)[0], 23);
}

TEST(BildAnsicht, BlankTestIgnoresRowPadding) {
    BildAnsicht v;
    // A viewer with no bitmap allocated counts as blank.
    EXPECT_TRUE(v.IsBlank());
    v.IEBitmap().Allocate(3, 2, ie24RGB);  // rows of 9 bytes padded to 12 with zeros
    // Filling with 0x070707 makes every pixel byte 7, so only the 9 pixel bytes of each row may be
    // compared, not the zero padding.
    v.IEBitmap().Fill(0x070707);
    EXPECT_TRUE(v.IsBlank());
    // Raising the blue byte of the last pixel in the last row to 8 is enough to make the image
    // non-blank.
    setRgb24(v.IEBitmap(), 2, 1, 7, 7, 8);
    EXPECT_FALSE(v.IsBlank());
}

TEST(PixelAnzeige, ViewerVariantsForGreyAndFloat) {
    TIEBitmap g8(3, 3, ie8g), g16(3, 3, ie16g), f(3, 3, ie32f);
    g8.ScanLine(1)[2] = 77;
    g16.Row<uint16_t>(1)[2] = 65000;
    f.Row<float>(1)[2] = 0.25f;
    struct Fall {
        const TIEBitmap* bild;
        PixelAnzeigeArt art;
        bool farbe, helligkeit, hfWert;
        const char* h;
        const char* hf;
    } faelle[] = {
        {&g8, PixelAnzeigeArt::Hauptansicht, false, false, false, "", ""},
        {&g8, PixelAnzeigeArt::Betrachter, false, true, false, "77", ""},
        {&g8, PixelAnzeigeArt::Analyse, true, true, false, "77", ""},
        {&g16, PixelAnzeigeArt::Betrachter, false, true, false, "65000", ""},
        {&g16, PixelAnzeigeArt::Analyse, true, true, false, "65000", ""},
        {&g16, PixelAnzeigeArt::BetrachterS, false, true, false, "65000", ""},
        {&f, PixelAnzeigeArt::Analyse, false, true, false, "0.25", ""},
        {&f, PixelAnzeigeArt::BetrachterS, false, false, true, "", "0.25"},
    };
    // Each case reads pixel (2,1) under one variant. Hauptansicht shows nothing for 8-bit grey,
    // Betrachter shows grey as a brightness, Analyse also sets farbe but empties the colour
    // labels, and BetrachterS puts a float pixel in hf instead of h.
    for (const Fall& c : faelle) {
        const PixelAnzeige a = getPixelAnzeige(*c.bild, 2, 1, c.art);
        // This is the case's index in the array, used to label failures.
        const int i = static_cast<int>(&c - faelle);
        EXPECT_TRUE(a.innen) << i;
        EXPECT_EQ(a.farbe, c.farbe) << i;
        EXPECT_EQ(a.helligkeit, c.helligkeit) << i;
        EXPECT_EQ(a.hfWert, c.hfWert) << i;
        EXPECT_EQ(a.h, c.h) << i;
        EXPECT_EQ(a.hf, c.hf) << i;
        // The analyzer empties the colour labels of a grey pixel.
        if (a.farbe) {
            EXPECT_TRUE(a.r.empty() && a.g.empty() && a.b.empty()) << i;
        }
    }
    // Colour pixels read the same in every variant.
    TIEBitmap c(3, 3, ie24RGB);
    uint8_t* p = c.ScanLine(1) + 3;
    p[0] = 0;    // B
    p[1] = 100;  // G
    p[2] = 200;  // R
    // The same pixel, stored in BGR order, reads R = 200 and brightness 81 under each listed
    // variant.
    for (auto art :
         {PixelAnzeigeArt::Betrachter, PixelAnzeigeArt::Analyse, PixelAnzeigeArt::BetrachterS}) {
        const PixelAnzeige a = getPixelAnzeige(c, 1, 1, art);
        EXPECT_EQ(a.r, "200");
        EXPECT_EQ(a.h, "81");
    }
}

TEST(BildAnsicht, SelectCutsAtTheBordersAndNeverBecomesEmpty) {
    BildAnsicht v;
    v.IEBitmap().Allocate(6, 4, ie24RGB);
    struct Fall {
        int x1, y1, x2, y2;
        int ex1, ey1, ex2, ey2;
    } faelle[] = {
        {0, 0, 6, 4, 0, 0, 6, 4},     // the whole image
        {-3, -2, 10, 9, 0, 0, 6, 4},  // cut at every border
        {2, 1, 2, 1, 2, 1, 3, 2},     // empty keeps one column and row
        {5, 3, 9, 9, 5, 3, 6, 4},     // last pixel
        {8, 7, 9, 9, 5, 3, 6, 4},     // outside: moved onto the last pixel
        {4, 3, 1, 0, 1, 0, 4, 3},     // corners given in reverse order
    };
    // Select orders the corners, clamps them to 0..width and 0..height with x2 and y2 exclusive,
    // widens an empty rectangle to one pixel and moves one wholly outside the bitmap onto its last
    // pixel.
    for (const Fall& c : faelle) {
        v.Select(c.x1, c.y1, c.x2, c.y2);
        const auto& s = v.Auswahl();
        EXPECT_EQ(s.x1, c.ex1);
        EXPECT_EQ(s.y1, c.ey1);
        EXPECT_EQ(s.x2, c.ex2);
        EXPECT_EQ(s.y2, c.ey2);
        EXPECT_FALSE(s.IsEmpty());
    }
    BildAnsicht leer;
    // With no bitmap nothing can be selected, so the selection stays empty.
    leer.Select(0, 0, 5, 5);
    EXPECT_TRUE(leer.Auswahl().IsEmpty());
}
