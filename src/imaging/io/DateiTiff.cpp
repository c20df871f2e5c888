/*
 * Reads TIFF images with libtiff, either from memory or from a descriptor, and writes them to a
 * file or to a memory buffer. Each handle gets a TiffMeldungen through optionen, so errors and
 * data warnings are collected instead of printed. tiffLesen maps the file's tags to a bitmap
 * format and fills info. When pixels are wanted, it checks the strip or tile table with
 * datenPruefen before allocating, then decodes through strips, rows, tiles or libtiff's RGBA
 * reader; a data warning recorded meanwhile still fails the load. Writing sets the tags in
 * tiffFuellen, writes raw strips (uncompressed, or deflated in parallel) and then the directory.
 */
#include "imaging/io/DateiTiff.h"

#include <fcntl.h>
#include <libdeflate.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/TThreadPool.h"
#include "imaging/io/DateiGemeinsam.h"

namespace {

// Deflate level of ZIP strips (libdeflate's 6: zlib's default size at about twice its speed).
constexpr int kZipStufe = 6;

// Largest strip or tile decoded in one piece, and the largest side of a tile.
constexpr uint64_t kStueckMax = uint64_t{64} << 20;
// datenPruefen refuses tiles with a side above this or a size above kStueckMax. Strips above
// kStueckMax are read row by row instead.
constexpr uint32_t kKachelSeiteMax = 16384;

// Per-handle error state; libtiff's own stderr output is never used.
struct TiffMeldungen {
    // Only the first error is kept; grund puts it into messages.
    std::string fehler;
    int fehlerErrno = 0;       // errno when the first error was reported (failed writes)
    // Set by tiffWarnung. tiffLesen fails the load when it is set after decoding, even though the
    // read calls themselves succeeded.
    std::string datenWarnung;  // first warning that some pixels were made up
};

std::string meldung(const char* module, const char* fmt, va_list ap) {
    char buf[512];
    // Longer messages are cut at 511 characters.
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    return module && *module ? std::string(module) + ": " + buf : std::string(buf);
}

int tiffFehler(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
    // errno is saved before formatting can change it, so a failed write keeps its cause.
    const int err = errno;
    auto* m = static_cast<TiffMeldungen*>(user);
    if (m && m->fehler.empty()) {
        m->fehler = meldung(module, fmt, ap);
        m->fehlerErrno = err;
    }
    // Returning 1 keeps libtiff from passing the message on to its global handlers.
    return 1;
}

// Warnings of the codecs and of the strip and tile tables mean damaged image data that
// libtiff patched over (a strip without its end code, guessed byte counts, ...).
bool datenWarnung(const std::string& module, const std::string& text) {
    // Module names are matched as substrings, so any module containing "Decode" counts. Texts
    // naming the offset or byte-count tables count too.
    for (const char* m : {"Decode", "JPEG", "TIFFFill", "TIFFReadEncoded", "TIFFReadRaw",
                          "TIFFReadTile", "TIFFReadScanline", "TIFFReadRGBA"})
        if (module.find(m) != std::string::npos) return true;
    for (const char* t : {"ByteCounts", "StripOffsets", "TileOffsets"})
        if (text.find(t) != std::string::npos) return true;
    return false;
}

int tiffWarnung(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
    auto* m = static_cast<TiffMeldungen*>(user);
    if (m && m->datenWarnung.empty()) {
        const std::string text = meldung(module, fmt, ap);
        // Warnings of other kinds are ignored.
        if (datenWarnung(module ? module : "", text)) m->datenWarnung = text;
    }
    return 1;
}

// A file in memory, read through libtiff's client procedures.
struct TiffSpeicher {
    const uint8_t* data;
    toff_t size;
    toff_t pos = 0;
};

// Reads at most what is left after pos. At or past the end it gives 0, which libtiff takes as a
// short read.
tmsize_t memLesen(thandle_t h, void* buf, tmsize_t n) {
    auto* m = static_cast<TiffSpeicher*>(h);
    if (n <= 0 || m->pos >= m->size) return 0;
    const toff_t k = std::min<toff_t>(static_cast<toff_t>(n), m->size - m->pos);
    std::memcpy(buf, m->data + m->pos, k);
    m->pos += k;
    return static_cast<tmsize_t>(k);
}
// Read-only handle: nothing is ever written.
tmsize_t memSchreiben(thandle_t, void*, tmsize_t) { return 0; }
toff_t memSuchen(thandle_t h, toff_t off, int whence) {
    auto* m = static_cast<TiffSpeicher*>(h);
    // A seek may go past the end. The overflow check returns -1 instead of letting the position
    // wrap.
    toff_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? m->size : 0;
    if (off > std::numeric_limits<toff_t>::max() - base) return static_cast<toff_t>(-1);
    m->pos = base + off;
    return m->pos;
}
// The bytes belong to the caller, so closing and unmapping free nothing.
int memSchliessen(thandle_t) { return 0; }
toff_t memGroesse(thandle_t h) { return static_cast<TiffSpeicher*>(h)->size; }
// Offers the buffer itself as a mapping, so libtiff can read pieces in place.
int memAbbilden(thandle_t h, void** base, toff_t* size) {
    auto* m = static_cast<TiffSpeicher*>(h);
    *base = const_cast<uint8_t*>(m->data);
    *size = m->size;
    return 1;
}
void memFreigeben(thandle_t, void*, toff_t) {}

struct TiffSchliessen {
    void operator()(TIFF* t) const noexcept { TIFFClose(t); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffSchliessen>;

// Each handler gets m as its user pointer, so m must outlive the handle. The caller frees the
// options right after opening.
TIFFOpenOptions* optionen(TiffMeldungen& m) {
    TIFFOpenOptions* o = TIFFOpenOptionsAlloc();
    if (!o) return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(o, tiffFehler, &m);
    TIFFOpenOptionsSetWarningHandlerExtR(o, tiffWarnung, &m);
    // No allocation of libtiff needs more than a strip or tile piece and its tables.
    TIFFOpenOptionsSetMaxSingleMemAlloc(o, static_cast<tmsize_t>(4 * kStueckMax));
    return o;
}

// The fallback text is used only when libtiff reported nothing.
std::string grund(const TiffMeldungen& m, const char* fallback) {
    return "TIFF error: " + (m.fehler.empty() ? std::string(fallback) : m.fehler);
}

// Decoded bytes the codec packs at most into one byte of the file: at least what libtiff's
// own encoder reaches on a flat image in one strip (LZW 1350 : 1, deflate 1029 : 1, zstd
// 32653 : 1 in 128 KB blocks of 4 bytes, LZMA 6834 : 1, lossless WebP 104153 : 1, JBIG
// 252281 : 1 at 32767 x 32767). The fax coders need one bit a row at least, so their bound is
// the bits of a row. LERC codes a constant image in 70 bytes at any size: it keeps a bound
// of real content.
uint64_t hoechsteRate(uint16_t compression, uint64_t rowBytes) {
    switch (compression) {
        case COMPRESSION_NONE:
            return 1;
        case COMPRESSION_PACKBITS:  // 128 bytes from a run of 2
            return 64;
        case COMPRESSION_THUNDERSCAN:
        case COMPRESSION_NEXT:
            return 128;
        case COMPRESSION_CCITTRLE:  // one-dimensional: a blank row of w pixels in ~w / 170 bytes
        case COMPRESSION_CCITTRLEW:
        case COMPRESSION_SGILOG:
        case COMPRESSION_SGILOG24:
            return 256;
        case COMPRESSION_LZW:
            return 1400;
        case COMPRESSION_DEFLATE:
        case COMPRESSION_ADOBE_DEFLATE:
            return 1040;
        case COMPRESSION_JPEG:
        case COMPRESSION_OJPEG:
            return 1536;
        case COMPRESSION_CCITTFAX3:
        case COMPRESSION_CCITTFAX4:
            // Rows of 1000 bytes give 8000; narrower rows keep 2048.
            return std::max<uint64_t>(2048, 8 * rowBytes);
        case COMPRESSION_ZSTD:
            return 32768;
        case COMPRESSION_LZMA:
            return 8192;
        case COMPRESSION_PIXARLOG:
        case COMPRESSION_LERC:
            return 2048;
        case COMPRESSION_WEBP:
            return 131072;
        case COMPRESSION_JBIG:  // bilevel only: 128 MB at most under the pixel limit
            return uint64_t{1} << 20;
        default:  // a codec not known here: no more than run-length coding gives
            return 64;
    }
}

// Bytes of the file the n strips or tiles cover together, bytes that several share counted
// once (the table is known to be readable). Pieces in file order (the usual layout, also all
// at one offset) are merged as they come; a table out of order is sorted first.
uint64_t ueberdeckteBytes(TIFF* tif, uint32_t n) {
    // hinzu adds only the part of [anfang, bis) that lies past the highest end so far, which is
    // right only when pieces come in rising start order. Pieces [0,100) and [50,150) give 100 + 50
    // = 150; three pieces at [10,110) give 100.
    uint64_t summe = 0, ende = 0;
    const auto hinzu = [&](uint64_t anfang, uint64_t bis) {
        if (bis <= ende) return;
        summe += bis - std::max(anfang, ende);
        ende = bis;
    };
    uint64_t letzter = 0;
    bool geordnet = true;
    // The first pass stops at the first offset lower than the one before it; its partial sum is
    // then dropped.
    for (uint32_t i = 0; i < n && geordnet; ++i) {
        const uint64_t off = TIFFGetStrileOffset(tif, i), cnt = TIFFGetStrileByteCount(tif, i);
        // Empty pieces are skipped and do not break the order.
        if (cnt == 0) continue;
        geordnet = off >= letzter;
        letzter = off;
        hinzu(off, off + cnt);
    }
    if (geordnet) return summe;
    std::vector<std::pair<uint64_t, uint64_t>> stuecke;
    stuecke.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        const uint64_t off = TIFFGetStrileOffset(tif, i), cnt = TIFFGetStrileByteCount(tif, i);
        if (cnt > 0) stuecke.emplace_back(off, off + cnt);
    }
    // Sorting by start makes the merge of the first pass valid for any table.
    std::sort(stuecke.begin(), stuecke.end());
    summe = ende = 0;
    for (const auto& [anfang, bis] : stuecke) hinzu(anfang, bis);
    return summe;
}

// Copies channel samples of one row: in[x * inStride] -> out[x * outStride], inverted on request.
template <class T>
void kanalKopieren(const T* in, int inStride, T* out, int outStride, int w, bool invert) {
    // For unsigned samples ~v is the maximum minus v, so an 8-bit 0 becomes 255.
    if (invert) {
        for (int x = 0; x < w; ++x) out[x * outStride] = static_cast<T>(~in[x * inStride]);
    } else {
        for (int x = 0; x < w; ++x) out[x * outStride] = in[x * inStride];
    }
}

// How the file's samples map to the bitmap.
struct TiffLayout {
    int w = 0, h = 0;
    int bps = 0, spp = 0;
    bool separate = false;
    bool invert = false;  // min-is-white grey
    bool rgba = false;    // read through libtiff's RGBA reader
    uint16_t compression = COMPRESSION_NONE;
    TIEPixelFormat format = ienull;

