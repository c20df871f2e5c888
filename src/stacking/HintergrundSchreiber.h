#pragma once
// Writes image files on threads of their own, so that the caller can prepare the next image
// meanwhile; at most `hoechstens` files are in flight, and failures are reported in the order
// the files were handed over. The writer owns the image it writes, so nothing can change it during
// the write. Schreiben and Warten are called from one thread (the GUI thread), which also gets
// the failure line: "Error writing image " + path + " to disk" in bold red, then the file
// layer's reason in red. The file itself is
// saved atomically (SaveImageFile): a failed write leaves an existing file intact.
#include <deque>
#include <filesystem>
#include <future>
#include <string>

#include "imaging/bitmap/TIEBitmap.h"
#include "imaging/io/BildDateiTypen.h"

class HintergrundSchreiber {
public:
    explicit HintergrundSchreiber(SaveOptions optionen = {}, int hoechstens = 1)
        : optionen_(optionen), hoechstens_(hoechstens < 1 ? 1 : hoechstens) {}
    // Waits for the writes still running; their failures are not logged.
    ~HintergrundSchreiber();
    HintergrundSchreiber(const HintergrundSchreiber&) = delete;
    HintergrundSchreiber& operator=(const HintergrundSchreiber&) = delete;

    // Waits for every file being written. False (after a failure line each) when one failed.
    bool Warten();
    // Starts writing bild to datei, after waiting for the oldest file when `hoechstens` are in
    // flight. False when that file failed.
    bool Schreiben(TIEBitmap bild, const std::filesystem::path& datei);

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
    std::deque<std::future<Ausgang>> laufend_;
};
