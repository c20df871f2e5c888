// The highlight lift of the pyramid stack P1 on the pcb frames (2048 x 1536, blown pads),
// beside the copy into the right view that it follows and the frame's intake into the map:
// the running preview pays one copy and one lift per frame, which should stay a few
// milliseconds beside a frame's half second. The map after one frame is the dearest case (every
// bright pixel is still in the band), after seven the real end.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "StackSerie.h"
#include "imaging/bitmap/TIEBitmap.h"
#include "imaging/io/BildDatei.h"
#include "stacking/P1Lichter.h"

namespace {

// The pcb frames as the stack takes them in (ie48RGB).
const std::vector<TIEBitmap>& Frames() {
    static const std::vector<TIEBitmap> frames = [] {
        std::vector<TIEBitmap> v;
        for (const auto& p : stackbench::Inputs()) {
            TIEBitmap b;
            std::string err;
            if (!LoadImageFile(p, b, err)) continue;
            b.SetPixelFormat(ie48RGB);
            v.push_back(std::move(b));
        }
        return v;
    }();
    return frames;
}

P1Lichter Karte(size_t frames) {
    P1Lichter l;
    const auto& f = Frames();
    l.Beginnen(f[0].Width(), f[0].Height());
    for (size_t i = 0; i < frames && i < f.size(); ++i) l.Aufnehmen(f[i]);
    return l;
}

void BM_CopyIntoTheView(benchmark::State& state) {
    const auto& f = Frames();
    if (f.empty()) return state.SkipWithError("pcb frames missing");
    TIEBitmap ansicht;
    for (auto _ : state) {
        ansicht.Assign(f[0]);
        benchmark::DoNotOptimize(ansicht.ScanLine(0));
    }
}

void BM_Lift(benchmark::State& state) {
    const auto& f = Frames();
    if (f.empty()) return state.SkipWithError("pcb frames missing");
    const P1Lichter l = Karte(static_cast<size_t>(state.range(0)));
    TIEBitmap ansicht;
    for (auto _ : state) {
        state.PauseTiming();
        ansicht.Assign(f[0]);
        state.ResumeTiming();
        l.Anwenden(ansicht);
        benchmark::DoNotOptimize(ansicht.ScanLine(0));
    }
}

void BM_TakeInAFrame(benchmark::State& state) {
    const auto& f = Frames();
    if (f.empty()) return state.SkipWithError("pcb frames missing");
    P1Lichter l = Karte(1);
    for (auto _ : state) l.Aufnehmen(f[1]);
}

}  // namespace

BENCHMARK(BM_CopyIntoTheView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lift)->Arg(1)->Arg(7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TakeInAFrame)->Unit(benchmark::kMillisecond);
