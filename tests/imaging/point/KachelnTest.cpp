#include "imaging/point/Kacheln.h"

#include <gtest/gtest.h>

#include <vector>

#include "PunktFixtures.h"

using namespace punkt_test;

namespace {

// n x n ie16g brush with weight w everywhere, or a given table.
TIEBitmap Pinsel(int n, uint16_t w) {
    TIEBitmap b(n, n, ie16g);
    b.Fill(w);
    return b;
}
TIEBitmap Pinsel(const std::vector<std::vector<int>>& rows) {
    TIEBitmap b(static_cast<int>(rows.size()), static_cast<int>(rows.size()), ie16g);
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            b.Row<uint16_t>(y)[x] = static_cast<uint16_t>(rows[y][x]);
    return b;
}
TIEBitmap Flach(TIEPixelFormat f, int w, int h, RGB c) {
    TIEBitmap b(w, h, f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) SetRGB(b, x, y, c);
    return b;
}

// A stamp scene: source S, base B, output starting as the base, empty z-buffer.
struct Szene {
    TIEBitmap quelle, basis, ausgabe, z;
    Szene(TIEPixelFormat f, int w, int h, RGB s, RGB b)
        : quelle(Flach(f, w, h, s)),
          basis(Flach(f, w, h, b)),
          ausgabe(Flach(f, w, h, b)),
          z(w, h, ie16g) {}
    void stamp(int x, int y, const TIEBitmap& pinsel) {
        CopyPicPart(x, y, ausgabe.Width(), ausgabe.Height(), pinsel, basis, z, quelle, ausgabe);
    }
};

}  // namespace

TEST(Kacheln, BlendRuleByWeightAndDepth) {
    struct Case {
        TIEPixelFormat f;
        uint16_t g;
        RGB s, b, want;
    };
    const Case cases[] = {
        {ie24RGB, 32768, {200, 200, 200}, {100, 100, 100}, {150, 150, 150}},
        {ie24RGB, 65535, {1, 2, 3}, {250, 250, 250}, {1, 2, 3}},
        {ie24RGB, 0, {1, 2, 3}, {250, 240, 230}, {250, 240, 230}},
        {ie48RGB, 32768, {65535, 0, 1000}, {0, 65535, 3000}, {32768, 32767, 1999}},
        {ie48RGB, 65535, {65535, 12345, 1}, {0, 0, 0}, {65535, 12345, 1}},
    };
    for (const auto& c : cases) {
        Szene sz(c.f, 3, 3, c.s, c.b);
        sz.stamp(1, 1, Pinsel(3, c.g));
        EXPECT_EQ(GetRGB(sz.ausgabe, 1, 1), c.want) << c.f << " g=" << c.g;
        EXPECT_EQ(sz.z.Pixel_ie16g(1, 1), c.g);
    }
}

TEST(Kacheln, RepeatedStampsTakeTheStrongestWeightNeverASum) {
    Szene sz(ie24RGB, 3, 3, {200, 200, 200}, {100, 100, 100});
    sz.stamp(1, 1, Pinsel(1, 32768));
    sz.stamp(1, 1, Pinsel(1, 32768));
    EXPECT_EQ(GetRGB(sz.ausgabe, 1, 1), (RGB{150, 150, 150}));
    sz.stamp(1, 1, Pinsel(1, 100));  // weaker: no change
    EXPECT_EQ(GetRGB(sz.ausgabe, 1, 1), (RGB{150, 150, 150}));
    EXPECT_EQ(sz.z.Pixel_ie16g(1, 1), 32768);
    sz.stamp(1, 1, Pinsel(1, 65535));  // stronger: from the base again, not from the output
    EXPECT_EQ(GetRGB(sz.ausgabe, 1, 1), (RGB{200, 200, 200}));
}

TEST(Kacheln, CopyPicPartClipsAtTheImageEdgeAndPlacesTheTileUpright) {
    // A brush with one strong corner: tile (r, k) sits at (x - half + k, y - half + r).
    const TIEBitmap pinsel = Pinsel({{65535, 0, 0}, {0, 0, 0}, {0, 0, 0}});
    Szene sz(ie24RGB, 3, 3, {9, 9, 9}, {0, 0, 0});
    sz.stamp(2, 2, pinsel);
    EXPECT_EQ(GetRGB(sz.ausgabe, 1, 1), (RGB{9, 9, 9}));
    // Centre at the corner: three quarters of the tile fall outside and are skipped.
    Szene rand(ie24RGB, 3, 3, {9, 9, 9}, {0, 0, 0});
    rand.stamp(0, 0, Pinsel(3, 65535));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(GetRGB(rand.ausgabe, x, y)[0], (x <= 1 && y <= 1) ? 9 : 0) << x << "," << y;
}

