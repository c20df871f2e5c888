/*
 * Shared helpers for the series tests: they write small image files (noise-textured bitmaps, raw
 * PNGs and multi-page TIFFs), read them back as bytes or bitmaps, compare pixels, and search the
 * log's plain text and red runs. SerienUmgebung installs its HeadlessHost as the global host and
 * resets the run state on construction; its destructor removes the host and clears the abort and
 * backup flags. A test therefore creates one before calling any series operation, and the next
 * test starts clean once it goes out of scope.
 */
#pragma once
// Fixtures of the series operation tests: small image files, the log, a recording host.
#include <png.h>
#include <sys/stat.h>
#include <tiffio.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/BrivelGlobals.h"
#include "foundation/BrivelHost.h"
#include "foundation/Farben.h"
#include "foundation/Protokoll.h"
#include "imaging/io/BildDatei.h"
#include "support/HeadlessHost.h"
#include "support/Laufzustand.h"
#include "support/TestSupport.h"

namespace serien_test {

namespace fs = std::filesystem;

// Reads the whole file. If it cannot be opened, the stream delivers nothing and the vector is
// empty.
inline std::vector<uint8_t> Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A copy of a sample file that the series may rewrite (the samples are read-only).
inline void Kopieren(const fs::path& quelle, const fs::path& ziel) {
    fs::copy_file(quelle, ziel);
    // The copy keeps the sample's read-only mode, so owner write is added to let a series rewrite
    // it.
    fs::permissions(ziel, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
}

inline void Schreiben(const fs::path& p, const std::string& inhalt) {
    std::ofstream(p, std::ios::binary) << inhalt;
}

// Value noise: random levels on an 8-pixel grid, interpolated between; aperiodic, so the
// alignment searches find one answer.
inline int Rauschen(int u, int v) {
    auto stufe = [](int i, int j) {
        // Hashes a grid corner into a level 0..255. The same corner always gives the same level,
        // so neighbouring tiles meet without seams.
        uint32_t h = static_cast<uint32_t>(i) * 73856093u ^ static_cast<uint32_t>(j) * 19349663u;
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        h ^= h >> 15;
        return static_cast<int>(h & 255);
    };
    // Floor division, since C++ truncates toward zero: for u = -1, (u - 7) / 8 = -1 rather than 0,
    // so fx = u - 8 * i stays within 0..7.
    const int i = u >= 0 ? u / 8 : (u - 7) / 8, j = v >= 0 ? v / 8 : (v - 7) / 8;
    const int fx = u - 8 * i, fy = v - 8 * j;
    const int oben = stufe(i, j) * (8 - fx) + stufe(i + 1, j) * fx;
    const int unten = stufe(i, j + 1) * (8 - fx) + stufe(i + 1, j + 1) * fx;
    // The weights sum to 64, so the blend stays within 0..255; at fx = fy = 0 it is exactly the
    // corner's level.
    return (oben * (8 - fy) + unten * fy) / 64;
}

// A textured image whose content is shifted by (sx, sy) (positive: right and down).
inline TIEBitmap Muster(int w, int h, TIEPixelFormat f = ie24RGB, int sx = 0, int sy = 0) {
    // Filled in 24-bit RGB and converted to f at the end, so every format carries the same
    // content.
    TIEBitmap b(w, h, ie24RGB);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Sampling at x - sx moves the pattern right: pixel x + sx shows what pixel x shows
            // unshifted.
            const int g = Rauschen(x - sx, y - sy);
            uint8_t* p = b.ScanLine(y) + 3 * x;
            p[0] = static_cast<uint8_t>(g);
            p[1] = static_cast<uint8_t>(255 - g);
            p[2] = static_cast<uint8_t>((g * 3) & 255);
        }
    b.SetPixelFormat(f);
    return b;
}

inline void Speichern(const fs::path& p, const TIEBitmap& b, int quality = 90) {
    std::string fehler;
    SaveOptions o;
    o.jpegQuality = quality;
    // Throwing stops the test at a file it could not write, instead of letting it check stale
    // bytes.
    if (!SaveImageFile(p, b, fehler, o)) throw std::runtime_error(fehler);
}

inline TIEBitmap Laden(const fs::path& p) {
    TIEBitmap b;
    std::string fehler;
    if (!LoadImageFile(p, b, fehler)) throw std::runtime_error(fehler);
    return b;
}

inline bool PixelGleich(const TIEBitmap& a, const TIEBitmap& b) {
    // The format is compared as well, since identical bytes under different formats are different
    // pixels.
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat())
        return false;
    for (int y = 0; y < a.Height(); ++y)
        if (std::memcmp(a.ScanLine(y), b.ScanLine(y), a.RowLen()) != 0) return false;
    return true;
}

inline void RgbaPng(const fs::path& p) {
    FILE* f = fopen(p.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    // A 4 by 4 RGBA image with 8 bits per channel, so each row is 16 bytes of 0x80, alpha
    // included.
    png_set_IHDR(png, info, 4, 4, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(16, 0x80);
    for (int y = 0; y < 4; ++y) png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    fclose(f);
}

// A TIFF of `seiten` pages; photometric 5 (separated) makes it CMYK.
inline void Tiff(const fs::path& p, int photometric, int samples, int seiten = 1) {
    TIFF* t = TIFFOpen(p.c_str(), "w");
    for (int s = 0; s < seiten; ++s) {
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 4);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, 4);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        std::vector<uint8_t> row(4 * samples, 0x40);
        // With contiguous planar config, one scanline holds all samples of the row, so the sample
        // argument is 0.
        for (int y = 0; y < 4; ++y) TIFFWriteScanline(t, row.data(), y, 0);
        // Each call closes one page; the loop writes seiten pages.
        TIFFWriteDirectory(t);
    }
    TIFFClose(t);
}

inline std::string LogText() { return ProtokollRichEd().PlainText(); }

inline std::vector<std::string> RoteZeilen() {
    std::vector<std::string> out;
    // Each red run becomes one entry, so RoteZeilen().size() counts red runs.
    for (const LogRun& r : ProtokollRichEd().Runs())
        if (r.color == clRed) out.push_back(r.text);
    return out;
}

inline bool LogHat(const std::string& text) { return LogText().find(text) != std::string::npos; }

// Installs a recording host and resets the run state; undone at the end of the test.
struct SerienUmgebung {
    HeadlessHost host;
    brivel_test::TempDir dir;
    SerienUmgebung() {
        setBrivelHost(&host);
        brivel_test::LaufzustandZuruecksetzen();
        Einzug0();
    }
    ~SerienUmgebung() {
        setBrivelHost(nullptr);
        // Clears the flags tests set, so a failing test cannot leave the next one aborted or
        // backing up.
        flagb_abbruch = false;
        gflag_AutomaticBackup = false;
    }
    // Paths inside the test's temporary folder, as in u / "a.png".
    fs::path operator/(const std::string& name) const { return dir / name; }
};

}  // namespace serien_test