    // Bytes of one row within one plane, rounded up to whole bytes. Width 10 at 1 bit gives 2;
    // width 100 of contiguous 8-bit RGB gives 300.
    uint64_t planeRowBytes() const {
        return (static_cast<uint64_t>(w) * bps * (separate ? 1 : spp) + 7) / 8;
    }
};

// Why the bitmap of this layout does not hold the file whole; "" when it does.
std::string nichtVerlustfrei(TIFF* tif, const TiffLayout& L, uint16_t sampleFormat,
                             uint16_t photometric) {
    // The checks run in this order, and the first that applies names the loss. A file read through
    // the RGBA reader reports only that.
    if (L.rgba)
        return "samples converted to 8-bit RGB (" + std::to_string(L.spp) + " x " +
               std::to_string(L.bps) + " bit, sample format " + std::to_string(sampleFormat) +
               ", photometric " + std::to_string(photometric) + ")";
    // ie32f holds float samples, so only it may have a sample format other than unsigned.
    if (sampleFormat != SAMPLEFORMAT_UINT && L.format != ie32f)
        return "sample format " + std::to_string(sampleFormat);
    const int kanaele = (L.format == ie24RGB || L.format == ie48RGB) ? 3 : 1;
    // The readers skip extra samples, such as alpha.
    if (L.spp != kanaele) return "an alpha or extra channel";
    // Only the first page is read, so any further directories are lost.
    if (!TIFFLastDirectory(tif)) return "more than one page";
    return {};
}

// Checks the strip or tile tables against the file before any pixel memory is taken: every
// piece lies inside the file, and the pieces together can plausibly hold the image.
bool datenPruefen(TIFF* tif, const TiffLayout& L, uint64_t fileSize, std::string& reason) {
    const bool tiled = TIFFIsTiled(tif);
    const char* was = tiled ? "tile" : "strip";
    if (tiled) {
        uint32_t tw = 0, th = 0;
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
        const tmsize_t tileSize = TIFFTileSize(tif);
        // kachelnLesen's band buffer holds planeRowBytes times the tile height, so that product is
        // bounded as well as the tile itself.
        if (tw == 0 || th == 0 || tw > kKachelSeiteMax || th > kKachelSeiteMax || tileSize <= 0 ||
            static_cast<uint64_t>(tileSize) > kStueckMax ||
            L.planeRowBytes() * th > 4 * kStueckMax) {
            reason = "TIFF error: implausible tile size (" + std::to_string(tw) + " x " +
                     std::to_string(th) + ")";
            return false;
        }
    }
    const uint32_t n = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    // A table with more pieces than the file has bytes is refused. This also bounds the loop over
    // the table by the file size.
    if (n == 0 || n > fileSize) {
        reason = std::string("TIFF error: the file cannot hold its ") + std::to_string(n) + " " +
                 was + "s";
        return false;
    }
    for (uint32_t i = 0; i < n; ++i) {
        int err = 0;
        const uint64_t off = TIFFGetStrileOffsetWithErr(tif, i, &err);
        // The byte count is fetched only when the offset came without error.
        const uint64_t cnt = err ? 0 : TIFFGetStrileByteCountWithErr(tif, i, &err);
        if (err) {
            reason = std::string("TIFF error: the ") + was + " table is damaged";
            return false;
        }
        // Written so no sum can overflow: off must lie in the file and cnt must fit in what
        // follows it. Empty pieces are not checked.
        if (cnt > 0 && (off > fileSize || cnt > fileSize - off)) {
            reason = std::string("the image data is truncated (") + was + " " + std::to_string(i) +
                     " ends past the end of the file)";
            return false;
        }
    }
    // Separate planes multiply by the sample count, since planeRowBytes covers one sample. For
    // width 100, 8-bit separate RGB gives 100 * h * 3.
    uint64_t decoded = L.planeRowBytes() * static_cast<uint64_t>(L.h) *
                       static_cast<uint64_t>(L.separate ? L.spp : 1);
    // The RGBA reader costs 4 bytes a pixel, whatever the file's samples are.
    if (L.rgba) decoded = std::max(decoded, static_cast<uint64_t>(L.w) * L.h * 4);
    // Pieces may share bytes (a forged table points them all at one): count what they cover.
    return DateiDatenPlausibel(L.w, L.h, decoded, ueberdeckteBytes(tif, n),
                               hoechsteRate(L.compression, L.planeRowBytes()), reason);
}

// Writes one row of raw file samples into bitmap row y. plane < 0: interleaved samples of
// all channels; otherwise only the samples of that channel.
void zeileUebernehmen(const TiffLayout& L, const uint8_t* raw, TIEBitmap& bmp, int y, int plane) {
    // Only the first three channels of colour and the first of grey reach the bitmap. In
    // interleaved data, inStride steps over any further samples.
    const int channels = (L.format == ie24RGB || L.format == ie48RGB) ? 3 : 1;
    const int inStride = plane < 0 ? L.spp : 1;
    uint8_t* out = bmp.ScanLine(y);
    if (L.format == ie1g) {
        // 1-bit rows are copied bytewise and inverted for min-is-white. Bits past the width in the
        // last byte are cleared, so width 10 keeps only the top two bits of byte 1.
        const int bytes = (L.w + 7) / 8;
        for (int i = 0; i < bytes; ++i) out[i] = L.invert ? static_cast<uint8_t>(~raw[i]) : raw[i];
        if (L.w % 8) out[bytes - 1] &= static_cast<uint8_t>(0xFF << (8 - L.w % 8));
        return;
    }
    for (int c = 0; c < channels; ++c) {
        // A separate plane carries one channel. Only that channel is written, and its samples lie
        // side by side (stride 1, offset 0).
        if (plane >= 0 && plane != c) continue;
        const int inOff = plane < 0 ? c : 0;
        switch (L.format) {
            case ie8g:
                kanalKopieren(raw + inOff, inStride, out, 1, L.w, L.invert);
                break;
            case ie16g:
                kanalKopieren(reinterpret_cast<const uint16_t*>(raw) + inOff, inStride,
                              reinterpret_cast<uint16_t*>(out), 1, L.w, L.invert);
                break;
            case ie32f: {
                const float* in = reinterpret_cast<const float*>(raw) + inOff;
                float* o = reinterpret_cast<float*>(out);
                for (int x = 0; x < L.w; ++x) o[x] = in[x * inStride];
                break;
            }
            case ie24RGB:
                // The file's R, G, B go to the bitmap's B, G, R, so channel 0 lands at offset 2.
                kanalKopieren(raw + inOff, inStride, out + (2 - c), 3, L.w, false);
                break;
            case ie48RGB:
                // ie48RGB keeps the file's channel order. 16-bit samples are taken in the byte
                // order libtiff hands them out.
                kanalKopieren(reinterpret_cast<const uint16_t*>(raw) + inOff, inStride,
                              reinterpret_cast<uint16_t*>(out) + c, 3, L.w, false);
                break;
            default:
                break;
        }
    }
}

// Large strips, one row at a time.
bool zeilenLesen(TIFF* tif, const TiffLayout& L, TIEBitmap& bmp, TiffMeldungen& m,
                 std::string& reason) {
    const tmsize_t lineSize = TIFFScanlineSize(tif);
    // zeileUebernehmen reads planeRowBytes from the line, so a shorter scanline is refused.
    if (lineSize <= 0 || static_cast<uint64_t>(lineSize) < L.planeRowBytes()) {
        reason = grund(m, "bad row size");
        return false;
    }
    std::vector<uint8_t> line(static_cast<size_t>(lineSize));
    const int planes = L.separate ? L.spp : 1;
    const int usedPlanes = (L.format == ie24RGB || L.format == ie48RGB) ? std::min(planes, 3) : 1;
    // Each plane's rows are read top to bottom before the next plane starts, so scanline reading
    // only moves forward.
    for (int p = 0; p < usedPlanes; ++p)
        for (int y = 0; y < L.h; ++y) {
            if (TIFFReadScanline(tif, line.data(), static_cast<uint32_t>(y),
                                 static_cast<uint16_t>(p)) < 0) {
                reason = grund(m, "the image data is truncated or damaged");
                return false;
            }
            // plane -1 marks interleaved data.
            zeileUebernehmen(L, line.data(), bmp, y, L.separate ? p : -1);
        }
    return true;
}

bool streifenLesen(TIFF* tif, const TiffLayout& L, TIEBitmap& bmp, TiffMeldungen& m,
                   std::string& reason) {
    uint32_t rps = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rps);
    // A missing or oversized rows-per-strip value means one strip covers the whole plane.
    if (rps == 0 || rps > static_cast<uint32_t>(L.h)) rps = static_cast<uint32_t>(L.h);
    const int planes = L.separate ? L.spp : 1;
    const uint64_t rowBytes =
        (static_cast<uint64_t>(L.w) * L.bps * (L.separate ? 1 : L.spp) + 7) / 8;
    // Height 1000 at 64 rows per strip gives 16 strips per plane. Separate RGB then needs 48
    // strips, plane p starting at strip p * 16.
    const uint32_t stripsPerPlane = (static_cast<uint32_t>(L.h) + rps - 1) / rps;
    if (TIFFNumberOfStrips(tif) < stripsPerPlane * static_cast<uint32_t>(planes)) {
        reason = "TIFF error: strips are missing";
        return false;
    }
    const tmsize_t stripSize = TIFFStripSize(tif);
    // stripSize must hold at least one row as zeileUebernehmen reads it.
    if (stripSize <= 0 || static_cast<uint64_t>(stripSize) < rowBytes) {
        reason = grund(m, "bad strip size");
        return false;
    }
    // Strips above kStueckMax are read row by row instead of being buffered whole.
    if (static_cast<uint64_t>(stripSize) > kStueckMax) return zeilenLesen(tif, L, bmp, m, reason);
    std::vector<uint8_t> buf;
    try {
        buf.resize(static_cast<size_t>(stripSize));
    } catch (...) {
        reason = "not enough memory for a strip";
        return false;
    }
    const int usedPlanes = (L.format == ie24RGB || L.format == ie48RGB) ? std::min(planes, 3) : 1;
    for (uint32_t s = 0; s < stripsPerPlane; ++s) {
        const int y0 = static_cast<int>(s * rps);
        // The last strip of a plane may be shorter: 1000 rows at 64 leave 40 for strip 15.
        const int rows = std::min<int>(static_cast<int>(rps), L.h - y0);
        for (int p = 0; p < usedPlanes; ++p) {
            const tmsize_t got = TIFFReadEncodedStrip(
                tif, s + static_cast<uint32_t>(p) * stripsPerPlane, buf.data(), stripSize);
            // A strip that decodes to fewer bytes than its rows need is damaged. The reason
            // carries libtiff's first error when there is one.
            if (got < 0 || static_cast<uint64_t>(got) < rowBytes * static_cast<uint64_t>(rows)) {
                reason = grund(m, "the image data is truncated or damaged");
                return false;
            }
            for (int r = 0; r < rows; ++r)
                zeileUebernehmen(L, buf.data() + rowBytes * r, bmp, y0 + r, L.separate ? p : -1);
        }
    }
    return true;
}

bool kachelnLesen(TIFF* tif, const TiffLayout& L, TIEBitmap& bmp, TiffMeldungen& m,
                  std::string& reason) {
    uint32_t tw = 0, th = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
    const int planeBits = L.bps * (L.separate ? 1 : L.spp);
    // Tiles are pasted bytewise into a band, so a tile row must be whole bytes: width 256 at 24
    // bits is 768 bytes.
    if (tw == 0 || th == 0 || (static_cast<uint64_t>(tw) * planeBits) % 8 != 0) {
        reason = "TIFF error: bad tile size";
        return false;
    }
    const tmsize_t tileSize = TIFFTileSize(tif);
    const uint64_t tileRow = static_cast<uint64_t>(TIFFTileRowSize(tif));
    const uint64_t rowBytes = (static_cast<uint64_t>(L.w) * planeBits + 7) / 8;
    // Tile rows are read at tileRow steps within the tile buffer, so th of them must fit in
    // tileSize, and each must hold tw samples.
    if (tileSize <= 0 || tileRow * th > static_cast<uint64_t>(tileSize) ||
        tileRow * 8 < static_cast<uint64_t>(tw) * planeBits) {
        reason = grund(m, "bad tile size");
        return false;
    }
    std::vector<uint8_t> tile, band;
    // The band holds one row of tiles across the full image width, for at most th rows, cut to the
    // image height.
    const uint32_t bandRows = std::min<uint32_t>(th, static_cast<uint32_t>(L.h));
    try {
        tile.resize(static_cast<size_t>(tileSize));
        band.resize(static_cast<size_t>(rowBytes * bandRows));
    } catch (...) {
        reason = "not enough memory for a row of tiles";
        return false;
    }
    const int planes = L.separate ? L.spp : 1;
    const int usedPlanes = (L.format == ie24RGB || L.format == ie48RGB) ? std::min(planes, 3) : 1;
    for (uint32_t y0 = 0; y0 < static_cast<uint32_t>(L.h); y0 += th) {
        const uint32_t rows = std::min<uint32_t>(th, static_cast<uint32_t>(L.h) - y0);
        for (int p = 0; p < usedPlanes; ++p) {
            for (uint32_t x0 = 0; x0 < static_cast<uint32_t>(L.w); x0 += tw) {
                // Tiles at the right edge reach past the width. Only cols columns are copied, so
                // the last copy ends exactly at rowBytes.
                const uint32_t cols = std::min<uint32_t>(tw, static_cast<uint32_t>(L.w) - x0);
                const ttile_t t = TIFFComputeTile(tif, x0, y0, 0, static_cast<uint16_t>(p));
                if (TIFFReadEncodedTile(tif, t, tile.data(), tileSize) < 0) {
                    reason = grund(m, "the image data is truncated or damaged");
                    return false;
                }
                // x0 is a multiple of tw, so the offset is exact: the second of the 256-wide
                // 24-bit tiles starts at byte 768.
                const size_t off = static_cast<size_t>(static_cast<uint64_t>(x0) * planeBits / 8);
                const size_t n =
                    static_cast<size_t>((static_cast<uint64_t>(cols) * planeBits + 7) / 8);
                for (uint32_t r = 0; r < rows; ++r)
                    std::memcpy(band.data() + rowBytes * r + off, tile.data() + tileRow * r, n);
            }
            // Once the whole band is assembled, its rows go into the bitmap like strip rows.
            for (uint32_t r = 0; r < rows; ++r)
                zeileUebernehmen(L, band.data() + rowBytes * r, bmp, static_cast<int>(y0 + r),
                                 L.separate ? p : -1);
        }
    }
    return true;
}

// libtiff's generic RGBA reader: every variant it understands, as 8-bit colour, a band of
// rows at a time (rows as stored; the orientation tag is not applied, as in the other readers).
bool rgbaLesen(TIFF* tif, const TiffLayout& L, TIEBitmap& bmp, TiffMeldungen& m,
               std::string& reason) {
    char msg[1024] = {};
    TIFFRGBAImage img{};
    // On failure, libtiff leaves its reason in msg.
    if (!TIFFRGBAImageBegin(&img, tif, 1, msg)) {
        reason = std::string("TIFF error: ") + msg;
        return false;
    }
    img.req_orientation = img.orientation;
    uint32_t band = 0;
    if (TIFFIsTiled(tif)) {
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &band);
    } else {
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &band);
    }
    const uint64_t rowPixels = static_cast<uint64_t>(L.w);
    // The band follows the file's strip or tile height. It is capped so the raster stays within
    // kStueckMax at 4 bytes a pixel, and kept between 1 and h rows: width 10000 allows 1677 rows.
    band = static_cast<uint32_t>(std::clamp<uint64_t>(
        std::min<uint64_t>(band, kStueckMax / 4 / rowPixels), 1, static_cast<uint64_t>(L.h)));
    std::vector<uint32_t> raster;
    try {
        raster.resize(static_cast<size_t>(rowPixels * band));
    } catch (...) {
        TIFFRGBAImageEnd(&img);
        reason = "not enough memory for a strip";
        return false;
    }
    bool ok = true;
    for (uint32_t y0 = 0; ok && y0 < static_cast<uint32_t>(L.h); y0 += band) {
        const uint32_t rows = std::min<uint32_t>(band, static_cast<uint32_t>(L.h) - y0);
        // row_offset selects the rows TIFFRGBAImageGet reads next.
        img.row_offset = static_cast<int>(y0);
        img.col_offset = 0;
        if (!TIFFRGBAImageGet(&img, raster.data(), static_cast<uint32_t>(L.w), rows)) {
            reason = grund(m, "cannot decode this TIFF variant");
            ok = false;
            break;
        }
        for (uint32_t r = 0; r < rows; ++r) {
            const uint32_t* in = raster.data() + static_cast<size_t>(r) * rowPixels;
            uint8_t* out = bmp.ScanLine(static_cast<int>(y0 + r));
            for (int x = 0; x < L.w; ++x) {
                // The packed pixel is split into bytes and stored as B, G, R; alpha is dropped.
                out[3 * x] = static_cast<uint8_t>(TIFFGetB(in[x]));
                out[3 * x + 1] = static_cast<uint8_t>(TIFFGetG(in[x]));
                out[3 * x + 2] = static_cast<uint8_t>(TIFFGetR(in[x]));
            }
        }
    }
    // Reached on success and on failure alike, so the reader's state is always released.
    TIFFRGBAImageEnd(&img);
    return ok;
}

