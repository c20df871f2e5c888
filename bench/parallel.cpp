// Row-parallel Gaussian blur on a synthetic 24-megapixel frame (6000 x 4000), in megapixels
// per second. The pool is sized as the stacks size it: the core count and six times that.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "focus/TparaBild.h"
#include "foundation/TThreadPool.h"
#include "imaging/filter/FilterGauss.h"

namespace {

constexpr int kBreite = 6000, kHoehe = 4000;

const TIEBitmap& Rahmen(TIEPixelFormat f) {
    static TIEBitmap b48, b24;
    TIEBitmap& b = f == ie48RGB ? b48 : b24;
    if (b.IsEmpty()) {
        b.Allocate(kBreite, kHoehe, f);
        for (int y = 0; y < kHoehe; ++y) {
            uint8_t* p = b.ScanLine(y);
            const int bytes = kBreite * (f == ie48RGB ? 6 : 3);
            for (int i = 0; i < bytes; ++i)
                p[i] = static_cast<uint8_t>((i * 7 + y * 13) ^ (i >> 5));
        }
    }
    return b;
}

void MegapixelProSekunde(benchmark::State& state) {
    state.counters["MP/s"] = benchmark::Counter(static_cast<double>(kBreite) * kHoehe / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ParGaussFlo(benchmark::State& state) {
    const TIEBitmap& src = Rahmen(static_cast<TIEPixelFormat>(state.range(0)));
    const int n = static_cast<int>(state.range(1));
    TparaBild p;
    p.Pool->SetMinWorkerThreads(CoreCount());
    p.Pool->SetMaxWorkerThreads(6 * CoreCount());
    TIEBitmap dst;
    p.BitmapParFilterGaussFlo(src, dst,
                              n);  // first call allocates the work and destination bitmaps
    for (auto _ : state) p.BitmapParFilterGaussFlo(src, dst, n);
    MegapixelProSekunde(state);
}
BENCHMARK(BM_ParGaussFlo)
    ->ArgsProduct({{ie48RGB, ie24RGB}, {3, 7}})
    ->ArgNames({"format", "n"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The serial library blur, for comparison.
void BM_GaussFloSerial(benchmark::State& state) {
    const TIEBitmap& src = Rahmen(static_cast<TIEPixelFormat>(state.range(0)));
    const int n = static_cast<int>(state.range(1));
    TIEBitmap dst;
    BitmapFilterGaussFlo(src, dst, n);
    for (auto _ : state) BitmapFilterGaussFlo(src, dst, n);
    MegapixelProSekunde(state);
}
BENCHMARK(BM_GaussFloSerial)
    ->ArgsProduct({{ie48RGB, ie24RGB}, {3, 7}})
    ->ArgNames({"format", "n"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ParEin04tel(benchmark::State& state) {
    const TIEBitmap& src = Rahmen(static_cast<TIEPixelFormat>(state.range(0)));
    TparaBild p;
    p.Pool->SetMinWorkerThreads(CoreCount());
    p.Pool->SetMaxWorkerThreads(6 * CoreCount());
    TIEBitmap dst;
    p.BitmapParEin04tel(src, dst);
    for (auto _ : state) p.BitmapParEin04tel(src, dst);
    MegapixelProSekunde(state);
}
BENCHMARK(BM_ParEin04tel)
    ->Arg(ie48RGB)
    ->Arg(ie24RGB)
    ->ArgName("format")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
