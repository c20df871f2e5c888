// Whole-pipeline timing of the simple stack S2 (Commander composition, no alignment) and of one
// S2 stack task on the pcb series, beside the floor: decoding the seven inputs and writing the
// result once.
#include <benchmark/benchmark.h>

#include <memory>

#include "StackSerie.h"
#include "focus/TTask.h"
#include "foundation/BrivelGlobals.h"
#include "foundation/BrivelHost.h"
#include "stacking/FocusSimple2.h"
#include "stacking/TTaskStackS2.h"
#include "support/HeadlessHost.h"

using stackbench::PeakMB;
using stackbench::Series;

namespace {

void BM_Floor_DecodeSevenAndWriteOnce(benchmark::State& state) { stackbench::Floor(state); }

// Unlike S1, the series and the globals are set once outside the loop, and the same input files
// serve every iteration; only flagb_abbruch is cleared per run.
void BM_S2_Commander_NoAlignment(benchmark::State& state) {
    HeadlessHost host;
    setBrivelHost(&host);
    const Series s("s2");
    gflag_StackScaleSE = false;
    gflag_StackScaleSI = false;
    gflag_StackShiftSI = false;
    gflag_AutomaticBackup = false;
    // flagb_commander is switched on for this benchmark only and switched off again after the
    // loop, so later benchmarks in the process start with it off.
    flagb_commander = true;
    gb_StackSchaerfe = 50;
    stackbench::Stufen stufen;
    stufen.Start();
    for (auto _ : state) {
        flagb_abbruch = false;
        benchmark::DoNotOptimize(FocusSimple2(s.files, s.dir.string(), "S2-S55a"));
    }
    stufen.Ende(state, "S2, 7 frames");
    // Restored before the host is detached.
    flagb_commander = false;
    setBrivelHost(nullptr);
    state.counters["peak_MB"] = PeakMB();
}

// Installs no host; one TTaskStackS2 object is reused, given the same files and 50 each iteration,
// wrapped in a fresh TTask, started and waited for.
void BM_S2_StackTask(benchmark::State& state) {
    const Series s("s2task");
    auto task = std::make_shared<TTaskStackS2>();
    for (auto _ : state) {
        task->SetPars(s.files, 50);
        auto t = TTask::Create(task);
        t->Start();
        TTask::WaitForAll({t});
        // Reading the result's width makes the timed work observable to the optimizer.
        benchmark::DoNotOptimize(task->result.Width());
    }
    state.counters["peak_MB"] = PeakMB();
}

}  // namespace

BENCHMARK(BM_Floor_DecodeSevenAndWriteOnce)->Unit(benchmark::kMillisecond)->Iterations(3);
// Both S2 variants report wall-clock time, so the time spent waiting on the started task counts
// too.
BENCHMARK(BM_S2_Commander_NoAlignment)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_S2_StackTask)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
