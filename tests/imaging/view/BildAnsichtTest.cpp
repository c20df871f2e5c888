#include "imaging/view/BildAnsicht.h"

#include <gtest/gtest.h>

namespace {

TIEBitmap rgb24(int w, int h) {
    TIEBitmap b(w, h, ie24RGB);
    return b;
}

void setRgb24(TIEBitmap& b, int x, int y, uint8_t r, uint8_t g, uint8_t bl) {
    uint8_t* p = b.ScanLine(y) + 3 * x;
    p[0] = bl;
    p[1] = g;
    p[2] = r;
}

}  // namespace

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
    PixelAnzeige a = getPixelAnzeige(c, 1, 2);
    EXPECT_EQ(a.x, "1");
    EXPECT_EQ(a.y, "2");
    EXPECT_TRUE(a.farbe);
    EXPECT_EQ(a.r, "200");
    EXPECT_EQ(a.g, "100");
    EXPECT_EQ(a.b, "0");
    EXPECT_EQ(a.h, "81");  // (11*200 + 59*100 + 30*0) / 100

    TIEBitmap d(2, 2, ie48RGB);
    uint16_t* p = d.Row<uint16_t>(1) + 3;
    p[0] = 65535;  // R
    p[1] = 0;
    p[2] = 1000;  // B
    a = getPixelAnzeige(d, 1, 1);
    EXPECT_EQ(a.r, "65535");
    EXPECT_EQ(a.g, "0");
    EXPECT_EQ(a.b, "1000");
    EXPECT_EQ(a.h, "7508");  // (11*65535 + 30*1000) / 100 without overflow

    TIEBitmap f(2, 2, ie32f);
    f.Row<float>(1)[1] = 0.5f;
    a = getPixelAnzeige(f, 1, 1);
    EXPECT_FALSE(a.farbe);
    EXPECT_TRUE(a.helligkeit);
    EXPECT_EQ(a.h, "0.5");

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
    v.SetViewXY(5000, -3);
    EXPECT_EQ(v.ViewX(), 900);
    EXPECT_EQ(v.ViewY(), 0);
    v.SetViewXY(200, 300);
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
    for (int i = 0; i < 25; ++i) {
        v.IEBitmap().ScanLine(0)[0] = static_cast<uint8_t>(i);
        v.SaveUndo();
    }
    v.IEBitmap().ScanLine(0)[0] = 99;
    EXPECT_EQ(v.UndoCount(), 20);
    const uint64_t before = v.Version();
    ASSERT_TRUE(v.Undo());
    EXPECT_GT(v.Version(), before);
    EXPECT_EQ(v.IEBitmap().ScanLine(0)[0], 24);
    ASSERT_TRUE(v.Undo());
    EXPECT_EQ(v.IEBitmap().ScanLine(0)[0], 23);
    v.ClearUndoLast();
    EXPECT_EQ(v.UndoCount(), 17);
    v.ClearUndo();
    EXPECT_FALSE(v.CanUndo());
    EXPECT_FALSE(v.Undo());
    EXPECT_EQ(v.IEBitmap().ScanLine(0)[0], 23);
}

TEST(BildAnsicht, BlankTestIgnoresRowPadding) {
    BildAnsicht v;
    EXPECT_TRUE(v.IsBlank());
    v.IEBitmap().Allocate(3, 2, ie24RGB);  // rows of 9 bytes padded to 12 with zeros
    v.IEBitmap().Fill(0x070707);
    EXPECT_TRUE(v.IsBlank());
    setRgb24(v.IEBitmap(), 2, 1, 7, 7, 8);
    EXPECT_FALSE(v.IsBlank());
}
