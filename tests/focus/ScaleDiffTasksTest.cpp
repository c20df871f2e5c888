// Scale-difference searches over task windows and the pyramid searches built on them.
#include "focus/ScaleDiffTasks.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "foundation/Konstanten.h"
#include "imaging/align/AusrichtenScale.h"
#include "imaging/align/Strecken.h"

namespace {

using Suche = TDifferenzi (*)(const TIEBitmap&, const TIEBitmap&, int, bool);

struct Variante {
    const char* name;
    Suche fn;
    bool bits;
    int tiefster;  // lowest offset of the window around 0
};

const Variante kVarianten[] = {
    {"Ta09", BWGetScaleDiff01Ta09, false, -4},
    {"Ta15", BWGetScaleDiff01Ta15, false, -7},
    {"Ta21", BWGetScaleDiff01Ta21, false, -10},
    {"Taxx", BWGetScaleDiff01Taxx, false, -30},
    {"MTBTa09", BWGetMTBScaleDiff01Ta09, true, -15},
    {"MTBTa15", BWGetMTBScaleDiff01Ta15, true, -7},
    {"MTBTa21", BWGetMTBScaleDiff01Ta21, true, -10},
    {"MTBTaxx", BWGetMTBScaleDiff01Taxx, true, -30},
};

// Detailed grey texture: a sum of plane waves of periods 6 to 40 pixels in random directions.
TIEBitmap Textur(int W, int H, TIEPixelFormat f, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    struct Welle {
        double kx, ky, phase;
    };
    Welle wellen[12];
    for (Welle& w : wellen) {
        const double periode = 6.0 + 34.0 * u(rng), winkel = 6.283185307 * u(rng);
        w = {6.283185307 / periode * std::cos(winkel), 6.283185307 / periode * std::sin(winkel),
             6.283185307 * u(rng)};
    }
    TIEBitmap g(W, H, ie8g);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            double s = 0.0;
            for (const Welle& w : wellen) s += std::sin(w.kx * x + w.ky * y + w.phase);
            const double v = 128.0 + 50.0 * s;
            g.Row<uint8_t>(y)[x] = static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
        }
    if (f != ie8g) g.SetPixelFormat(f);
    return g;
}

TIEBitmap Einfarbig(int W, int H, TIEPixelFormat f) {
    TIEBitmap b(W, H, f);
    b.Fill(f == ie8g ? 90 : 0x5A5A5A);
    return b;
}

void ErwarteGleich(const TDifferenzi& ist, const TDifferenzi& soll) {
    EXPECT_EQ(ist.score, soll.score);
    EXPECT_EQ(ist.dx, soll.dx);
    EXPECT_EQ(ist.dy, soll.dy);
}

TEST(ScaleDiffTasks, IdenticalImagesGiveZero) {
    const TIEBitmap a = Textur(320, 240, ie24RGB, 1);
    TIEBitmap b;
    b.Assign(a);
    for (const Variante& v : kVarianten) {
        SCOPED_TRACE(v.name);
        ErwarteGleich(v.fn(a, b, 0, false), {0.0, 0, 0});
    }
}

// Uniform images score 0 everywhere, so the lowest offset of the window wins; this shows the
// window, the side the offset is on and the rounding of the other side.
TEST(ScaleDiffTasks, EqualScoresPickTheLowestOffset) {
    const TIEBitmap a = Einfarbig(400, 300, ie8g);
    TIEBitmap b;
    b.Assign(a);
    struct Fall {
        Suche fn;
        int centre;
        bool flag;
        int dx, dy;
    };
    const Fall faelle[] = {
        {BWGetScaleDiff01Ta09, 0, true, -4, -3},      // -4 * 0.75 = -3
        {BWGetScaleDiff01Ta09, 14, true, 10, 8},      // 7.5 rounds to 8
        {BWGetScaleDiff01Ta09, -6, true, -10, -8},    // -7.5 rounds to -8
        {BWGetScaleDiff01Ta09, 14, false, 13, 10},    // 10 * 4 / 3 = 13.33
        {BWGetMTBScaleDiff01Ta09, 10, true, -5, -4},  // 10 - 15; -3.75
        {BWGetScaleDiff01Ta15, 0, false, -9, -7},     // -7 * 4 / 3 = -9.33
        {BWGetMTBScaleDiff01Ta15, 3, true, -4, -3},
        {BWGetScaleDiff01Ta21, 0, true, -10, -8},
        {BWGetMTBScaleDiff01Ta21, 20, false, 13, 10},
        {BWGetScaleDiff01Taxx, 0, true, -30, -23},  // -22.5 rounds to -23
        {BWGetMTBScaleDiff01Taxx, 31, true, 1, 1},  // 0.75 rounds to 1
    };
    for (const Fall& c : faelle) {
        SCOPED_TRACE(std::to_string(c.centre) + (c.flag ? " width" : " height"));
        ErwarteGleich(c.fn(a, b, c.centre, c.flag), {0.0, c.dx, c.dy});
    }
}

