#pragma once
// Read-ahead of the image viewer: the neighbour in the stepping direction is decoded on a
// worker (Vorausladen) together with its statistics and its drawing, and the image just left
// stays at hand.
// At most one image ahead and one behind. A kept image is used only while its file's size and
// modification time are what they were when it was read.
#include <QImage>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "imaging/bitmap/TIEBitmap.h"
#include "imaging/io/Vorausladen.h"
#include "imaging/point/BildStatistik.h"

struct VorratBild {
    std::string datei;
    bool ok = false;
    std::string fehler;  // the load's message when !ok
    TIEBitmap bild;
    TStat12 stat{};
    QImage anzeige;  // bitmapToQImage of bild
    // The file as it was read.
    uintmax_t groesse = 0;
    std::filesystem::file_time_type zeit{};
};

// Reads the file with its statistics and drawing (on the calling thread).
VorratBild VorratLaden(const std::string& datei);

class BetrachterVorrat {
public:
    BetrachterVorrat() = default;
    BetrachterVorrat(const BetrachterVorrat&) = delete;
    BetrachterVorrat& operator=(const BetrachterVorrat&) = delete;
    ~BetrachterVorrat() { Verwerfen(); }

    // Starts reading datei on a worker (replacing the image ahead).
    void Voraus(const std::string& datei);
    // Keeps an image just left (replacing the image behind).
    void Behalten(VorratBild bild);
    // The kept image of datei when its file is unchanged (waits for a running read);
    // nothing otherwise. A returned image leaves the store.
    std::optional<VorratBild> Nimm(const std::string& datei);
    // Drops both images (waits for a running read).
    void Verwerfen();

    // For tests: the files held ahead and behind ("" when none).
    const std::string& VorausDatei() const { return vorausDatei_; }
    std::string ZurueckDatei() const { return zurueck_ ? zurueck_->datei : std::string(); }

private:
    // What the worker adds to the decode.
    struct Zusatz {
        TStat12 stat{};
        QImage anzeige;
    };

    Vorausladen laden_;
    std::shared_ptr<Zusatz> zusatz_;
    std::string vorausDatei_;
    uintmax_t vorausGroesse_ = 0;
    std::filesystem::file_time_type vorausZeit_{};
    std::optional<VorratBild> zurueck_;
};
