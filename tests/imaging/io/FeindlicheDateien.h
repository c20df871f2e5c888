#pragma once
// A corpus of hostile image files made in code: truncations, a JPEG cut with an end marker
// appended, forged headers claiming huge images or tiles, tiny palette and 4-bit TIFFs, small
// G4, LZW, zstd and LZMA data under huge headers, strips or tiles sharing one piece,
// damaged strips, a FIFO, a sparse large file, an unreadable file and a folder. Shared by
// the test that expects each to be refused and the benchmark that measures the refusals.
#include <png.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <turbojpeg.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "../../../fuzz/SeedKorpus.h"
#include "imaging/io/BildDatei.h"

namespace feindlich {

namespace fs = std::filesystem;

struct Fall {
    std::string name;        // file name in the corpus folder
    std::string erwartet;    // text the refusal must contain
    bool alsNutzer = false;  // load as an unprivileged user (root reads any file)
};

inline std::vector<uint8_t> lesen(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void schreiben(const fs::path& p, const std::vector<uint8_t>& b) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// A w x h colour JPEG of busy content (4:2:0).
inline std::vector<uint8_t> jpeg(int w, int h) {
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    uint32_t v = 12345;
    for (auto& s : rgb) {
        v = v * 1664525u + 1013904223u;
        s = static_cast<uint8_t>(v >> 24);
    }
    tjhandle tj = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    tjCompress2(tj, rgb.data(), w, w * 3, h, TJPF_RGB, &out, &size, TJSAMP_420, 90, 0);
    std::vector<uint8_t> bytes(out, out + size);
    tjFree(out);
    tjDestroy(tj);
    return bytes;
}

// The first half of a JPEG with an end-of-image marker appended.
inline std::vector<uint8_t> halbMitEnde(std::vector<uint8_t> b) {
    b.resize(b.size() / 2);
    b.push_back(0xFF);
    b.push_back(0xD9);
    return b;
}

// Sets the size in a JPEG's baseline frame header.
inline std::vector<uint8_t> jpegGroesse(std::vector<uint8_t> b, int w, int h) {
    for (size_t i = 2; i + 9 < b.size(); ++i)
        if (b[i] == 0xFF && b[i + 1] == 0xC0) {
            b[i + 5] = static_cast<uint8_t>(h >> 8);
            b[i + 6] = static_cast<uint8_t>(h);
            b[i + 7] = static_cast<uint8_t>(w >> 8);
            b[i + 8] = static_cast<uint8_t>(w);
            break;
        }
    return b;
}

// A small PNG whose header claims w x h (the header's checksum fixed).
inline std::vector<uint8_t> pngRiesig(const fs::path& tmp, uint32_t w, uint32_t h) {
    std::string err;
    TIEBitmap b(16, 16, ie24RGB);
    b.Fill(0x102030);
    SaveImageFile(tmp, b, err);
    std::vector<uint8_t> bytes = lesen(tmp);
    fs::remove(tmp);
    uint8_t* ihdr = bytes.data() + 16;  // after signature, length, "IHDR"
    for (int i = 0; i < 4; ++i) {
        ihdr[i] = static_cast<uint8_t>(w >> (24 - 8 * i));
        ihdr[4 + i] = static_cast<uint8_t>(h >> (24 - 8 * i));
    }
    const uLong crc = crc32(0, bytes.data() + 12, 17);
    for (int i = 0; i < 4; ++i) bytes[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    return bytes;
}

// A TIFF header of w x h claiming the given layout, with one raw strip (or tile) of data.
struct TiffKopf {
    uint32_t w, h;
    uint16_t bps, spp, photometric, compression;
    uint32_t tile;  // tile side, 0 for strips
};

inline void tiffGefaelscht(const fs::path& p, const TiffKopf& k, const std::vector<uint8_t>& raw) {
    TIFF* t = TIFFOpen(p.c_str(), "w");
    if (!t) return;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, k.w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, k.h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, k.bps);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, k.spp);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, k.photometric);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, k.compression);
    if (k.photometric == PHOTOMETRIC_PALETTE) {
        std::vector<uint16_t> map(size_t{1} << k.bps, 0x7777);
        TIFFSetField(t, TIFFTAG_COLORMAP, map.data(), map.data(), map.data());
    }
    if (k.tile) {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, k.tile);
        TIFFSetField(t, TIFFTAG_TILELENGTH, k.tile);
        if (!raw.empty()) TIFFWriteRawTile(t, 0, const_cast<uint8_t*>(raw.data()), raw.size());
    } else {
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, k.h);
        if (!raw.empty()) TIFFWriteRawStrip(t, 0, const_cast<uint8_t*>(raw.data()), raw.size());
    }
    TIFFWriteDirectory(t);
    TIFFClose(t);
}