// Candidates with side + n < 6 are never scored and never chosen.
TEST(ScaleDiffTasks, SkippedCandidates) {
    const TIEBitmap a = Einfarbig(40, 30, ie8g);
    TIEBitmap b;
    b.Assign(a);
    for (const Variante& v : kVarianten) {
        SCOPED_TRACE(v.name);
        const int ganz = -40 + v.tiefster;  // every candidate below -34
        ErwarteGleich(v.fn(a, b, ganz, true), {DBL_MAX, 0, 0});
    }
    // -40 .. -32: only -34, -33, -32 are scored; -34 * 0.75 = -25.5 rounds to -26.
    ErwarteGleich(BWGetScaleDiff01Ta09(a, b, -36, true), {0.0, -34, -26});
    // Height 30, flag clear: -24 is the lowest scored candidate of -29 .. -15.
    ErwarteGleich(BWGetMTBScaleDiff01Ta15(a, b, -22, false), {0.0, -32, -24});
}

// A copy stretched by a known amount is found in both directions, on either side.
TEST(ScaleDiffTasks, WindowsFindKnownStretch) {
    const TIEBitmap a = Textur(320, 240, ie24RGB, 2);
    TIEBitmap b;
    BitmapStretchContent(a, b, 8, 6);  // height 6, width 8 (6 * 4 / 3)
    struct Fall {
        Suche fn;
        int centre;
        int dx, dy;
    };
    const Fall faelle[] = {
        {BWGetScaleDiff01Ta09, 4, 8, 6},
        {BWGetScaleDiff01Ta15, 0, 8, 6},
        {BWGetScaleDiff01Ta21, 0, 8, 6},
        {BWGetScaleDiff01Taxx, 0, 8, 6},  // the step-3 window holds 6
        {BWGetMTBScaleDiff01Ta15, 0, 8, 6},
        {BWGetMTBScaleDiff01Ta21, 0, 8, 6},
        {BWGetMTBScaleDiff01Ta09, 3, 8, 6},  // 3 + 3
        {BWGetMTBScaleDiff01Ta09, 0, 9, 7},  // 7 is the window's nearest offset
    };
    for (const Fall& c : faelle) {
        const TDifferenzi hin = c.fn(a, b, c.centre, false);
        EXPECT_EQ(hin.dx, c.dx);
        EXPECT_EQ(hin.dy, c.dy);
        const TDifferenzi zurueck = c.fn(b, a, -c.centre, false);
        EXPECT_EQ(zurueck.dx, -c.dx);
        EXPECT_EQ(zurueck.dy, -c.dy);
    }
}

TEST(ScaleDiffTasks, BitVariantsScoreOneBitCopies) {
    const TIEBitmap a = Textur(200, 160, ie48RGB, 3);
    TIEBitmap b;
    BitmapStretchContent(a, b, 5, 4);
    TIEBitmap a1, b1;
    a1.Assign(a);
    b1.Assign(b);
    a1.SetPixelFormat(ie1g);
    b1.SetPixelFormat(ie1g);
    for (Suche fn : {BWGetMTBScaleDiff01Ta09, BWGetMTBScaleDiff01Ta15, BWGetMTBScaleDiff01Taxx})
        ErwarteGleich(fn(a, b, 2, true), fn(a1, b1, 2, true));
    // Any format converts, the two need not match.
    TIEBitmap f32;
    f32.Assign(a);
    f32.SetPixelFormat(ie32f);
    EXPECT_FALSE(IstFehler(BWGetMTBScaleDiff01Ta09(f32, b, 0, true)));
}

