// Pairwise merges of one image into a running result.
#include "focus/PaarMitteln.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/Konstanten.h"
#include "support/BitmapVergleich.h"
#include "support/TestBilder.h"

namespace {

using brivel_test::Flach;

// Reads one sample as a double for the five formats the means handle. k picks the channel in
// ie24RGB and ie48RGB and is ignored in the grey and float formats; other formats give −1.
double Sample(const TIEBitmap& b, int x, int y, int k = 0) {
    switch (b.PixelFormat()) {
        case ie8g:
            return b.Row<uint8_t>(y)[x];
        case ie24RGB:
            return b.Row<uint8_t>(y)[3 * x + k];
        case ie16g:
            return b.Row<uint16_t>(y)[x];
        case ie48RGB:
            return b.Row<uint16_t>(y)[3 * x + k];
        case ie32f:
            return b.Row<float>(y)[x];
        default:
            return -1;
    }
}

bool Gleich(const TIEBitmap& a, const TIEBitmap& b) { return brivel_test::BitmapsGleich(a, b); }

using brivel_test::Kopie;

using Mittel = std::function<int(const TIEBitmap&, TIEBitmap&)>;

// One mean case: the operation, a pixel format, the uniform values of A and B, and the value that
// each sample of B must hold afterwards.
struct MittelFall {
    std::string name;
    Mittel op;
    TIEPixelFormat f;
    double a, b, erwartet;
};

// The plain mean truncates (3 + 4) / 2 to 3 but is exact in 32f, and (1 + 65535) / 2 = 32768 shows
// the 16-bit sum does not wrap. Zf(z) treats B as the mean of z images: (100 + 3 × 50) / 4 = 62.
// Qf(q) weights A instead: (3 × 100 + 50) / 4 = 87. A negative z or q counts as 0, giving 100 / 1
// and 5 / 1.
TEST(PaarMitteln, PixelwiseMeans) {
    const Mittel m00 = [](const TIEBitmap& a, TIEBitmap& b) { return BFMitteln00(a, b); };
    auto zf = [](float z) {
        return Mittel([z](const TIEBitmap& a, TIEBitmap& b) { return BFMitteln00Zf(a, b, z); });
    };
    auto qf = [](float q) {
        return Mittel([q](const TIEBitmap& a, TIEBitmap& b) { return BFMitteln00Qf(a, b, q); });
    };
    const std::vector<MittelFall> faelle = {
        {"8g mean truncates", m00, ie8g, 3, 4, 3},
        {"32f mean is exact", m00, ie32f, 3.0, 4.0, 3.5},
        {"48RGB mean", m00, ie48RGB, 65535, 65533, 65534},
        {"16g mean", m00, ie16g, 1, 65535, 32768},
        {"running mean of 3 in B", zf(3.0f), ie8g, 100, 50, 62},
        {"running mean 24RGB", zf(1.0f), ie24RGB, 255, 0, 127},
        {"running mean 32f", zf(3.0f), ie32f, 100, 50, 62.5},
        {"negative z counts as 0", zf(-2.0f), ie8g, 100, 50, 100},
        {"z of -1 gives A, no division by zero", zf(-1.0f), ie16g, 700, 50, 700},
        {"factor on A", qf(3.0f), ie8g, 100, 50, 87},
        {"negative q counts as 0", qf(-1.0f), ie48RGB, 60000, 5, 5},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        const TIEBitmap A = Flach(2, 2, f.f, f.a);
        TIEBitmap B = Flach(2, 2, f.f, f.b);
        ASSERT_EQ(f.op(A, B), 0);
        // Only channel 0 is read, on all four pixels.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) EXPECT_DOUBLE_EQ(Sample(B, x, y), f.erwartet);
        // A is passed as const and must keep its value.
        EXPECT_EQ(Sample(A, 1, 1), f.a);
    }
}

// A differs from B in both format and size, which shows which check each merge makes first; only
// BFMitteln00 reports the size. With equal formats, all of them report the size, and B must match
// its copy after every refusal.
TEST(PaarMitteln, CheckOrderAndNothingChangedOnError) {
    struct Fall {
        std::string name;
        std::function<int(const TIEBitmap&, TIEBitmap&)> op;
        int code;
    };
    const std::vector<Fall> faelle = {
        {"BFMitteln00 checks size first", [](auto& a, auto& b) { return BFMitteln00(a, b); },
         ERR_DIMENSIONENDIFFERENT},
        {"BFMitteln00Zf checks format first",
         [](auto& a, auto& b) { return BFMitteln00Zf(a, b, 1.0f); }, ERR_PIXELFORMATDIFFERENT},
        {"BFMitteln00Qf checks format first",
         [](auto& a, auto& b) { return BFMitteln00Qf(a, b, 1.0f); }, ERR_PIXELFORMATDIFFERENT},
        {"BFMitteln10", [](auto& a, auto& b) { return BFMitteln10(a, b); },
         ERR_PIXELFORMATDIFFERENT},
        {"BFMitteln15", [](auto& a, auto& b) { return BFMitteln15(a, b); },
         ERR_PIXELFORMATDIFFERENT},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        const TIEBitmap A = Flach(3, 4, ie24RGB, 9);
        TIEBitmap B = Flach(3, 3, ie8g, 1);
        const TIEBitmap vorher = Kopie(B);
        EXPECT_EQ(f.op(A, B), f.code);
        EXPECT_TRUE(Gleich(B, vorher));
        // Same format, other size.
        const TIEBitmap A2 = Flach(3, 4, ie8g, 9);
        EXPECT_EQ(f.op(A2, B), ERR_DIMENSIONENDIFFERENT);
        EXPECT_TRUE(Gleich(B, vorher));
    }
    // A format the means do not handle passes and changes nothing.
    const TIEBitmap A = Flach(2, 2, ieCMYK, 0);
    TIEBitmap B(2, 2, ieCMYK);
    B.Row<uint8_t>(0)[0] = 7;
    EXPECT_EQ(BFMitteln00(A, B), 0);
    EXPECT_EQ(B.Row<uint8_t>(0)[0], 7);
}

// 5 x 5 ie24RGB, black, with red 10 at the centre: Q is 800 at the centre, 100 on the ring
// around it (one differing neighbour in one channel) and 0 elsewhere, mirror border included.
TIEBitmap Punktbild() {
    TIEBitmap A = Flach(5, 5, ie24RGB, 0);
    A.Row<uint8_t>(2)[3 * 2 + 0] = 10;
    return A;
}
// True for the eight neighbours of the centre pixel (2, 2).
bool Ring(int x, int y) { return x >= 1 && x <= 3 && y >= 1 && y <= 3 && !(x == 2 && y == 2); }

// BFMitteln10 weights A by its sharpness, so where A is flat it has no weight and B stays.
TEST(PaarMitteln, SharpnessWeightedByA) {
    // Uniform A leaves B unchanged.
    {
        const TIEBitmap A = Flach(5, 5, ie24RGB, 200);
        TIEBitmap B = Punktbild();
        const TIEBitmap vorher = Kopie(B);
        ASSERT_EQ(BFMitteln10(A, B), 0);
        EXPECT_TRUE(Gleich(B, vorher));
    }
    const TIEBitmap A = Punktbild();
    TIEBitmap B = Flach(5, 5, ie24RGB, 100);
    ASSERT_EQ(BFMitteln10(A, B), 0);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            // Outside the centre and its ring Q is 0, so B keeps 100 there.
            if (x == 2 && y == 2) {
                // N = 80: (1000 + 800) / 90 and 1000 / 90.
                EXPECT_EQ(Sample(B, x, y, 0), 20);
                EXPECT_EQ(Sample(B, x, y, 1), 11);
            } else {
                // Q 100 gives N = 10, the mean of A (0) and B (100).
                for (int k = 0; k < 3; ++k) EXPECT_EQ(Sample(B, x, y, k), Ring(x, y) ? 50 : 100);
            }
        }
}