// Rows y0 .. y0 + rows - 1 in the file's sample order (R, G, B for colour).
void streifenFuellen(const TIEBitmap& src, uint32_t y0, uint32_t rows, size_t rowBytes,
                     uint8_t* strip) {
    const int w = src.Width();
    for (uint32_t r = 0; r < rows; ++r) {
        const uint8_t* in = src.ScanLine(static_cast<int>(y0 + r));
        uint8_t* out = strip + rowBytes * r;
        // Only ie24RGB needs its channels swapped; other formats are copied rowBytes at a time.
        if (src.PixelFormat() == ie24RGB) {
            for (int x = 0; x < w; ++x) {  // B, G, R -> R, G, B
                out[3 * x] = in[3 * x + 2];
                out[3 * x + 1] = in[3 * x + 1];
                out[3 * x + 2] = in[3 * x];
            }
        } else {
            std::memcpy(out, in, rowBytes);
        }
    }
}

// Uncompressed strips, written raw (as libtiff's encoder would write them: the file has the
// host's byte and bit order). Rows the bitmap holds in the file's sample order without padding
// go to the file straight from the bitmap.
bool streifenSchreiben(TIFF* tif, const TIEBitmap& src, uint32_t rps, size_t rowBytes) {
    // direkt only when a bitmap row is exactly one file row. Then rowBytes * rows bytes are taken
    // from the strip's first scanline without a copy.
    const bool direkt =
        src.PixelFormat() != ie24RGB && static_cast<size_t>(src.RowLen()) == rowBytes;
    // The scratch strip is needed only when rows must be reordered or unpadded.
    std::vector<uint8_t> strip(direkt ? 0 : rowBytes * rps);
    const auto h = static_cast<uint32_t>(src.Height());
    for (uint32_t y0 = 0; y0 < h; y0 += rps) {
        const uint32_t rows = std::min(rps, h - y0);
        uint8_t* daten = strip.data();
        if (direkt)
            daten = const_cast<uint8_t*>(src.ScanLine(static_cast<int>(y0)));
        else
            streifenFuellen(src, y0, rows, rowBytes, daten);
        // The strip index is y0 / rps, and the last strip may be shorter.
        if (TIFFWriteRawStrip(tif, y0 / rps, daten, static_cast<tmsize_t>(rowBytes * rows)) < 0)
            return false;
    }
    return true;
}

