/*
 * Decodes PNG bytes through libpng into grey or colour bitmaps and encodes such bitmaps into a
 * growing DateiBytes. Both directions hand libpng a PngKontext for errors. pngFehler writes the
 * message there and longjmps back to the setjmp of the calling function, which frees libpng's
 * structures and returns the message. Reading goes through pngLesen over the caller's buffer, and
 * writing through pngAnhaengen. The decoder checks the size limit and the IDAT byte count before
 * it allocates the bitmap.
 */
#include "imaging/io/DateiPng.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "imaging/io/DateiGemeinsam.h"

namespace {

// Error state of one libpng call; errors longjmp back to the setjmp in the caller.
struct PngKontext {
    // data, size and pos serve the read callback; the encoder uses only message.
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    char message[256] = {};
};

[[noreturn]] void pngFehler(png_structp png, png_const_charp msg) {
    auto* ctx = static_cast<PngKontext*>(png_get_error_ptr(png));
    // The message is copied into the context because the longjmp leaves the frame that reported
    // it.
    if (ctx) std::snprintf(ctx->message, sizeof ctx->message, "%s", msg ? msg : "unknown");
    png_longjmp(png, 1);
}

// Warnings are dropped.
void pngWarnung(png_structp, png_const_charp) {}

// Appends what libpng writes to the DateiBytes of its io pointer.
void pngAnhaengen(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<DateiBytes*>(png_get_io_ptr(png));
    bool ok = true;
    // An exception must not unwind through libpng's C frames. A failed append is therefore turned
    // into png_error, which longjmps to the encoder's setjmp.
    try {
        out->insert(out->end(), data, data + n);
    } catch (...) {
        ok = false;
    }
    if (!ok) png_error(png, "not enough memory for the file");
}

void pngLesen(png_structp png, png_bytep out, png_size_t n) {
    auto* ctx = static_cast<PngKontext*>(png_get_io_ptr(png));
    // pos never exceeds size, so size - pos cannot wrap. A short read ends the decode through
    // png_error.
    if (n > ctx->size - ctx->pos) png_error(png, "the file is truncated");
    std::memcpy(out, ctx->data + ctx->pos, n);
    ctx->pos += n;
}

// Bytes of compressed image data: the lengths of all IDAT chunks.
uint64_t idatBytes(const uint8_t* data, size_t size) {
    uint64_t sum = 0;
    // Chunks start after the 8-byte signature. Each has a 4-byte big-endian length, a 4-byte type,
    // the data and a 4-byte CRC, hence len + 12: a chunk of length 100 at offset 8 puts the next
    // one at 120. Lengths past the end are clipped to the bytes left, so the walk always ends.
    for (size_t pos = 8; pos + 8 <= size;) {
        const uint64_t len = (static_cast<uint64_t>(data[pos]) << 24) | (data[pos + 1] << 16) |
                             (data[pos + 2] << 8) | data[pos + 3];
        if (std::memcmp(data + pos + 4, "IDAT", 4) == 0) sum += std::min<uint64_t>(len, size - pos);
        if (std::memcmp(data + pos + 4, "IEND", 4) == 0) break;
        pos += static_cast<size_t>(std::min<uint64_t>(len + 12, size - pos));
    }
    return sum;
}

}  // namespace

