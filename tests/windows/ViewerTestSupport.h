#pragma once
// Helpers of the viewer window tests: settings in a temporary folder, small image files,
// answered dialogs.
#include <QApplication>
#include <QSettings>
#include <QString>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "imaging/io/BildDatei.h"
#include "imaging/ui/SpeichernUnter.h"
#include "support/TestSupport.h"
#include "support/ui/TestEinstellungen.h"

namespace viewer_test {

using brivel_test::TempSettings;

// A w x h image of the format whose every byte is seed + its index in the row + 7 y.
inline TIEBitmap muster(int w, int h, TIEPixelFormat f, int seed) {
    TIEBitmap b(w, h, f);
    const int bytes = w * BitsPerPixel(f) / 8;
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < bytes; ++i) b.ScanLine(y)[i] = static_cast<uint8_t>(seed + i + 7 * y);
    return b;
}

inline std::string schreibe(const std::filesystem::path& p, const TIEBitmap& b) {
    std::string err;
    if (!SaveImageFile(p, b, err)) throw std::runtime_error(err);
    return p.string();
}

// The first half of a file copied: a truncated image.
inline std::string abgeschnitten(const std::filesystem::path& quelle,
                                 const std::filesystem::path& ziel) {
    std::ifstream in(quelle, std::ios::binary);
    std::vector<char> d((std::istreambuf_iterator<char>(in)), {});
    std::ofstream out(ziel, std::ios::binary);
    out.write(d.data(), static_cast<std::streamsize>(d.size() / 2));
    return ziel.string();
}

// Dialog answers of a test.
struct Antworten {
    QString datei;
    bool ja = false;
    int fragen = 0;
    QString info, fehler;
    Antworten() {
        bildDialoge().speichernDatei = [this](QWidget*, const QString&, const QString&) {
            return datei;
        };
        bildDialoge().frageJaNein = [this](QWidget*, const QString&) {
            ++fragen;
            return ja;
        };
        bildDialoge().info = [this](QWidget*, const QString& t) { info = t; };
        bildDialoge().fehler = [this](QWidget*, const QString& t) { fehler = t; };
    }
    ~Antworten() { bildDialogeZuruecksetzen(); }
};

inline bool gleicheBytes(const TIEBitmap& a, const TIEBitmap& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat())
        return false;
    for (int y = 0; y < a.Height(); ++y)
        if (std::memcmp(a.ScanLine(y), b.ScanLine(y), a.RowLen()) != 0) return false;
    return true;
}

}  // namespace viewer_test
