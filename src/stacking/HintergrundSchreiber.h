#pragma once
// Writes image files one at a time on a thread of its own, so that the caller can prepare the
// next image meanwhile. The writer owns the image it writes, so nothing can change it during
// the write. Schreiben and Warten are called from one thread (the GUI thread), which also gets
// the failure line: "Error writing image " + path + " to disk" in bold red. The file itself is
// saved atomically (SaveImageFile): a failed write leaves an existing file intact.
#include <filesystem>
#include <future>

#include "imaging/bitmap/TIEBitmap.h"
#include "imaging/io/BildDateiTypen.h"

class HintergrundSchreiber {
public:
    explicit HintergrundSchreiber(SaveOptions optionen = {}) : optionen_(optionen) {}
    // Waits for a write still running; its failure is not logged.
    ~HintergrundSchreiber();
    HintergrundSchreiber(const HintergrundSchreiber&) = delete;
    HintergrundSchreiber& operator=(const HintergrundSchreiber&) = delete;

    // Waits for the file being written. False (after the failure line) when it failed.
    bool Warten();
    // Waits for the previous file, then starts writing bild to datei. False when the previous
    // file failed.
    bool Schreiben(TIEBitmap bild, const std::filesystem::path& datei);

private:
    struct Ausgang {
        bool ok;
        std::filesystem::path datei;
    };
    SaveOptions optionen_;
    std::future<Ausgang> laeuft_;
};
