// Sharpness weight masks over window and statistic.
#include "focus/Schaerfemasken.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Gewichte = TEbenenSpanne (*)(const TIEBitmap&, TIEBitmap&, TIEBitmap&, TIEBitmap&,
                                   TIEBitmap&);
using Maske = void (*)(const TIEBitmap&, TIEBitmap&);

// Ties a member's weight function to its mask function under the name the tests look it up by.
struct Paar {
    std::string name;
    Gewichte gewichte;
    Maske maske;
};

// Built once as a function-local static and shared by every test; the tests iterate it in table
// order, eleven members.
const std::vector<Paar>& Mitglieder() {
    static const std::vector<Paar> m = {
        {"33", BFGewichte33to32f, BFGetMaske33f},
        {"Q33", BFGewichteQ33to32f, BFGetMaskeQ33f},
        {"QM33", BFGewichteQM33to32f, BFGetMaskeQM33f},
        {"55", BFGewichte55to32f, BFGetMaske55f},
        {"Q55", BFGewichteQ55to32f, BFGetMaskeQ55f},
        {"QM55", BFGewichteQM55to32f, BFGetMaskeQM55f},
        {"QM77", BFGewichteQM77to32f, BFGetMaskeQM77f},
        {"M77", BFGewichteM77to32f, BFGetMaskeM77f},
        {"QM99", BFGewichteQM99to32f, BFGetMaskeQM99f},
        {"M99", BFGewichteM99to32f, BFGetMaskeM99f},
        {"Ableitung99", BFGewichteAbleitung99to32f, BFGetMaskeAbleitung99f},
    };
    return m;
}

// A linear search by name; an unknown name throws runtime_error carrying that name, so a mistyped
// case fails loudly instead of reading the wrong member.
const Paar& Mitglied(const std::string& name) {
    for (const auto& p : Mitglieder())
        if (p.name == name) return p;
    throw std::runtime_error(name);
}

// Black image; sample(x, y, channel) sets values (channel 0 R, 1 G, 2 B).
TIEBitmap Bild(int w, int h, TIEPixelFormat f) { return TIEBitmap(w, h, f); }

// A 48-bit pixel keeps channels as 16-bit R, G, B, while a 24-bit pixel keeps them reversed: blue
// (kanal 2) at x = 10 goes to byte 3 * 10 + 0 = 30, red to byte 32.
void Setze(TIEBitmap& b, int x, int y, int kanal, int v) {
    if (b.PixelFormat() == ie48RGB)
        b.Row<uint16_t>(y)[3 * x + kanal] = static_cast<uint16_t>(v);
    else
        b.Row<uint8_t>(y)[3 * x + 2 - kanal] = static_cast<uint8_t>(v);
}

// Writes v into all three channels of every pixel through Setze, so it serves both pixel formats.
void FuelleFlach(TIEBitmap& b, int v) {
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            for (int k = 0; k < 3; ++k) Setze(b, x, y, k, v);
}

// Four float planes the size of the source: the weighted R, G and B sums and the weight sum W that
// a member's weight function adds into.
struct Ebenen {
    TIEBitmap R, G, B, W;
    explicit Ebenen(const TIEBitmap& src)
        : R(src.Width(), src.Height(), ie32f),
          G(src.Width(), src.Height(), ie32f),
          B(src.Width(), src.Height(), ie32f),
          W(src.Width(), src.Height(), ie32f) {}
    // Adds into the planes rather than replacing them, so a second Add on the same Ebenen
    // accumulates, as the test of earlier sums relies on.
    TEbenenSpanne Add(const Paar& p, const TIEBitmap& src) { return p.gewichte(src, R, G, B, W); }
};

// Reads a float pixel; only meaningful on ie32f bitmaps such as the planes and masks.
float F(const TIEBitmap& b, int x, int y) { return b.Row<float>(y)[x]; }

// The weight that some members give a flat image; QM99 gives it only at 16 bits per channel.
const float kWurzelZehntel = static_cast<float>(std::sqrt(0.1));

