// The rework window on a camera-size P1 project: how long the GUI thread goes without handling
// an event (the longest gap between ticks of a 1 ms timer) while the window opens and while it
// recomposes after a slider change. Offscreen unless QT_QPA_PLATFORM says otherwise; with
// BRIVEL_REWORK_HALTEN_MS set, the window stays up that long after each benchmark (for a
// screenshot on a real display).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QSlider>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "BenchQtApp.h"
#include "ReworkProjekt.h"
#include "foundation/BrivelHost.h"
#include "stacking/ReworkKern.h"
#include "stacking/ui/BrivelFinish_Form.h"
#include "support/HeadlessHost.h"

namespace fs = std::filesystem;

namespace {

QApplication& app() { return benchApp(); }

const reworkbench::Projekt& P() {
    static const reworkbench::Projekt p;
    return p;
}

// Longest gap between two ticks of a 1 ms timer on the GUI thread, in ms.
class Stallmesser {
public:
    Stallmesser() {
        takt_.setTimerType(Qt::PreciseTimer);
        takt_.setInterval(1);
        QObject::connect(&takt_, &QTimer::timeout, [this] { tick(); });
    }
    void start() {
        max_ = 0;
        letzte_ = 0;
        uhr_.start();
        takt_.start();
    }
    double stop() {
        tick();
        takt_.stop();
        return max_;
    }

private:
    void tick() {
        const double jetzt = static_cast<double>(uhr_.nsecsElapsed()) / 1e6;
        max_ = std::max(max_, jetzt - letzte_);
        letzte_ = jetzt;
    }
    QTimer takt_;
    QElapsedTimer uhr_;
    double letzte_ = 0, max_ = 0;
};

// The window prepared for the project; boxes go to a headless host.
struct Fenster {
    HeadlessHost host;
    TBrivelFinish_Form form;
    explicit Fenster(bool p1) {
        setBrivelHost(&host);
        P().Einrichten(ReworkDaten, p1);
        form.Vorbereiten(p1);
    }
    ~Fenster() {
        form.close();
        setBrivelHost(nullptr);
    }
    // Handles events until the composition started after n has reached the view.
    void warten(int n) {
        while (form.kompositionen() <= n || form.jobLaeuft())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    void oeffnen() {
        const int n = form.kompositionen();
        form.show();
        warten(n);
    }
    // Keeps the window up for BRIVEL_REWORK_HALTEN_MS when set.
    void halten() {
        const char* ms = std::getenv("BRIVEL_REWORK_HALTEN_MS");
        QElapsedTimer uhr;
        uhr.start();
        while (ms != nullptr && uhr.elapsed() < std::atoi(ms)) QApplication::processEvents();
    }
};

void BM_UiP1Oeffnung(benchmark::State& state) {
    app();
    if (!P().ok) return state.SkipWithError("pcb project not written");
    Fenster f(true);
    Stallmesser m;
    double stall = 0;
    for (auto _ : state) {
        m.start();
        f.oeffnen();
        stall = std::max(stall, m.stop());
        f.form.close();
    }
    state.counters["max_stall_ms"] = stall;
    if (std::getenv("BRIVEL_REWORK_HALTEN_MS") != nullptr) {
        f.oeffnen();
        f.halten();
    }
}

// A band slider moved and released (P1: when Timer_P1 fires; S2: at once).
void Neukomposition(benchmark::State& state, bool p1) {
    app();
    if (!P().ok) return state.SkipWithError("pcb project not written");
    Fenster f(p1);
    f.oeffnen();
    Stallmesser m;
    double stall = 0;
    for (auto _ : state) {
        QSlider* s = f.form.Track_Finish[0];
        s->setValue(s->value() == 50 ? 60 : 50);
        const int n = f.form.kompositionen();
        m.start();
        if (p1)
            f.form.Timer_P1Timer();
        else
            f.form.FinishMouseUp(s);
        f.warten(n);
        stall = std::max(stall, m.stop());
    }
    state.counters["max_stall_ms"] = stall;
    f.halten();
}
void BM_UiP1Neukomposition(benchmark::State& state) { Neukomposition(state, true); }
void BM_UiS2Neukomposition(benchmark::State& state) { Neukomposition(state, false); }

}  // namespace

BENCHMARK(BM_UiP1Oeffnung)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_UiP1Neukomposition)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UiS2Neukomposition)->Unit(benchmark::kMillisecond)->UseRealTime();