// One deflate compressor per worker thread, kept for its next strips.
struct Kompressor {
    // libdeflate_alloc_compressor may give null; zipStreifenSchreiben checks for that before use.
    libdeflate_compressor* c = libdeflate_alloc_compressor(kZipStufe);
    ~Kompressor() { libdeflate_free_compressor(c); }
};

// ZIP strips: each strip is compressed on its own (a zlib stream, as libtiff writes it) on
// the workers, a batch at a time, and the batch is written in strip order as raw strips.
bool zipStreifenSchreiben(TIFF* tif, const TIEBitmap& src, uint32_t rps, size_t rowBytes) {
    const auto h = static_cast<uint32_t>(src.Height());
    const uint32_t strips = (h + rps - 1) / rps;
    // Four strips per core go into each batch: with 8 cores, 100 strips go out as 32, 32, 32 and
    // 4. The buffers in packed are reused across batches.
    const auto batch = static_cast<uint32_t>(std::max(1, CoreCount()) * 4);
    std::vector<std::vector<uint8_t>> packed(std::min(batch, strips));
    std::vector<size_t> sizes(packed.size());
    // Atomic, because several workers may set it at once.
    std::atomic<bool> failed{false};
    for (uint32_t s0 = 0; s0 < strips; s0 += batch) {
        const uint32_t n = std::min(batch, strips - s0);
        const auto packen = [&](int i) {
            try {
                // Each worker thread keeps its compressor and raw buffer across strips and
                // batches.
                thread_local Kompressor k;
                thread_local std::vector<uint8_t> raw;
                if (!k.c) {
                    failed = true;
                    return;
                }
                const uint32_t y0 = (s0 + static_cast<uint32_t>(i)) * rps;
                const uint32_t rows = std::min(rps, h - y0);
                const size_t rawSize = rowBytes * rows;
                raw.resize(rawSize);
                streifenFuellen(src, y0, rows, rowBytes, raw.data());
                auto& out = packed[static_cast<size_t>(i)];
                // The output buffer is sized to libdeflate's bound, so a result of 0 means the
                // compression failed.
                out.resize(libdeflate_zlib_compress_bound(k.c, rawSize));
                sizes[static_cast<size_t>(i)] =
                    libdeflate_zlib_compress(k.c, raw.data(), rawSize, out.data(), out.size());
                if (sizes[static_cast<size_t>(i)] == 0) failed = true;
            } catch (...) {
                failed = true;
            }
        };
        // A single strip is packed on the calling thread.
        if (n == 1)
            packen(0);
        else
            TParallel::For(1, 0, static_cast<int>(n) - 1, packen);
        // The check waits until the whole batch is packed, and nothing of a failed batch is
        // written.
        if (failed) return false;
        // Writing stays on this thread and in strip order.
        for (uint32_t i = 0; i < n; ++i)
            if (TIFFWriteRawStrip(tif, s0 + i, packed[i].data(), static_cast<tmsize_t>(sizes[i])) <
                0)
                return false;
    }
    return true;
}