TEST(Schaerfemasken, FlatImageGivesTheFixedWeightEverywhere) {
    for (TIEPixelFormat f : {ie48RGB, ie24RGB}) {
        for (const auto& p : Mitglieder()) {
            SCOPED_TRACE(p.name + (f == ie48RGB ? " 48" : " 24"));
            // Default flat weight 0.01; Q55 gives 1 and the QM members listed below give the
            // square root of 0.1.
            float w = 0.01f;
            if (p.name == "Q55") w = 1.0f;
            if (p.name == "QM55" || p.name == "QM77" || (p.name == "QM99" && f == ie48RGB))
                w = kWurzelZehntel;
            // Larger than the widest mirror border, so the border stays flat too.
            TIEBitmap src = Bild(12, 11, f);
            FuelleFlach(src, 200);
            Ebenen e(src);
            const TEbenenSpanne r = e.Add(p, src);
            // r[0] is the smallest and r[1] the largest weight seen, so on a flat image both equal
            // w.
            EXPECT_FLOAT_EQ(r[0], w);
            EXPECT_FLOAT_EQ(r[1], w);
            TIEBitmap maske;
            p.maske(src, maske);
            ASSERT_EQ(maske.PixelFormat(), ie32f);
            ASSERT_EQ(maske.Width(), 12);
            ASSERT_EQ(maske.Height(), 11);
            for (int y = 0; y < 11; ++y)
                for (int x = 0; x < 12; ++x) {
                    EXPECT_FLOAT_EQ(F(e.W, x, y), w);
                    // A weighted sum is value times weight, so 200 * w.
                    EXPECT_FLOAT_EQ(F(e.R, x, y), 200.0f * w);
                    // On a flat image the mask equals the weight itself.
                    EXPECT_FLOAT_EQ(maske.Row<float>(y)[x], w);
                }
        }
    }
}

TEST(Schaerfemasken, WindowAndStatisticOfEachMember) {
    // Blue 250 at (10, 10) of a black 21 x 21 ie24RGB image; weights at the pixel, at a knight's
    // move (off every star) and at the diagonal distance 4 (on star 4 only).
    struct Fall {
        std::string name;
        // Expected weight at the centre, at the knight's move (11, 12) and at the diagonal (14,
        // 14).
        double mitte, springer, diagonale4;
    };
    const double z = std::sqrt(0.1);
    const std::vector<Fall> faelle = {
        {"33", 2000, 0.01, 0.01},
        {"Q33", 500000, 0.01, 0.01},
        {"QM33", 55561, 0.01, 0.01},  // u = 27: 223^2 + 8 x 27^2, blue not divided
        {"55", 4000, 0.01, 0.01},
        {"Q55", std::sqrt(1000001.0), 1, 1},
        {"QM55", std::sqrt(58832.1), z, z},  // u = 250 / 17 = 14
        {"QM77", std::sqrt(60000.1), z, z},  // u = 10
        {"M77", 480, 0.01, 0.01},
        {"QM99", 60800, 0.01, 62500},  // 24-bit: S itself; the mean excludes distance 4
        {"M99", 560, 0.01, 250},
        {"Ableitung99", 3000, 0.01, 250},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        TIEBitmap src = Bild(21, 21, ie24RGB);
        Setze(src, 10, 10, 2, 250);
        Ebenen e(src);
        const TEbenenSpanne r = e.Add(Mitglied(f.name), src);
        EXPECT_FLOAT_EQ(F(e.W, 10, 10), static_cast<float>(f.mitte));
        EXPECT_FLOAT_EQ(F(e.W, 11, 12), static_cast<float>(f.springer));
        EXPECT_FLOAT_EQ(F(e.W, 14, 14), static_cast<float>(f.diagonale4));
        // Only blue is set, so the blue sum at the centre is 250 times the centre weight and the
        // red sum stays zero.
        EXPECT_FLOAT_EQ(F(e.B, 10, 10), 250.0f * static_cast<float>(f.mitte));
        EXPECT_FLOAT_EQ(F(e.R, 10, 10), 0.0f);
        // The largest weight in the image is assumed to lie at the centre or at the diagonal
        // distance 4.
        EXPECT_FLOAT_EQ(r[1], static_cast<float>(std::max(f.mitte, f.diagonale4)));
    }
}

TEST(Schaerfemasken, WhitePixelAndItsMask) {
    TIEBitmap src = Bild(11, 11, ie24RGB);
    for (int k = 0; k < 3; ++k) Setze(src, 5, 5, k, 255);
    Ebenen e(src);
    const TEbenenSpanne r = e.Add(Mitglied("33"), src);
    EXPECT_FLOAT_EQ(r[0], 0.01f);
    EXPECT_FLOAT_EQ(r[1], 24.0f * 255);
    TIEBitmap maske(3, 3, ie8g);  // replaced
    BFGetMaske33f(src, maske);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 11; ++x) {
            const int d = std::max(std::abs(x - 5), std::abs(y - 5));
            // A white pixel in a 3 x 3 window: the centre sees 8 neighbours x 3 channels x 255 =
            // 6120, each neighbour 3 x 255 = 765, pixels farther off keep the base 0.01.
            const float w = d == 0 ? 24.0f * 255 : (d == 1 ? 3.0f * 255 : 0.01f);
            EXPECT_FLOAT_EQ(F(e.W, x, y), w);
            // The mask rescales weights by (w - min) / (max - min): centre 1, neighbour (765 -
            // 0.01) / (6120 - 0.01), the rest 0.
            const float m = d == 0 ? 1.0f : (d == 1 ? (765.0f - 0.01f) / (6120.0f - 0.01f) : 0.0f);
            EXPECT_NEAR(F(maske, x, y), m, 1e-6);
        }
}

