// Series file operations on copies of the pcb series, each beside its floor: decoding and
// encoding the same files in turn. Peak memory is reported as a counter (VmHWM of the
// process: run one benchmark per process with --benchmark_filter for its own peak).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "StackSerie.h"
#include "foundation/BrivelGlobals.h"
#include "foundation/BrivelHost.h"
#include "imaging/io/BildDatei.h"
#include "support/HeadlessHost.h"
#include "workbench/SerieAusrichten.h"
#include "workbench/SerieGeometrie.h"

namespace fs = std::filesystem;

namespace {

using stackbench::PeakMB;

// `kopien` copies of the seven pcb frames in a fresh folder (pcb_001 .. pcb_007 in turn).
struct Serie {
    fs::path dir;
    std::vector<std::string> files;
    explicit Serie(int kopien) {
        dir = fs::temp_directory_path() / ("brivel_bench_series_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (int k = 0; k < kopien; ++k)
            for (int i = 1; i <= 7; ++i) {
                const fs::path q =
                    fs::path(BRIVEL_DATA_DIR) / "pcb" / ("pcb_00" + std::to_string(i) + ".jpg");
                const fs::path z = dir / ("k" + std::to_string(k) + "_" + q.filename().string());
                fs::copy_file(q, z);
                fs::permissions(z, fs::perms::owner_read | fs::perms::owner_write,
                                fs::perm_options::add);
                files.push_back(z.string());
            }
    }
    ~Serie() { fs::remove_all(dir); }
};

template <class Lauf>
void Messen(benchmark::State& state, int kopien, Lauf lauf) {
    HeadlessHost host;
    setBrivelHost(&host);
    gflag_AutomaticBackup = false;
    for (auto _ : state) {
        state.PauseTiming();
        auto s = std::make_unique<Serie>(kopien);
        state.ResumeTiming();
        lauf(*s);
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
    setBrivelHost(nullptr);
    state.counters["files"] = 7.0 * kopien;
    state.counters["peak_MB"] = PeakMB();
}

// The floor: every file decoded and encoded again, one after the other.
void Boden(const Serie& s) {
    for (const std::string& f : s.files) {
        TIEBitmap b;
        std::string fehler;
        LoadImageFile(f, b, fehler);
        SaveImageFile(f, b, fehler);
    }
}

void BM_Floor7(benchmark::State& st) { Messen(st, 1, Boden); }
void BM_Rotation7(benchmark::State& st) {
    Messen(st, 1, [](const Serie& s) { AlleGeometrie(s.files, s.dir.string(), 3); });
}
void BM_ScaleSE7(benchmark::State& st) {
    Messen(st, 1, [](const Serie& s) { AlleScaleSE(s.files, s.dir.string()); });
}
void BM_ShiftSI7(benchmark::State& st) {
    Messen(st, 1, [](const Serie& s) { AlleShiftSI(s.files, s.dir.string()); });
}
void BM_Floor35(benchmark::State& st) { Messen(st, 5, Boden); }
void BM_TaskScaleSE35(benchmark::State& st) {
    Messen(st, 5, [](const Serie& s) { AlleScaleSETask(s.files, s.dir.string()); });
}

}  // namespace

BENCHMARK(BM_Floor7)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Rotation7)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ScaleSE7)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_ShiftSI7)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_Floor35)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_TaskScaleSE35)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
