// The rework window's work on a camera-size P1 project (a pcb frame as base, seven bands made
// from it, all written as uncompressed TIFF) beside its floor: loading the eight files once.
#include <benchmark/benchmark.h>

#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "ReworkProjekt.h"
#include "foundation/SystemUtils.h"
#include "imaging/io/BildDatei.h"
#include "stacking/ReworkKern.h"

namespace {

using reworkbench::Projekt;

double VmMB(const char* feld) { return static_cast<double>(ProzessStatusBytes(feld)) / 1048576.0; }

const Projekt& P() {
    static const Projekt p;
    return p;
}

void BM_BodenAchtDateienLaden(benchmark::State& state) {
    if (!P().ok) return state.SkipWithError("pcb project not written");
    for (auto _ : state) {
        TIEBitmap b;
        std::string fehler;
        LoadImageFile(P().wf / "Pyramid_MapMittel148P1.tif", b, fehler);
        for (int i = 0; i < 7; ++i)
            LoadImageFile(P().wf / ("PyramidSUDiff" + std::to_string(i) + "P1.tif"), b, fehler);
        benchmark::DoNotOptimize(b);
    }
}
BENCHMARK(BM_BodenAchtDateienLaden)->Unit(benchmark::kMillisecond)->UseRealTime();

// Loads (parallel), band sum, factor and the first composition.
void BM_P1Oeffnung(benchmark::State& state) {
    if (!P().ok) return state.SkipWithError("pcb project not written");
    // The peak starts again here: writing the project took more than an opening.
    std::ofstream("/proc/self/clear_refs") << "5";
    const double vorher = VmMB("VmRSS");
    double spitze = 0;
    for (auto _ : state) {
        TReworkKern k;
        P().Einrichten(k, true);
        const auto o = k.Oeffnen();
        if (!o.ok) return state.SkipWithError(o.fehler.c_str());
        TIEBitmap e = k.Komponiere(ReworkRegler{});
        benchmark::DoNotOptimize(e);
        spitze = VmMB("VmHWM");
    }
    state.counters["peak_MB_over_start"] = spitze - vorher;
    state.counters["band_MB"] = P().bandMB;
}
BENCHMARK(BM_P1Oeffnung)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(1.0);

// The sum of the seven bands the band factor is taken from.
void BM_P1Bandsumme(benchmark::State& state) {
    if (!P().ok) return state.SkipWithError("pcb project not written");
    std::array<TIEBitmap, 7> b;
    std::string fehler;
    for (int i = 0; i < 7; ++i)
        LoadImageFile(P().wf / ("PyramidSUDiff" + std::to_string(i) + "P1.tif"), b[i], fehler);
    static constexpr std::array<int, 7> gewicht{3, 3, 2, 2, 1, 1, 1};
    std::vector<ReworkBandGewicht> baender;
    for (int i = 6; i >= 0; --i) baender.push_back({&b[i], gewicht[i]});
    TIEBitmap summe(b[0].Width(), b[0].Height(), ie48RGB);
    for (auto _ : state) {
        ReworkBandSumme(baender, summe);
        benchmark::DoNotOptimize(summe.ScanLine(0));
    }
}
BENCHMARK(BM_P1Bandsumme)->Unit(benchmark::kMillisecond)->UseRealTime();

void Komposition(benchmark::State& state, bool p1) {
    if (!P().ok) return state.SkipWithError("pcb project not written");
    TReworkKern k;
    P().Einrichten(k, p1);
    if (!k.Oeffnen().ok) return state.SkipWithError("opening failed");
    ReworkRegler r;
    for (auto _ : state) {
        r.Band[0] = r.Band[0] == 50 ? 60 : 50;
        TIEBitmap e = k.Komponiere(r);
        benchmark::DoNotOptimize(e);
    }
}
void BM_P1Komposition(benchmark::State& state) { Komposition(state, true); }
void BM_S2Komposition(benchmark::State& state) { Komposition(state, false); }
BENCHMARK(BM_P1Komposition)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_S2Komposition)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
