// Point operations on a camera-size frame (2048 x 1536), synthetic content.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "imaging/point/Kacheln.h"
#include "imaging/point/Tabellen.h"
#include "imaging/point/Tonwerte.h"

namespace {

// Builds a new frame on every call; each of the RowLen() bytes of a row gets i * 7 + y * 3 cut to
// 8 bits, e.g. i 40, y 0 gives 280, stored as 24.
TIEBitmap Rahmen(TIEPixelFormat f) {
    TIEBitmap b(2048, 1536, f);
    for (int y = 0; y < b.Height(); ++y) {
        uint8_t* p = b.ScanLine(y);
        for (int i = 0; i < b.RowLen(); ++i) p[i] = static_cast<uint8_t>(i * 7 + y * 3);
    }
    return b;
}

void BM_ContrastS(benchmark::State& state) {
    // The frame is built before the loop, so only the operation is timed.
    const TIEBitmap src = Rahmen(static_cast<TIEPixelFormat>(state.range(0)));
    TIEBitmap d;
    for (auto _ : state) benchmark::DoNotOptimize(BitmapContrast(src, d, 1.0f));
}
// The arguments are pixel-format enum values, one run for 8 and one for 16 bits per channel.
BENCHMARK(BM_ContrastS)->Arg(ie24RGB)->Arg(ie48RGB)->Unit(benchmark::kMillisecond);

void BM_Contrast3(benchmark::State& state) {
    const TIEBitmap src = Rahmen(static_cast<TIEPixelFormat>(state.range(0)));
    TIEBitmap d;
    for (auto _ : state) BitmapContrast3(src, d, 30, 20);
}
BENCHMARK(BM_Contrast3)->Arg(ie24RGB)->Arg(ie48RGB)->Unit(benchmark::kMillisecond);

void BM_ErsetzeMitArray08(benchmark::State& state) {
    const TIEBitmap src = Rahmen(ie24RGB);
    // 256 entries, one for each 8-bit value, each mapped to 255 - i, so the table inverts the
    // values.
    std::vector<int> t(256);
    for (int i = 0; i < 256; ++i) t[i] = 255 - i;
    TIEBitmap d;
    for (auto _ : state) benchmark::DoNotOptimize(BitmapErsetzeMitArray(src, d, t));
}
BENCHMARK(BM_ErsetzeMitArray08)->Unit(benchmark::kMillisecond);

void BM_FarbMittel(benchmark::State& state) {
    const TIEBitmap src = Rahmen(ie24RGB);
    for (auto _ : state) benchmark::DoNotOptimize(FarbMittel(src));
}
BENCHMARK(BM_FarbMittel)->Unit(benchmark::kMillisecond);

}  // namespace
