/*
 * Checks the two-image mean functions on small flat or hand-filled bitmaps. The functions covered
 * are the plain in-place mean, the three-image form that writes a separate result, the weighted
 * mean and its special weights, the mean that skips black source pixels, and the exchange of
 * colour images. Each test builds source and destination with the Flach and Bild helpers, runs one
 * call and reads the destination back sample by sample in memory order. The last two tests swap in
 * a counting host and a progress recorder to see how often a tall image hands control back during
 * its row loop.
 */
#include "imaging/twoimage/BildZweiMitteln.h"

#include <gtest/gtest.h>

#include <limits>

#include "BildZweiTestHilfen.h"
#include "foundation/BrivelHost.h"

using namespace zwei_test;

namespace {

// Counts the message-processing calls.
class ZaehlHost : public BrivelHost {
public:
    // Raised by each processMessages call; the row-count test reads it after each pass.
    int calls = 0;
    void processMessages() override { ++calls; }
    void setInfoLinksText(const std::string&) override {}
    void setInfoLinksColor(unsigned) override {}
    // Returns the default answer it is given, so no dialog can block a test run.
    bool messageBox(MessageKind, const std::string&, const std::string&, bool d) override {
        return d;
    }
};

// Installs a fresh counting host for one test and puts the previous global host back in the
// destructor, even when an assertion ends the test early.
struct HostGuard {
    ZaehlHost host;
    BrivelHost* old;
    HostGuard() : old(getBrivelHost()) { setBrivelHost(&host); }
    ~HostGuard() { setBrivelHost(old); }
};

}  // namespace

TEST(BildZweiMitteln, PlainMeanRoundsDownWithoutOverflow) {
    struct Case {
        TIEPixelFormat f;
        double s, d, expected;
    };
    // Each case expects floor((s + d) / 2) with no wrap-around: 254 and 255 give 254 in bytes,
    // 65535 and 65535 stay 65535 in words, and floats average exactly, (0.25 - 1.0) / 2 = -0.375.
    const Case cases[] = {
        {ie8g, 254, 255, 254},          {ie24RGB, 3, 4, 3},          {ie16g, 65535, 65535, 65535},
        {ie48RGB, 65535, 65534, 65534}, {ie32f, 0.25, -1.0, -0.375},
    };
    for (const auto& c : cases) {
        TIEBitmap s = Flach(2, 2, c.f, c.s);
        TIEBitmap d = Flach(2, 2, c.f, c.d);
        BitmapsMitteln(s, d);
        for (double v : Samples(d)) EXPECT_EQ(v, c.expected) << c.f;
    }
    // Bit images are only set up.
    TIEBitmap b1(8, 1, ie1g), d1(8, 1, ie1g);
    b1.ScanLine(0)[0] = 0xFF;
    BitmapsMitteln(b1, d1);
    EXPECT_EQ(d1.ScanLine(0)[0], 0);
}

// The result starts as a 3 x 3 ie48RGB image and must come out in the 2 x 1 ie8g shape of a: 10
// and 20 give 15, 255 and 0 give floor(127.5) = 127, and neither input may change.
TEST(BildZweiMitteln, ThreeImageMeanTakesTheFirstImagesSizeAndFormat) {
    TIEBitmap a = Bild(2, 1, ie8g, {10, 255});
    TIEBitmap b = Bild(2, 1, ie8g, {20, 0});
    TIEBitmap r = Flach(3, 3, ie48RGB, 1);
    BitmapsMitteln(a, b, r);
    EXPECT_EQ(r.PixelFormat(), ie8g);
    EXPECT_EQ(Samples(r), (std::vector<double>{15, 127}));
    EXPECT_EQ(Samples(a), (std::vector<double>{10, 255}));
    EXPECT_EQ(Samples(b), (std::vector<double>{20, 0}));
}

TEST(BildZweiMitteln, WeightedMean) {
    // floor((d * wd + s * ws) / (ws + wd))
    struct Case {
        TIEPixelFormat f;
        double s, d;
        float ws, wd;
        double expected;
    };
    // Traced through the formula: 100 x 3 + 0 x 1 over 4 gives 75, 65535 / 3 gives 21845, and
    // (2000 x 3 + 1000) / 4 gives 1750. The last case, with source weight -5, expects 20, the
    // destination's own value, not the formula's (20 - 50) / -4.
    const Case cases[] = {
        {ie8g, 3, 4, 1, 1, 3},          {ie24RGB, 100, 0, 3, 1, 75},
        {ie16g, 65535, 0, 1, 2, 21845}, {ie48RGB, 1000, 2000, 1, 3, 1750},
        {ie32f, 1.0, 0.0, 1, 3, 0.25},  {ie8g, 10, 20, -5, 1, 20},
    };
    for (const auto& c : cases) {
        TIEBitmap s = Flach(2, 2, c.f, c.s);
        TIEBitmap d = Flach(2, 2, c.f, c.d);
        BitmapsMitteln(s, d, c.ws, c.wd);
        for (double v : Samples(d)) EXPECT_EQ(v, c.expected) << c.f << " " << c.ws << " " << c.wd;
    }
}

