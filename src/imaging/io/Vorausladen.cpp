/*
 * Runs at most one image load at a time through std::async and keeps its future in laden_. Start
 * and Bereit first call Verwerfen, so an older load is waited for and dropped before the new
 * future replaces it. Warten consumes the future, after which Aktiv is false.
 */
#include "imaging/io/Vorausladen.h"

#include <utility>

#include "imaging/io/BildDatei.h"

Vorausladen::~Vorausladen() { Verwerfen(); }

void Vorausladen::Start(const std::filesystem::path& datei) { starten(datei, 0, 0, nullptr); }

void Vorausladen::Start(const std::filesystem::path& datei, Nacharbeit nacharbeit) {
    starten(datei, 0, 0, std::move(nacharbeit));
}

void Vorausladen::Start(const std::filesystem::path& datei, int breite, int hoehe) {
    starten(datei, breite, hoehe, nullptr);
}

void Vorausladen::starten(const std::filesystem::path& datei, int breite, int hoehe,
                          Nacharbeit nacharbeit) {
    Verwerfen();
    // std::launch::async forces a separate thread instead of a deferred call. The lambda captures
    // datei and the sizes by value, so it does not rely on the caller's objects.
    laden_ =
        std::async(std::launch::async, [datei, breite, hoehe, nacharbeit = std::move(nacharbeit)] {
            Ergebnis e;
            e.datei = datei;
            // A size is used only when both values are positive; e.g. 0 x 600 loads the whole file
            // without checking its header size.
            if (breite > 0 && hoehe > 0) {
                ImageFileInfo info;
                e.ok = LoadImageFileSized(datei, breite, hoehe, e.bild, e.fehler, e.groesseAnders,
                                          &info);
                e.breite = info.width;
                e.hoehe = info.height;
            } else {
                e.ok = LoadImageFile(datei, e.bild, e.fehler);
            }
            if (nacharbeit) nacharbeit(e);
            return e;
        });
}

void Vorausladen::Bereit(TIEBitmap bild, const std::filesystem::path& datei) {
    Verwerfen();
    // A promise that is already fulfilled yields a ready future, so Warten returns at once, the
    // same way it does for a real load.
    std::promise<Ergebnis> p;
    Ergebnis e;
    e.bild = std::move(bild);
    e.ok = true;
    e.datei = datei;
    p.set_value(std::move(e));
    laden_ = p.get_future();
}

Vorausladen::Ergebnis Vorausladen::Warten() {
    if (!laden_.valid()) {
        Ergebnis e;
        e.fehler = "nothing is being loaded";
        return e;
    }
    // get() leaves the future invalid, so a second Warten without a new Start reports "nothing is
    // being loaded".
    return laden_.get();
}

void Vorausladen::Verwerfen() {
    // Waits without taking the result: a load that failed by exception is dropped with it.
    if (laden_.valid()) {
        laden_.wait();
        // Assigning an empty future makes valid() false, so Aktiv reports that no load is pending.
        laden_ = {};
    }
}
