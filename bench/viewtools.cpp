// The main window's brush dab and Wallis filter against the plain work they contain.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <string>

#include "PcbPaar.h"
#include "StackSerie.h"
#include "imaging/filter/FilterBox.h"
#include "imaging/filter/FilterKerne.h"
#include "imaging/filter/FilterWallis.h"
#include "imaging/point/BildRaender.h"
#include "imaging/point/Kacheln.h"

namespace {

constexpr int kBreite = 2048, kHoehe = 1536, kRadius = 700;

using stackbench::PeakMB;

struct Bilder48 {
    TIEBitmap quelle{kBreite, kHoehe, ie48RGB}, hinter{kBreite, kHoehe, ie48RGB},
        ziel{kBreite, kHoehe, ie48RGB}, maske{kBreite, kHoehe, ie16g}, pinsel;
    Bilder48() {
        quelle.Fill(0x405060);
        hinter.Fill(0x102030);
        ziel.Fill(0x102030);
        getPlattKegelMap(pinsel, 2 * kRadius, 0.49f, 65535);
    }
};

// One dab of radius 700 (a 1401 x 1401 brush) in the middle of a 48-bit image, mask cleared.
void BM_RetuscheTupfer700(benchmark::State& state) {
    static Bilder48 b;
    for (auto _ : state) {
        state.PauseTiming();
        b.maske.Fill(0);
        state.ResumeTiming();
        CopyPicPartdiff(kBreite / 2, kHoehe / 2, kBreite / 2, kHoehe / 2, kBreite, kHoehe, kBreite,
                        kHoehe, b.pinsel, b.hinter, b.maske, b.quelle, b.ziel);
        benchmark::DoNotOptimize(b.ziel.ScanLine(kHoehe / 2));
    }
}
BENCHMARK(BM_RetuscheTupfer700)->Unit(benchmark::kMillisecond);

// The yardstick: copying the rows of the brush's square once.
void BM_RetuscheQuadratKopie700(benchmark::State& state) {
    static Bilder48 b;
    const int n = 2 * kRadius + 1, x0 = kBreite / 2 - kRadius;
    const int y0 = std::max(0, kHoehe / 2 - kRadius),
              y1 = std::min(kHoehe, kHoehe / 2 + kRadius + 1);
    for (auto _ : state) {
        for (int y = y0; y < y1; ++y)
            std::memcpy(b.ziel.ScanLine(y) + 6 * x0, b.quelle.ScanLine(y) + 6 * x0, 6 * size_t(n));
        benchmark::DoNotOptimize(b.ziel.ScanLine(kHoehe / 2));
    }
}
BENCHMARK(BM_RetuscheQuadratKopie700)->Unit(benchmark::kMillisecond);

// The right view's Wallis tool with the default options on a pcb frame: border, filter, border.
void BM_WallisStandard(benchmark::State& state) {
    static const PcbPaar p = LadePcbPaar(1, 2);
    if (!p.ok) {
        state.SkipWithError("pcb frames missing");
        return;
    }
    TIEBitmap b;
    for (auto _ : state) {
        state.PauseTiming();
        b.Assign(p.a);
        state.ResumeTiming();
        BitmapAddSpiegelRandS(b, 20 * 6);
        WallisFilter(b, 6, 6, 110, 60, 8, 5, 31, false);
        BitmapRemoveRandS(b, 20 * 6);
        benchmark::DoNotOptimize(b.ScanLine(0));
    }
    state.counters["peakMB"] = PeakMB();
}
BENCHMARK(BM_WallisStandard)->Unit(benchmark::kMillisecond);

// The yardstick: one box mean of the same window over the same frame.
void BM_WallisBoxMittel(benchmark::State& state) {
    static const PcbPaar p = LadePcbPaar(1, 2);
    if (!p.ok) {
        state.SkipWithError("pcb frames missing");
        return;
    }
    TIEBitmap out;
    for (auto _ : state) {
        BitmapFilterMittelwert(p.a, out, 7);
        benchmark::DoNotOptimize(out.ScanLine(0));
    }
    state.counters["peakMB"] = PeakMB();
}
BENCHMARK(BM_WallisBoxMittel)->Unit(benchmark::kMillisecond);

}  // namespace