TEST(Kacheln, CopyPicPartStaysInsideBitmapsSmallerThanTheBounds) {
    Szene sz(ie24RGB, 2, 2, {9, 9, 9}, {0, 0, 0});
    // Bounds larger than the bitmaps and a zbuffer of the wrong format.
    CopyPicPart(1, 1, 50, 50, Pinsel(5, 65535), sz.basis, sz.z, sz.quelle, sz.ausgabe);
    EXPECT_EQ(GetRGB(sz.ausgabe, 1, 1), (RGB{9, 9, 9}));
    TIEBitmap z8(2, 2, ie8g);
    Szene falsch(ie24RGB, 2, 2, {9, 9, 9}, {0, 0, 0});
    CopyPicPart(1, 1, 2, 2, Pinsel(3, 65535), falsch.basis, z8, falsch.quelle, falsch.ausgabe);
    EXPECT_EQ(GetRGB(falsch.ausgabe, 1, 1), (RGB{0, 0, 0}));
}

TEST(Kacheln, CopyPicPartdiffReadsTheSourceAtAnOffsetMirrored) {
    // Source 4 x 1 with distinct reds; target 3 x 3.
    TIEBitmap quelle = Farbe(ie24RGB, {{10, 0, 0}, {20, 0, 0}, {30, 0, 0}, {40, 0, 0}});
    TIEBitmap basis = Flach(ie24RGB, 3, 3, {0, 0, 0});
    TIEBitmap aus = Flach(ie24RGB, 3, 3, {0, 0, 0});
    TIEBitmap z(3, 3, ie16g);
    // Only tile (r, k) = (1, 0) is set: target (xt + 1, yt), source (xs + 1, ys).
    const TIEBitmap pinsel = Pinsel({{0, 0, 0}, {65535, 0, 0}, {0, 0, 0}});
    CopyPicPartdiff(2, 0, 0, 1, 4, 1, 3, 3, pinsel, basis, z, quelle, aus);
    EXPECT_EQ(GetRGB(aus, 1, 1), (RGB{40, 0, 0}));
    EXPECT_EQ(z.Pixel_ie16g(1, 1), 65535);
}

TEST(Kacheln, CopyPicPartdiffClipsBySourceEvenWhenTheTargetIsInside) {
    TIEBitmap quelle = Flach(ie48RGB, 2, 2, {1000, 1000, 1000});
    TIEBitmap basis = Flach(ie48RGB, 5, 5, {0, 0, 0});
    TIEBitmap aus = Flach(ie48RGB, 5, 5, {0, 0, 0});
    TIEBitmap z(5, 5, ie16g);
    // Source centre (0, 0): only offsets that keep the source at x, y >= 0 are used.
    CopyPicPartdiff(0, 0, 2, 2, 2, 2, 5, 5, Pinsel(3, 65535), basis, z, quelle, aus);
    int gestempelt = 0;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            if (GetRGB(aus, x, y)[0] == 1000) {
                ++gestempelt;
                EXPECT_TRUE(x >= 2 && x <= 3 && y >= 2 && y <= 3) << x << "," << y;
            }
    EXPECT_EQ(gestempelt, 4);
}

TEST(Kacheln, SetPicPart16gStampsAMaximum) {
    TIEBitmap ziel(3, 3, ie16g);
    ziel.Fill(500);
    const TIEBitmap pinsel = Pinsel({{100, 200, 100}, {200, 1000, 200}, {100, 200, 700}});
    setPicPart16g(1, 1, pinsel, ziel);
    EXPECT_EQ(ziel.Pixel_ie16g(1, 1), 1000);
    EXPECT_EQ(ziel.Pixel_ie16g(0, 0), 500);
    EXPECT_EQ(ziel.Pixel_ie16g(2, 2), 700);

    // With a level: c * brush / centre, here 3000 * v / 1000.
    TIEBitmap ziel2(3, 3, ie16g);
    ziel2.Fill(500);
    setPicPart16g(0, 0, pinsel, ziel2, 3000);
    EXPECT_EQ(ziel2.Pixel_ie16g(0, 0), 3000);  // tile centre
    EXPECT_EQ(ziel2.Pixel_ie16g(1, 0), 600);   // 3000 * 200 / 1000
    EXPECT_EQ(ziel2.Pixel_ie16g(1, 1), 2100);  // 3000 * 700 / 1000
    EXPECT_EQ(ziel2.Pixel_ie16g(2, 2), 500);   // outside the tile

    // A zero centre would divide by zero: nothing is stamped.
    TIEBitmap ziel3(3, 3, ie16g);
    setPicPart16g(1, 1, Pinsel({{9, 9, 9}, {9, 0, 9}, {9, 9, 9}}), ziel3, 100);
    EXPECT_EQ(ziel3.Pixel_ie16g(0, 0), 0);
}

