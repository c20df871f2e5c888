/*
 * Writes images to disk on threads of their own, keeping at most hoechstens_ writes queued in
 * laufend_. Schreiben first waits for the oldest writes while the queue is full. Warten, or else
 * the destructor, waits for all of them. Each failed write is logged when its future is taken, and
 * reported by the call that took it.
 */
#include "stacking/HintergrundSchreiber.h"

#include <string>
#include <utility>

#include "foundation/Protokoll.h"
#include "imaging/io/BildDatei.h"

HintergrundSchreiber::~HintergrundSchreiber() {
    // A way out past Warten (an exception, an early return) must not hide a failed file.
    try {
        Warten();
    } catch (...) {
        for (auto& f : laufend_)
            if (f.valid()) f.wait();
    }
}

bool HintergrundSchreiber::ErstenAbwarten() {
    const Ausgang a = laufend_.front().get();
    laufend_.pop_front();
    if (a.ok) return true;
    const std::string name =
        zeile_ == Fehlerzeile::Dateiname ? a.datei.filename().string() : a.datei.string();
    Protokollfettrot("Error writing image " + name + " to disk");
    if (!a.fehler.empty()) Protokollrot(a.fehler);
    return false;
}

bool HintergrundSchreiber::Warten() {
    bool ok = true;
    while (!laufend_.empty()) ok = ErstenAbwarten() && ok;
    return ok;
}

bool HintergrundSchreiber::Schreiben(TIEBitmap bild, const std::filesystem::path& datei) {
    return Schreiben(std::make_shared<const TIEBitmap>(std::move(bild)), datei);
}

bool HintergrundSchreiber::Schreiben(std::shared_ptr<const TIEBitmap> bild,
                                     const std::filesystem::path& datei) {
    bool ok = true;
    while (static_cast<int>(laufend_.size()) >= hoechstens_) ok = ErstenAbwarten() && ok;
    // The task holds the shared image, so the caller need not keep its copy alive.
    laufend_.push_back(std::async(
        std::launch::async, [b = std::move(bild), datei, opt = optionen_]() mutable {
            Ausgang a{false, datei, {}};
            a.ok = SaveImageFile(datei, std::move(b), a.fehler, opt);
            return a;
        }));
    return ok;
}
