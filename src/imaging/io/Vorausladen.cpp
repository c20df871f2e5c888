#include "imaging/io/Vorausladen.h"

#include <utility>

#include "imaging/io/BildDatei.h"

Vorausladen::~Vorausladen() { Verwerfen(); }

void Vorausladen::Start(const std::filesystem::path& datei) { Start(datei, nullptr); }

void Vorausladen::Start(const std::filesystem::path& datei, Nacharbeit nacharbeit) {
    Verwerfen();
    laden_ = std::async(std::launch::async, [datei, nacharbeit = std::move(nacharbeit)] {
        Ergebnis e;
        e.datei = datei;
        e.ok = LoadImageFile(datei, e.bild, e.fehler);
        if (nacharbeit) nacharbeit(e);
        return e;
    });
}

void Vorausladen::Bereit(TIEBitmap bild, const std::filesystem::path& datei) {
    Verwerfen();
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
    return laden_.get();
}

void Vorausladen::Verwerfen() {
    if (laden_.valid()) laden_.get();
}
