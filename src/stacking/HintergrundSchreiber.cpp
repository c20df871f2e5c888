#include "stacking/HintergrundSchreiber.h"

#include <string>
#include <utility>

#include "foundation/Protokoll.h"
#include "imaging/io/BildDatei.h"

HintergrundSchreiber::~HintergrundSchreiber() {
    for (auto& f : laufend_) f.wait();
}

bool HintergrundSchreiber::ErstenAbwarten() {
    const Ausgang a = laufend_.front().get();
    laufend_.pop_front();
    if (a.ok) return true;
    Protokollfettrot("Error writing image " + a.datei.string() + " to disk");
    if (!a.fehler.empty()) Protokollrot(a.fehler);
    return false;
}

bool HintergrundSchreiber::Warten() {
    bool ok = true;
    while (!laufend_.empty()) ok = ErstenAbwarten() && ok;
    return ok;
}

bool HintergrundSchreiber::Schreiben(TIEBitmap bild, const std::filesystem::path& datei) {
    bool ok = true;
    while (static_cast<int>(laufend_.size()) >= hoechstens_) ok = ErstenAbwarten() && ok;
    laufend_.push_back(
        std::async(std::launch::async, [b = std::move(bild), datei, opt = optionen_]() {
            Ausgang a{false, datei, {}};
            a.ok = SaveImageFile(datei, b, a.fehler, opt);
            return a;
        }));
    return ok;
}
