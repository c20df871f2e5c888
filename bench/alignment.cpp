// Shift and scale searches on two neighbouring frames of the sample focus series.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "PcbPaar.h"
#include "imaging/align/AusrichtenMTB.h"
#include "imaging/align/AusrichtenScale.h"
#include "imaging/align/AusrichtenShift.h"
#include "imaging/align/Strecken.h"
#include "imaging/bitmap/Skalierung.h"
#include "imaging/io/BildDatei.h"

namespace {

using Paar = PcbPaar;

const Paar& Frames() {
    static const Paar p = LadePcbPaar(3, 4);
    return p;
}

// False (and the benchmark skipped) when the sample frames cannot be read.
bool FramesDa(benchmark::State& state) {
    if (Frames().ok) return true;
    state.SkipWithError("sample frames not readable");
    return false;
}

void BM_ShiftPyrMTB(benchmark::State& state) {
    if (!FramesDa(state)) return;
    const Paar& p = Frames();
    for (auto _ : state)
        benchmark::DoNotOptimize(BitmapsGetShiftPyrMTB(p.a, p.b, static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ShiftPyrMTB)->Arg(20)->Arg(30)->Arg(90)->Unit(benchmark::kMillisecond);

// The pyramid search alone, on the two frames' median-threshold bitmaps.
void BM_MTBShiftPyrSearch(benchmark::State& state) {
    if (!FramesDa(state)) return;
    const Paar& p = Frames();
    TIEBitmap ma, mb;
    BitmapMTBBinaer(p.a, ma);
    BitmapMTBBinaer(p.b, mb);
    for (auto _ : state)
        benchmark::DoNotOptimize(BitmapsGetMTBShiftPyr(ma, mb, static_cast<int>(state.range(0))));
}
BENCHMARK(BM_MTBShiftPyrSearch)->Arg(20)->Arg(90)->Unit(benchmark::kMillisecond);

// One level's exhaustive search of the shift pyramid (level 0 full size .. 4 at 1/16, max 20).
void BM_MTBShiftLevel(benchmark::State& state) {
    if (!FramesDa(state)) return;
    const Paar& p = Frames();
    const int level = static_cast<int>(state.range(0));
    TIEBitmap la, lb;
    BitmapMTBBinaer(p.a, la);
    BitmapMTBBinaer(p.b, lb);
    for (int i = 0; i < level; ++i) {
        PyramidHalbieren(la, TResampleFilter::NearestNeighbour);
        PyramidHalbieren(lb, TResampleFilter::NearestNeighbour);
    }
    const int reach = level == 4 ? 20 : level == 3 ? 6 : level == 0 ? 1 : 2;
    for (auto _ : state)
        benchmark::DoNotOptimize(BitmapsGetMTBShiftvoll(la, lb, -reach, reach, -reach, reach));
}
BENCHMARK(BM_MTBShiftLevel)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

void BM_ScaleDiffi4Pyr(benchmark::State& state) {
    if (!FramesDa(state)) return;
    const Paar& p = Frames();
    for (auto _ : state) benchmark::DoNotOptimize(BitmapsGetScaleDiffi4Pyr(p.a, p.b));
}
BENCHMARK(BM_ScaleDiffi4Pyr)->Unit(benchmark::kMillisecond);

// The last refinement of the scale pyramid: seven 1-bit candidates at full size.
void BM_MTBScaleScanFull(benchmark::State& state) {
    if (!FramesDa(state)) return;
    const Paar& p = Frames();
    TIEBitmap ma, mb;
    BitmapMTBBinaer(p.a, ma);
    BitmapMTBBinaer(p.b, mb);
    for (auto _ : state)
        benchmark::DoNotOptimize(BitmapsGetMTBScaleDiff01(ma, mb, -3, 3, false, 1));
}
BENCHMARK(BM_MTBScaleScanFull)->Unit(benchmark::kMillisecond);

// Content stretch of a full colour frame, as the stacking run applies a found scale.
void BM_StretchContentColour(benchmark::State& state) {
    if (!FramesDa(state)) return;
    const Paar& p = Frames();
    for (auto _ : state) {
        TIEBitmap out;
        BitmapStretchContent(p.a, out, static_cast<int>(state.range(0)),
                             static_cast<int>(state.range(1)));
        benchmark::DoNotOptimize(out.ScanLine(0));
    }
}
BENCHMARK(BM_StretchContentColour)->Args({12, 9})->Args({-12, -9})->Unit(benchmark::kMillisecond);

// The pieces of the searches on one frame.
void BM_Ein04telColour(benchmark::State& state) {
    if (!FramesDa(state)) return;
    const Paar& p = Frames();
    for (auto _ : state) {
        TIEBitmap out;
        BitmapEin04tel(p.a, out);
        benchmark::DoNotOptimize(out.ScanLine(0));
    }
}
BENCHMARK(BM_Ein04telColour)->Unit(benchmark::kMillisecond);

void BM_MTBBinaerColour(benchmark::State& state) {
    if (!FramesDa(state)) return;
    const Paar& p = Frames();
    for (auto _ : state) {
        TIEBitmap out;
        BitmapMTBBinaer(p.a, out);
        benchmark::DoNotOptimize(out.ScanLine(0));
    }
}
BENCHMARK(BM_MTBBinaerColour)->Unit(benchmark::kMillisecond);

// For comparison: decoding one frame.
void BM_DecodeFrame(benchmark::State& state) {
    const std::filesystem::path f = std::filesystem::path(BRIVEL_DATA_DIR) / "pcb" / "pcb_003.jpg";
    for (auto _ : state) {
        TIEBitmap b;
        std::string error;
        benchmark::DoNotOptimize(LoadImageFile(f, b, error));
    }
}
BENCHMARK(BM_DecodeFrame)->Unit(benchmark::kMillisecond);

}  // namespace
