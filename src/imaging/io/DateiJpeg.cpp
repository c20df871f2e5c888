/*
 * Decodes JPEG bytes through TurboJPEG into an 8-bit bitmap and encodes 8-bit bitmaps back into
 * JPEG bytes. JpegDekodieren reads the header first and fills info, stopping there when no bitmap
 * is wanted. Only then does it check the claimed size against the file's bytes, allocate, and
 * decode, either straight into the bitmap or, for CMYK, through a scratch buffer. JpegKodieren
 * converts other formats through DateiAls8Bit, compresses with TurboJPEG and patches the
 * resolution into the JFIF header it wrote.
 */
#include "imaging/io/DateiJpeg.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "imaging/io/DateiGemeinsam.h"
#include "imaging/io/JpegSegmente.h"

namespace {

// Deleter so a TurboJPEG handle is destroyed on every return path of the decoder and the encoder.
struct TjFree {
    void operator()(void* h) const noexcept { tjDestroy(h); }
};
using TjHandle = std::unique_ptr<void, TjFree>;

// Density from a JFIF APP0 segment (0 when there is none or it gives only an aspect ratio).
void jfifDichte(const uint8_t* data, size_t size, double& dpiX, double& dpiY) {
    jpegSegmente(data, size, [&](uint8_t marker, const uint8_t* seg, size_t len) {
        // The JFIF identifier is five bytes including its terminating zero. len must reach 14 so
        // the units byte at 7 and the two big-endian values at 8 and 10 can be read. Other
        // segments return true and the walk goes on.
        if (marker != 0xE0 || len < 14 || std::memcmp(seg, "JFIF\0", 5) != 0) return true;
        const int units = seg[7];
        const double x = be16(seg + 8), y = be16(seg + 10);
        if (units == 1) {
            dpiX = x;
            dpiY = y;
        }
        // Units 2 are dots per centimetre, so 118 per cm gives 118 * 2.54 = 299.72 dpi. Units 0
        // (aspect ratio only) leave dpiX and dpiY as they were.
        if (units == 2) {
            dpiX = x * 2.54;
            dpiY = y * 2.54;
        }
        // Only the first JFIF segment counts.
        return false;
    });
}

// Whether the frame header (SOFn) says arithmetic coding, which can pack far more pixels
// into a byte than Huffman coding.
bool arithmetisch(const uint8_t* data, size_t size) {
    bool ja = false;
    jpegSegmente(data, size, [&](uint8_t marker, const uint8_t*, size_t) {
        if (!istSof(marker)) return true;
        // Only the first frame header decides; markers from 0xC9 on count as arithmetic here.
        ja = marker >= 0xC9;
        return false;
    });
    return ja;
}

// When tjGetErrorStr2 gives null, the message says "unknown".
std::string tjReason(tjhandle h) {
    const char* s = tjGetErrorStr2(h);
    return std::string("JPEG error: ") + (s ? s : "unknown");
}

}  // namespace

