// The row loops of the band tasks on one 48-bit and one 24-bit frame of the pcb size: the
// Gaussian passes of the parallel filter with the kernels the band tasks use (5 and 7 taps a
// side, and a wide one), the halving, the detail map of a frame and its blur, and the detail added to an
// image. Run it pinned to one core (taskset) to compare the row loops without the scheduling.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>

#include "focus/TFokusparaBild.h"
#include "focus/TparaBild.h"
#include "foundation/TThreadPool.h"
#include "imaging/align/Strecken.h"
#include "imaging/bitmap/TIEBitmap.h"

namespace {

template <TIEPixelFormat F>
const TIEBitmap& Bild() {
    static TIEBitmap b;
    if (b.IsEmpty()) {
        b.Allocate(2048, 1536, F);
        std::mt19937 rng(42);
        for (int y = 0; y < b.Height(); ++y) {
            uint8_t* row = b.ScanLine(y);
            for (int i = 0; i < b.RowLen(); ++i) row[i] = static_cast<uint8_t>(rng());
        }
    }
    return b;
}

// 48-bit (the P1 frames) and 24-bit (the S2 frames, JPEG decoded).
template <TIEPixelFormat F>
void BM_ParGaussFlo(benchmark::State& state) {
    const TIEBitmap& src = Bild<F>();
    TIEBitmap dst;
    TparaBild filter;
    for (auto _ : state) {
        filter.BitmapParFilterGaussFlo(src, dst, static_cast<int>(state.range(0)), 1.1f);
        benchmark::DoNotOptimize(dst.ScanLine(0));
    }
}

// The detail map of a frame against its blur (24-bit: the S2 frames; 48-bit: P1's).
template <TIEPixelFormat F>
void BM_DetailKarte(benchmark::State& state) {
    const TIEBitmap& src = Bild<F>();
    TIEBitmap blur, karte;
    TparaBild filter;
    filter.BitmapParFilterGaussFlo(src, blur, 5, 1.0f);
    TFokusparaBild fokus;
    for (auto _ : state) {
        fokus.BFget48U(src, blur, karte, 0.009f);
        benchmark::DoNotOptimize(karte.ScanLine(0));
    }
}

// The halving of a 48-bit frame (each band task's first reduction).
void BM_ParEin04tel48(benchmark::State& state) {
    const TIEBitmap& src = Bild<ie48RGB>();
    TIEBitmap dst;
    TparaBild filter;
    for (auto _ : state) {
        filter.BitmapParEin04tel(src, dst);
        benchmark::DoNotOptimize(dst.ScanLine(0));
    }
}

// A detail map added to a 48-bit image with two factors (the P1 preview).
void BM_DetailMalC48(benchmark::State& state) {
    const TIEBitmap& karte = Bild<ie48RGB>();
    TIEBitmap bild;
    TFokusparaBild fokus;
    for (auto _ : state) {
        bild.Assign(karte);
        fokus.BFAdd48U48A(karte, bild, 0.7f, 0.9f);
        benchmark::DoNotOptimize(bild.ScanLine(0));
    }
}

// The enlargement of a level's detail map to the frame, handed over row by row (the band
// tasks add each row to their sum), on one worker. range(0): the level (map = frame / 2^level).
void BM_MagniZeilen48(benchmark::State& state) {
    const int stufe = static_cast<int>(state.range(0));
    const TIEBitmap& gross = Bild<ie48RGB>();
    TIEBitmap karte(gross.Width() >> stufe, gross.Height() >> stufe, ie48RGB);
    for (int y = 0; y < karte.Height(); ++y)
        std::memcpy(karte.ScanLine(y), gross.ScanLine(y), static_cast<size_t>(karte.RowLen()));
    TThreadPool pool;
    pool.SetMinWorkerThreads(1);
    pool.SetMaxWorkerThreads(1);
    uint64_t summe = 0;
    for (auto _ : state) {
        BitmapMagniBilinZeilen16Par(
            karte, gross.Width(), gross.Height(),
            [&](int, const uint16_t* z) { summe += z[17]; }, &pool);
        benchmark::DoNotOptimize(summe);
    }
}

}  // namespace

BENCHMARK(BM_ParGaussFlo<ie48RGB>)
    ->Name("BM_ParGaussFlo48")
    ->Arg(5)
    ->Arg(7)
    ->Arg(21)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ParGaussFlo<ie24RGB>)
    ->Name("BM_ParGaussFlo24")
    ->Arg(5)
    ->Arg(7)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_DetailKarte<ie24RGB>)
    ->Name("BM_DetailKarte24")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_DetailKarte<ie48RGB>)
    ->Name("BM_DetailKarte48")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ParEin04tel48)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MagniZeilen48)->Arg(1)->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DetailMalC48)->Unit(benchmark::kMillisecond)->UseRealTime();
