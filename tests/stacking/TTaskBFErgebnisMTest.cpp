/*
 * Tests the task that lays up to five detail maps over a base image and returns the sum as a
 * 16-bit RGB image. Flach48 builds flat images, Laufen constructs the task with five map/factor
 * pairs, calls Invoke and copies out Ergebnis, and Probe reads a single sample. A map counts only
 * if its pointer is set and its factor is above zero; 0x7FFF is the neutral detail, and the maps
 * are added one after another with clamping. The cases check skipping, truncation, clamp order,
 * widening of an 8-bit base, agreement with BFAdd48U48A, and maps smaller than the base.
 */
#include "stacking/TTaskBFErgebnisM.h"

#include <gtest/gtest.h>

#include "focus/DetailkartenAnwenden.h"

namespace {

using Bild = std::shared_ptr<const TIEBitmap>;

// A 3 x 2 ie48RGB image with every sample v.
Bild Flach48(uint16_t v) {
    auto b = std::make_shared<TIEBitmap>(3, 2, ie48RGB);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 9; ++x) b->Row<uint16_t>(y)[x] = v;
    return b;
}

TIEBitmap Laufen(Bild base, std::array<Bild, 5> k, std::array<float, 5> f) {
    // The task takes the maps and factors as interleaved pairs; a null map pointer is passed to it
    // as it is.
    TTaskBFErgebnisM t(base, k[0], f[0], k[1], f[1], k[2], f[2], k[3], f[3], k[4], f[4]);
    t.Invoke();
    TIEBitmap e;
    // The result is assigned into a local image, which Laufen returns by value.
    e.Assign(t.Ergebnis());
    return e;
}

// Samples are interleaved, so channel c of pixel x is word 3 * x + c of row y.
uint16_t Probe(const TIEBitmap& b, int x, int y, int c) { return b.Row<uint16_t>(y)[3 * x + c]; }

}  // namespace

