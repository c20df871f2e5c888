// Row-parallel two-image operations and the running mask-weighted mean: per-sample rules on
// small fixtures, the error codes, and that nothing changes on an error.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "focus/TparaBild.h"
#include "foundation/Konstanten.h"
#include "imaging/filter/FilterTestHilfe.h"
#include "support/TestBilder.h"

using namespace filter_test;

namespace {

using brivel_test::Kopie;

// One row of samples (channels listed per pixel).
TIEBitmap Zeile(TIEPixelFormat f, std::initializer_list<double> werte) {
    // Width is the number of values divided by the channels per pixel, so nine ie24RGB values make
    // a row three pixels wide; the whole list becomes the single row.
    const int w = static_cast<int>(werte.size()) / Kanaele(f);
    return Bild(f, w, {werte});
}

// Flattens every sample row by row, channels interleaved, so a whole image can be compared against
// one expected list.
std::vector<double> Werte(const TIEBitmap& b) {
    std::vector<double> v;
    for (int y = 0; y < b.Height(); ++y)
        for (int i = 0; i < b.Width() * Kanaele(b.PixelFormat()); ++i) v.push_back(Wert(b, i, y));
    return v;
}

// Masks are one-row 16-bit grey images, the only mask format the B14 checks below accept.
TIEBitmap Maske(std::initializer_list<double> werte) { return Zeile(ie16g, werte); }

}  // namespace

TEST(TparaBildZwei, PixelRulesOfEveryOperation) {
    using Op = std::function<int(TparaBild&, const TIEBitmap&, TIEBitmap&)>;
    // Every operation is wrapped in the same signature so one table of cases can drive all of
    // them.
    const Op mitteln = [](TparaBild& p, const TIEBitmap& a, TIEBitmap& d) {
        return p.BitmapsParMitteln(a, d);
    };
    const Op ex0 = [](TparaBild& p, const TIEBitmap& a, TIEBitmap& d) {
        return p.BitmapsParMittelnEx0(a, d);
    };
    const Op multi = [](TparaBild& p, const TIEBitmap& a, TIEBitmap& d) {
        return p.BitmapsParMulti(a, d);
    };
    // Binds the factor into a fresh Op, so each table row can carry its own z.
    auto zfaktor = [](float z) -> Op {
        return [z](TparaBild& p, const TIEBitmap& a, TIEBitmap& d) {
            return p.BitmapsParMittelnZFaktor(a, d, z);
        };
    };
    // One case: the operation, the pixel format, the src and dst samples of a single row, and the
    // dst samples expected after the call.
    struct Fall {
        std::string name;
        Op op;
        TIEPixelFormat f;
        std::initializer_list<double> src, dst;
        std::vector<double> erwartet;
    };
    // Results are truncated: for the mean, (10+11)/2 gives 10 and (3+0)/2 gives 1; multi is the
    // truncated root of the product, sqrt(100*200) = 141.4 gives 141; z weights dst by z, so z 3
    // gives (20+3*100)/4 = 80 and (255+0)/4 = 63; in the grey ex0 cases a zero on either side
    // gives 0.
    const Fall faelle[] = {
        {"mean 8g", mitteln, ie8g, {10, 255, 0, 3}, {11, 255, 1, 0}, {10, 255, 0, 1}},
        {"mean 16g", mitteln, ie16g, {65535, 1000}, {65535, 1001}, {65535, 1000}},
        {"mean 24", mitteln, ie24RGB, {10, 20, 255}, {11, 0, 255}, {10, 10, 255}},
        // A black src pixel leaves dst; a black dst pixel takes src; a zero channel alone is
        // not black.
        {"ex0 24",
         ex0,
         ie24RGB,
         {0, 0, 0, 9, 8, 7, 0, 100, 50},
         {40, 50, 60, 0, 0, 0, 20, 0, 10},
         {40, 50, 60, 9, 8, 7, 10, 50, 30}},
        {"ex0 8g", ex0, ie8g, {0, 9, 100, 7}, {9, 0, 50, 8}, {0, 0, 75, 7}},
        {"ex0 16g", ex0, ie16g, {0, 60000}, {5, 40000}, {0, 50000}},
        {"multi 8g", multi, ie8g, {100, 0, 255, 9}, {200, 7, 255, 0}, {141, 0, 255, 0}},
        {"multi 16g", multi, ie16g, {65535, 2}, {65535, 8}, {65535, 4}},
        {"multi 24", multi, ie24RGB, {100, 4, 1}, {200, 9, 1}, {141, 6, 1}},
        {"z 1 is the mean", zfaktor(1.0f), ie8g, {10, 255, 3}, {11, 255, 0}, {10, 255, 1}},
        {"z 0 is src", zfaktor(0.0f), ie16g, {10, 65535}, {65000, 0}, {10, 65535}},
        {"z below 0 counts as 0", zfaktor(-1.0f), ie8g, {10, 200}, {90, 0}, {10, 200}},
        {"z 3", zfaktor(3.0f), ie24RGB, {20, 0, 255}, {100, 255, 0}, {80, 191, 63}},
    };
    TparaBild p;
    for (const Fall& c : faelle) {
        const TIEBitmap src = Zeile(c.f, c.src);
        TIEBitmap dst = Zeile(c.f, c.dst);
        // The result is written into dst in place, and 0 means success.
        EXPECT_EQ(c.op(p, src, dst), 0) << c.name;
        EXPECT_EQ(Werte(dst), c.erwartet) << c.name;
        // src as both operands: every rule gives src back.
        TIEBitmap beide = Kopie(src);
        // Passing one bitmap as both operands checks aliasing; equal samples have equal mean, root
        // of square and weighted mean.
        EXPECT_EQ(c.op(p, beide, beide), 0) << c.name;
        EXPECT_TRUE(Gleich(beide, src)) << c.name;
    }
}