// BFMitteln15 takes A's pixel wherever A is sharper than B and otherwise keeps B; equal sharpness
// also keeps B.
TEST(PaarMitteln, SharperOfBothWins) {
    // A sharp where B is flat: B takes A's pixels wherever A has any sharpness.
    {
        const TIEBitmap A = Punktbild();
        TIEBitmap B = Flach(5, 5, ie24RGB, 100);
        ASSERT_EQ(BFMitteln15(A, B), 0);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x)
                for (int k = 0; k < 3; ++k) {
                    // The sharp pixels are the centre and its ring, where Q is 800 or 100.
                    const bool scharf = Ring(x, y) || (x == 2 && y == 2);
                    EXPECT_EQ(Sample(B, x, y, k), scharf ? Sample(A, x, y, k) : 100);
                }
    }
    // A flat, B sharp: B stays; A equal to B: B stays.
    for (int gleich = 0; gleich < 2; ++gleich) {
        // gleich 0 uses a flat A and gleich 1 an A equal to B; in both runs B must still equal
        // Punktbild.
        const TIEBitmap A = gleich ? Punktbild() : Flach(5, 5, ie24RGB, 200);
        TIEBitmap B = Punktbild();
        ASSERT_EQ(BFMitteln15(A, B), 0);
        EXPECT_TRUE(Gleich(B, Punktbild()));
    }
}