// The single strip of a w x h image of zeros as libtiff's codec packs it.
inline std::vector<uint8_t> gepackt(const fs::path& tmp, uint16_t compression, uint16_t bps,
                                    uint16_t spp, uint32_t w, uint32_t h) {
    std::vector<uint8_t> raw;
    if (!TIFFIsCODECConfigured(compression)) return raw;
    TIFF* t = TIFFOpen(tmp.c_str(), "w");
    if (!t) return raw;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bps);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, spp == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
    std::vector<uint8_t> row(static_cast<size_t>(TIFFScanlineSize(t)), 0);
    for (uint32_t y = 0; y < h; ++y) TIFFWriteScanline(t, row.data(), y, 0);
    TIFFClose(t);
    t = TIFFOpen(tmp.c_str(), "r");
    if (t) {
        raw.resize(static_cast<size_t>(TIFFRawStripSize(t, 0)));
        TIFFReadRawStrip(t, 0, raw.data(), static_cast<tmsize_t>(raw.size()));
        TIFFClose(t);
    }
    fs::remove(tmp);
    return raw;
}

// A valid 64 x 64 LZW TIFF whose single strip is cut to a third of its bytes.
inline void lzwGekuerzt(const fs::path& p) {
    const fs::path whole = p.string() + ".whole";
    {
        TIFF* t = TIFFOpen(whole.c_str(), "w");
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 64);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, 64);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 64);
        std::vector<uint8_t> row(64);
        for (uint32_t y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) row[x] = static_cast<uint8_t>((x * 7 + y * 13) ^ (x * y));
            TIFFWriteScanline(t, row.data(), y, 0);
        }
        TIFFClose(t);
    }
    TIFF* t = TIFFOpen(whole.c_str(), "r");
    std::vector<uint8_t> raw(static_cast<size_t>(TIFFRawStripSize(t, 0)));
    TIFFReadRawStrip(t, 0, raw.data(), static_cast<tmsize_t>(raw.size()));
    TIFFClose(t);
    fs::remove(whole);
    raw.resize(raw.size() / 3);
    tiffGefaelscht(p, {64, 64, 8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW, 0}, raw);
}