TEST(TparaBildZwei, SizesAndFormatsAreCheckedBeforeAnythingChanges) {
    TparaBild p;
    // Different seeds give each fixture its own random content.
    const TIEBitmap a8 = Zufall(6, 5, ie8g, 1), a24 = Zufall(6, 5, ie24RGB, 2);
    // hoeher has one row more and breiter one column more than a8.
    const TIEBitmap hoeher = Zufall(6, 6, ie8g, 3), breiter = Zufall(7, 5, ie8g, 4);
    using Op = std::function<int(const TIEBitmap&, TIEBitmap&)>;
    // The order matters: entries 0 and 1 are the means and entries 2 and 3 the product and
    // weighted mean, which the loops below pick by index.
    const std::vector<std::pair<std::string, Op>> ops = {
        {"Mitteln", [&](const TIEBitmap& a, TIEBitmap& d) { return p.BitmapsParMitteln(a, d); }},
        {"Ex0", [&](const TIEBitmap& a, TIEBitmap& d) { return p.BitmapsParMittelnEx0(a, d); }},
        {"Multi", [&](const TIEBitmap& a, TIEBitmap& d) { return p.BitmapsParMulti(a, d); }},
        {"ZFaktor",
         [&](const TIEBitmap& a, TIEBitmap& d) { return p.BitmapsParMittelnZFaktor(a, d, 2); }},
    };
    for (const auto& [name, op] : ops) {
        for (const TIEBitmap* anders : {&hoeher, &breiter}) {
            // dst is a copy, so comparing it with the fixture afterwards shows the refused call
            // left it untouched.
            TIEBitmap d = Kopie(*anders);
            EXPECT_EQ(op(a8, d), ERR_DIMENSIONENDIFFERENT) << name;
            EXPECT_TRUE(Gleich(d, *anders)) << name;
        }
        // Two ie48RGB images are not computed.
        const TIEBitmap a48 = Zufall(6, 5, ie48RGB, 5);
        TIEBitmap d48 = Zufall(6, 5, ie48RGB, 6);
        const TIEBitmap d48vorher = Kopie(d48);
        // ie48RGB pairs return success but leave dst unchanged.
        EXPECT_EQ(op(a48, d48), 0) << name;
        EXPECT_TRUE(Gleich(d48, d48vorher)) << name;
    }
    // Formats that differ: the means refuse, the product and the weighted mean convert dst.
    for (int i = 0; i < 2; ++i) {
        TIEBitmap d = Kopie(a24);
        EXPECT_EQ(ops[i].second(a8, d), ERR_PIXELFORMATDIFFERENT) << ops[i].first;
        EXPECT_TRUE(Gleich(d, a24)) << ops[i].first;
    }
    // Grey version of a24, which is what the converting operations must turn dst into first.
    TIEBitmap grau = Kopie(a24);
    grau.SetPixelFormat(ie8g);
    for (int i = 2; i < 4; ++i) {
        // The expected result runs the same operation on the already converted copy, so d must
        // match both the conversion and the operation.
        TIEBitmap d = Kopie(a24), erwartet = Kopie(grau);
        EXPECT_EQ(ops[i].second(a8, d), 0) << ops[i].first;
        ASSERT_EQ(ops[i].second(a8, erwartet), 0);
        EXPECT_TRUE(Gleich(d, erwartet)) << ops[i].first;
    }
}