TEST(Schaerfemasken, BlueCountsTenfoldInQM33) {
    for (int kanal = 0; kanal < 3; ++kanal) {
        TIEBitmap src = Bild(9, 9, ie24RGB);
        Setze(src, 4, 4, kanal, 90);
        Ebenen e(src);
        e.Add(Mitglied("QM33"), src);
        // 90 in one channel gives 8 x 90 = 720; blue counts tenfold, 7200.
        EXPECT_FLOAT_EQ(F(e.W, 4, 4), kanal == 2 ? 7200.0f : 720.0f) << kanal;
    }
}

TEST(Schaerfemasken, SixteenBitSumsBeyond32Bits) {
    TIEBitmap src = Bild(9, 9, ie48RGB);
    for (int k = 0; k < 3; ++k) Setze(src, 4, 4, k, 65535);
    Ebenen e(src);
    e.Add(Mitglied("Q33"), src);
    // 24 x 65535 x 65535 is about 1.03e11, beyond any 32-bit integer, so the sum must be carried
    // wider before it becomes float.
    EXPECT_FLOAT_EQ(F(e.W, 4, 4), static_cast<float>(24.0 * 65535.0 * 65535.0));
}

TEST(Schaerfemasken, DerivativeOfARampVanishesAwayFromTheEdges) {
    TIEBitmap src = Bild(16, 10, ie24RGB);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 16; ++x)
            for (int k = 0; k < 3; ++k) Setze(src, x, y, k, 10 * x);
    Ebenen e(src);
    e.Add(Mitglied("Ableitung99"), src);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 16; ++x) {
            // A ramp has a constant slope, and the test expects the base weight in columns 4 to
            // 11; columns within 4 of an edge must weigh more than 1, as the mirror border folds
            // the ramp there.
            if (x >= 4 && x <= 11)
                EXPECT_FLOAT_EQ(F(e.W, x, y), 0.01f) << x << "," << y;
            else
                EXPECT_GT(F(e.W, x, y), 1.0f) << x << "," << y;
        }
}

TEST(Schaerfemasken, AddsToEarlierSumsAndRangeSeesThem) {
    TIEBitmap src = Bild(6, 6, ie24RGB);
    FuelleFlach(src, 50);
    Ebenen e(src);
    e.Add(Mitglied("33"), src);
    const TEbenenSpanne r = e.Add(Mitglied("33"), src);
    // Two flat additions of 0.01 give 0.02 as both ends of the range and 0.5 + 0.5 in the green
    // plane.
    EXPECT_FLOAT_EQ(r[0], 0.02f);
    EXPECT_FLOAT_EQ(r[1], 0.02f);
    EXPECT_FLOAT_EQ(F(e.G, 5, 5), 50.0f * 0.01f + 50.0f * 0.01f);
}

TEST(Schaerfemasken, NothingProcessedLeavesPlanesAndStartRange) {
    struct Fall {
        std::string name;
        TIEPixelFormat quelle;
        TIEPixelFormat ebene;
        int ebenenBreite;
    };
    // Each case is refused input: a grey source, a weight plane that is not float, and a plane one
    // column narrower.
    const std::vector<Fall> faelle = {
        {"grey source", ie8g, ie32f, 4},
        {"plane not float", ie24RGB, ie16g, 4},
        {"plane of another size", ie48RGB, ie32f, 3},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        TIEBitmap src(4, 4, f.quelle);
        // One bright byte in row 1, so a run that did process would leave something at plane pixel
        // (1, 1).
        src.Row<uint8_t>(1)[1] = 200;
        TIEBitmap R(4, 4, ie32f), G(4, 4, ie32f), B(4, 4, ie32f), W(f.ebenenBreite, 4, f.ebene);
        // A marker that must survive, showing the planes are left as they were.
        R.Row<float>(2)[2] = 7.0f;
        for (const auto& p : Mitglieder()) {
            const TEbenenSpanne r = p.gewichte(src, R, G, B, W);
            // The untouched range keeps its start values: float max as the minimum, 0 as the
            // maximum.
            EXPECT_EQ(r[0], std::numeric_limits<float>::max());
            EXPECT_EQ(r[1], 0.0f);
        }
        EXPECT_EQ(R.Width(), 4);
        EXPECT_EQ(W.Width(), f.ebenenBreite);
        EXPECT_EQ(R.Row<float>(2)[2], 7.0f);
        EXPECT_EQ(R.Row<float>(1)[1], 0.0f);
    }
    // The mask of an unmeasured source is zeros.
    TIEBitmap grau(3, 2, ie8g);
    grau.Row<uint8_t>(0)[0] = 9;
    TIEBitmap maske;
    // A grey source is not measured, so its mask comes back as float zeros of the source size.
    BFGetMaskeQM99f(grau, maske);
    ASSERT_EQ(maske.PixelFormat(), ie32f);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(F(maske, x, y), 0.0f);
}

}  // namespace
