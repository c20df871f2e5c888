// Row-parallel operations on a synthetic 24-megapixel frame (6000 x 4000) beside their serial
// twins, in megapixels per second. The pool is sized as the stacks size it: the core count and
// six times that; the workers argument, where there is one, sets both limits instead.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "focus/TparaBild.h"
#include "foundation/TThreadPool.h"
#include "imaging/filter/FilterGauss.h"
#include "imaging/twoimage/BildZweiLogik.h"
#include "imaging/twoimage/BildZweiMaske.h"
#include "imaging/twoimage/BildZweiMitteln.h"
#include "imaging/twoimage/BildZweiSummen.h"
#include "imaging/twoimage/BildZweiTabelle.h"

namespace {

// 6000 * 4000 = 24 megapixels per call, the unit of every MP/s counter here.
constexpr int kBreite = 6000, kHoehe = 4000;

// Frame 0 of a format, or the second frame (other content) of a pair.
const TIEBitmap& Rahmen(TIEPixelFormat f, int nr = 0) {
    // One cached frame per pair slot and format, indexed by the format's enum value, so f must not
    // exceed ie32RGB and nr must be 0 or 1; each one is built on its first request and kept for
    // the rest of the process.
    static TIEBitmap bilder[2][ie32RGB + 1];
    TIEBitmap& b = bilder[nr][f];
    if (b.IsEmpty()) {
        b.Allocate(kBreite, kHoehe, f);
        // Bytes per row from the format's bit depth, e.g. 6000 * 24 / 8 = 18000 for a 24-bit
        // format.
        const int bytes = kBreite * BitsPerPixel(f) / 8;
        for (int y = 0; y < kHoehe; ++y) {
            uint8_t* p = b.ScanLine(y);
            // nr changes the multiplier (7 or 11) and the shift (5 or 4), so the second frame
            // differs from the first; for nr 0, i 32, y 0: 224 ^ 1 = 225.
            for (int i = 0; i < bytes; ++i)
                p[i] = static_cast<uint8_t>((i * (7 + 4 * nr) + y * 13) ^ (i >> (5 - nr)));
        }
    }
    return b;
}

// A positive count fixes the pool at exactly that many workers; 0 gives the stack sizing,
// CoreCount() to 6 * CoreCount().
void Arbeiter(TparaBild& p, int arbeiter) {
    p.Pool->SetMinWorkerThreads(arbeiter > 0 ? arbeiter : CoreCount());
    p.Pool->SetMaxWorkerThreads(arbeiter > 0 ? arbeiter : 6 * CoreCount());
}

// Must run after the loop; the iteration-invariant rate multiplies 24 MP by the iteration count
// and divides by the time, so 50 iterations in 5 s report 240 MP/s.
void MegapixelProSekunde(benchmark::State& state) {
    state.counters["MP/s"] = benchmark::Counter(static_cast<double>(kBreite) * kHoehe / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ParGaussFlo(benchmark::State& state) {
    const TIEBitmap& src = Rahmen(static_cast<TIEPixelFormat>(state.range(0)));
    const int n = static_cast<int>(state.range(1));
    TparaBild p;
    p.Pool->SetMinWorkerThreads(CoreCount());
    p.Pool->SetMaxWorkerThreads(6 * CoreCount());
    TIEBitmap dst;
    p.BitmapParFilterGaussFlo(src, dst,
                              n);  // first call allocates the work and destination bitmaps
    for (auto _ : state) p.BitmapParFilterGaussFlo(src, dst, n);
    MegapixelProSekunde(state);
}
// Four runs, two formats by the two radii; real time is used because the work is spread over pool
// threads, which the calling thread's CPU time would not count.
BENCHMARK(BM_ParGaussFlo)
    ->ArgsProduct({{ie48RGB, ie24RGB}, {3, 7}})
    ->ArgNames({"format", "n"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The serial library blur, for comparison.
void BM_GaussFloSerial(benchmark::State& state) {
    const TIEBitmap& src = Rahmen(static_cast<TIEPixelFormat>(state.range(0)));
    const int n = static_cast<int>(state.range(1));
    TIEBitmap dst;
    // The first call is untimed, as in the parallel twin, so both timed loops start from the same
    // state.
    BitmapFilterGaussFlo(src, dst, n);
    for (auto _ : state) BitmapFilterGaussFlo(src, dst, n);
    MegapixelProSekunde(state);
}
BENCHMARK(BM_GaussFloSerial)
    ->ArgsProduct({{ie48RGB, ie24RGB}, {3, 7}})
    ->ArgNames({"format", "n"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ParEin04tel(benchmark::State& state) {
    const TIEBitmap& src = Rahmen(static_cast<TIEPixelFormat>(state.range(0)));
    TparaBild p;
    p.Pool->SetMinWorkerThreads(CoreCount());
    p.Pool->SetMaxWorkerThreads(6 * CoreCount());
    TIEBitmap dst;
    p.BitmapParEin04tel(src, dst);
    for (auto _ : state) p.BitmapParEin04tel(src, dst);
    MegapixelProSekunde(state);
}
BENCHMARK(BM_ParEin04tel)
    ->Arg(ie48RGB)
    ->Arg(ie24RGB)
    ->ArgName("format")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// ---------------------------------------------------------------------------------------------
// Two-image operations, in place on the second image (which drifts but costs the same).

enum Zwei { kMitteln, kEx0, kMulti, kZFaktor };

// op picks the operation from range(0) and range(1) the worker count; the pool sizing stays the
// same for the whole run.
void BM_ParZwei(benchmark::State& state) {
    const auto op = static_cast<Zwei>(state.range(0));
    const TIEBitmap& src = Rahmen(ie24RGB);
    TIEBitmap dst;
    // The operations write their result into dst, which starts from the content of the pair's
    // second frame.
    dst.Assign(Rahmen(ie24RGB, 1));
    TparaBild p;
    Arbeiter(p, static_cast<int>(state.range(1)));
    for (auto _ : state) {
        switch (op) {
            case kMitteln:
                p.BitmapsParMitteln(src, dst);
                break;
            case kEx0:
                p.BitmapsParMittelnEx0(src, dst);
                break;
            case kMulti:
                p.BitmapsParMulti(src, dst);
                break;
            case kZFaktor:
                // The 2.0f factor is the same in the serial twin, so the two runs do the same
                // arithmetic.
                p.BitmapsParMittelnZFaktor(src, dst, 2.0f);
                break;
        }
        benchmark::DoNotOptimize(dst.ScanLine(0));
    }
    MegapixelProSekunde(state);
}
// Eight runs: four operations, each with default pool sizing (0) and with a single worker (1).
BENCHMARK(BM_ParZwei)
    ->ArgsProduct({{kMitteln, kEx0, kMulti, kZFaktor}, {0, 1}})
    ->ArgNames({"op", "workers"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// No untimed first call here, so the first timed iteration works on dst in the state it was
// assigned.
void BM_ZweiSerial(benchmark::State& state) {
    const auto op = static_cast<Zwei>(state.range(0));
    const TIEBitmap& src = Rahmen(ie24RGB);
    TIEBitmap dst;
    dst.Assign(Rahmen(ie24RGB, 1));
    for (auto _ : state) {
        switch (op) {
            case kMitteln:
                BitmapsMitteln(src, dst);
                break;
            case kEx0:
                BitmapsMittelnEx0(src, dst);
                break;
            case kMulti:
                BitmapsMulti(src, dst);
                break;
            case kZFaktor:
                BitmapsMittelnZFaktor(src, dst, 2.0f);
                break;
        }
        benchmark::DoNotOptimize(dst.ScanLine(0));
    }
    MegapixelProSekunde(state);
}
BENCHMARK(BM_ZweiSerial)
    ->Arg(kMitteln)
    ->Arg(kEx0)
    ->Arg(kMulti)
    ->Arg(kZFaktor)
    ->ArgName("op")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The running masked mean (its serial namesake has its own rule, but the same shape of work).
void BM_ParMittelnMaskeB14(benchmark::State& state) {
    // Two pairs: the image pair in ie24RGB and the mask pair in ie16g, each destination starting
    // from the second frame; the pool keeps its default sizing because Arbeiter is not called.
    TIEBitmap dst, maskDst;
    dst.Assign(Rahmen(ie24RGB, 1));
    maskDst.Assign(Rahmen(ie16g, 1));
    TparaBild p;
    for (auto _ : state) {
        p.BitmapsParMittelnMaskeB14(Rahmen(ie24RGB), dst, Rahmen(ie16g), maskDst);
        benchmark::DoNotOptimize(dst.ScanLine(0));
    }
    MegapixelProSekunde(state);
}
BENCHMARK(BM_ParMittelnMaskeB14)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MittelnMaskeB14Serial(benchmark::State& state) {
    TIEBitmap dst, maskDst;
    dst.Assign(Rahmen(ie24RGB, 1));
    maskDst.Assign(Rahmen(ie16g, 1));
    for (auto _ : state) {
        BitmapsMittelnMaskeB14(Rahmen(ie24RGB), dst, Rahmen(ie16g), maskDst);
        benchmark::DoNotOptimize(dst.ScanLine(0));
    }
    MegapixelProSekunde(state);
}
BENCHMARK(BM_MittelnMaskeB14Serial)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---------------------------------------------------------------------------------------------
// Local-contrast measures

enum Mass { kMSE33, kMSE33_f, kMSE33b4, kStreu2A, kStreu2B, kGaussKontrast };

// range(0) is the measure, range(1) the source format, range(2) the workers argument passed to
// Arbeiter.
void BM_ParMass(benchmark::State& state) {
    const auto op = static_cast<Mass>(state.range(0));
    const TIEBitmap& src = Rahmen(static_cast<TIEPixelFormat>(state.range(1)));
    TparaBild p;
    Arbeiter(p, static_cast<int>(state.range(2)));
    TIEBitmap dst;
    // The lambda captures by reference, so the untimed first call and every timed call share the
    // same pool and destination.
    auto lauf = [&] {
        switch (op) {
            case kMSE33:
                p.BitmapParMSE33(src, dst, 1, 0.0f);
                break;
            case kMSE33_f:
                p.BitmapParMSE33_f(src, dst, 1, 0.0f);
                break;
            case kMSE33b4:
                // The same measure with an extra fourth argument, so it can be timed beside the
                // plain call.
                p.BitmapParMSE33(src, dst, 1, 0.0f, 4);
                break;
            case kStreu2A:
                p.BitmapParStreuKontrast2A(src, dst, 1, 0.0f);
                break;
            case kStreu2B:
                p.BitmapParStreuKontrast2B(src, dst, 1, 0.0f);
                break;
            case kGaussKontrast:
                p.BitmapParGaussKontrast_Abs(src, dst, 5);
                break;
        }
    };
    lauf();  // the work bitmaps and the destination exist from here on
    for (auto _ : state) lauf();
    MegapixelProSekunde(state);
}
// The three products add up to 22 runs (12 + 8 + 2), and each measure runs only with the formats
// listed beside it.
BENCHMARK(BM_ParMass)
    ->ArgsProduct({{kMSE33, kMSE33_f, kMSE33b4}, {ie48RGB, ie24RGB}, {0, 1}})
    ->ArgsProduct({{kStreu2A, kStreu2B}, {ie24RGB, ie8g}, {0, 1}})
    ->ArgsProduct({{kGaussKontrast}, {ie48RGB}, {0, 1}})
    ->ArgNames({"op", "format", "workers"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The Gauss contrast made of its serial parts.
void BM_GaussKontrastSerial(benchmark::State& state) {
    const TIEBitmap& src = Rahmen(ie48RGB);
    TIEBitmap dst;
    for (auto _ : state) {
        // Two serial passes per iteration: the blur into dst, then the absolute difference between
        // the source and that blur.
        BitmapFilterGaussFlo(src, dst, 5);
        BitmapsDiff_Abs(src, dst);
    }
    MegapixelProSekunde(state);
}
BENCHMARK(BM_GaussKontrastSerial)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
