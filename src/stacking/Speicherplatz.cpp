#include "stacking/Speicherplatz.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <utility>

#include "foundation/DateiLesen.h"
#include "foundation/Protokoll.h"
#include "imaging/io/BildNeuSchreiben.h"
#include "imaging/io/DateiFormate.h"

namespace fs = std::filesystem;

namespace {

std::mutex leserMutex;
FreierPlatzLeser leser;

std::optional<uint64_t> statvfsLesen(const fs::path& folder) {
    struct statvfs s {};
    if (::statvfs(folder.c_str(), &s) != 0) return std::nullopt;
    return static_cast<uint64_t>(s.f_bavail) * static_cast<uint64_t>(s.f_frsize);
}

uint64_t Megabytes(uint64_t bytes) { return (bytes + (uint64_t{1} << 20) - 1) >> 20; }

std::mutex beobachterMutex;
PlatzBedarfBeobachter beobachter;

uint64_t RohBytes(int w, int h, TIEPixelFormat format) {
    return static_cast<uint64_t>(w > 0 ? w : 0) * static_cast<uint64_t>(h > 0 ? h : 0) *
           static_cast<uint64_t>(BitsPerPixel(format)) / 8;
}

uint64_t Zeilen(int h) { return static_cast<uint64_t>(h > 0 ? h : 0); }

// Tags and metadata of a file the program makes, of a rewrite (the source's metadata), and
// the rounding of a file's last block.
constexpr uint64_t kKopf = uint64_t{16} << 10;
constexpr uint64_t kKopfNeu = uint64_t{64} << 10;
constexpr uint64_t kBlock = uint64_t{4} << 10;

// The first bytes of datei, at most n (none when it is not a regular file that can be read).
std::vector<uint8_t> Anfang(const fs::path& datei, size_t n) {
    std::vector<uint8_t> bytes;
    int fd = -1;
    uint64_t groesse = 0;
    std::string grund;
    if (!DateiOeffnen(datei, fd, groesse, grund, UINT64_MAX)) return bytes;
    if (!DateiStueckLesen(fd, 0, static_cast<size_t>(std::min<uint64_t>(groesse, n)), bytes, grund))
        bytes.clear();
    ::close(fd);
    return bytes;
}

// The type the file's first bytes give ("" when none).
std::string_view InhaltTyp(const fs::path& datei) {
    const std::vector<uint8_t> kopf = Anfang(datei, 16);
    const DateiFormat* format = DateiFormatNachInhalt(kopf.data(), kopf.size());
    return format ? format->typ : std::string_view();
}

// The quality a rewrite of the JPEG datei takes (its estimate from the first quantisation
// table, which lies in the file's head); 0 when it is not found there.
int JpegQualitaet(const fs::path& datei) {
    const std::vector<uint8_t> kopf = Anfang(datei, size_t{256} << 10);
    return JpegQualitaetSchaetzen(kopf.data(), kopf.size());
}

// The largest growth of a JPEG's rewrite at quality q over its original, in percent: aligned
// frames re-encoded off their original's block grid grow with the quality (measured on
// baseline and progressive originals, 4:2:0 and 4:4:4, shifted by 1 and by 7 x 5 pixels: up
// to 1.22 at 85 and below, 1.35 at 90, 1.47 at 94, 1.55 at 95, 1.87 at 98, 2.07 above), with
// a tenth on top; an unknown quality counts as the highest.
uint64_t JpegWachstumProzent(int q) {
    if (q <= 0) q = 100;
    if (q <= 85) return 135;
    if (q <= 90) return 150;
    if (q <= 94) return 165;
    if (q <= 95) return 175;
    if (q <= 98) return 210;
    return 230;
}

}  // namespace

std::optional<uint64_t> FreierPlatz(const fs::path& folder) {
    FreierPlatzLeser l;
    {
        std::lock_guard<std::mutex> lock(leserMutex);
        l = leser;
    }
    return l ? l(folder) : statvfsLesen(folder);
}

void setFreierPlatzLeser(FreierPlatzLeser neu) {
    std::lock_guard<std::mutex> lock(leserMutex);
    leser = std::move(neu);
}

