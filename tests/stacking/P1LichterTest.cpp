#include "stacking/P1Lichter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// An ie48RGB frame of w x 1 from its samples (R, G, B per pixel).
TIEBitmap Bild(const std::vector<uint16_t>& werte) {
    TIEBitmap b(static_cast<int>(werte.size() / 3), 1, ie48RGB);
    std::copy(werte.begin(), werte.end(), b.Row<uint16_t>(0));
    return b;
}

std::vector<uint16_t> Werte(const TIEBitmap& b) {
    const uint16_t* s = b.Row<uint16_t>(0);
    return {s, s + 3 * b.Width()};
}

constexpr uint16_t W = 0xFFFF;

}  // namespace

// A blown area decodes to 250 .. 255 and keeps a few pixels a level or two lower in some
// frames: it is lifted as one piece to the level every frame shows there, not to white.
TEST(P1Lichter, ABlownAreaWithJpegLevelsIsLiftedToItsOwnLevelAsOnePiece) {
    constexpr int n = 64;
    std::mt19937 rng(3);
    P1Lichter l;
    l.Beginnen(n, 1);
    for (int f = 0; f < 5; ++f) {
        std::vector<uint16_t> v(3 * n, W);
        for (uint16_t& s : v)
            if (rng() % 4 == 0) s = static_cast<uint16_t>(257 * (250 + rng() % 6));
        l.Aufnehmen(Bild(v));
    }
    ASSERT_TRUE(l.Vorhanden());
    const uint16_t* m = l.Karte()->Row<uint16_t>(0);
    ASSERT_LT(*std::min_element(m, m + n), W);
    for (const uint16_t grau : {uint16_t{15000}, uint16_t{50000}}) {
        TIEBitmap e = Bild(std::vector<uint16_t>(3 * n, grau));
        l.Anwenden(e);
        for (int k = 0; k < 3 * n; ++k) EXPECT_EQ(Werte(e)[k], m[k / 3]) << grau << " " << k;
    }
    // Eight bits alike, at the map's high byte.
    TIEBitmap acht(n, 1, ie24RGB);
    std::fill_n(acht.ScanLine(0), 3 * n, uint8_t{190});
    l.Anwenden(acht);
    for (int k = 0; k < 3 * n; ++k) EXPECT_EQ(acht.ScanLine(0)[k], m[k / 3] >> 8) << k;
}

// Detail in the band: each sample moves toward its pixel's level by the pixel's weight and
// stops there; a sample at or above that level is not touched, so texture keeps its contrast.
TEST(P1Lichter, SamplesAreLiftedTowardTheirPixelsLevelNeverBeyondIt) {
    constexpr uint16_t A = P1Lichter::kBandAnfang, E = P1Lichter::kBandEnde;
    constexpr uint16_t mitte = (A + E) / 2;
    struct Fall {
        uint16_t karte, v;
        uint16_t von, bis;  // the result lies in von .. bis
    };
    const Fall faelle[] = {
        {E, 30000, E, E},                  // weight 1: the map's level, not white
        {64250, 60000, 64250, 64250},      // 250 of 255
        {65021, 60000, 65021, 65021},      // 253 of 255: three levels above its neighbour
        {64250, 64250, 64250, 64250},      // at its level: untouched
        {E, 65000, 65000, 65000},          // above its level: untouched
        {mitte, 40000, 40001, mitte - 1},  // halfway up the band: part of the way
        {mitte, 61000, 61001, mitte - 1},
        {mitte, 62000, 62000, 62000},
        {A + 1, 0, 0, 0},  // weight rounds to 0
    };
    constexpr int n = static_cast<int>(std::size(faelle));
    std::vector<uint16_t> frame, ergebnis;
    for (const Fall& f : faelle) {
        frame.insert(frame.end(), {W, f.karte, W});
        ergebnis.insert(ergebnis.end(), {f.v, f.v, f.v});
    }
    P1Lichter l;
    l.Beginnen(n, 1);
    l.Aufnehmen(Bild(frame));
    TIEBitmap e = Bild(ergebnis);
    l.Anwenden(e);
    const std::vector<uint16_t> nachher = Werte(e);
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c) {
            EXPECT_GE(nachher[3 * i + c], faelle[i].von) << i;
            EXPECT_LE(nachher[3 * i + c], faelle[i].bis) << i;
        }
}

