#include "stacking/HintergrundSchreiber.h"

#include <string>
#include <utility>

#include "foundation/Protokoll.h"
#include "imaging/io/BildDatei.h"

HintergrundSchreiber::~HintergrundSchreiber() {
    if (laeuft_.valid()) laeuft_.wait();
}

bool HintergrundSchreiber::Warten() {
    if (!laeuft_.valid()) return true;
    const Ausgang a = laeuft_.get();
    if (a.ok) return true;
    Protokollfettrot("Error writing image " + a.datei.string() + " to disk");
    return false;
}

bool HintergrundSchreiber::Schreiben(TIEBitmap bild, const std::filesystem::path& datei) {
    const bool ok = Warten();
    laeuft_ = std::async(std::launch::async, [b = std::move(bild), datei, opt = optionen_]() {
        std::string fehler;
        return Ausgang{SaveImageFile(datei, b, fehler, opt), datei};
    });
    return ok;
}
