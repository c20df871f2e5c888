#include "imaging/io/DateiTiff.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "imaging/io/DateiGemeinsam.h"

namespace {

// Per-handle error state; libtiff's own stderr output is never used.
struct TiffMeldungen {
    std::string fehler;
};

int tiffFehler(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
    auto* m = static_cast<TiffMeldungen*>(user);
    if (m && m->fehler.empty()) {
        char buf[512];
        std::vsnprintf(buf, sizeof buf, fmt, ap);
        m->fehler = module && *module ? std::string(module) + ": " + buf : std::string(buf);
    }
    return 1;
}

int tiffWarnung(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// A file in memory, read through libtiff's client procedures.
struct TiffSpeicher {
    const uint8_t* data;
    toff_t size;
    toff_t pos = 0;
};

tmsize_t memLesen(thandle_t h, void* buf, tmsize_t n) {
    auto* m = static_cast<TiffSpeicher*>(h);
    if (n <= 0 || m->pos >= m->size) return 0;
    const toff_t k = std::min<toff_t>(static_cast<toff_t>(n), m->size - m->pos);
    std::memcpy(buf, m->data + m->pos, k);
    m->pos += k;
    return static_cast<tmsize_t>(k);
}
tmsize_t memSchreiben(thandle_t, void*, tmsize_t) { return 0; }
toff_t memSuchen(thandle_t h, toff_t off, int whence) {
    auto* m = static_cast<TiffSpeicher*>(h);
    toff_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? m->size : 0;
    if (off > std::numeric_limits<toff_t>::max() - base) return static_cast<toff_t>(-1);
    m->pos = base + off;
    return m->pos;
}
int memSchliessen(thandle_t) { return 0; }
toff_t memGroesse(thandle_t h) { return static_cast<TiffSpeicher*>(h)->size; }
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

TIFFOpenOptions* optionen(TiffMeldungen& m) {
    TIFFOpenOptions* o = TIFFOpenOptionsAlloc();
    if (!o) return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(o, tiffFehler, &m);
    TIFFOpenOptionsSetWarningHandlerExtR(o, tiffWarnung, &m);
    // One allocation never needs more than the largest image a load accepts.
    const uint64_t limit =
        std::min<uint64_t>(ImageFilePixelLimit() * 8 + (64u << 20),
                           static_cast<uint64_t>(std::numeric_limits<tmsize_t>::max()));
    TIFFOpenOptionsSetMaxSingleMemAlloc(o, static_cast<tmsize_t>(limit));
    return o;
}

std::string grund(const TiffMeldungen& m, const char* fallback) {
    return "TIFF error: " + (m.fehler.empty() ? std::string(fallback) : m.fehler);
}

// Copies channel samples of one row: in[x * inStride] -> out[x * outStride], inverted on request.
template <class T>
void kanalKopieren(const T* in, int inStride, T* out, int outStride, int w, bool invert) {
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
    TIEPixelFormat format = ienull;
};

// Writes one row of raw file samples into bitmap row y. plane < 0: interleaved samples of
// all channels; otherwise only the samples of that channel.
void zeileUebernehmen(const TiffLayout& L, const uint8_t* raw, TIEBitmap& bmp, int y, int plane) {
    const int channels = (L.format == ie24RGB || L.format == ie48RGB) ? 3 : 1;
    const int inStride = plane < 0 ? L.spp : 1;
    uint8_t* out = bmp.ScanLine(y);
    if (L.format == ie1g) {
        const int bytes = (L.w + 7) / 8;
        for (int i = 0; i < bytes; ++i) out[i] = L.invert ? static_cast<uint8_t>(~raw[i]) : raw[i];
        if (L.w % 8) out[bytes - 1] &= static_cast<uint8_t>(0xFF << (8 - L.w % 8));
        return;
    }
    for (int c = 0; c < channels; ++c) {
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
                kanalKopieren(raw + inOff, inStride, out + (2 - c), 3, L.w, false);
                break;
            case ie48RGB:
                kanalKopieren(reinterpret_cast<const uint16_t*>(raw) + inOff, inStride,
                              reinterpret_cast<uint16_t*>(out) + c, 3, L.w, false);
                break;
            default:
                break;
        }
    }
}

bool streifenLesen(TIFF* tif, const TiffLayout& L, TIEBitmap& bmp, TiffMeldungen& m,
                   std::string& reason) {
    uint32_t rps = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rps);
    if (rps == 0 || rps > static_cast<uint32_t>(L.h)) rps = static_cast<uint32_t>(L.h);
    const int planes = L.separate ? L.spp : 1;
    const uint64_t rowBytes =
        (static_cast<uint64_t>(L.w) * L.bps * (L.separate ? 1 : L.spp) + 7) / 8;
    const uint32_t stripsPerPlane = (static_cast<uint32_t>(L.h) + rps - 1) / rps;
    if (TIFFNumberOfStrips(tif) < stripsPerPlane * static_cast<uint32_t>(planes)) {
        reason = "TIFF error: strips are missing";
        return false;
    }
    const tmsize_t stripSize = TIFFStripSize(tif);
    if (stripSize <= 0 || static_cast<uint64_t>(stripSize) < rowBytes) {
        reason = grund(m, "bad strip size");
        return false;
    }
    std::vector<uint8_t> buf;
    try {
        buf.resize(static_cast<size_t>(stripSize));
    } catch (...) {
        reason = "not enough memory for the image";
        return false;
    }
    const int usedPlanes = (L.format == ie24RGB || L.format == ie48RGB) ? std::min(planes, 3) : 1;
    for (uint32_t s = 0; s < stripsPerPlane; ++s) {
        const int y0 = static_cast<int>(s * rps);
        const int rows = std::min<int>(static_cast<int>(rps), L.h - y0);
        for (int p = 0; p < usedPlanes; ++p) {
            const tmsize_t got = TIFFReadEncodedStrip(
                tif, s + static_cast<uint32_t>(p) * stripsPerPlane, buf.data(), stripSize);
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
    if (tw == 0 || th == 0 || (static_cast<uint64_t>(tw) * planeBits) % 8 != 0) {
        reason = "TIFF error: bad tile size";
        return false;
    }
    const tmsize_t tileSize = TIFFTileSize(tif);
    const uint64_t tileRow = static_cast<uint64_t>(TIFFTileRowSize(tif));
    const uint64_t rowBytes = (static_cast<uint64_t>(L.w) * planeBits + 7) / 8;
    if (tileSize <= 0 || tileRow * th > static_cast<uint64_t>(tileSize) ||
        tileRow * 8 < static_cast<uint64_t>(tw) * planeBits) {
        reason = grund(m, "bad tile size");
        return false;
    }
    std::vector<uint8_t> tile, band;
    const uint32_t bandRows = std::min<uint32_t>(th, static_cast<uint32_t>(L.h));
    try {
        tile.resize(static_cast<size_t>(tileSize));
        band.resize(static_cast<size_t>(rowBytes * bandRows));
    } catch (...) {
        reason = "not enough memory for the image";
        return false;
    }
    const int planes = L.separate ? L.spp : 1;
    const int usedPlanes = (L.format == ie24RGB || L.format == ie48RGB) ? std::min(planes, 3) : 1;
    for (uint32_t y0 = 0; y0 < static_cast<uint32_t>(L.h); y0 += th) {
        const uint32_t rows = std::min<uint32_t>(th, static_cast<uint32_t>(L.h) - y0);
        for (int p = 0; p < usedPlanes; ++p) {
            for (uint32_t x0 = 0; x0 < static_cast<uint32_t>(L.w); x0 += tw) {
                const uint32_t cols = std::min<uint32_t>(tw, static_cast<uint32_t>(L.w) - x0);
                const ttile_t t = TIFFComputeTile(tif, x0, y0, 0, static_cast<uint16_t>(p));
                if (TIFFReadEncodedTile(tif, t, tile.data(), tileSize) < 0) {
                    reason = grund(m, "the image data is truncated or damaged");
                    return false;
                }
                const size_t off = static_cast<size_t>(static_cast<uint64_t>(x0) * planeBits / 8);
                const size_t n =
                    static_cast<size_t>((static_cast<uint64_t>(cols) * planeBits + 7) / 8);
                for (uint32_t r = 0; r < rows; ++r)
                    std::memcpy(band.data() + rowBytes * r + off, tile.data() + tileRow * r, n);
            }
            for (uint32_t r = 0; r < rows; ++r)
                zeileUebernehmen(L, band.data() + rowBytes * r, bmp, static_cast<int>(y0 + r),
                                 L.separate ? p : -1);
        }
    }
    return true;
}

// libtiff's generic RGBA reader: every variant it understands, as 8-bit colour.
bool rgbaLesen(TIFF* tif, const TiffLayout& L, TIEBitmap& bmp, TiffMeldungen& m,
               std::string& reason) {
    std::vector<uint32_t> raster;
    try {
        raster.resize(static_cast<size_t>(L.w) * L.h);
    } catch (...) {
        reason = "not enough memory for the image";
        return false;
    }
    if (!TIFFReadRGBAImageOriented(tif, static_cast<uint32_t>(L.w), static_cast<uint32_t>(L.h),
                                   raster.data(), ORIENTATION_TOPLEFT, 0)) {
        reason = grund(m, "cannot decode this TIFF variant");
        return false;
    }
    for (int y = 0; y < L.h; ++y) {
        const uint32_t* in = raster.data() + static_cast<size_t>(y) * L.w;
        uint8_t* out = bmp.ScanLine(y);
        for (int x = 0; x < L.w; ++x) {
            out[3 * x] = static_cast<uint8_t>(TIFFGetB(in[x]));
            out[3 * x + 1] = static_cast<uint8_t>(TIFFGetG(in[x]));
            out[3 * x + 2] = static_cast<uint8_t>(TIFFGetR(in[x]));
        }
    }
    return true;
}

}  // namespace

bool TiffDekodieren(const uint8_t* data, size_t size, TIEBitmap* dst, ImageFileInfo& info,
                    std::string& reason) {
    TiffMeldungen m;
    TiffSpeicher mem{data, static_cast<toff_t>(size)};
    TIFFOpenOptions* opts = optionen(m);
    if (!opts) {
        reason = "cannot start the TIFF decoder";
        return false;
    }
    TiffHandle tif(TIFFClientOpenExt("image", "r", &mem, memLesen, memSchreiben, memSuchen,
                                     memSchliessen, memGroesse, memAbbilden, memFreigeben, opts));
    TIFFOpenOptionsFree(opts);
    if (!tif) {
        reason = grund(m, "not a readable TIFF file");
        return false;
    }
    uint32_t w = 0, h = 0;
    uint16_t bps = 1, spp = 1, planar = PLANARCONFIG_CONTIG, sampleFormat = SAMPLEFORMAT_UINT,
             photometric = 0, compression = COMPRESSION_NONE;
    if (!TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &w) ||
        !TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &h)) {
        reason = grund(m, "the image size is missing");
        return false;
    }
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLEFORMAT, &sampleFormat);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_COMPRESSION, &compression);
    if (!TIFFGetField(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric))
        photometric = spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    if (!DateiGroesseErlaubt(w, h, reason)) return false;
    if (spp == 0) {
        reason = "TIFF error: no samples per pixel";
        return false;
    }

    // YCbCr in JPEG-compressed files: let the codec convert to RGB.
    if (photometric == PHOTOMETRIC_YCBCR && compression == COMPRESSION_JPEG &&
        planar == PLANARCONFIG_CONTIG && bps == 8) {
        TIFFSetField(tif.get(), TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        photometric = PHOTOMETRIC_RGB;
    }

    TiffLayout L;
    L.w = static_cast<int>(w);
    L.h = static_cast<int>(h);
    L.bps = bps;
    L.spp = spp;
    L.separate = planar == PLANARCONFIG_SEPARATE && spp > 1;
    const bool grey =
        photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
    const bool rgb = photometric == PHOTOMETRIC_RGB && spp >= 3;
    const bool uint = sampleFormat == SAMPLEFORMAT_UINT || sampleFormat == SAMPLEFORMAT_VOID;
    L.invert = photometric == PHOTOMETRIC_MINISWHITE;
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
        if (sampleFormat != SAMPLEFORMAT_IEEEFP && TIFFRGBAImageOK(tif.get(), msg)) {
            fallback = true;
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
    info.bitsPerSample = bps;
    info.samplesPerPixel = spp;
    info.pixelFormat = L.format;
    float rx = 0, ry = 0;
    uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_RESOLUTIONUNIT, &unit);
    if (TIFFGetField(tif.get(), TIFFTAG_XRESOLUTION, &rx) &&
        TIFFGetField(tif.get(), TIFFTAG_YRESOLUTION, &ry) && unit != RESUNIT_NONE) {
        const double f = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
        info.dpiX = static_cast<double>(rx) * f;
        info.dpiY = static_cast<double>(ry) * f;
    }
    if (!dst) return true;

    TIEBitmap bmp;
    if (!bmp.Allocate(L.w, L.h, L.format)) {
        reason = "not enough memory for the image";
        return false;
    }
    bool ok = false;
    if (fallback)
        ok = rgbaLesen(tif.get(), L, bmp, m, reason);
    else if (TIFFIsTiled(tif.get()))
        ok = kachelnLesen(tif.get(), L, bmp, m, reason);
    else
        ok = streifenLesen(tif.get(), L, bmp, m, reason);
    if (!ok) return false;
    *dst = std::move(bmp);
    return true;
}