// A ramp of frames from well below the band to full scale: the results never fall as the
// frames rise, and move by no more than the slope of the weight allows (no step).
TEST(P1Lichter, ARampOfInputsGivesNonDecreasingOutputsWithoutAStep) {
    constexpr int von = 55000;
    constexpr int n = 65536 - von;
    std::vector<uint16_t> rampe(3 * n);
    for (int i = 0; i < n; ++i) {
        // The darkest channel rises; the others sit above it.
        rampe[3 * i] = static_cast<uint16_t>(von + i);
        rampe[3 * i + 1] = rampe[3 * i + 2] = static_cast<uint16_t>(std::min(65535, von + i + 300));
    }
    struct Fall {
        TIEPixelFormat f;
        int ergebnis;    // the result the lift starts from, at the depth's scale
        int schrittMax;  // largest rise between neighbouring inputs
    };
    for (const Fall fall :
         {Fall{ie48RGB, 40000, 24}, Fall{ie48RGB, 65000, 2}, Fall{ie24RGB, 160, 1}}) {
        P1Lichter l;
        l.Beginnen(n, 1);
        l.Aufnehmen(Bild(rampe));
        TIEBitmap e(n, 1, fall.f);
        for (int k = 0; k < 3 * n; ++k) {
            if (fall.f == ie48RGB)
                e.Row<uint16_t>(0)[k] = static_cast<uint16_t>(fall.ergebnis);
            else
                e.ScanLine(0)[k] = static_cast<uint8_t>(fall.ergebnis);
        }
        l.Anwenden(e);
        auto wert = [&](int i) {
            return fall.f == ie48RGB ? int{e.Row<uint16_t>(0)[3 * i]} : int{e.ScanLine(0)[3 * i]};
        };
        const int voll = fall.f == ie48RGB ? 65535 : 255;
        EXPECT_EQ(wert(0), fall.ergebnis);
        EXPECT_EQ(wert(n - 1), voll);
        for (int i = 1; i < n; ++i) {
            ASSERT_GE(wert(i), wert(i - 1)) << i;
            ASSERT_LE(wert(i) - wert(i - 1), fall.schrittMax) << i;
        }
    }
}

// Pixels whose darkest channel drops to the band's start in some frame keep every bit; a
// brighter result sample is never darkened.
TEST(P1Lichter, PixelsBelowTheBandKeepEveryBit) {
    P1Lichter l;
    l.Beginnen(4, 1);
    constexpr uint16_t A = P1Lichter::kBandAnfang;
    // Pixel 0 at the band's start in one channel; 1 far below; 2 dips in the second frame;
    // 3 just above the start in every frame.
    l.Aufnehmen(Bild({W, A, W, 1000, W, W, W, W, W, A + 1, A + 1, A + 1}));
    l.Aufnehmen(Bild({W, W, W, W, W, W, A, W, W, W, W, W}));
    ASSERT_TRUE(l.Vorhanden());
    const std::vector<uint16_t> vorher{1, 2, 3, 40000, 50000, 60000, 65535, 0, 7, 100, 65535, 0};
    TIEBitmap e = Bild(vorher);
    l.Anwenden(e);
    const std::vector<uint16_t> nachher = Werte(e);
    EXPECT_EQ(std::vector<uint16_t>(nachher.begin(), nachher.begin() + 9),
              std::vector<uint16_t>(vorher.begin(), vorher.begin() + 9));
    EXPECT_GE(nachher[9], vorher[9]);
    EXPECT_EQ(nachher[10], 65535);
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

// The weight rises from 0 to 1 over the band and never falls; a saved map (as the rework
// reads it) lifts like the frames it came from.
TEST(P1Lichter, TheWeightRisesOverTheBandAndASavedMapLiftsAlike) {
    uint32_t vorher = 0;
    for (int m = 0; m <= 65535; ++m) {
        const uint32_t g = P1Lichter::Gewicht(static_cast<uint16_t>(m));
        ASSERT_GE(g, vorher) << m;
        vorher = g;
    }
    EXPECT_EQ(P1Lichter::Gewicht(P1Lichter::kBandAnfang), 0u);
    EXPECT_GT(P1Lichter::Gewicht(P1Lichter::kBandAnfang + 20), 0u);
    EXPECT_EQ(P1Lichter::Gewicht(P1Lichter::kBandEnde), 65536u);

    P1Lichter l;
    l.Beginnen(3, 1);
    l.Aufnehmen(Bild({W, 62000, W, 10, 20, 30, 64000, W, W}));
    auto karte = std::make_shared<TIEBitmap>();
    karte->Assign(*l.Karte());
    EXPECT_EQ(karte->PixelFormat(), ie16g);
    P1Lichter geladen;
    geladen.Uebernehmen(karte);
    TIEBitmap a = Bild({30000, 30000, 30000, 5, 5, 5, 100, 200, 300});
    TIEBitmap b = Bild(Werte(a));
    l.Anwenden(a);
    geladen.Anwenden(b);
    EXPECT_EQ(Werte(a), Werte(b));
    EXPECT_GT(Werte(a)[0], 30000);
    EXPECT_EQ(Werte(a)[6], 64000);
}
