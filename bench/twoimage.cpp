// Throughput of the two-image operations on camera-size synthetic images.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "imaging/bitmap/TIEBitmap.h"
#include "imaging/twoimage/BildZweiAkku.h"
#include "imaging/twoimage/BildZweiMitteln.h"

namespace {

constexpr int kWidth = 6000, kHeight = 4000;  // 24 megapixels

// Fills each row byte by byte with the top 8 bits of a 32-bit linear congruential generator, so a
// different seed gives a different image, for example src versus dst.
TIEBitmap Muster(TIEPixelFormat format, unsigned seed) {
    TIEBitmap b(kWidth, kHeight, format);
    uint32_t v = seed;
    for (int y = 0; y < kHeight; ++y) {
        uint8_t* row = b.ScanLine(y);
        // Bytes per row are 6 per pixel for ie48RGB and 3 otherwise, so a row is 6000 × 6 = 36000
        // bytes; only these two formats are filled completely.
        const int bytes = kWidth * (format == ie48RGB ? 6 : 3);
        for (int i = 0; i < bytes; ++i) {
            // Only the high byte is kept, because the low bits of a power-of-two-modulus generator
            // repeat with short periods.
            v = v * 1664525u + 1013904223u;
            row[i] = static_cast<uint8_t>(v >> 24);
        }
    }
    return b;
}

// The counter is 24 megapixels per iteration, and kIsRate divides it by elapsed time: for example,
// 10 iterations in 2 s give 240 / 2 = 120 MPix/s.
void Megapixel(benchmark::State& state) {
    state.counters["MPix/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kWidth * kHeight / 1e6,
                           benchmark::Counter::kIsRate);
}

void BM_BitmapsMitteln48(benchmark::State& state) {
    const TIEBitmap src = Muster(ie48RGB, 1);
    TIEBitmap dst = Muster(ie48RGB, 2);
    for (auto _ : state) {
        BitmapsMitteln(src, dst);
        benchmark::DoNotOptimize(dst.ScanLine(0));
    }
    Megapixel(state);
}
BENCHMARK(BM_BitmapsMitteln48)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BitmapsMittelnGewichtet48(benchmark::State& state) {
    const TIEBitmap src = Muster(ie48RGB, 1);
    TIEBitmap dst = Muster(ie48RGB, 2);
    for (auto _ : state) {
        BitmapsMitteln(src, dst, 1.0f, 3.0f);
        benchmark::DoNotOptimize(dst.ScanLine(0));
    }
    Megapixel(state);
}
BENCHMARK(BM_BitmapsMittelnGewichtet48)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BitmapsAdd24zu48(benchmark::State& state) {
    const TIEBitmap src = Muster(ie24RGB, 3);
    // sum is made once outside the loop and reused by every iteration.
    TIEBitmap sum(kWidth, kHeight, ie48RGB);
    for (auto _ : state) {
        benchmark::DoNotOptimize(BitmapsAdd24zu48(src, sum));
    }
    Megapixel(state);
}
BENCHMARK(BM_BitmapsAdd24zu48)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