// Builds the corpus in dir; pcb is a real series frame (skipped when missing).
inline std::vector<Fall> erzeugen(const fs::path& dir, const fs::path& pcb) {
    std::vector<Fall> f;
    std::string err;
    const std::vector<uint8_t> j = jpeg(320, 240);
    auto cut = [](std::vector<uint8_t> b, double part) {
        b.resize(static_cast<size_t>(b.size() * part));
        return b;
    };
    schreiben(dir / "cut30.jpg", cut(j, 0.3));
    f.push_back({"cut30.jpg", "JPEG error"});
    schreiben(dir / "cut_ffd9.jpg", halbMitEnde(j));
    f.push_back({"cut_ffd9.jpg", "JPEG error"});
    if (fs::exists(pcb)) {
        schreiben(dir / "pcb_cut_ffd9.jpg", halbMitEnde(lesen(pcb)));
        f.push_back({"pcb_cut_ffd9.jpg", "JPEG error"});
    }
    schreiben(dir / "huge_claim.jpg", jpegGroesse(jpeg(16, 16), 32767, 32767));
    f.push_back({"huge_claim.jpg", "more densely"});
    schreiben(dir / "huge_claim.png", pngRiesig(dir / "tmp.png", 30000, 30000));
    f.push_back({"huge_claim.png", "more densely"});

    TIEBitmap b(64, 48, ie48RGB);
    b.Fill(0x336699);
    SaveImageFile(dir / "whole.tif", b, err);
    SaveImageFile(dir / "whole.png", b, err);
    schreiben(dir / "cut50.tif", cut(lesen(dir / "whole.tif"), 0.5));
    f.push_back({"cut50.tif", "TIFF error"});
    schreiben(dir / "cut60.png", cut(lesen(dir / "whole.png"), 0.6));
    f.push_back({"cut60.png", "PNG error"});
    fs::remove(dir / "whole.tif");
    fs::remove(dir / "whole.png");

    tiffGefaelscht(dir / "huge_tiles.tif",
                   {32768, 32767, 8, 3, PHOTOMETRIC_RGB, COMPRESSION_ADOBE_DEFLATE, 65536},
                   seed_korpus::nullenDeflate(64));
    f.push_back({"huge_tiles.tif", "tile size"});
    tiffGefaelscht(dir / "huge_deflate16.tif",
                   {32768, 32767, 16, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_ADOBE_DEFLATE, 0},
                   seed_korpus::nullenDeflate(4096));
    f.push_back({"huge_deflate16.tif", "more densely"});
    tiffGefaelscht(dir / "huge_palette.tif",
                   {32768, 32767, 8, 1, PHOTOMETRIC_PALETTE, COMPRESSION_ADOBE_DEFLATE, 0},
                   seed_korpus::nullenDeflate(4096));
    f.push_back({"huge_palette.tif", "more densely"});
    tiffGefaelscht(dir / "huge_grey4.tif",
                   {32768, 32767, 4, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_ADOBE_DEFLATE, 0},
                   seed_korpus::nullenDeflate(4096));
    f.push_back({"huge_grey4.tif", "more densely"});
    // Strips or tiles that all point at the same few bytes: 16,000 one-row strips of a
    // 16000 x 16000 RGB16 image on one compressed row (128 KB; 260 KB at 32767 x 32767), 2,209
    // tiles of a 12000 x 12000 one on one compressed tile (18 KB), the strips again with every
    // second a byte later.
    schreiben(dir / "overlap_strips.tif", seed_korpus::tiffGeteilt(16000, 16000, 16, 3, 0, 1));
    f.push_back({"overlap_strips.tif", "more densely"});
    schreiben(dir / "overlap_strips_32767.tif",
              seed_korpus::tiffGeteilt(32767, 32767, 16, 3, 0, 1));
    f.push_back({"overlap_strips_32767.tif", "more densely"});
    schreiben(dir / "overlap_tiles.tif", seed_korpus::tiffGeteilt(12000, 12000, 16, 3, 256, 0));
    f.push_back({"overlap_tiles.tif", "more densely"});
    schreiben(dir / "overlap_unordered.tif",
              seed_korpus::tiffGeteilt(16000, 16000, 16, 3, 0, 1, true));
    f.push_back({"overlap_unordered.tif", "more densely"});
    // Codecs whose data can claim far more than the image holds: a blank G4 row takes one
    // bit, so 4 KB code 32,768 rows, not the 131,072 claimed; the others are a small image of
    // zeros under a header claiming 32768 x 32767.
    {
        std::vector<uint8_t> g4(4096, 0xFF);                   // 32768 blank rows
        for (uint8_t e : {0x00, 0x10, 0x01}) g4.push_back(e);  // end of block
        tiffGefaelscht(dir / "g4_rows_missing.tif",
                       {8192, 131072, 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4, 0}, g4);
        f.push_back({"g4_rows_missing.tif", "more densely"});
    }
    struct Gross {
        const char* name;
        uint16_t compression, bps, spp, photometric;
    };
    for (const Gross& g :
         {Gross{"lzw_palette.tif", COMPRESSION_LZW, 8, 1, PHOTOMETRIC_PALETTE},
          Gross{"zstd_rgb16.tif", COMPRESSION_ZSTD, 16, 3, PHOTOMETRIC_RGB},
          Gross{"lzma_grey16.tif", COMPRESSION_LZMA, 16, 1, PHOTOMETRIC_MINISBLACK}}) {
        const auto raw = gepackt(dir / "tmp.tif", g.compression, g.bps, g.spp, 2048, 2048);
        if (raw.empty()) continue;  // codec not in this libtiff
        tiffGefaelscht(dir / g.name, {32768, 32767, g.bps, g.spp, g.photometric, g.compression, 0},
                       raw);
        f.push_back({g.name, "more densely"});
    }
    // A 1-bit palette image goes through the RGBA reader, which takes 4 bytes a pixel: the
    // strip could hold the file's bits, not what the reader allocates.
    {
        std::vector<uint8_t> raw(100000);
        uint32_t v = 99;
        for (auto& b : raw) b = static_cast<uint8_t>((v = v * 1664525u + 1013904223u) >> 24);
        tiffGefaelscht(dir / "rgba_palette1.tif",
                       {16384, 16384, 1, 1, PHOTOMETRIC_PALETTE, COMPRESSION_LZW, 0}, raw);
        f.push_back({"rgba_palette1.tif", "more densely"});
    }
    lzwGekuerzt(dir / "lzw_cut.tif");
    f.push_back({"lzw_cut.tif", "TIFF error"});

    ::mkfifo((dir / "fifo.jpg").c_str(), 0644);
    f.push_back({"fifo.jpg", "not a regular file"});
    {
        std::ofstream((dir / "sparse.tif").string()) << "II*";
        fs::resize_file(dir / "sparse.tif", uint64_t{3} << 30);
    }
    f.push_back({"sparse.tif", "too large"});
    fs::create_directory(dir / "folder.png");
    f.push_back({"folder.png", "folder"});
    schreiben(dir / "unreadable.jpg", j);
    ::chmod((dir / "unreadable.jpg").c_str(), 0);
    f.push_back({"unreadable.jpg", "permission denied", true});
    return f;
}

// Loads the file, as user "nobody" in a child process when asked and running as root.
// Returns whether it loaded and the error message.
inline std::pair<bool, std::string> laden(const fs::path& p, bool alsNutzer) {
    if (!alsNutzer || ::geteuid() != 0) {
        TIEBitmap bmp;
        std::string err;
        const bool ok = LoadImageFile(p, bmp, err);
        return {ok, err};
    }
    int fds[2];
    if (::pipe(fds) != 0) return {false, "pipe failed"};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const passwd* nobody = ::getpwnam("nobody");
        const uid_t uid = nobody ? nobody->pw_uid : 65534;
        const gid_t gid = nobody ? nobody->pw_gid : 65534;
        if (::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(3);
        TIEBitmap bmp;
        std::string err;
        const bool ok = LoadImageFile(p, bmp, err);
        const std::string out = std::string(ok ? "1" : "0") + err;
        if (::write(fds[1], out.data(), out.size()) < 0) ::_exit(4);
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string out;
    char buf[512];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        out.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (out.empty()) return {false, ""};
    return {out[0] == '1', out.substr(1)};
}

}  // namespace feindlich