TEST(TTaskBFErgebnisM, AddsTheMapsInOrderAndSkipsFactorsNotAboveZero) {
    const Bild base = Flach48(30000);
    const Bild hoch = Flach48(0x7FFF + 20000);      // detail +20000
    // 0x7FFF minus 20000: a step the same size as hoch, but downwards.
    const Bild tief = Flach48(0x7FFF - 40000 / 2);  // detail -20000
    const Bild null;
    struct Fall {
        const char* was;
        std::array<Bild, 5> karten;
        std::array<float, 5> faktoren;
        uint16_t erwartet;
    } faelle[] = {
        {"no maps", {null, null, null, null, null}, {1, 1, 1, 1, 1}, 30000},
        {"zero factors", {hoch, hoch, hoch, hoch, hoch}, {0, 0, 0, 0, 0}, 30000},
        {"negative factors", {hoch, tief, hoch, tief, hoch}, {-1, -2, -0.5f, -1, -3}, 30000},
        {"one map, truncated", {hoch, null, null, null, null}, {0.33333f, 0, 0, 0, 0}, 36666},
        {"down", {tief, null, null, null, null}, {0.5f, 0, 0, 0, 0}, 20000},
        {"fifth map alone", {null, null, null, null, hoch}, {0, 0, 0, 0, 1}, 50000},
        // Up, clamped at 65535, then down: the clamp makes the order matter.
        {"clamp then down", {hoch, tief, null, null, null}, {2, 1, 0, 0, 0}, 45535},
        {"down then up", {tief, hoch, null, null, null}, {1, 2, 0, 0, 0}, 50000},
        {"clamped at 0", {tief, null, null, null, null}, {2, 0, 0, 0, 0}, 0},
    };
    // Worked numbers: 30000 + 20000 x 0.33333 = 36666.6 gives 36666, so the fraction is dropped.
    // 30000 + 2 x 20000 = 70000 clamps to 65535, and minus 20000 gives 45535. In the other order,
    // 30000 - 20000 = 10000, then + 40000 = 50000. Finally, 30000 - 2 x 20000 clamps to 0.
    for (const Fall& f : faelle) {
        const TIEBitmap e = Laufen(base, f.karten, f.faktoren);
        // The result is 48-bit even when no map is added.
        ASSERT_EQ(e.PixelFormat(), ie48RGB) << f.was;
        ASSERT_EQ(e.Width(), 3);
        ASSERT_EQ(e.Height(), 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                for (int c = 0; c < 3; ++c) EXPECT_EQ(Probe(e, x, y, c), f.erwartet) << f.was;
    }
    // The shared base is never written.
    EXPECT_EQ(Probe(*base, 1, 1, 2), 30000);
}

TEST(TTaskBFErgebnisM, ABaseOfEightBitsBecomesSixteen) {
    auto base = std::make_shared<TIEBitmap>(2, 2, ie24RGB);
    // Widening multiplies each byte by 257, so 200 becomes 51400. The expectations below also show
    // the channel order: byte 2 of the 8-bit row lands in sample 0 of the 16-bit pixel.
    base->ScanLine(0)[0] = 10;   // B of pixel (0, 0)
    base->ScanLine(0)[2] = 200;  // R
    // {} passes five null maps, so the factors of 1 add nothing and only the widening shows.
    const TIEBitmap e = Laufen(base, {}, {1, 1, 1, 1, 1});
    ASSERT_EQ(e.PixelFormat(), ie48RGB);
    EXPECT_EQ(Probe(e, 0, 0, 0), 200 * 257);
    EXPECT_EQ(Probe(e, 0, 0, 2), 10 * 257);
    // Pixel (1, 1) was never written and is expected to be 0 after widening.
    EXPECT_EQ(Probe(e, 1, 1, 1), 0);
}

// Varied samples on a width that is no multiple of a vector: the same words as the base
// copied and the maps added one after another with BFAdd48U48A.
TEST(TTaskBFErgebnisM, MatchesTheMapByMapAdditionOnVariedSamples) {
    const int w = 37, h = 5;
    uint32_t zustand = 12345;
    // A linear congruential generator with a fixed seed, so each run sees the same samples; each
    // sample takes the upper 16 bits of the state.
    const auto zufall = [&] {
        zustand = zustand * 1103515245u + 12345u;
        return static_cast<uint16_t>(zustand >> 16);
    };
    const auto bild = [&] {
        auto b = std::make_shared<TIEBitmap>(w, h, ie48RGB);
        for (int y = 0; y < h; ++y)
            for (int i = 0; i < 3 * w; ++i) b->Row<uint16_t>(y)[i] = zufall();
        return b;
    };
    const Bild base = bild();
    // The null third map and the zero fourth factor must both be skipped, just as the reference
    // loop below skips them.
    const std::array<Bild, 5> k{bild(), bild(), nullptr, bild(), bild()};
    const std::array<float, 5> f{0.7f, 1.9f, 1.0f, 0.0f, 0.013f};
    TIEBitmap erwartet;
    erwartet.Assign(*base);
    // Reference: a copy of the base with each qualifying map added in index order, which the task
    // must match word for word.
    for (int i = 0; i < 5; ++i)
        if (k[i] && f[i] > 0.0f) BFAdd48U48A(*k[i], erwartet, f[i]);
    const TIEBitmap e = Laufen(base, k, f);
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < 3 * w; ++i)
            ASSERT_EQ(e.Row<uint16_t>(y)[i], erwartet.Row<uint16_t>(y)[i]) << y << " " << i;
}

// A map smaller than the base adds only over its own rows and columns.
TEST(TTaskBFErgebnisM, ASmallerMapChangesOnlyItsArea) {
    const Bild base = Flach48(30000);
    auto klein = std::make_shared<TIEBitmap>(2, 1, ie48RGB);
    // Six samples, which are two pixels by three channels, each 100 above neutral.
    for (int x = 0; x < 6; ++x) klein->Row<uint16_t>(0)[x] = 0x7FFF + 100;
    const TIEBitmap e = Laufen(base, {klein, nullptr, nullptr, nullptr, nullptr}, {1, 0, 0, 0, 0});
    // Pixels (0, 0) and (1, 0) get 30000 + 100 = 30100. Column 2 and row 1 lie outside the 2 x 1
    // map and stay at 30000.
    EXPECT_EQ(Probe(e, 0, 0, 0), 30100);
    EXPECT_EQ(Probe(e, 1, 0, 2), 30100);
    EXPECT_EQ(Probe(e, 2, 0, 1), 30000);
    EXPECT_EQ(Probe(e, 0, 1, 0), 30000);
}