// The first image of an open file: header into info, pixels into dst when set.
bool tiffLesen(TIFF* tif, TiffMeldungen& m, uint64_t size, TIEBitmap* dst, ImageFileInfo& info,
               std::string& reason) {
    uint32_t w = 0, h = 0;
    uint16_t bps = 1, spp = 1, planar = PLANARCONFIG_CONTIG, sampleFormat = SAMPLEFORMAT_UINT,
             photometric = 0, compression = COMPRESSION_NONE;
    // Width and height have no default; the other tags fall back to libtiff's defaults.
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h)) {
        reason = grund(m, "the image size is missing");
        return false;
    }
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    // Without a photometric tag, three or more samples are taken as RGB and fewer as min-is-black
    // grey.
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric))
        photometric = spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    if (!DateiGroesseErlaubt(w, h, reason)) return false;
    if (spp == 0) {
        reason = "TIFF error: no samples per pixel";
        return false;
    }

    // YCbCr in JPEG-compressed files: let the codec convert to RGB.
    if (photometric == PHOTOMETRIC_YCBCR && compression == COMPRESSION_JPEG &&
        planar == PLANARCONFIG_CONTIG && bps == 8) {
        TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        photometric = PHOTOMETRIC_RGB;
    }

    TiffLayout L;
    L.w = static_cast<int>(w);
    L.h = static_cast<int>(h);
    L.bps = bps;
    L.spp = spp;
    // A single sample per pixel reads the same in both planar configurations.
    L.separate = planar == PLANARCONFIG_SEPARATE && spp > 1;
    L.compression = compression;
    const bool grey =
        photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
    const bool rgb = photometric == PHOTOMETRIC_RGB && spp >= 3;
    // SAMPLEFORMAT_VOID is read as unsigned.
    const bool uint = sampleFormat == SAMPLEFORMAT_UINT || sampleFormat == SAMPLEFORMAT_VOID;
    L.invert = photometric == PHOTOMETRIC_MINISWHITE;
    // Formats read directly: 1-bit grey, 8- and 16-bit grey, 32-bit float grey (min-is-black
    // only), and 8- and 16-bit RGB. Any other layout stays ienull.
    if (grey && uint && bps == 1 && spp == 1)
        L.format = ie1g;
    else if (grey && uint && bps == 8)
        L.format = ie8g;
    else if (grey && uint && bps == 16)
        L.format = ie16g;
    else if (grey && sampleFormat == SAMPLEFORMAT_IEEEFP && bps == 32 && !L.invert)
        L.format = ie32f;
    else if (rgb && uint && bps == 8)
        L.format = ie24RGB;
    else if (rgb && uint && bps == 16)
        L.format = ie48RGB;
    bool fallback = false;
    if (L.format == ienull) {
        char msg[1024] = {};
        // Float samples are never sent to the RGBA reader. Other layouts the reader accepts are
        // read as 8-bit colour.
        if (sampleFormat != SAMPLEFORMAT_IEEEFP && TIFFRGBAImageOK(tif, msg)) {
            fallback = true;
            L.rgba = true;
            L.format = ie24RGB;
        } else {
            reason = "unsupported TIFF variant (" + std::to_string(spp) + " x " +
                     std::to_string(bps) + " bit" +
                     (sampleFormat == SAMPLEFORMAT_IEEEFP ? " float" : "") + ", photometric " +
                     std::to_string(photometric) + ")";
            return false;
        }
    }

    info = ImageFileInfo{};
    info.width = L.w;
    info.height = L.h;
    info.fileType = "TIFF";
    info.notLossless = nichtVerlustfrei(tif, L, sampleFormat, photometric);
    info.bitsPerSample = bps;
    info.samplesPerPixel = spp;
    info.pixelFormat = L.format;
    float rx = 0, ry = 0;
    uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &rx) &&
        TIFFGetField(tif, TIFFTAG_YRESOLUTION, &ry) && unit != RESUNIT_NONE) {
        // Centimetre units are scaled, so 118.11 per cm gives about 300 dpi. A resolution unit of
        // none leaves dpi at 0.
        const double f = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
        info.dpiX = static_cast<double>(rx) * f;
        info.dpiY = static_cast<double>(ry) * f;
    }
    // Header-only reads end here, before any check of the pixel data.
    if (!dst) return true;

    if (!datenPruefen(tif, L, size, reason)) return false;
    TIEBitmap bmp;
    if (!bmp.Allocate(L.w, L.h, L.format)) {
        reason = TIEBitmapSpeicherFehler(L.w, L.h, L.format);
        return false;
    }
    bool ok = false;
    if (fallback)
        ok = rgbaLesen(tif, L, bmp, m, reason);
    else if (TIFFIsTiled(tif))
        ok = kachelnLesen(tif, L, bmp, m, reason);
    else
        ok = streifenLesen(tif, L, bmp, m, reason);
    if (!ok) return false;
    // A read can succeed even though libtiff patched over damaged data; such a warning still fails
    // the load.
    if (!m.datenWarnung.empty()) {
        reason = "TIFF error: damaged image data (" + m.datenWarnung + ")";
        return false;
    }
    *dst = std::move(bmp);
    return true;
}

}  // namespace