// Three pixels in a row: the images and masks for the mask merges.
struct MaskenPixel {
    // mA and mB are the masks, a and b the image values in all channels, and b2 and mB2 what B and
    // mB must hold afterwards.
    int mA, mB, a, b, b2, mB2;
};

// Builds w × 1 images with one value per pixel in all three channels and ie16g masks, where w is
// the number of listed pixels.
void BaueMasken(const std::vector<MaskenPixel>& p, TIEBitmap& A, TIEBitmap& B, TIEBitmap& mA,
                TIEBitmap& mB) {
    const int w = static_cast<int>(p.size());
    A.Allocate(w, 1, ie24RGB);
    B.Allocate(w, 1, ie24RGB);
    mA.Allocate(w, 1, ie16g);
    mB.Allocate(w, 1, ie16g);
    for (int x = 0; x < w; ++x) {
        for (int k = 0; k < 3; ++k) {
            A.Row<uint8_t>(0)[3 * x + k] = static_cast<uint8_t>(p[x].a);
            B.Row<uint8_t>(0)[3 * x + k] = static_cast<uint8_t>(p[x].b);
        }
        mA.Row<uint16_t>(0)[x] = static_cast<uint16_t>(p[x].mA);
        mB.Row<uint16_t>(0)[x] = static_cast<uint16_t>(p[x].mB);
    }
}

// Checks every channel of B and the mask against b2 and mB2 for each listed pixel.
void PruefeMasken(const std::vector<MaskenPixel>& p, const TIEBitmap& B, const TIEBitmap& mB) {
    for (size_t x = 0; x < p.size(); ++x) {
        SCOPED_TRACE("pixel " + std::to_string(x));
        for (int k = 0; k < 3; ++k) EXPECT_EQ(Sample(B, static_cast<int>(x), 0, k), p[x].b2);
        EXPECT_EQ(Sample(mB, static_cast<int>(x), 0), p[x].mB2);
    }
}

// BFMitteln30 weights A and B by their mask values and keeps the larger mask; with both weights 0
// it falls back to the mean, (10 + 21) / 2 = 15. BFMitteln31 maps mask values to weights through a
// table. With the listed weights of about 21473 and 10, the first pixel gives 200 × 21473 / 21483,
// about 199.9, truncated to 199.
TEST(PaarMitteln, MaskWeightedMerges) {
    {
        SCOPED_TRACE("BFMitteln30");
        const std::vector<MaskenPixel> p = {
            {0, 0, 10, 21, 15, 0},   // no weight: mean, mask stays 0
            {3, 1, 100, 20, 80, 3},  // (300 + 20) / 4
            {1, 3, 100, 20, 40, 3},  // (100 + 60) / 4, mask keeps the larger
        };
        TIEBitmap A, B, mA, mB;
        BaueMasken(p, A, B, mA, mB);
        ASSERT_EQ(BFMitteln30(A, B, mA, mB), 0);
        PruefeMasken(p, B, mB);
    }
    {
        SCOPED_TRACE("BFMitteln31 quadratic");
        const std::vector<MaskenPixel> p = {
            {65535, 0, 200, 0, 199, 65535},  // weights about 21473 and 10
            {0, 65535, 200, 0, 0, 65535},    // B sharper: nothing changes
            {0, 0, 200, 100, 150, 0},        // equal weights 10: the mean
            {7, 7, 255, 255, 255, 7},
        };
        TIEBitmap A, B, mA, mB;
        BaueMasken(p, A, B, mA, mB);
        ASSERT_EQ(BFMitteln31(A, B, mA, mB), 0);
        PruefeMasken(p, B, mB);
    }
    {
        SCOPED_TRACE("BFMitteln31 flat zero table: no weights, but the mask follows A");
        const std::vector<MaskenPixel> p = {{5, 9, 200, 0, 0, 5}};
        TIEBitmap A, B, mA, mB;
        BaueMasken(p, A, B, mA, mB);
        // All-zero weights leave B at 0, yet mB takes A's mask value 5, not the larger 9.
        ASSERT_EQ(BFMitteln31(A, B, mA, mB, std::vector<float>(65536, 0.0f)), 0);
        PruefeMasken(p, B, mB);
    }
    {
        SCOPED_TRACE("mA and mB one bitmap");
        const std::vector<MaskenPixel> p = {{4, 4, 200, 100, 150, 4}};
        TIEBitmap A, B, mA, mB;
        BaueMasken(p, A, B, mA, mB);
        // The same bitmap passed as both masks must work: equal weights give the mean 150, and the
        // mask stays 4.
        ASSERT_EQ(BFMitteln31(A, B, mB, mB), 0);
        PruefeMasken(p, B, mB);
    }
}

