// Whole-pipeline timing of the simple stack S1 on the pcb series, beside its floor: decoding
// the seven inputs and writing the result once.
#include <benchmark/benchmark.h>

#include <memory>

#include "StackSerie.h"
#include "foundation/BrivelGlobals.h"
#include "foundation/BrivelHost.h"
#include "stacking/FocusSimple1.h"
#include "support/HeadlessHost.h"

using stackbench::PeakMB;
using stackbench::Series;

namespace {

// Each iteration rebuilds the series and resets the globals with timing paused, so the measured
// time is the FocusSimple1 call alone; the host is installed once for the whole benchmark.
void RunS1(benchmark::State& state, bool align) {
    HeadlessHost host;
    setBrivelHost(&host);
    std::unique_ptr<Series> s;
    stackbench::Stufen stufen;
    stufen.Start();
    for (auto _ : state) {
        state.PauseTiming();
        // Drops the previous series before the next is built, so at most one series is alive at a
        // time.
        s.reset();
        s = std::make_unique<Series>("s1");  // fresh copies: alignment rewrites its inputs
        // SE scaling is always off, while align switches SI scaling and SI shifting together;
        // flagb_abbruch is cleared before every run.
        gflag_StackScaleSE = false;
        gflag_StackScaleSI = align;
        gflag_StackShiftSI = align;
        gflag_AutomaticBackup = false;
        flagb_abbruch = false;
        state.ResumeTiming();
        benchmark::DoNotOptimize(FocusSimple1(s->files, s->dir.string(), "S1-S55a"));
    }
    stufen.Ende(state, align ? "S1 with alignment" : "S1");
    // The series is released before the host is detached, which restores the process state for the
    // next benchmark in the binary.
    s.reset();
    setBrivelHost(nullptr);
    state.counters["peak_MB"] = PeakMB();
}

void BM_S1_NoAlignment(benchmark::State& state) { RunS1(state, false); }
void BM_S1_Alignment(benchmark::State& state) { RunS1(state, true); }

void BM_Floor_DecodeSevenAndWriteOnce(benchmark::State& state) { stackbench::Floor(state); }

}  // namespace

BENCHMARK(BM_Floor_DecodeSevenAndWriteOnce)->Unit(benchmark::kMillisecond)->Iterations(3);
// UseRealTime reports wall-clock time rather than the main thread's CPU time; the aligned variant
// runs only two iterations.
BENCHMARK(BM_S1_NoAlignment)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_S1_Alignment)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