TEST(Kacheln, FarbMittel) {
    TIEBitmap img = Flach(ie24RGB, 3, 2, {10, 20, 30});
    EXPECT_EQ(FarbMittel(img), 10 + 20 * 256 + 30 * 65536);
    EXPECT_EQ(FarbMittel(Farbe(ie24RGB, {{0, 0, 0}, {255, 1, 3}})), 127 + 0 * 256 + 1 * 65536);
    EXPECT_EQ(FarbMittel(Grau(ie8g, {1, 2})), 0);
    EXPECT_EQ(FarbMittel(TIEBitmap()), 0);
    // A million pixels: a single-precision sum would give 76 for 77.
    TIEBitmap gross(1000, 1000, ie24RGB);
    gross.Fill(77 | (123 << 8) | (201 << 16));
    EXPECT_EQ(FarbMittel(gross), 77 + 123 * 256 + 201 * 65536);
}

TEST(Kacheln, FPixelVarianzEstim) {
    // One row; G = 0, 0, 30, 30, 30 gives differences d = 0, 20, 0 (the last pair unused),
    // their sample variance is 400 / 3.
    TIEBitmap img = Farbe(ie24RGB, {{0, 0, 7}, {0, 0, 99}, {0, 30, 3}, {0, 30, 250}, {0, 30, 0}});
    EXPECT_NEAR(FPixelVarianzEstim(img), 400.0 / 3.0, 1e-3);
    // Blue does not count, nor does the last pixel.
    SetRGB(img, 4, 0, {0, 255, 0});
    EXPECT_NEAR(FPixelVarianzEstim(img), 400.0 / 3.0, 1e-3);

    EXPECT_EQ(FPixelVarianzEstim(Flach(ie24RGB, 8, 8, {50, 60, 70})), 0.0f);
    EXPECT_EQ(FPixelVarianzEstim(Flach(ie48RGB, 8, 8, {0, 65535, 0})), 0.0f);
    EXPECT_EQ(FPixelVarianzEstim(Flach(ie24RGB, 3, 3, {0, 0, 0})), 0.0f);  // too narrow
}

// Every placement of source and target, also partly or wholly outside, against the rule
// stamped pixel by pixel: inside both images the blend, elsewhere the output stays the base.
TEST(Kacheln, CopyPicPartdiffMatchesThePerPixelRuleForEveryPlacement) {
    const int n = 5, half = n / 2, Ws = 4, Hs = 5, Wt = 6, Ht = 4;
    TIEBitmap pinsel(n, n, ie16g);
    for (int r = 0; r < n; ++r)
        for (int k = 0; k < n; ++k)
            pinsel.Row<uint16_t>(r)[k] = static_cast<uint16_t>(1000 + 2500 * (r * n + k));
    TIEBitmap quelle(Ws, Hs, ie48RGB);
    for (int y = 0; y < Hs; ++y)
        for (int x = 0; x < Ws; ++x) SetRGB(quelle, x, y, {60000 - 1000 * (y * Ws + x), 7, 65535});
    const TIEBitmap basis = Flach(ie48RGB, Wt, Ht, {100, 200, 300});
    for (int ys : {-3, 0, 2, 6})
        for (int yt : {-3, 1, 3, 5})
            for (int xs = -4; xs <= 7; ++xs)
                for (int xt = -4; xt <= 9; ++xt) {
                    TIEBitmap aus, soll, z(Wt, Ht, ie16g);
                    aus.Assign(basis);
                    soll.Assign(basis);
                    CopyPicPartdiff(xs, ys, xt, yt, Ws, Hs, Wt, Ht, pinsel, basis, z, quelle, aus);
                    for (int r = 0; r < n; ++r)
                        for (int k = 0; k < n; ++k) {
                            const int tx = xt + half - k, ty = yt + half - r;
                            const int sx = xs + half - k, sy = ys + half - r;
                            if (tx < 0 || tx >= Wt || ty < 0 || ty >= Ht || sx < 0 || sx >= Ws ||
                                sy < 0 || sy >= Hs)
                                continue;
                            const uint32_t g = pinsel.Row<uint16_t>(r)[k];
                            const RGB s = GetRGB(quelle, sx, sy), b = GetRGB(basis, tx, ty);
                            RGB m;
                            for (int c = 0; c < 3; ++c)
                                m[c] = static_cast<int>((g * s[c] + (65535u - g) * b[c]) / 65535u);
                            SetRGB(soll, tx, ty, m);
                        }
                    for (int y = 0; y < Ht; ++y)
                        for (int x = 0; x < Wt; ++x)
                            ASSERT_EQ(GetRGB(aus, x, y), GetRGB(soll, x, y))
                                << "source " << xs << "," << ys << " target " << xt << "," << yt
                                << " at " << x << "," << y;
                }
}

