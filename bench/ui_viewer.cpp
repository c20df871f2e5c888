// The image viewer stepping through the pcb series and back, each step until painted, beside
// LoadImageFile of the same files; the image analyzer opening one file.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSettings>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "BenchQtApp.h"
#include "imaging/io/BildDatei.h"
#include "imaging/point/BildStatistik.h"
#include "imaging/ui/ImageView.h"
#include "windows/BildbetrachterHisto_Form.h"
#include "windows/Bildbetrachter_Form.h"

namespace fs = std::filesystem;

namespace {

// Builds the paths pcb_001.jpg to pcb_007.jpg under BRIVEL_DATA_DIR/pcb in that order, which is
// also the viewer's stepping order; the two-zero prefix fits single-digit numbers only.
std::vector<std::string> pcbDateien() {
    std::vector<std::string> v;
    for (int i = 1; i <= 7; ++i)
        v.push_back(
            (fs::path(BRIVEL_DATA_DIR) / "pcb" / ("pcb_00" + std::to_string(i) + ".jpg")).string());
    return v;
}

// Each GUI benchmark calls this before creating widgets, so a QApplication exists first.
QApplication& app() { return benchApp(); }

void BM_LoadImageFile(benchmark::State& state) {
    const auto dateien = pcbDateien();
    std::string err;
    for (auto _ : state) {
        for (const auto& d : dateien) {
            TIEBitmap b;
            // The error string is shared across files, and the loop keeps going after a skip is
            // reported.
            if (!LoadImageFile(d, b, err)) state.SkipWithError(err.c_str());
            benchmark::DoNotOptimize(b.ScanLine(0));
        }
    }
    // The value 7/1000, with kIsIterationInvariantRate and kInvert, becomes time × 1000 / (7 ×
    // iterations): 5 iterations in 0.7 s give 700 / 35 = 20 ms per image.
    state.counters["per_image_ms"] = benchmark::Counter(
        static_cast<double>(dateien.size()) / 1000.0,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Forward to the last file and back to the first: 12 steps, each painted.
void steppen(TBildbetrachter_Form& v, benchmark::State& state, bool warten) {
    // Six next-steps move from file 1 to file 7, and six previous-steps return to file 1.
    for (int richtung : {+1, -1})
        for (int i = 0; i < 6; ++i) {
            // With warten set, 250 ms pass untimed before every step, so each timed step starts
            // after the read-ahead has had time to finish.
            if (warten) {
                // The user looks at the image meanwhile: the read-ahead has finished.
                state.PauseTiming();
                std::this_thread::sleep_for(std::chrono::milliseconds(250));
                state.ResumeTiming();
            }
            if (richtung > 0)
                v.SpeedButton_NextDateiClick();
            else
                v.SpeedButton_PrevDateiClick();
            // repaint() paints synchronously instead of queueing an update, so each step's time
            // includes drawing the image.
            v.View->viewport()->repaint();
        }
}

// range(0) chooses between stepping at once and stepping after a wait; the window is opened with
// the series and shown, and events are processed once before the timed loop.
void BM_ViewerSteps(benchmark::State& state) {
    app();
    const bool warten = state.range(0) != 0;
    TBildbetrachter_Form v;
    v.resize(1045, 707);
    v.BilderOeffnen(pcbDateien());
    v.show();
    QApplication::processEvents();
    for (auto _ : state) steppen(v, state, warten);
    // The same arithmetic as per_image_ms, with 12 steps per iteration, gives ms per step.
    state.counters["per_step_ms"] = benchmark::Counter(
        12.0 / 1000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    v.close();
}

// One window is reused: every iteration loads the first file, shows and repaints the window, then
// closes it.
void BM_AnalyzerOpen(benchmark::State& state) {
    app();
    const auto datei = pcbDateien()[0];
    TBildbetrachterHisto_Form w;
    w.resize(1298, 793);
    std::string err;
    for (auto _ : state) {
        if (!w.BildLaden(datei, err)) state.SkipWithError(err.c_str());
        w.show();
        w.repaint();
        w.close();
    }
}

// What the read-ahead adds to a decode: statistics and the drawing.
void BM_StatistikUndAnzeige(benchmark::State& state) {
    // The decode happens outside the loop, so only the statistics and the QImage conversion are
    // timed.
    TIEBitmap b;
    std::string err;
    if (!LoadImageFile(pcbDateien()[0], b, err)) state.SkipWithError(err.c_str());
    for (auto _ : state) {
        benchmark::DoNotOptimize(getStat12(b));
        benchmark::DoNotOptimize(bitmapToQImage(b).constBits());
    }
}

}  // namespace

BENCHMARK(BM_StatistikUndAnzeige)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadImageFile)->Unit(benchmark::kMillisecond);
// Arg 0 steps back to back; arg 1 waits 250 ms untimed before each step.
BENCHMARK(BM_ViewerSteps)->Arg(0)->ArgName("readAheadReady")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerSteps)->Arg(1)->ArgName("readAheadReady")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyzerOpen)->Unit(benchmark::kMillisecond);