uint64_t TiffRohBytes(int w, int h, TIEPixelFormat format) {
    // At most one strip per row, its offset and byte count in 8 bytes each (BigTIFF).
    return RohBytes(w, h, format) + 16 * Zeilen(h) + kKopf + kBlock;
}

uint64_t TiffZipHoechstens(int w, int h, TIEPixelFormat format) {
    // deflate stores what it cannot pack, 5 bytes per block (libdeflate's bound counts a block
    // per 5000 bytes, zlib's less), a zlib stream of 6 bytes and 8 of padding per strip.
    const uint64_t roh = RohBytes(w, h, format);
    return roh + roh / 512 + 32 * Zeilen(h) + kKopf + kBlock;
}

uint64_t NeuSchreibenHoechstens(const fs::path& datei, uint64_t alt, int w, int h,
                                TIEPixelFormat format) {
    const DateiFormat* ziel = DateiFormatNachEndung(datei);
    const std::string_view typ = ziel ? ziel->typ : std::string_view("TIFF");
    if (typ == "JPEG") {
        // Same quality, subsampling and metadata as the original.
        if (InhaltTyp(datei) == "JPEG")
            return alt * JpegWachstumProzent(JpegQualitaet(datei)) / 100 + kBlock;
        return 2 * (RohBytes(w, h, ie24RGB) + kKopfNeu) + kBlock;
    }
    const uint64_t metadaten = kKopfNeu - kKopf;
    if (typ == "PNG")  // deflate as in a ZIP TIFF, a filter byte per row, 12 per 8 KiB chunk
        return TiffZipHoechstens(w, h, format) + RohBytes(w, h, format) / 512 + Zeilen(h) +
               metadaten;
    if (typ == "BMP")  // 24 bits, rows padded to 4 bytes
        return RohBytes(w, h, ie24RGB) + 4 * Zeilen(h) + kKopfNeu + kBlock;
    return TiffZipHoechstens(w, h, format) + metadaten;
}

ZurueckschreibBedarf ZurueckschreibBedarfSchaetzen(const std::vector<std::string>& files, int w,
                                                   int h, TIEPixelFormat format, bool sicherung) {
    ZurueckschreibBedarf z;
    for (const std::string& f : files) {
        std::error_code ec;
        const uint64_t alt = fs::file_size(f, ec);
        if (ec) continue;
        const uint64_t neu = NeuSchreibenHoechstens(f, alt, w, h, format);
        if (neu > alt) z.wachstum += neu - alt;
        z.temporaer = std::max(z.temporaer, neu);
        if (sicherung) z.wachstum += alt + kBlock;
    }
    return z;
}

uint64_t LaufBedarf(const ZurueckschreibBedarf& z, uint64_t ergebnisse, int n) {
    // log.txt while the run goes, then log.rtf: a few lines per image.
    const uint64_t protokoll =
        (uint64_t{32} << 10) + (uint64_t{2} << 10) * static_cast<uint64_t>(n > 0 ? n : 0);
    return z.wachstum + std::max(z.temporaer, ergebnisse) + protokoll;
}

bool PlatzPruefen(const fs::path& folder, uint64_t bedarf, const std::string& was) {
    const std::optional<uint64_t> frei = FreierPlatz(folder);
    if (!frei || *frei >= bedarf) return true;
    Protokollfettrot("Not enough free disk space in " + folder.string() + " for " + was +
                     ": about " + std::to_string(Megabytes(bedarf)) + " MB needed, " +
                     std::to_string(*frei >> 20) + " MB free");
    return false;
}

void setPlatzBedarfBeobachter(PlatzBedarfBeobachter neu) {
    std::lock_guard<std::mutex> lock(beobachterMutex);
    beobachter = std::move(neu);
}

void PlatzBedarfMelden(uint64_t bedarf) {
    PlatzBedarfBeobachter b;
    {
        std::lock_guard<std::mutex> lock(beobachterMutex);
        b = beobachter;
    }
    if (b) b(bedarf);
}
