/*
 * Decodes and encodes BMP images with the stb libraries compiled into this file, limited to BMP
 * and to memory buffers. BmpDekodieren reads the header through stb, checks the size limits and,
 * only when pixels are wanted, that an uncompressed file holds all its rows; it then decodes to
 * RGB and swaps each pixel into the B, G, R byte order of ie24RGB. BmpKodieren first brings the
 * image to 8 bits per sample through DateiAls8Bit, repacks it as R, G, B rows and lets stb append
 * the encoded file to the byte vector.
 */
#include "imaging/io/DateiBmp.h"

#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

#include "imaging/io/DateiGemeinsam.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
// stb itself refuses images wider or taller than 1 << 20 pixels, before DateiGroesseErlaubt sees
// them.
#define STBI_MAX_DIMENSIONS (1 << 20)
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

uint32_t le32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// stb pads a short file with zeros; an uncompressed BMP must hold all its rows.
bool vollstaendig(const uint8_t* d, size_t size) {
    // 26 bytes reach the bit count of a 12-byte header; a larger header also needs its compression
    // field, which ends at byte 34.
    if (size < 26) return false;
    const uint64_t offset = le32(d + 10);
    const uint32_t header = le32(d + 14);
    uint64_t w = 0, h = 0, bpp = 0, compression = 0;
    // A 12-byte header stores width and height as 16-bit fields; the larger headers use signed
    // 32-bit ones, where a negative height means top-down rows and only its magnitude counts.
    if (header == 12) {
        w = le16(d + 18);
        h = le16(d + 20);
        bpp = size >= 26 ? le16(d + 24) : 0;
    } else {
        if (size < 34) return false;
        w = static_cast<uint64_t>(std::llabs(static_cast<int32_t>(le32(d + 18))));
        h = static_cast<uint64_t>(std::llabs(static_cast<int32_t>(le32(d + 22))));
        bpp = le16(d + 28);
        compression = le32(d + 30);
    }
    if (compression != 0 && compression != 3) return true;  // left to the decoder
    // Rows are padded to whole 32-bit words: 3 pixels at 24 bits take (72 + 31) / 32 * 4 = 12
    // bytes, so a 3 x 2 image needs offset + 24 bytes.
    const uint64_t row = (w * bpp + 31) / 32 * 4;
    return offset + row * h <= size;
}

}  // namespace

bool BmpDekodieren(const uint8_t* data, size_t size, TIEBitmap* dst, ImageFileInfo& info,
                   std::string& reason) {
    // stb takes the size as an int.
    if (size > INT_MAX) {
        reason = "the BMP file is too large";
        return false;
    }
    int w = 0, h = 0, comp = 0;
    if (!stbi_info_from_memory(data, static_cast<int>(size), &w, &h, &comp)) {
        reason = std::string("BMP error: ") + stbi_failure_reason();
        return false;
    }
    if (!DateiGroesseErlaubt(w, h, reason)) return false;
    // The truncation check runs only when pixels are decoded; a header-only read accepts a short
    // file.
    if (dst && !vollstaendig(data, size)) {
        reason = "the BMP file is truncated";
        return false;
    }
    info = ImageFileInfo{};
    info.width = w;
    info.height = h;
    info.fileType = "BMP";
    info.bitsPerSample = 8;
    info.samplesPerPixel = comp;
    info.pixelFormat = ie24RGB;
    if (!dst) return true;

    int w2 = 0, h2 = 0, comp2 = 0;
    // Asking for 3 channels makes stb expand grey or palette files to RGB; the file's own channel
    // count stays in info.samplesPerPixel.
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(data, static_cast<int>(size), &w2, &h2, &comp2, 3), stbi_image_free);
    if (!pixels) {
        reason = std::string("BMP error: ") + stbi_failure_reason();
        return false;
    }
    if (w2 != w || h2 != h) {
        reason = "BMP error: inconsistent header";
        return false;
    }
    TIEBitmap bmp;
    if (!bmp.Allocate(w, h, ie24RGB)) {
        reason = TIEBitmapSpeicherFehler(w, h, ie24RGB);
        return false;
    }
    for (int y = 0; y < h; ++y) {
        // The offset is computed in size_t so that large images do not overflow int.
        const stbi_uc* in = pixels.get() + static_cast<size_t>(y) * w * 3;
        uint8_t* out = bmp.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            out[3 * x] = in[3 * x + 2];
            out[3 * x + 1] = in[3 * x + 1];
            out[3 * x + 2] = in[3 * x];
        }
    }
    *dst = std::move(bmp);
    return true;
}

namespace {
// stb may call this several times; each call appends its chunk.
void anhaengen(void* context, void* data, int size) {
    auto* out = static_cast<DateiBytes*>(context);
    const auto* p = static_cast<const uint8_t*>(data);
    out->insert(out->end(), p, p + size);
}
}  // namespace

bool BmpKodieren(const TIEBitmap& src, const SaveOptions&, DateiBytes& bytes, std::string& reason) {
    TIEBitmap eight;
    if (!DateiAls8Bit(src, eight)) {
        reason = "BMP cannot hold a " + DateiFormatName(src.PixelFormat()) + " image";
        return false;
    }
    // stb takes packed R, G, B rows.
    const int w = eight.Width(), h = eight.Height();
    const bool grey = eight.PixelFormat() == ie8g;
    // Grey pixels are copied into all three channels.
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        const uint8_t* in = eight.ScanLine(y);
        uint8_t* out = rgb.data() + static_cast<size_t>(y) * w * 3;
        for (int x = 0; x < w; ++x) {
            out[3 * x] = grey ? in[x] : in[3 * x + 2];
            out[3 * x + 1] = grey ? in[x] : in[3 * x + 1];
            out[3 * x + 2] = grey ? in[x] : in[3 * x];
        }
    }
    bytes.clear();
    if (!stbi_write_bmp_to_func(anhaengen, &bytes, w, h, 3, rgb.data())) {
        reason = "cannot encode the BMP image";
        return false;
    }
    return true;
}
