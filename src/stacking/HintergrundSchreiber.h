#pragma once
// Writes image files on threads of their own, so that the caller can prepare the next image
// meanwhile; at most `hoechstens` files are in flight, and failures are reported in the order
// the files were handed over. The writer owns the image it writes (or shares it with callers
// that do not change it until Warten), and lets go of it once its bytes are in the file, before
// the flush to disk. Schreiben and Warten are called from one thread (the GUI thread), which
// also gets the failure line: "Error writing image " + path (or the file name alone) + " to
// disk" in bold red, then the file layer's reason in red. The file itself is saved atomically
// (SaveImageFile): a failed write leaves an existing file intact. The files are the program's
// own (results and maps in its folders): a link at a file's name is replaced by the file,
// never written through.
#include <deque>
#include <filesystem>
#include <future>
#include <memory>
#include <string>

#include "imaging/bitmap/TIEBitmap.h"
#include "imaging/io/BildDateiTypen.h"

class HintergrundSchreiber {
public:
    enum class Fehlerzeile { Pfad, Dateiname };
    explicit HintergrundSchreiber(SaveOptions optionen = {}, int hoechstens = 1,
                                  Fehlerzeile zeile = Fehlerzeile::Pfad)
        : optionen_(optionen), hoechstens_(hoechstens < 1 ? 1 : hoechstens), zeile_(zeile) {
        optionen_.eigeneDatei = true;
    }
    // Waits for the writes still running and logs their failures as Warten does.
    ~HintergrundSchreiber();
    HintergrundSchreiber(const HintergrundSchreiber&) = delete;
    HintergrundSchreiber& operator=(const HintergrundSchreiber&) = delete;

    // Waits for every file being written. False (after a failure line each) when one failed.
    bool Warten();
    // Starts writing bild to datei, after waiting for the oldest file when `hoechstens` are in
    // flight. False when that file failed.
    bool Schreiben(TIEBitmap bild, const std::filesystem::path& datei);
    bool Schreiben(std::shared_ptr<const TIEBitmap> bild, const std::filesystem::path& datei);

private:
    struct Ausgang {
        bool ok;
        std::filesystem::path datei;
        std::string fehler;
    };
    // Waits for the oldest file in flight; false (logged) when it failed.
    bool ErstenAbwarten();

    SaveOptions optionen_;
    int hoechstens_;
    Fehlerzeile zeile_;
    std::deque<std::future<Ausgang>> laufend_;
};