// Each case spoils one argument; both mask merges must return its code and leave B and mB as they
// were.
TEST(PaarMitteln, MaskMergeErrorsChangeNothing) {
    struct Fall {
        std::string name;
        std::function<void(TIEBitmap& A, TIEBitmap& B, TIEBitmap& mA, TIEBitmap& mB)> verderben;
        int code;
    };
    const std::vector<Fall> faelle = {
        {"8-bit source mask", [](auto&, auto&, auto& mA, auto&) { mA.Allocate(2, 2, ie8g); },
         ERR_QUELLMASKEPIXELFORMATFALSCH},
        {"8-bit result mask", [](auto&, auto&, auto&, auto& mB) { mB.Allocate(2, 2, ie8g); },
         ERR_ZIELMASKEPIXELFORMATFALSCH},
        {"16-bit source", [](auto& A, auto&, auto&, auto&) { A.Allocate(2, 2, ie48RGB); },
         ERR_QUELLPIXELFORMATFALSCH},
        {"16-bit result", [](auto&, auto& B, auto&, auto&) { B.Allocate(2, 2, ie48RGB); },
         ERR_ZIELPIXELFORMATFALSCH},
        {"image sizes differ", [](auto& A, auto&, auto&, auto&) { A.Allocate(2, 3, ie24RGB); },
         ERR_DIMENSIONENDIFFERENT},
        {"source mask size", [](auto&, auto&, auto& mA, auto&) { mA.Allocate(1, 2, ie16g); },
         ERR_MASKEDIMENSIONENDIFFERENT},
        {"result mask size", [](auto&, auto&, auto&, auto& mB) { mB.Allocate(2, 1, ie16g); },
         ERR_MASKEDIMENSIONENDIFFERENT},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        TIEBitmap A = Flach(2, 2, ie24RGB, 200), B = Flach(2, 2, ie24RGB, 10);
        TIEBitmap mA = Flach(2, 2, ie16g, 50), mB = Flach(2, 2, ie16g, 5);
        f.verderben(A, B, mA, mB);
        // The copies are taken after spoiling, so B and mB are compared with their spoiled state.
        const TIEBitmap B0 = Kopie(B), mB0 = Kopie(mB);
        EXPECT_EQ(BFMitteln30(A, B, mA, mB), f.code);
        EXPECT_EQ(BFMitteln31(A, B, mA, mB), f.code);
        EXPECT_TRUE(Gleich(B, B0));
        EXPECT_TRUE(Gleich(mB, mB0));
    }
    // A weight table too short for 16-bit masks.
    TIEBitmap A = Flach(2, 2, ie24RGB, 200), B = Flach(2, 2, ie24RGB, 10);
    TIEBitmap mA = Flach(2, 2, ie16g, 50), mB = Flach(2, 2, ie16g, 5);
    const TIEBitmap B0 = Kopie(B), mB0 = Kopie(mB);
    // The table needs one weight per 16-bit mask value, 65536 in all; a table one entry short is
    // refused before anything is written.
    EXPECT_EQ(BFMitteln31(A, B, mA, mB, std::vector<float>(65535, 1.0f)),
              ERR_FILTERARRAYDIMENSIONFALSCH);
    EXPECT_TRUE(Gleich(B, B0));
    EXPECT_TRUE(Gleich(mB, mB0));
}

}  // namespace