bool TiffSchreiben(const std::filesystem::path& file, const TIEBitmap& src,
                   const SaveOptions& options, std::string& reason) {
    const TiffCompression compression = options.tiffCompression;
    const double dpiX = options.dpiX, dpiY = options.dpiY;
    const TIEPixelFormat f = src.PixelFormat();
    uint16_t bps = 0, spp = 1, photometric = PHOTOMETRIC_MINISBLACK,
             sampleFormat = SAMPLEFORMAT_UINT;
    switch (f) {
        case ie1g:
            bps = 1;
            break;
        case ie8g:
            bps = 8;
            break;
        case ie16g:
            bps = 16;
            break;
        case ie32f:
            bps = 32;
            sampleFormat = SAMPLEFORMAT_IEEEFP;
            break;
        case ie24RGB:
            bps = 8;
            spp = 3;
            photometric = PHOTOMETRIC_RGB;
            break;
        case ie48RGB:
            bps = 16;
            spp = 3;
            photometric = PHOTOMETRIC_RGB;
            break;
        default:
            reason = "TIFF cannot hold a " + DateiFormatName(f) + " image";
            return false;
    }
    TiffMeldungen m;
    TIFFOpenOptions* opts = optionen(m);
    if (!opts) {
        reason = "cannot start the TIFF encoder";
        return false;
    }
    TIFF* tif = TIFFOpenExt(file.c_str(), "w", opts);
    TIFFOpenOptionsFree(opts);
    if (!tif) {
        reason = grund(m, "cannot open the temporary file");
        return false;
    }
    const int w = src.Width(), h = src.Height();
    const size_t rowBytes = (static_cast<size_t>(w) * bps * spp + 7) / 8;
    // Strips of about 256 KB: good deflate ratio, small buffers.
    const uint32_t rps = static_cast<uint32_t>(
        std::clamp<size_t>((256u << 10) / std::max<size_t>(rowBytes, 1), 1, h));
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(w));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(h));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bps);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, sampleFormat);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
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
    std::vector<uint8_t> strip;
    try {
        strip.resize(rowBytes * rps);
    } catch (...) {
        ok = false;
        m.fehler = "not enough memory";
    }
    for (uint32_t y0 = 0; ok && y0 < static_cast<uint32_t>(h); y0 += rps) {
        const uint32_t rows = std::min<uint32_t>(rps, static_cast<uint32_t>(h) - y0);
        for (uint32_t r = 0; r < rows; ++r) {
            const uint8_t* in = src.ScanLine(static_cast<int>(y0 + r));
            uint8_t* out = strip.data() + rowBytes * r;
            if (f == ie24RGB) {
                for (int x = 0; x < w; ++x) {  // B, G, R -> R, G, B
                    out[3 * x] = in[3 * x + 2];
                    out[3 * x + 1] = in[3 * x + 1];
                    out[3 * x + 2] = in[3 * x];
                }
            } else {
                std::memcpy(out, in, rowBytes);
            }
        }
        ok = TIFFWriteEncodedStrip(tif, y0 / rps, strip.data(),
                                   static_cast<tmsize_t>(rowBytes * rows)) >= 0;
    }
    ok = ok && TIFFWriteDirectory(tif);
    TIFFClose(tif);
    if (!ok || !m.fehler.empty()) {
        reason = grund(m, "cannot write the file");
        return false;
    }
    return true;
}
