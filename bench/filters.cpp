// Throughput of the serial neighbourhood filters on synthetic 4000 x 3000 images.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "imaging/bitmap/Skalierung.h"
#include "imaging/bitmap/TIEBitmap.h"
#include "imaging/filter/FilterBox.h"
#include "imaging/filter/FilterGauss.h"

namespace {

constexpr int kW = 4000, kH = 3000;

// The two images are kept in function-local statics and filled on first request. The seeded
// generator gives every run the same bytes. Any format other than ie24RGB uses the 48-bit image.
const TIEBitmap& Bild(TIEPixelFormat f) {
    static TIEBitmap b24, b48;
    TIEBitmap& b = f == ie24RGB ? b24 : b48;
    if (b.IsEmpty()) {
        b.Allocate(kW, kH, f);
        std::mt19937 rng(42);
        for (int y = 0; y < kH; ++y) {
            uint8_t* row = b.ScanLine(y);
            // The loop writes random bytes across the whole row length, so with 16-bit samples
            // each half of a sample is random on its own.
            for (int i = 0; i < b.RowLen(); ++i) row[i] = static_cast<uint8_t>(rng());
        }
    }
    return b;
}

// kIsRate divides the counter by the elapsed time, so 12 MP per iteration over 10 iterations in
// one second reads 120 MP/s.
void Megapixel(benchmark::State& state) {
    state.counters["MP/s"] = benchmark::Counter(
        static_cast<double>(kW) * kH * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

void BM_GaussFlo(benchmark::State& state) {
    const TIEBitmap& src = Bild(static_cast<TIEPixelFormat>(state.range(0)));
    // dst is declared outside the loop, so from the second iteration on the filter writes into a
    // bitmap that already exists.
    TIEBitmap dst;
    for (auto _ : state) {
        // The second benchmark argument (7 or 15 here, 5 or 11 for the mean filter) is passed
        // through as the filter's integer parameter.
        BitmapFilterGaussFlo(src, dst, static_cast<int>(state.range(1)));
        benchmark::DoNotOptimize(dst.ScanLine(0));
    }
    Megapixel(state);
}

void BM_Mittelwert(benchmark::State& state) {
    const TIEBitmap& src = Bild(static_cast<TIEPixelFormat>(state.range(0)));
    TIEBitmap dst;
    for (auto _ : state) {
        BitmapFilterMittelwert(src, dst, static_cast<int>(state.range(1)));
        benchmark::DoNotOptimize(dst.ScanLine(0));
    }
    Megapixel(state);
}

void BM_Ein04tel(benchmark::State& state) {
    const TIEBitmap& src = Bild(static_cast<TIEPixelFormat>(state.range(0)));
    TIEBitmap dst;
    for (auto _ : state) {
        BitmapEin04tel(src, dst);
        benchmark::DoNotOptimize(dst.ScanLine(0));
    }
    Megapixel(state);
}

}  // namespace

// The first argument is the pixel format enum, turned back into TIEPixelFormat inside each
// benchmark.
BENCHMARK(BM_GaussFlo)->ArgsProduct({{ie24RGB, ie48RGB}, {7, 15}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mittelwert)->ArgsProduct({{ie24RGB, ie48RGB}, {5, 11}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ein04tel)->ArgsProduct({{ie24RGB, ie48RGB}})->Unit(benchmark::kMillisecond);
