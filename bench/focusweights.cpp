// Sharpness weights into float planes, the stacked image from them, and the task-parallel
// pyramid scale search on two sample frames.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>

#include "PcbPaar.h"
#include "focus/ScaleDiffTasks.h"
#include "focus/TFokusparaBild.h"
#include "foundation/TThreadPool.h"
#include "imaging/align/AusrichtenScale.h"
#include "imaging/io/BildDatei.h"

namespace {

// Smooth gradients with noise: busy enough that the weights spread over the curve.
TIEBitmap Synthetisch(int W, int H, TIEPixelFormat f) {
    // A fixed seed makes every run build the same image. The values stay in range: the ramp gives
    // 28..227, and with noise of ±20 the result is 8..247. For example, x = 100, y = 50, c = 1
    // gives (200 + 100) % 200 + 28 = 128, before noise.
    TIEBitmap b(W, H, f);
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> rauschen(-20, 20);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (int c = 0; c < 3; ++c) {
                const int v = ((x * (c + 1) + y * 2) % 200) + 28 + rauschen(rng);
                // Multiplying by 257 spreads the 8-bit value over the full 16-bit range, since 255
                // * 257 = 65535.
                if (f == ie48RGB)
                    b.Row<uint16_t>(y)[3 * x + c] = static_cast<uint16_t>(v * 257);
                else
                    b.Row<uint8_t>(y)[3 * x + c] = static_cast<uint8_t>(v);
            }
    return b;
}

// These are four float planes, zeroed once before any timing. The benchmark loops hand the same
// planes to every iteration.
struct Ebenen {
    TIEBitmap r, g, b, w;
    Ebenen(int W, int H) {
        for (TIEBitmap* p : {&r, &g, &b, &w}) {
            p->Allocate(W, H, ie32f);
            p->Fill(0.0);
        }
    }
};

// Argument 0 selects 2048 x 1536 (3,145,728 px); any other value selects the large 16-bit case.
void Groesse(benchmark::State& state, int& W, int& H, TIEPixelFormat& f) {
    if (state.range(0) == 0) {
        W = 2048, H = 1536, f = ie24RGB;  // 3 Mpx, 8 bit
    } else {
        W = 6000, H = 4000, f = ie48RGB;  // 24 Mpx, 16 bit
    }
}

// Pools sized like the stacks do it.
void PoolWieStapel(TFokusparaBild& f) {
    // The minimum is the core count and the maximum six times that; with 8 cores, for example, the
    // pool may grow from 8 to 48 workers.
    f.Pool->SetMinWorkerThreads(CoreCount());
    f.Pool->SetMaxWorkerThreads(6 * CoreCount());
}

void BM_Gewichte55to32fa(benchmark::State& state) {
    int W, H;
    TIEPixelFormat fmt;
    Groesse(state, W, H, fmt);
    const TIEBitmap src = Synthetisch(W, H, fmt);
    Ebenen e(W, H);
    TFokusparaBild f;
    PoolWieStapel(f);
    for (auto _ : state) f.BFGewichte55to32fa(src, e.r, e.g, e.b, e.w, 1.6f, 0);
    // Items are pixels, so the report shows pixels per second.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(W) * H);
}
// The work runs on pool threads, so the main thread's CPU time would undercount it; real time is
// reported instead.
BENCHMARK(BM_Gewichte55to32fa)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GetBitmapfromGewicht(benchmark::State& state) {
    int W, H;
    TIEPixelFormat fmt;
    Groesse(state, W, H, fmt);
    const TIEBitmap src = Synthetisch(W, H, fmt);
    Ebenen e(W, H);
    TFokusparaBild f;
    PoolWieStapel(f);
    // The weights are computed once outside the loop, so the loop times only the conversion back
    // into a bitmap.
    f.BFGewichte55to32fa(src, e.r, e.g, e.b, e.w, 1.6f, 0);
    TIEBitmap out(W, H, fmt);
    for (auto _ : state) f.BFGetBitmapfromGewicht(out, e.r, e.g, e.b, e.w);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(W) * H);
}
BENCHMARK(BM_GetBitmapfromGewicht)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

using Paar = PcbPaar;

const Paar& Frames() {
    // Frames 1 and 7 of the series, loaded once per program.
    static const Paar p = LadePcbPaar(1, 7);
    return p;
}

// False (and the benchmark skipped) when the sample frames cannot be read.
bool FramesDa(benchmark::State& state) {
    if (Frames().ok) return true;
    state.SkipWithError("sample frames not readable");
    return false;
}

void BM_ScaleDiffi4PyrTa(benchmark::State& state) {
    if (!FramesDa(state)) return;
    const Paar& p = Frames();
    // Value-initialised, so the counters read zero if the loop never runs. The last search result
    // is reported as dx and dy, so the task-parallel and serial searches can be checked for the
    // same answer.
    TDifferenzi d{};
    for (auto _ : state) benchmark::DoNotOptimize(d = BWGetScaleDiffi4PyrTa(p.a, p.b));
    state.counters["dx"] = d.dx;
    state.counters["dy"] = d.dy;
}
BENCHMARK(BM_ScaleDiffi4PyrTa)->Unit(benchmark::kMillisecond)->UseRealTime();

// For comparison: the serial pyramid search on the same pair.
void BM_ScaleDiffi4PyrSeriell(benchmark::State& state) {
    if (!FramesDa(state)) return;
    const Paar& p = Frames();
    TDifferenzi d{};
    for (auto _ : state) benchmark::DoNotOptimize(d = BitmapsGetScaleDiffi4Pyr(p.a, p.b));
    state.counters["dx"] = d.dx;
    state.counters["dy"] = d.dy;
}
BENCHMARK(BM_ScaleDiffi4PyrSeriell)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