TEST(TparaBildMaskeB14, LargerMaskDominatesAndTheWinningMaskGrows) {
    struct Fall {
        std::string name;
        double s, m;  // masks
        double a, d;  // src and dst sample (all three channels)
        double erwartet, maskeDanach;
    };
    // The winning mask is kept, and a losing dst mask grows by 3 %: 2000 gives 2060 and 1000 gives
    // 1030, while 64000 times 1.03 is 65920 and so stops at 65535; equal masks give (201+100)/2 =
    // 150.
    const Fall faelle[] = {
        {"equal masks: truncated mean", 500, 500, 201, 100, 150, 500},
        {"equal zero masks", 0, 0, 3, 0, 1, 0},
        // wa = 1000 * 2000^2, wd = 1000^2: (200 wa + 100 wd) / (wa + wd) = 199.975
        {"src mask larger", 2000, 1000, 200, 100, 199, 2000},
        {"dst mask zero takes src", 7, 0, 200, 100, 200, 7},
        // wa = 1000^2, wd = 1000 * 2000^2: 100.025; the mask grows by 3 %
        {"src mask smaller", 1000, 2000, 200, 100, 100, 2060},
        // dst keeps its sample where src has next to no weight (8 * wd is exact in float).
        {"growth 1000 to 1030", 0, 1000, 255, 8, 8, 1030},
        {"growth stops at 65535", 100, 64000, 0, 8, 8, 65535},
    };
    TparaBild p;
    for (const Fall& c : faelle) {
        const TIEBitmap src = Zeile(ie24RGB, {c.a, c.a, c.a});
        TIEBitmap dst = Zeile(ie24RGB, {c.d, c.d, c.d});
        const TIEBitmap ms = Maske({c.s});
        TIEBitmap md = Maske({c.m});
        // Each channel of the one pixel gets the same sample, so a single expected value covers
        // all three.
        EXPECT_EQ(p.BitmapsParMittelnMaskeB14(src, dst, ms, md), 0) << c.name;
        EXPECT_EQ(Werte(dst), std::vector<double>(3, c.erwartet)) << c.name;
        EXPECT_EQ(Wert(md, 0, 0), c.maskeDanach) << c.name;
    }
}

TEST(TparaBildMaskeB14, ErrorsInOrderAndNothingChanges) {
    const TIEBitmap src = Zufall(4, 3, ie24RGB, 1), ms = Zufall(4, 3, ie16g, 2);
    const TIEBitmap dst0 = Zufall(4, 3, ie24RGB, 3), md0 = Zufall(4, 3, ie16g, 4);
    const TIEBitmap src8 = Zufall(4, 3, ie8g, 5), ms8 = Zufall(4, 3, ie8g, 6);
    const TIEBitmap breit = Zufall(5, 3, ie24RGB, 7), hoch = Zufall(4, 4, ie24RGB, 8);
    const TIEBitmap kleineMaske = Zufall(3, 3, ie16g, 9), grosseMaske = Zufall(4, 5, ie16g, 10);
    struct Fall {
        std::string name;
        const TIEBitmap &s, &d, &maskS, &maskD;
        int code;
    };
    // Each case also carries the faults checked after it, so it proves the order: src mask format,
    // dst mask format, src format, dst format, image size, then mask size.
    const Fall faelle[] = {
        // The mask formats are checked before the image formats.
        {"src mask 8-bit", src8, dst0, ms8, ms8, ERR_QUELLMASKEPIXELFORMATFALSCH},
        {"dst mask 8-bit", src8, dst0, ms, ms8, ERR_ZIELMASKEPIXELFORMATFALSCH},
        {"src 8-bit", src8, src8, ms, md0, ERR_QUELLPIXELFORMATFALSCH},
        {"dst 8-bit", src, src8, ms, md0, ERR_ZIELPIXELFORMATFALSCH},
        {"wider dst", src, breit, ms, md0, ERR_DIMENSIONENDIFFERENT},
        {"higher dst", src, hoch, ms, md0, ERR_DIMENSIONENDIFFERENT},
        {"smaller src mask", src, dst0, kleineMaske, md0, ERR_MASKEDIMENSIONENDIFFERENT},
        {"larger dst mask", src, dst0, ms, grosseMaske, ERR_MASKEDIMENSIONENDIFFERENT},
    };
    TparaBild p;
    for (const Fall& c : faelle) {
        // The copies of dst and its mask let the test show that a refused call changes neither.
        TIEBitmap d = Kopie(c.d), md = Kopie(c.maskD);
        EXPECT_EQ(p.BitmapsParMittelnMaskeB14(c.s, d, c.maskS, md), c.code) << c.name;
        EXPECT_TRUE(Gleich(d, c.d)) << c.name;
        EXPECT_TRUE(Gleich(md, c.maskD)) << c.name;
    }
}