// Brushes large enough to run their rows on the workers give the per-pixel rule over a
// z-buffer with earlier depths, taken in tile order (rows, then columns), also when the offset
// stamp reads the bitmap it writes.
TEST(Kacheln, LargeStampsMatchThePerPixelRuleInTileOrder) {
    const int n = 301, half = n / 2, W = 330, H = 320;
    TIEBitmap pinsel(n, n, ie16g);
    for (int r = 0; r < n; ++r)
        for (int k = 0; k < n; ++k)
            pinsel.Row<uint16_t>(r)[k] = static_cast<uint16_t>((r * 37 + k * 101) % 65536);
    struct Fall {
        TIEPixelFormat format;
        bool versetzt;     // CopyPicPartdiff, else CopyPicPart
        bool selbeBitmap;  // the output is the source
    };
    for (const Fall f :
         {Fall{ie48RGB, false, false}, Fall{ie24RGB, false, false}, Fall{ie48RGB, true, false},
          Fall{ie24RGB, true, false}, Fall{ie48RGB, true, true}}) {
        SCOPED_TRACE(std::to_string(f.format) + (f.versetzt ? " offset" : "") +
                     (f.selbeBitmap ? " same" : ""));
        const int maxV = f.format == ie48RGB ? 65535 : 255;
        TIEBitmap quelle(W, H, f.format), basis(W, H, f.format);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                SetRGB(quelle, x, y, {(x * 7 + y) % maxV, (x * y) % maxV, maxV - x % 50});
                SetRGB(basis, x, y, {(y * 11) % maxV, 3, (x + y) % maxV});
            }
        TIEBitmap aus, z(W, H, ie16g), soll, sollZ(W, H, ie16g);
        aus.Assign(f.selbeBitmap ? quelle : basis);
        soll.Assign(aus);
        for (int y = 0; y < H; ++y)  // earlier stamps left some depths behind
            for (int x = 0; x < W; ++x)
                z.Row<uint16_t>(y)[x] = sollZ.Row<uint16_t>(y)[x] =
                    (x * 13 + y * 7) % 3 == 0 ? static_cast<uint16_t>(20000 + 11 * x) : 0;
        const TIEBitmap& q = f.selbeBitmap ? aus : quelle;
        const int xs = 150, ys = 170, xt = f.versetzt ? 190 : xs, yt = f.versetzt ? 140 : ys;
        if (f.versetzt)
            CopyPicPartdiff(xs, ys, xt, yt, W, H, W, H, pinsel, basis, z, q, aus);
        else
            CopyPicPart(xt, yt, W, H, pinsel, basis, z, quelle, aus);
        const TIEBitmap& sollQ = f.selbeBitmap ? soll : quelle;
        for (int r = 0; r < n; ++r)
            for (int k = 0; k < n; ++k) {
                const int tx = f.versetzt ? xt + half - k : xt - half + k;
                const int ty = f.versetzt ? yt + half - r : yt - half + r;
                const int sx = f.versetzt ? xs + half - k : tx;
                const int sy = f.versetzt ? ys + half - r : ty;
                if (tx < 0 || tx >= W || ty < 0 || ty >= H || sx < 0 || sx >= W || sy < 0 ||
                    sy >= H)
                    continue;
                const uint16_t g = pinsel.Row<uint16_t>(r)[k];
                uint16_t& zz = sollZ.Row<uint16_t>(ty)[tx];
                if (zz >= g) continue;
                const RGB s = GetRGB(sollQ, sx, sy), b = GetRGB(basis, tx, ty);
                RGB m;
                for (int c = 0; c < 3; ++c)
                    m[c] = static_cast<int>((g * uint32_t(s[c]) + (65535u - g) * b[c]) / 65535u);
                SetRGB(soll, tx, ty, m);
                zz = g;
            }
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                ASSERT_EQ(GetRGB(aus, x, y), GetRGB(soll, x, y)) << x << "," << y;
                ASSERT_EQ(z.Row<uint16_t>(y)[x], sollZ.Row<uint16_t>(y)[x]) << x << "," << y;
            }
    }
}
