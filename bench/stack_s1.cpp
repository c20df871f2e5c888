// Whole-pipeline timing of the simple stack S1 on the pcb series, beside its floor: decoding
// the seven inputs and writing the result once.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "foundation/BrivelGlobals.h"
#include "foundation/BrivelHost.h"
#include "imaging/io/BildDatei.h"
#include "stacking/FocusSimple1.h"
#include "support/HeadlessHost.h"

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> Inputs() {
    std::vector<fs::path> v;
    for (int i = 1; i <= 7; ++i)
        v.push_back(fs::path(BRIVEL_DATA_DIR) / "pcb" / ("pcb_00" + std::to_string(i) + ".jpg"));
    return v;
}

// Peak resident memory of the process in MB.
double PeakMB() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

struct Series {
    fs::path dir;
    std::vector<std::string> files;
    Series() {
        dir = fs::temp_directory_path() / ("brivel_bench_s1_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (const auto& p : Inputs()) {
            fs::copy_file(p, dir / p.filename());
            files.push_back((dir / p.filename()).string());
        }
    }
    ~Series() { fs::remove_all(dir); }
};

void RunS1(benchmark::State& state, bool align) {
    HeadlessHost host;
    setBrivelHost(&host);
    std::unique_ptr<Series> s;
    for (auto _ : state) {
        state.PauseTiming();
        s.reset();
        s = std::make_unique<Series>();  // fresh copies: alignment rewrites its inputs
        gflag_StackScaleSE = false;
        gflag_StackScaleSI = align;
        gflag_StackShiftSI = align;
        gflag_AutomaticBackup = false;
        flagb_abbruch = false;
        state.ResumeTiming();
        benchmark::DoNotOptimize(FocusSimple1(s->files, s->dir.string(), "S1-S55a"));
    }
    s.reset();
    setBrivelHost(nullptr);
    state.counters["peak_MB"] = PeakMB();
}

void BM_S1_NoAlignment(benchmark::State& state) { RunS1(state, false); }
void BM_S1_Alignment(benchmark::State& state) { RunS1(state, true); }

void BM_Floor_DecodeSevenAndWriteOnce(benchmark::State& state) {
    const auto inputs = Inputs();
    const fs::path out = fs::temp_directory_path() / "brivel_bench_floor.TIF";
    for (auto _ : state) {
        TIEBitmap last;
        std::string err;
        for (const auto& p : inputs) LoadImageFile(p, last, err);
        SaveImageFile(out, last, err);
    }
    fs::remove(out);
}

}  // namespace

BENCHMARK(BM_Floor_DecodeSevenAndWriteOnce)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_S1_NoAlignment)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_S1_Alignment)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