bool JpegDekodieren(const uint8_t* data, size_t size, TIEBitmap* dst, ImageFileInfo& info,
                    std::string& reason) {
    TjHandle h(tjInitDecompress());
    if (!h) {
        reason = "cannot start the JPEG decoder";
        return false;
    }
    // TurboJPEG takes the size as unsigned long, so larger inputs are refused before the casts
    // below.
    if (size > 0xFFFFFFFFul) {
        reason = "the JPEG file is too large";
        return false;
    }
    int w = 0, ht = 0, subsamp = 0, colorspace = 0;
    if (tjDecompressHeader3(h.get(), data, static_cast<unsigned long>(size), &w, &ht, &subsamp,
                            &colorspace) != 0) {
        reason = tjReason(h.get());
        return false;
    }
    if (!DateiGroesseErlaubt(w, ht, reason)) return false;
    const bool grey = colorspace == TJCS_GRAY;
    const bool cmyk = colorspace == TJCS_CMYK || colorspace == TJCS_YCCK;
    // info is filled before the dst check, so a header-only call (dst null) returns size, sample
    // count, format and density without decoding. CMYK still reports 4 samples, although the
    // bitmap gets ie24RGB.
    info = ImageFileInfo{};
    info.width = w;
    info.height = ht;
    info.fileType = "JPEG";
    info.bitsPerSample = 8;
    info.samplesPerPixel = grey ? 1 : (cmyk ? 4 : 3);
    info.pixelFormat = grey ? ie8g : ie24RGB;
    jfifDichte(data, size, info.dpiX, info.dpiY);
    if (!dst) return true;

    // Every 8 x 8 block of the largest component costs at least one bit of Huffman code
    // (its DC difference); arithmetic coding can go below that.
    const uint64_t pixels = static_cast<uint64_t>(w) * static_cast<uint64_t>(ht);
    // With Huffman coding the ratio is 512 bytes per component (64 pixels per bit). Three
    // components give 1536, so a 100,000-byte file may decode to at most 153,600,000 bytes.
    // Arithmetic coding raises the ratio 64-fold. The whole file size counts as compressed data.
    if (!DateiDatenPlausibel(w, ht, pixels * static_cast<uint64_t>(info.samplesPerPixel), size,
                             static_cast<uint64_t>(info.samplesPerPixel) *
                                 (arithmetisch(data, size) ? 64 * 512 : 512),
                             reason))
        return false;

    TIEBitmap bmp;
    if (!bmp.Allocate(w, ht, info.pixelFormat)) {
        reason = TIEBitmapSpeicherFehler(w, ht, info.pixelFormat);
        return false;
    }
    // Any warning of the decoder (corrupt data, premature end, bad Huffman code, ...) means
    // some pixels are invented: the load fails.
    auto decode = [&](uint8_t* out, int pitch, int pf) {
        // pitch makes the decoder write rows at the bitmap's row length. The flags cap the number
        // of progressive scans and turn any warning into a failure.
        if (tjDecompress2(h.get(), data, static_cast<unsigned long>(size), out, w, pitch, ht, pf,
                          TJFLAG_LIMITSCANS | TJFLAG_STOPONWARNING) == 0)
            return true;
        reason = tjReason(h.get());
        return false;
    };
    if (cmyk) {
        // CMYK cannot be decoded into the 3-byte bitmap directly, so it goes through a w * ht * 4
        // buffer. A failed allocation is reported as a memory error.
        std::vector<uint8_t> buf;
        try {
            buf.resize(static_cast<size_t>(w) * ht * 4);
        } catch (...) {
            reason = TIEBitmapSpeicherFehler(w, ht, ieCMYK);
            return false;
        }
        if (!decode(buf.data(), w * 4, TJPF_CMYK)) return false;
        // TurboJPEG hands out CMYK in the inverted (Adobe) convention: 255 = no ink.
        for (int y = 0; y < ht; ++y) {
            const uint8_t* in = buf.data() + static_cast<size_t>(y) * w * 4;
            uint8_t* out = bmp.ScanLine(y);
            for (int x = 0; x < w; ++x, in += 4, out += 3) {
                // Each inverted channel is scaled by the inverted K and rounded: in = 255 and k =
                // 128 give (32640 + 127) / 255 = 128. Y goes to out[0], M to out[1] and C to
                // out[2], because ie24RGB stores B, G, R.
                const unsigned k = in[3];
                out[0] = static_cast<uint8_t>((in[2] * k + 127) / 255);
                out[1] = static_cast<uint8_t>((in[1] * k + 127) / 255);
                out[2] = static_cast<uint8_t>((in[0] * k + 127) / 255);
            }
        }
    } else if (!decode(bmp.ScanLine(0), bmp.RowLen(), grey ? TJPF_GRAY : TJPF_BGR)) {
        return false;
    }
    *dst = std::move(bmp);
    return true;
}

bool JpegKodieren(const TIEBitmap& src, const SaveOptions& options, DateiBytes& bytes,
                  std::string& reason) {
    const int quality = options.jpegQuality;
    const double dpiX = options.dpiX, dpiY = options.dpiY;
    const TIEBitmap* img = &src;
    TIEBitmap copy;
    // Only ie24RGB and ie8g are encoded as they stand. Other formats are converted into copy, and
    // img points at whichever bitmap is encoded.
    if (src.PixelFormat() != ie24RGB && src.PixelFormat() != ie8g) {
        if (!DateiAls8Bit(src, copy)) {
            reason = "JPEG cannot hold a " + DateiFormatName(src.PixelFormat()) + " image";
            return false;
        }
        img = &copy;
    }
    TjHandle h(tjInitCompress());
    if (!h) {
        reason = "cannot start the JPEG encoder";
        return false;
    }
    const bool grey = img->PixelFormat() == ie8g;
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    // Colour uses 4:2:0 chroma subsampling and grey has no chroma. Quality is clamped to 1..100.
    const int rc = tjCompress2(h.get(), img->ScanLine(0), img->Width(), img->RowLen(),
                               img->Height(), grey ? TJPF_GRAY : TJPF_BGR, &out, &outSize,
                               grey ? TJSAMP_GRAY : TJSAMP_420, std::clamp(quality, 1, 100), 0);
    // The guard frees TurboJPEG's output buffer on both the error path and the success path. bytes
    // takes its own copy before the guard runs.
    std::unique_ptr<unsigned char, void (*)(unsigned char*)> outGuard(
        out, [](unsigned char* p) { tjFree(p); });
    if (rc != 0) {
        reason = tjReason(h.get());
        return false;
    }
    // TurboJPEG writes a JFIF header with an aspect ratio only; put the density in.
    if (dpiX > 0 && dpiY > 0 && outSize > 20 && out[2] == 0xFF && out[3] == 0xE0 &&
        std::memcmp(out + 6, "JFIF\0", 5) == 0) {
        // Rounded and clamped into 16 bits: 299.6 dpi becomes 300, written as 0x01, 0x2C.
        const auto x = static_cast<unsigned>(std::clamp(dpiX + 0.5, 1.0, 65535.0));
        const auto y = static_cast<unsigned>(std::clamp(dpiY + 0.5, 1.0, 65535.0));
        out[13] = 1;  // dots per inch
        out[14] = static_cast<unsigned char>(x >> 8);
        out[15] = static_cast<unsigned char>(x);
        out[16] = static_cast<unsigned char>(y >> 8);
        out[17] = static_cast<unsigned char>(y);
    }
    bytes.assign(out, out + outSize);
    return true;
}
