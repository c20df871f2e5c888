#include "stacking/P1Lichter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// A 3 x 1 ie48RGB frame from three pixels of three channels each.
TIEBitmap Bild(const std::vector<uint16_t>& werte) {
    TIEBitmap b(3, 1, ie48RGB);
    for (int i = 0; i < 9; ++i) b.Row<uint16_t>(0)[i] = werte[static_cast<size_t>(i)];
    return b;
}

constexpr uint16_t W = 0xFFFF;

}  // namespace

TEST(P1Lichter, OnlyPixelsWhiteInEveryChannelOfEveryFrameBecomeWhite) {
    P1Lichter l;
    l.Beginnen(3, 1);
    // Pixel 0 white in both frames; pixel 1 loses white in the second; pixel 2 has one
    // channel below white.
    l.Aufnehmen(Bild({W, W, W, W, W, W, W, W, 0xFFFE}));
    l.Aufnehmen(Bild({W, W, W, W, 0xFF00, W, W, W, W}));
    ASSERT_TRUE(l.Vorhanden());

    TIEBitmap ergebnis = Bild({100, 200, 300, 400, 500, 600, 700, 800, 900});
    l.Anwenden(ergebnis);
    const uint16_t* e = ergebnis.Row<uint16_t>(0);
    EXPECT_EQ(std::vector<uint16_t>(e, e + 9),
              (std::vector<uint16_t>{W, W, W, 400, 500, 600, 700, 800, 900}));

    TIEBitmap acht(3, 1, ie24RGB);
    std::fill(acht.ScanLine(0), acht.ScanLine(0) + 9, uint8_t{7});
    l.Anwenden(acht);
    const uint8_t* a = acht.ScanLine(0);
    EXPECT_EQ(std::vector<uint8_t>(a, a + 9),
              (std::vector<uint8_t>{255, 255, 255, 7, 7, 7, 7, 7, 7}));
}

TEST(P1Lichter, AFrameOfAnotherSizeOrFormatLeavesNoHighlight) {
    struct Art {
        int w;
        TIEPixelFormat f;
    };
    for (const Art art : {Art{4, ie48RGB}, Art{3, ie24RGB}}) {
        TIEBitmap anders(art.w, 1, art.f);
        P1Lichter l;
        l.Beginnen(3, 1);
        l.Aufnehmen(Bild({W, W, W, W, W, W, W, W, W}));
        anders.Fill(65535.0);
        l.Aufnehmen(anders);
        EXPECT_FALSE(l.Vorhanden());
        TIEBitmap ergebnis = Bild({1, 2, 3, 4, 5, 6, 7, 8, 9});
        l.Anwenden(ergebnis);
        EXPECT_EQ(ergebnis.Row<uint16_t>(0)[0], 1);
    }
}