bool TiffDekodieren(const uint8_t* data, size_t size, TIEBitmap* dst, ImageFileInfo& info,
                    std::string& reason) {
    TiffMeldungen m;
    // mem points into the caller's data, which must stay valid while tif is open; tif closes at
    // return.
    TiffSpeicher mem{data, static_cast<toff_t>(size)};
    TIFFOpenOptions* opts = optionen(m);
    if (!opts) {
        reason = "cannot start the TIFF decoder";
        return false;
    }
    TiffHandle tif(TIFFClientOpenExt("image", "r", &mem, memLesen, memSchreiben, memSuchen,
                                     memSchliessen, memGroesse, memAbbilden, memFreigeben, opts));
    // The options are needed only by the open call.
    TIFFOpenOptionsFree(opts);
    if (!tif) {
        reason = grund(m, "not a readable TIFF file");
        return false;
    }
    return tiffLesen(tif.get(), m, size, dst, info, reason);
}

bool TiffKopfLesen(int fd, uint64_t size, ImageFileInfo& info, std::string& reason) {
    TiffMeldungen m;
    TIFFOpenOptions* opts = optionen(m);
    // libtiff closes the descriptor it was given.
    const int eigen = opts ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
    if (eigen < 0) {
        if (opts) TIFFOpenOptionsFree(opts);
        reason = "cannot start the TIFF decoder";
        return false;
    }
    // "m": read, never map, so a file cut meanwhile gives an error, not a fault.
    TiffHandle tif(TIFFFdOpenExt(eigen, "image", "rm", opts));
    TIFFOpenOptionsFree(opts);
    if (!tif) {
        ::close(eigen);
        reason = grund(m, "not a readable TIFF file");
        return false;
    }
    // size matters only for the data check, which a header-only read never reaches.
    return tiffLesen(tif.get(), m, size, nullptr, info, reason);
}

