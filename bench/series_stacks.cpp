// Shift and Average and the HDR stack on the pcb series, each beside its floor: decoding the
// seven inputs plus one write of each file the run writes. The HDR time leaves out its
// one-second display pause.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "StackSerie.h"
#include "foundation/BrivelGlobals.h"
#include "foundation/BrivelHost.h"
#include "imaging/io/BildDatei.h"
#include "stacking/HDR00.h"
#include "stacking/Mitteln00.h"
#include "support/HeadlessHost.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Inputs() {
    std::vector<std::string> v;
    for (int i = 1; i <= 7; ++i)
        v.push_back(
            (fs::path(BRIVEL_DATA_DIR) / "pcb" / ("pcb_00" + std::to_string(i) + ".jpg")).string());
    return v;
}

using stackbench::PeakMB;

// The runs read the inputs where they are and write only below this folder's "brivel".
struct Folder {
    fs::path dir =
        fs::temp_directory_path() / ("brivel_bench_series_" + std::to_string(::getpid()));
    Folder() { fs::create_directories(dir); }
    ~Folder() { fs::remove_all(dir); }
};

void Floor(benchmark::State& state, int writes24, int writes48) {
    const auto inputs = Inputs();
    Folder f;
    for (auto _ : state) {
        TIEBitmap last;
        std::string err;
        for (const auto& p : inputs) LoadImageFile(p, last, err);
        for (int i = 0; i < writes24; ++i)
            SaveImageFile(f.dir / ("w24_" + std::to_string(i) + ".tif"), last, err);
        last.SetPixelFormat(ie48RGB);
        for (int i = 0; i < writes48; ++i)
            SaveImageFile(f.dir / ("w48_" + std::to_string(i) + ".tif"), last, err);
    }
}

void BM_Floor_Average(benchmark::State& state) { Floor(state, 1, 1); }
void BM_Floor_HDR(benchmark::State& state) { Floor(state, 5, 0); }

void Average(benchmark::State& state, bool shift) {
    HeadlessHost host;
    setBrivelHost(&host);
    Folder f;
    // The run takes the series folder for its project folder; the inputs stay where they are.
    for (auto _ : state) {
        gflag_StackShiftSI = shift;
        flagb_abbruch = false;
        benchmark::DoNotOptimize(Mitteln00(Inputs(), f.dir.string(), false));
    }
    setBrivelHost(nullptr);
    state.counters["peak_MB"] = PeakMB();
}

void BM_Average_ShiftOff(benchmark::State& state) { Average(state, false); }
void BM_Average_ShiftOn(benchmark::State& state) { Average(state, true); }

void BM_HDR(benchmark::State& state) {
    HeadlessHost host;
    setBrivelHost(&host);
    for (auto _ : state) {
        Folder f;
        flagb_abbruch = false;
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(HDR00(Inputs(), f.dir.string(), 49, 100, 1.0f, false));
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(s - 1.0);  // without the display pause
    }
    setBrivelHost(nullptr);
    state.counters["peak_MB"] = PeakMB();
}

}  // namespace

BENCHMARK(BM_Floor_Average)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_Average_ShiftOff)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_Average_ShiftOn)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_Floor_HDR)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_HDR)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();