TEST(BildZweiMitteln, WeightedMeanSpecialWeights) {
    TIEBitmap s = Bild(2, 2, ie8g, {1, 2, 3, 4});
    // Both weights 0 or negative: the destination, set up to the source, is all zero.
    TIEBitmap d = Flach(5, 1, ie16g, 77);
    BitmapsMitteln(s, d, -1.0f, 0.0f);
    EXPECT_EQ(d.PixelFormat(), ie8g);
    EXPECT_EQ(Samples(d), (std::vector<double>{0, 0, 0, 0}));
    // Destination weight 0: an exact copy of the source.
    d = Flach(2, 2, ie8g, 200);
    BitmapsMitteln(s, d, 0.5f, 0.0f);
    EXPECT_TRUE(Gleich(d, s));
    // Source weight 0: the destination keeps its content.
    d = Flach(2, 2, ie8g, 200);
    BitmapsMitteln(s, d, 0.0f, 2.0f);
    EXPECT_EQ(Samples(d), (std::vector<double>{200, 200, 200, 200}));
    // Infinite weights give no number: the destination stays.
    d = Flach(2, 2, ie8g, 200);
    BitmapsMitteln(s, d, std::numeric_limits<float>::infinity(), 1.0f);
    EXPECT_EQ(Samples(d), (std::vector<double>{200, 200, 200, 200}));
}

TEST(BildZweiMitteln, MeanWithoutZeroSourcePixels) {
    // A black source pixel keeps the destination; (0, 0, 1) averages every channel.
    TIEBitmap s = Bild(2, 1, ie24RGB, {0, 0, 0, 1, 0, 0});
    TIEBitmap d = Bild(2, 1, ie24RGB, {100, 50, 9, 100, 50, 9});
    BitmapsMittelnEx0(s, d);
    // Second pixel, source 1, 0, 0 against 100, 50, 9: floor(101 / 2) = 50, 25 and floor(9 / 2) =
    // 4. The all-zero first pixel leaves 100, 50, 9.
    EXPECT_EQ(Samples(d), (std::vector<double>{100, 50, 9, 50, 25, 4}));

    TIEBitmap g = Bild(3, 1, ie16g, {0, 10, 65535});
    TIEBitmap gd = Bild(3, 1, ie16g, {40, 40, 65535});
    BitmapsMittelnEx0(g, gd);
    // 0 keeps 40, (10 + 40) / 2 gives 25, and 65535 with 65535 stays 65535 without overflow.
    EXPECT_EQ(Samples(gd), (std::vector<double>{40, 25, 65535}));

    TIEBitmap f = Bild(3, 1, ie32f, {0.0, 0.5, 0.5});
    TIEBitmap fd = Bild(3, 1, ie32f, {0.25, 0.0, 0.25});
    BitmapsMittelnEx0(f, fd);
    // The middle pixel has a zero destination and comes out as the source's 0.5, not the mean
    // 0.25; the last gives (0.5 + 0.25) / 2 = 0.375.
    EXPECT_EQ(Samples(fd), (std::vector<double>{0.25, 0.5, 0.375}));
}

TEST(BildZweiMitteln, ExchangeOfColourImages) {
    TIEBitmap a = Bild(2, 1, ie24RGB, {1, 2, 3, 4, 5, 6});
    TIEBitmap b = Bild(2, 1, ie24RGB, {9, 8, 7, 6, 5, 4});
    BitmapsTausch(a, b);
    EXPECT_EQ(Samples(a), (std::vector<double>{9, 8, 7, 6, 5, 4}));
    EXPECT_EQ(Samples(b), (std::vector<double>{1, 2, 3, 4, 5, 6}));

    // The second is set up to the first first.
    TIEBitmap c;
    // After the swap, c holds a's old samples, and a takes c's freshly set-up samples, which are
    // all zero.
    BitmapsTausch(a, c);
    EXPECT_EQ(c.PixelFormat(), ie24RGB);
    EXPECT_EQ(Samples(c), (std::vector<double>{9, 8, 7, 6, 5, 4}));
    EXPECT_EQ(Samples(a), (std::vector<double>{0, 0, 0, 0, 0, 0}));

    // A first image that is not ie24RGB touches nothing.
    TIEBitmap w = Flach(1, 1, ie48RGB, 5);
    TIEBitmap x = Flach(3, 3, ie8g, 1);
    BitmapsTausch(w, x);
    EXPECT_EQ(Samples(w), (std::vector<double>{5, 5, 5}));
    EXPECT_EQ(x.Width(), 3);
    EXPECT_EQ(x.PixelFormat(), ie8g);
}

// 250 rows give three calls per pass, consistent with one call at each of rows 0, 100 and 200.
// Each of the three ie48RGB forms adds three.
TEST(BildZweiMitteln, WideImagesProcessMessagesEveryHundredRows) {
    HostGuard guard;
    TIEBitmap s = Flach(2, 250, ie48RGB, 10), d = Flach(2, 250, ie48RGB, 20);
    BitmapsMitteln(s, d);
    EXPECT_EQ(guard.host.calls, 3);
    TIEBitmap r;
    BitmapsMitteln(s, d, r);
    EXPECT_EQ(guard.host.calls, 6);
    BitmapsMitteln(s, d, 1.0f, 1.0f);
    EXPECT_EQ(guard.host.calls, 9);
    // Other formats and the zero-excluding mean do not.
    TIEBitmap s8 = Flach(2, 250, ie24RGB, 10), d8 = Flach(2, 250, ie24RGB, 20);
    BitmapsMitteln(s8, d8);
    BitmapsMittelnEx0(s, d);
    EXPECT_EQ(guard.host.calls, 9);
}

// A 100-row image reports only 0 percent. The report comes at row 0, and the next would be at row
// 100, past the last row.
TEST(BildZweiMitteln, ProgressEveryHundredRows) {
    TIEBitmap s = Flach(2, 100, ie24RGB, 1), d = Flach(2, 100, ie24RGB, 2);
    ProgressRecorder rec;
    BitmapsMitteln(s, d, 1.0f, 2.0f);
    EXPECT_EQ(rec.percents, (std::vector<int>{0}));
}