namespace {

// The tags of src's pixel format; false with a reason for a format TIFF cannot hold here.
struct TiffArt {
    // The defaults describe one unsigned min-is-black sample. tiffArt sets the bit depth and
    // changes the rest for float and colour.
    uint16_t bps = 0, spp = 1, photometric = PHOTOMETRIC_MINISBLACK,
             sampleFormat = SAMPLEFORMAT_UINT;
};

bool tiffArt(TIEPixelFormat f, TiffArt& a, std::string& reason) {
    switch (f) {
        case ie1g:
            a.bps = 1;
            return true;
        case ie8g:
            a.bps = 8;
            return true;
        case ie16g:
            a.bps = 16;
            return true;
        case ie32f:
            a.bps = 32;
            a.sampleFormat = SAMPLEFORMAT_IEEEFP;
            return true;
        case ie24RGB:
        case ie48RGB:
            a.bps = f == ie24RGB ? 8 : 16;
            a.spp = 3;
            a.photometric = PHOTOMETRIC_RGB;
            return true;
        default:
            reason = "TIFF cannot hold a " + DateiFormatName(f) + " image";
            return false;
    }
}

// Writes the tags, the strips and the directory of src into the open tif (a file or memory)
// and closes it.
bool tiffFuellen(TIFF* tif, TiffMeldungen& m, const TIEBitmap& src, const TiffArt& a,
                 const SaveOptions& options, std::string& reason) {
    const TiffCompression compression = options.tiffCompression;
    const double dpiX = options.dpiX, dpiY = options.dpiY;
    const int w = src.Width(), h = src.Height();
    // Bytes of one file row: 6000 RGB pixels at 8 bits give 18000.
    const size_t rowBytes = (static_cast<size_t>(w) * a.bps * a.spp + 7) / 8;
    // Strips of about 256 KB: good deflate ratio, small buffers.
    const uint32_t rps = static_cast<uint32_t>(
        std::clamp<size_t>((256u << 10) / std::max<size_t>(rowBytes, 1), 1, h));
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(w));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(h));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, a.bps);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, a.spp);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, a.sampleFormat);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, a.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    // Zip is written as Adobe deflate; every other choice as uncompressed.
    TIFFSetField(
        tif, TIFFTAG_COMPRESSION,
        compression == TiffCompression::Zip ? COMPRESSION_ADOBE_DEFLATE : COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rps);
    if (dpiX > 0 && dpiY > 0) {
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<double>(static_cast<float>(dpiX)));
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<double>(static_cast<float>(dpiY)));
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    }

    bool ok = true;
    try {
        // Both writers hand finished strips to TIFFWriteRawStrip, so libtiff's own encoder never
        // runs.
        ok = compression == TiffCompression::Zip ? zipStreifenSchreiben(tif, src, rps, rowBytes)
                                                 : streifenSchreiben(tif, src, rps, rowBytes);
    } catch (const std::bad_alloc&) {
        ok = false;
        // Set by hand, so the message below names the cause.
        m.fehler = "not enough memory";
    }
    // The directory is written only when the strips were.
    ok = ok && TIFFWriteDirectory(tif);
    // The handle is closed on every path, so callers must not use tif afterwards.
    TIFFClose(tif);
    if (!ok || !m.fehler.empty()) {
        // An errno that DateiSchreibErrno names (disk full, permission) gives the system's cause;
        // otherwise libtiff's first error is used.
        reason = DateiSchreibErrno(m.fehlerErrno)
                     ? "cannot write the file (" + DateiFehlerText(m.fehlerErrno) + ")"
                     : grund(m, "cannot write the file");
        return false;
    }
    return true;
}

