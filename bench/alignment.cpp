// Shift and scale searches on two neighbouring frames of the sample focus series.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "imaging/AusrichtenScale.h"
#include "imaging/AusrichtenShift.h"
#include "imaging/BildDatei.h"

namespace {

struct Paar {
    TIEBitmap a, b;
    bool ok = false;
};

const Paar& Frames() {
    static Paar p = [] {
        Paar q;
        const std::filesystem::path dir = std::filesystem::path(BRIVEL_DATA_DIR) / "pcb";
        std::string error;
        q.ok = LoadImageFile(dir / "pcb_003.jpg", q.a, error) && LoadImageFile(dir / "pcb_004.jpg", q.b, error);
        return q;
    }();
    return p;
}

void BM_ShiftPyrMTB(benchmark::State& state) {
    const Paar& p = Frames();
    if (!p.ok) {
        state.SkipWithError("sample frames not readable");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(BitmapsGetShiftPyrMTB(p.a, p.b, static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ShiftPyrMTB)->Arg(20)->Arg(30)->Arg(90)->Unit(benchmark::kMillisecond);

void BM_ScaleDiffi4Pyr(benchmark::State& state) {
    const Paar& p = Frames();
    if (!p.ok) {
        state.SkipWithError("sample frames not readable");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(BitmapsGetScaleDiffi4Pyr(p.a, p.b));
}
BENCHMARK(BM_ScaleDiffi4Pyr)->Unit(benchmark::kMillisecond);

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
