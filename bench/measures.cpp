// Throughput of the serial sharpness and scatter-contrast measures on a synthetic
// 2048 x 1536 ie24RGB frame (the size of the sample series).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "imaging/bitmap/TIEBitmap.h"
#include "imaging/measure/Schaerfe33.h"
#include "imaging/measure/StreuKontrast.h"
#include "imaging/measure/StreuKontrastFenster.h"
#include "imaging/measure/StreuKontrastPaare.h"

namespace {

// The frame size of every benchmark here; the MP/s counter multiplies by it, 2048 * 1536 =
// 3.145728 megapixels per call.
constexpr int kW = 2048, kH = 1536;

// Builds the frame on the first call only, because the static stays non-empty afterwards, so every
// benchmark measures the same bytes and only the first one pays for making them.
const TIEBitmap& Bild() {
    static TIEBitmap b;
    if (b.IsEmpty()) {
        b.Allocate(kW, kH, ie24RGB);
        // The fixed seed gives the same pseudo-random content on every run, so results can be
        // compared between runs.
        std::mt19937 rng(42);
        for (int y = 0; y < kH; ++y) {
            uint8_t* row = b.ScanLine(y);
            // Each rng() result is cut to its low 8 bits; kW * 3 bytes make a row of 2048
            // three-byte ie24RGB pixels.
            for (int i = 0; i < kW * 3; ++i) row[i] = static_cast<uint8_t>(rng());
        }
    }
    return b;
}

// Calls fn on the shared frame once per iteration, with one dst kept across all iterations; the
// two DoNotOptimize calls stop the returned Max and the written destination from being optimized
// away.
template <class Fn>
void Lauf(benchmark::State& state, Fn&& fn) {
    const TIEBitmap& src = Bild();
    TIEBitmap dst;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fn(src, dst));
        benchmark::DoNotOptimize(dst.ScanLine(0));
    }
    // kIsRate divides the total by elapsed seconds: 100 iterations in 2 s give 3.145728 * 100 / 2
    // = about 157 MP/s.
    state.counters["MP/s"] = benchmark::Counter(
        static_cast<double>(kW) * kH * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

void BM_MSE33(benchmark::State& s) {
    Lauf(s, [](const TIEBitmap& a, TIEBitmap& b) { return BitmapMSE33(a, b).Max; });
}
void BM_MCE33(benchmark::State& s) {
    Lauf(s, [](const TIEBitmap& a, TIEBitmap& b) { return BitmapMCE33(a, b).Max; });
}
void BM_StreuKontrast1(benchmark::State& s) {
    Lauf(s, [](const TIEBitmap& a, TIEBitmap& b) { return BitmapStreuKontrast1(a, b).Max; });
}
void BM_StreuKontrast2B(benchmark::State& s) {
    Lauf(s, [](const TIEBitmap& a, TIEBitmap& b) {
        return BitmapStreuKontrast2B(a, b, 1, 0.01f).Max;
    });
}
void BM_StreuKontrast3(benchmark::State& s) {
    Lauf(s, [](const TIEBitmap& a, TIEBitmap& b) { return BitmapStreuKontrast3(a, b).Max; });
}
void BM_StreuKontrast6(benchmark::State& s) {
    Lauf(s, [](const TIEBitmap& a, TIEBitmap& b) { return BitmapStreuKontrast6(a, b).Max; });
}
void BM_StreuKontrast4(benchmark::State& s) {
    Lauf(s, [](const TIEBitmap& a, TIEBitmap& b) { return BitmapStreuKontrast4(a, b, 7).Max; });
}
void BM_StreuKontrast5(benchmark::State& s) {
    Lauf(s, [](const TIEBitmap& a, TIEBitmap& b) { return BitmapStreuKontrast5(a, b).Max; });
}

// Each measure runs on its own, reported in milliseconds per call.
BENCHMARK(BM_MSE33)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MCE33)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreuKontrast1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreuKontrast2B)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreuKontrast3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreuKontrast6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreuKontrast4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreuKontrast5)->Unit(benchmark::kMillisecond);

}  // namespace
