/*
 * Runs one image transform over a list of files on worker tasks, in batches. Each task object
 * loads its file, hands the bitmap to its subclass's Aendern and rewrites the file with what the
 * load read. A scope guard in Invoke frees the images and signals a shared SerieBatchSignal
 * however Invoke ends. SerieTasksAusfuehren fills up to kSerieBatch reused task objects per batch,
 * backs each file up first and starts the tasks. It then waits on the signal while pumping GUI
 * messages, and afterwards collects each task's exception as a red line.
 */
#include "workbench/SerieTasks.h"

#include <chrono>
#include <memory>
#include <stdexcept>

#include "foundation/BrivelGlobals.h"
#include "foundation/Protokoll.h"
#include "imaging/align/Verschieben.h"
#include "imaging/io/BildNeuSchreiben.h"
#include "workbench/SerienRahmen.h"

namespace {

// Milliseconds of a monotonic clock, so a duration taken from two ticks is not disturbed by
// wall-clock changes.
int tick() {
    using namespace std::chrono;
    return static_cast<int>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

void SerieBatchSignal::Ende() {
    std::lock_guard<std::mutex> lock(m);
    // Decrementing under the same mutex that the waiter's predicate reads means the final 0 cannot
    // slip in between its check and its wait.
    --offen;
    cv.notify_all();
}

void TTaskSerieDatei::Invoke() {
    startTick = tick();
    struct Abschluss {
        TTaskSerieDatei& t;
        // The destructor runs both on a normal return and while an exception leaves Invoke. So the
        // batch's open count drops for every started task and the waiter always wakes.
        ~Abschluss() {
            t.quelle_.Clear();
            t.ergebnis_.Clear();
            t.dauer = tick() - t.startTick;
            if (t.signal) t.signal->Ende();
        }
    } abschluss{*this};

    BildDateiStand stand;
    std::string grund;
    if (!BildDateiLaden(datei, quelle_, stand, grund))
        throw std::runtime_error("Error loading file " + datei);
    // The file is loaded even for a zero share, so an unreadable file still fails; only the write
    // is skipped.
    if (dx == 0 && dy == 0) return;
    if (!stand.nichtTragbar.empty())
        throw std::runtime_error("Unable to treat file " + datei + " because of file format");
    Aendern(quelle_, ergebnis_);
    if (!BildDateiNeuSchreiben(stand, ergebnis_, grund)) throw std::runtime_error(grund);
}

void TTaskStretchContent::Aendern(const TIEBitmap& quelle, TIEBitmap& ergebnis) {
    SerienStrecken(quelle, ergebnis, dx, dy);
}

void TTaskShift::Aendern(const TIEBitmap& quelle, TIEBitmap& ergebnis) {
    BitmapVerschiebenA(quelle, ergebnis, dx, dy);
}

void SerieTasksAusfuehren(SerienLauf& lauf, const std::vector<std::string>& files,
                          const std::function<std::unique_ptr<TTaskSerieDatei>()>& neu,
                          const std::function<std::pair<int, int>(int)>& anteil) {
    const int n = static_cast<int>(files.size());
    std::vector<std::shared_ptr<TTaskSerieDatei>> objekte;
    // The objects are made once and reused; slot j of each batch serves position von + j.
    for (int j = 0; j < kSerieBatch; ++j) objekte.push_back(neu());
    std::vector<std::shared_ptr<TTask>> handles(kSerieBatch);
    SerieBatchSignal signal;

    auto batch = [&](int von, int bis) {  // positions von .. bis - 1
        std::vector<int> gestartet;
        for (int p = von; p < bis; ++p) {
            const int j = p - von;
            // A file whose backup was refused gets no task and is not counted in offen.
            if (!lauf.sichern(files[p])) continue;
            const auto [sx, sy] = anteil(p);
            Protokoll_infolinks("Image " + std::to_string(p) + " (" + files[p] + ") - " +
                                std::to_string(sx) + "/" + std::to_string(sy));
            lauf.pumpen();
            TTaskSerieDatei& t = *objekte[j];
            t.datei = files[p];
            t.dx = sx;
            t.dy = sy;
            t.signal = &signal;
            {
                // offen is raised before Start, so a fast task cannot bring it to 0 while later
                // tasks of the batch are still being started.
                std::lock_guard<std::mutex> lock(signal.m);
                ++signal.offen;
            }
            handles[j] = TTask::Create(objekte[j]);
            handles[j]->Start();
            gestartet.push_back(j);
        }
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(signal.m);
                // Waits at most kSerieBatchWarten ms at a time and releases the lock between
                // waits, so the GUI keeps receiving messages during a long batch.
                if (signal.cv.wait_for(lock, std::chrono::milliseconds(kSerieBatchWarten),
                                       [&] { return signal.offen == 0; }))
                    break;
            }
            lauf.pumpen();
        }
        lauf.pumpen();
        for (int j : gestartet) {
            try {
                // Wait surfaces the task's exception here on the GUI thread, where the red line is
                // written.
                handles[j]->Wait();
            } catch (const std::exception& e) {
                lauf.fehler(e.what());
            } catch (...) {
                lauf.fehler(objekte[j]->datei + ": the task failed");
            }
        }
    };

    const int voll = n / kSerieBatch;
    bool abgebrochen = false;
    for (int b = 0; b < voll; ++b) {
        lauf.pumpen();
        if (flagb_abbruch) {
            abgebrochen = true;
            break;
        }
        batch(kSerieBatch * b, kSerieBatch * b + kSerieBatch);
        // Progress after batch b. E.g. n = 60 and b = 0 give (25 - 1) * 100 / 60 = 40 percent. n
        // is positive here, since a full batch exists.
        lauf.host().setProgress((kSerieBatch * (b + 1) - 1) * 100 / n);
        lauf.pumpen();
        if (flagb_abbruch) {
            abgebrochen = true;
            break;
        }
    }
    // The remainder batch runs only when Esc was not seen. With fewer than 25 files it is the only
    // batch, and no Esc check precedes it.
    if (!abgebrochen && n % kSerieBatch != 0) batch(kSerieBatch * voll, n);
}