TEST(ScaleDiffTasks, BadInputGivesErrorInBothInts) {
    const TIEBitmap a = Textur(64, 48, ie24RGB, 4);
    const TIEBitmap b48 = Textur(64, 48, ie48RGB, 4);
    const TIEBitmap gross = Textur(66, 48, ie24RGB, 4);
    TIEBitmap f32a, f32b, leer1, leer2;
    f32a.Assign(a);
    f32a.SetPixelFormat(ie32f);
    f32b.Assign(f32a);
    struct Fall {
        const char* name;
        const TIEBitmap* x;
        const TIEBitmap* y;
        int plain, bits;
    };
    const Fall faelle[] = {
        {"sizes", &a, &gross, ERR_DIMENSIONENDIFFERENT, ERR_DIMENSIONENDIFFERENT},
        {"formats", &a, &b48, ERR_PIXELFORMATDIFFERENT, 0},
        {"float", &f32a, &f32b, ERR_PIXELFORMATFALSCH, 0},
        {"empty", &leer1, &leer2, ERR_BILDZUKLEIN, ERR_BILDZUKLEIN},
    };
    for (const Fall& c : faelle)
        for (const Variante& v : kVarianten) {
            SCOPED_TRACE(std::string(c.name) + " " + v.name);
            const TDifferenzi r = v.fn(*c.x, *c.y, 0, true);
            const int soll = v.bits ? c.bits : c.plain;
            if (soll == 0) {
                EXPECT_FALSE(IstFehler(r));
            } else {
                EXPECT_EQ(r.dx, soll);
                EXPECT_EQ(r.dy, soll);
            }
        }
}

using Pyramidensuche = TDifferenzi (*)(const TIEBitmap&, const TIEBitmap&);

// A textured landscape and portrait image and copies stretched by a known number of pixels on
// the short side: found in both directions.
TEST(ScaleDiffPyramid, FindsKnownStretchBothWays) {
    struct Fall {
        const char* name;
        Pyramidensuche fn;
        int W, H, dx, dy;
    };
    const Fall faelle[] = {
        {"MTB landscape", BWGetScaleDiffi4PyrTa, 480, 360, 21, 16},
        {"MTB portrait", BWGetScaleDiffi4PyrTa, 360, 480, 12, 16},
        {"MTB square", BWGetScaleDiffi4PyrTa, 300, 300, 12, 12},
        {"grey landscape", BWGetScaleDiffi4PyrExATa, 480, 360, 12, 9},
    };
    for (const Fall& c : faelle) {
        SCOPED_TRACE(c.name);
        const TIEBitmap a = Textur(c.W, c.H, ie24RGB, 7);
        TIEBitmap b;
        BitmapStretchContent(a, b, c.dx, c.dy);
        const TDifferenzi hin = c.fn(a, b);
        EXPECT_EQ(hin.dx, c.dx);
        EXPECT_EQ(hin.dy, c.dy);
        const TDifferenzi zurueck = c.fn(b, a);
        EXPECT_EQ(zurueck.dx, -c.dx);
        EXPECT_EQ(zurueck.dy, -c.dy);
    }
}

TEST(ScaleDiffPyramid, ErrorsAndSmallImages) {
    const TIEBitmap a = Textur(320, 300, ie24RGB, 8);
    TIEBitmap a48;
    a48.Assign(a);
    a48.SetPixelFormat(ie48RGB);
    const TIEBitmap breiter = Textur(330, 300, ie24RGB, 8);
    for (Pyramidensuche fn : {BWGetScaleDiffi4PyrTa, BWGetScaleDiffi4PyrExATa}) {
        ErwarteGleich(fn(a, a48), {0.0, ERR_PIXELFORMATDIFFERENT, ERR_PIXELFORMATDIFFERENT});
        ErwarteGleich(fn(a, breiter), {0.0, ERR_DIMENSIONENDIFFERENT, ERR_DIMENSIONENDIFFERENT});

        // Under 300 pixels on a side: the serial search -20 .. 20 on the width decides.
        const TIEBitmap s = Textur(299, 330, ie24RGB, 9);
        TIEBitmap t;
        BitmapStretchContent(s, t, 6, 7);
        ErwarteGleich(fn(s, t), BitmapsGetScaleDiff01(s, t, -20, 20, true));
        const TIEBitmap u = Textur(310, 330, ie24RGB, 9);
        ErwarteGleich(fn(s, u), {0.0, ERR_DIMENSIONENDIFFERENT, ERR_DIMENSIONENDIFFERENT});
    }
}

// The half-size reduction has no 1-bit form: refused instead of searching empty levels.
TEST(ScaleDiffPyramid, OneBitImagesAreRefused) {
    TIEBitmap a = Textur(320, 320, ie8g, 10);
    a.SetPixelFormat(ie1g);
    TIEBitmap b;
    b.Assign(a);
    ErwarteGleich(BWGetScaleDiffi4PyrTa(a, b), {0.0, ERR_PIXELFORMATFALSCH, ERR_PIXELFORMATFALSCH});
}

}  // namespace