bool PngDekodieren(const uint8_t* data, size_t size, TIEBitmap* dst, ImageFileInfo& info,
                   std::string& reason) {
    // Everything below relies on the 8 signature bytes being present.
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0) {
        reason = "not a PNG file";
        return false;
    }
    PngKontext ctx;
    ctx.data = data;
    ctx.size = size;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &ctx, pngFehler, pngWarnung);
    if (!png) {
        reason = "cannot start the PNG decoder";
        return false;
    }
    png_infop pinfo = png_create_info_struct(png);
    if (!pinfo) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        reason = "cannot start the PNG decoder";
        return false;
    }
    // Everything that must survive a longjmp lives outside this frame's registers.
    TIEBitmap bmp;
    std::vector<png_bytep> rows;
    // A libpng error anywhere below lands here, with the reading structures still to be freed.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &pinfo, nullptr);
        reason = std::string("PNG error: ") + ctx.message;
        return false;
    }
    png_set_read_fn(png, &ctx, pngLesen);
    png_read_info(png, pinfo);

    const png_uint_32 w = png_get_image_width(png, pinfo);
    const png_uint_32 h = png_get_image_height(png, pinfo);
    const int depth = png_get_bit_depth(png, pinfo);
    const int type = png_get_color_type(png, pinfo);
    const bool grey = (type & PNG_COLOR_MASK_COLOR) == 0;
    const bool wide = depth == 16;
    const bool bilevel = grey && depth == 1;
    std::string why;
    // The limit is checked before info is filled or anything is allocated.
    if (!DateiGroesseErlaubt(w, h, why)) {
        png_destroy_read_struct(&png, &pinfo, nullptr);
        reason = why;
        return false;
    }

    info = ImageFileInfo{};
    info.width = static_cast<int>(w);
    info.height = static_cast<int>(h);
    info.fileType = "PNG";
    info.bitsPerSample = depth;
    info.samplesPerPixel = png_get_channels(png, pinfo);
    // Palette images count as colour and become ie24RGB. 1-bit grey stays packed as ie1g, while 2-
    // and 4-bit grey become ie8g.
    info.pixelFormat = bilevel ? ie1g : grey ? (wide ? ie16g : ie8g) : (wide ? ie48RGB : ie24RGB);
    // The bitmap holds no transparency: an alpha channel or a transparency table is lost.
    if (type & PNG_COLOR_MASK_ALPHA)
        info.notLossless = "an alpha channel";
    else if (png_get_valid(png, pinfo, PNG_INFO_tRNS))
        info.notLossless = "a transparency table";
    png_uint_32 resX = 0, resY = 0;
    int unit = 0;
    // Only a resolution in pixels per metre is taken: 11811 per metre gives about 300 dpi.
    if (png_get_pHYs(png, pinfo, &resX, &resY, &unit) && unit == PNG_RESOLUTION_METER) {
        info.dpiX = resX * 0.0254;
        info.dpiY = resY * 0.0254;
    }
    if (!dst) {
        png_destroy_read_struct(&png, &pinfo, nullptr);
        return true;
    }

    // Deflate packs at most about 1032 bytes into one.
    const uint64_t filtered = (static_cast<uint64_t>(png_get_rowbytes(png, pinfo)) + 1) * h;
    if (!DateiDatenPlausibel(w, h, filtered, idatBytes(data, size), 1040, why)) {
        png_destroy_read_struct(&png, &pinfo, nullptr);
        reason = why;
        return false;
    }

    // The transforms must be set before png_read_update_info, which applies them to the row size
    // checked next.
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (grey && depth < 8 && !bilevel) png_set_expand_gray_1_2_4_to_8(png);
    png_set_strip_alpha(png);     // also the alpha a palette's transparency table expands to
    if (wide) png_set_swap(png);  // native little-endian words
    if (!grey && !wide) png_set_bgr(png);  // ie24RGB is B, G, R
    png_set_interlace_handling(png);
    png_read_update_info(png, pinfo);
    // png_read_image writes whole rows into the bitmap's scanlines, so a transformed row longer
    // than the bitmap's row is refused.
    if (png_get_rowbytes(png, pinfo) >
        static_cast<size_t>(RowLenFor(static_cast<int>(w), info.pixelFormat))) {
        png_destroy_read_struct(&png, &pinfo, nullptr);
        reason = "unsupported PNG layout";
        return false;
    }

    bool frei = false;
    // Allocate failing by returning false and failing by throwing bad_alloc both end in the memory
    // message below.
    try {
        frei = bmp.Allocate(static_cast<int>(w), static_cast<int>(h), info.pixelFormat);
    } catch (const std::bad_alloc&) {
        // the reading structures are freed below
    }
    if (!frei) {
        png_destroy_read_struct(&png, &pinfo, nullptr);
        reason =
            TIEBitmapSpeicherFehler(static_cast<int>(w), static_cast<int>(h), info.pixelFormat);
        return false;
    }
    rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = bmp.ScanLine(static_cast<int>(y));
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &pinfo, nullptr);
    if (bilevel) {  // the last byte of a row may carry stray bits past the width
        // For width 10, rest is 2 and byte 1 keeps only its top two bits (mask 0xC0).
        const int rest = static_cast<int>(w % 8);
        if (rest)
            for (int y = 0; y < bmp.Height(); ++y)
                bmp.ScanLine(y)[w / 8] &= static_cast<uint8_t>(0xFF << (8 - rest));
    }
    *dst = std::move(bmp);
    return true;
}

bool PngKodieren(const TIEBitmap& src, const SaveOptions& options, DateiBytes& bytes,
                 std::string& reason) {
    const double dpiX = options.dpiX, dpiY = options.dpiY;
    const TIEPixelFormat f = src.PixelFormat();
    // ie1g, ie8g and ie16g are written as grey, ie24RGB and ie48RGB as RGB. The bit depth follows
    // the sample size.
    const bool grey = f == ie1g || f == ie8g || f == ie16g;
    if (!grey && f != ie24RGB && f != ie48RGB) {
        reason = "PNG cannot hold a " + DateiFormatName(f) + " image";
        return false;
    }
    const int type = grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB;
    const int depth = f == ie1g ? 1 : (f == ie16g || f == ie48RGB) ? 16 : 8;
    bytes.clear();
    PngKontext ctx;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &ctx, pngFehler, pngWarnung);
    png_infop pinfo = png ? png_create_info_struct(png) : nullptr;
    if (!pinfo) {
        png_destroy_write_struct(&png, nullptr);
        reason = "cannot start the PNG encoder";
        return false;
    }
    // bytes is cleared again, so a failed encode leaves no partial file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &pinfo);
        bytes.clear();
        reason = std::string("PNG error: ") + ctx.message;
        return false;
    }
    // pngAnhaengen appends to bytes; memory output needs no flush function.
    png_set_write_fn(png, &bytes, pngAnhaengen, nullptr);
    png_set_IHDR(png, pinfo, static_cast<png_uint_32>(src.Width()),
                 static_cast<png_uint_32>(src.Height()), depth, type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (dpiX > 0 && dpiY > 0)
        png_set_pHYs(png, pinfo, static_cast<png_uint_32>(dpiX / 0.0254 + 0.5),
                     static_cast<png_uint_32>(dpiY / 0.0254 + 0.5), PNG_RESOLUTION_METER);
    png_write_info(png, pinfo);
    // These are set after png_write_info so they apply to the rows. 16-bit samples are held
    // little-endian in the bitmap while PNG stores them big-endian, and ie24RGB's B, G, R is
    // swapped to R, G, B. ie48RGB is written in its own channel order, the order the decoder reads
    // it back in.
    if (depth == 16) png_set_swap(png);
    if (f == ie24RGB) png_set_bgr(png);
    for (int y = 0; y < src.Height(); ++y) png_write_row(png, src.ScanLine(y));
    png_write_end(png, pinfo);
    png_destroy_write_struct(&png, &pinfo);
    return true;
}