// A file growing in memory, written through libtiff's client procedures. A seek past the end
// leaves a gap of zeros, as a file would.
struct TiffPuffer {
    // Owned by the caller; the buffer only writes into it.
    DateiBytes& out;
    toff_t pos = 0;
    bool voll = false;  // an allocation failed
};

tmsize_t pufferLesen(thandle_t h, void* buf, tmsize_t n) {
    auto* p = static_cast<TiffPuffer*>(h);
    // Lets libtiff read back bytes already written.
    if (n <= 0 || p->pos >= p->out.size()) return 0;
    const toff_t k = std::min<toff_t>(static_cast<toff_t>(n), p->out.size() - p->pos);
    std::memcpy(buf, p->out.data() + p->pos, k);
    p->pos += k;
    return static_cast<tmsize_t>(k);
}
tmsize_t pufferSchreiben(thandle_t h, void* buf, tmsize_t n) {
    auto* p = static_cast<TiffPuffer*>(h);
    if (n <= 0) return 0;
    const auto k = static_cast<toff_t>(n);
    try {
        const size_t alt = p->out.size();
        // DateiAllokator leaves new bytes unset, so a gap between the old end and pos is zeroed by
        // hand; the written bytes cover the rest.
        if (p->pos + k > alt) {
            p->out.resize(p->pos + k);
            if (p->pos > alt) std::memset(p->out.data() + alt, 0, p->pos - alt);
        }
    } catch (...) {
        // voll tells TiffKodieren to report the memory failure. errno ENOMEM and -1 make libtiff
        // fail the write.
        p->voll = true;
        errno = ENOMEM;
        return -1;
    }
    std::memcpy(p->out.data() + p->pos, buf, k);
    p->pos += k;
    return n;
}
toff_t pufferSuchen(thandle_t h, toff_t off, int whence) {
    auto* p = static_cast<TiffPuffer*>(h);
    const toff_t base = whence == SEEK_CUR ? p->pos : whence == SEEK_END ? p->out.size() : 0;
    if (off > std::numeric_limits<toff_t>::max() - base) return static_cast<toff_t>(-1);
    p->pos = base + off;
    return p->pos;
}
int pufferSchliessen(thandle_t) { return 0; }
toff_t pufferGroesse(thandle_t h) { return static_cast<TiffPuffer*>(h)->out.size(); }
// Returns 0, so the growing buffer is never mapped.
int pufferAbbilden(thandle_t, void**, toff_t*) { return 0; }
void pufferFreigeben(thandle_t, void*, toff_t) {}

}  // namespace

bool TiffSchreiben(const std::filesystem::path& file, const TIEBitmap& src,
                   const SaveOptions& options, std::string& reason) {
    TiffArt a;
    if (!tiffArt(src.PixelFormat(), a, reason)) return false;
    TiffMeldungen m;
    TIFFOpenOptions* opts = optionen(m);
    if (!opts) {
        reason = "cannot start the TIFF encoder";
        return false;
    }
    // The file is written through libtiff's own file I/O.
    TIFF* tif = TIFFOpenExt(file.c_str(), "w", opts);
    TIFFOpenOptionsFree(opts);
    if (!tif) {
        // An errno worth naming gives the system's cause; otherwise libtiff's message is used.
        reason = DateiSchreibErrno(m.fehlerErrno)
                     ? "cannot open the temporary file (" + DateiFehlerText(m.fehlerErrno) + ")"
                     : grund(m, "cannot open the temporary file");
        return false;
    }
    // tiffFuellen closes tif on every path.
    return tiffFuellen(tif, m, src, a, options, reason);
}

bool TiffKodieren(const TIEBitmap& src, const SaveOptions& options, DateiBytes& out,
                  std::string& reason) {
    TiffArt a;
    if (!tiffArt(src.PixelFormat(), a, reason)) return false;
    out.clear();
    // Room for the uncompressed image: pages a ZIP file does not reach are never touched.
    const size_t roh = (static_cast<size_t>(src.Width()) * a.bps * a.spp + 7) / 8 *
                       static_cast<size_t>(src.Height());
    try {
        out.reserve(roh + (64u << 10));
    } catch (...) {
        reason = "not enough memory for the file";
        return false;
    }
    TiffMeldungen m;
    TiffPuffer puffer{out};
    TIFFOpenOptions* opts = optionen(m);
    if (!opts) {
        reason = "cannot start the TIFF encoder";
        return false;
    }
    TIFF* tif =
        TIFFClientOpenExt("image", "w", &puffer, pufferLesen, pufferSchreiben, pufferSuchen,
                          pufferSchliessen, pufferGroesse, pufferAbbilden, pufferFreigeben, opts);
    TIFFOpenOptionsFree(opts);
    // Without a handle, the comma expression sets the reason and yields false.
    const bool ok = tif ? tiffFuellen(tif, m, src, a, options, reason)
                        : (reason = grund(m, "cannot start the TIFF encoder"), false);
    // An allocation failure in the buffer replaces libtiff's own wording of the failure.
    if (puffer.voll) reason = "not enough memory for the file";
    if (!ok) {
        // shrink_to_fit also gives back the reserved memory, not only the bytes.
        out.clear();
        out.shrink_to_fit();
    }
    return ok;
}
