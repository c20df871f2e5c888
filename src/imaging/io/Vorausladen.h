#pragma once
// Read-ahead of one image file: the file is decoded on a thread of its own while the caller
// works on the previous image, and handed over when the caller waits for it.
//
// One file at a time. Start hands a file to the loader, Warten waits for its decode and
// returns the result; the loader then holds nothing until the next Start or Bereit. The
// decoded bitmap is touched only by the loading thread until Warten returns it. Starting a
// new file while one is still loading first waits for that load and drops its result (a
// decode cannot be cut short). The destructor waits for a running load.
//
// Loading is LoadImageFile (LoadImageFileSized with a size): native pixel format, no conversion; a
// failed load gives ok false and LoadImageFile's message. Nothing here throws, except
// std::system_error from Start when no thread can be created, and Warten, which passes on an
// exception of the loading thread (a Nacharbeit without memory); dropping a load drops it.
#include <filesystem>
#include <functional>
#include <future>
#include <string>

#include "imaging/bitmap/TIEBitmap.h"

class Vorausladen {
public:
    struct Ergebnis {
        TIEBitmap bild;
        bool ok = false;
        std::string fehler;           // LoadImageFile's message when !ok
        std::filesystem::path datei;  // the file this result belongs to
        // Loads with a size: the file's header gave another size, so nothing was decoded
        // (ok false); breite and hoehe hold the header's size.
        bool groesseAnders = false;
        int breite = 0, hoehe = 0;
    };

    Vorausladen() = default;
    Vorausladen(const Vorausladen&) = delete;
    Vorausladen& operator=(const Vorausladen&) = delete;
    ~Vorausladen();

    // Starts decoding datei in the background.
    void Start(const std::filesystem::path& datei);
    // Work added to a load on the loading thread, after the decode (also after a failed one;
    // e.ok tells). Whatever it computes is the caller's, visible once Warten has returned.
    using Nacharbeit = std::function<void(Ergebnis& e)>;
    // Starts decoding datei in the background, followed by nacharbeit on the same thread.
    void Start(const std::filesystem::path& datei, Nacharbeit nacharbeit);
    // Starts decoding datei in the background if its header gives breite x hoehe
    // (LoadImageFileSized): a file of another size costs its header, not its pixels.
    void Start(const std::filesystem::path& datei, int breite, int hoehe);
    // Hands over an image already in memory (e.g. a file the caller has just decoded itself),
    // so the next Warten returns it without decoding the file again.
    void Bereit(TIEBitmap bild, const std::filesystem::path& datei);
    // True between Start / Bereit and the Warten that collects the result.
    bool Aktiv() const { return laden_.valid(); }
    // Waits for the file handed over last and returns its result. Without one: ok false and
    // the message "nothing is being loaded".
    Ergebnis Warten();
    // Waits for a running load and drops its result.
    void Verwerfen();

private:
    void starten(const std::filesystem::path& datei, int breite, int hoehe, Nacharbeit nacharbeit);

    std::future<Ergebnis> laden_;
};
