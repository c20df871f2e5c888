/*
 * Builds small image files in code and checks any decode against fixed invariants. schreiben saves
 * an 11 × 7 bitmap in six pixel formats through the program's own writer as JPEG, PNG, BMP and
 * TIFF (plain and zip). It then adds TIFF layouts through libtiff (tiffVariante), hand-assembled
 * TIFFs whose strip or tile tables all reuse one deflate piece (tiffGeteilt on top of
 * nullenDeflate), and PNG layouts through libpng (pngVariante). pruefen runs the header read and
 * the full memory decode on one buffer and returns false with a reason when they disagree, when a
 * failure carries no message or when row padding is not zero.
 */
#pragma once
// The decoder fuzzer's seed corpus, made in code, and the invariants every decode must keep.
// Shared by the fuzz target, the seed writer and the test that replays the corpus.
#include <png.h>
#include <tiffio.h>
#include <zlib.h>

#include <algorithm>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging/io/BildDatei.h"

namespace seed_korpus {

// n zero bytes in a zlib stream (TIFF's deflate pieces).
inline std::vector<uint8_t> nullenDeflate(size_t n) {
    // out is sized with compressBound so compress2 has room for any input; len goes in as the
    // capacity and comes back as the compressed length that out is trimmed to.
    std::vector<uint8_t> in(n, 0), out(compressBound(static_cast<uLong>(n)));
    uLongf len = out.size();
    compress2(out.data(), &len, in.data(), static_cast<uLong>(n), 9);
    out.resize(len);
    return out;
}

// A deflate TIFF of w x h zeros (grey or RGB) whose strips of `rows` rows, or tiles of
// `tile` pixels a side, all point at the same compressed piece (every second one a byte
// later when wechselnd: a table out of file order); written by hand, as libtiff writes every
// piece once.
inline std::vector<uint8_t> tiffGeteilt(uint32_t w, uint32_t h, uint16_t bps, uint16_t spp,
                                        uint32_t tile, uint32_t rows, bool wechselnd = false) {
    // Bytes per pixel, for example 16/8 × 3 = 6 for 16-bit RGB or 1 for 8-bit grey.
    const uint64_t pixelBytes = uint64_t{bps} / 8 * spp;
    // Piece count, computed with ceiling division: 40 × 40 with 16-pixel tiles gives 3 × 3 = 9,
    // and 30 rows in one-row strips give 30.
    const uint32_t n = tile ? ((w + tile - 1) / tile) * ((h + tile - 1) / tile)
                            : (h + rows - 1) / rows;
    // One piece holds a full tile or strip of zeros: a 16-pixel tile of 6-byte pixels is 16 × 16 ×
    // 6 = 1536 bytes, and a one-row strip of width 40 in grey is 40 bytes.
    const std::vector<uint8_t> stueck =
        nullenDeflate(tile ? uint64_t{tile} * tile * pixelBytes : uint64_t{rows} * w * pixelBytes);
    std::vector<uint8_t> b(8 + stueck.size(), 0);  // header, then the one piece at 8
    // "II" with 42 makes a little-endian TIFF header; bytes 4 to 7 (the IFD offset) are patched
    // later once the IFD position is known.
    b[0] = b[1] = 'I';
    b[2] = 42;
    std::copy(stueck.begin(), stueck.end(), b.begin() + 8);
    auto u16 = [&](uint32_t v) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto u32 = [&](uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    auto setzen32 = [&](size_t pos, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[pos + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    // TIFF offsets lie on word boundaries, so the arrays and the IFD start at an even position.
    if (b.size() % 2) b.push_back(0);
    const auto bpsPos = static_cast<uint32_t>(b.size());
    // This BitsPerSample array is referenced only when spp > 2; one or two SHORT values fit inside
    // the entry itself.
    for (int i = 0; i < spp; ++i) u16(bps);
    const auto offPos = static_cast<uint32_t>(b.size());
    // Every offset is 8, the piece's start; with wechselnd, odd indexes get 9, one byte into the
    // piece.
    for (uint32_t i = 0; i < n; ++i) u32(wechselnd && i % 2 ? 9 : 8);
    const auto cntPos = static_cast<uint32_t>(b.size());
    for (uint32_t i = 0; i < n; ++i) u32(static_cast<uint32_t>(stueck.size()));
    // The IFD begins where the buffer ends now.
    setzen32(4, static_cast<uint32_t>(b.size()));
    struct Eintrag {
        uint16_t tag, typ;
        uint32_t anzahl, wert;
    };
    // These are standard TIFF tags in ascending order, as TIFF requires: width, length, bits per
    // sample, compression 8 (deflate) and photometric 2 (RGB) or 1 (black is zero); type 3 is
    // SHORT and type 4 is LONG.
    std::vector<Eintrag> e = {{256, 4, 1, w}, {257, 4, 1, h},
                              {258, 3, spp, spp > 2 ? bpsPos : bps}, {259, 3, 1, 8},
                              {262, 3, 1, spp == 3 ? 2u : 1u}};
    // With one piece, the offset (8) or the byte count fits inline; with several, the entry points
    // at the array written above.
    if (!tile) e.push_back({273, 4, n, n > 1 ? offPos : 8u});
    e.push_back({277, 3, 1, spp});
    if (!tile) e.push_back({278, 4, 1, rows});
    if (!tile) e.push_back({279, 4, n, n > 1 ? cntPos : static_cast<uint32_t>(stueck.size())});
    e.push_back({284, 3, 1, 1});
    if (tile) {
        e.push_back({322, 4, 1, tile});
        e.push_back({323, 4, 1, tile});
        e.push_back({324, 4, n, n > 1 ? offPos : 8u});
        e.push_back({325, 4, n, n > 1 ? cntPos : static_cast<uint32_t>(stueck.size())});
    }
    // The entry count is followed by 12-byte entries; a SHORT with one or two values fills the low
    // half of the value field and pads the rest with zero, while everything else is one 32-bit
    // value or offset.
    u16(static_cast<uint32_t>(e.size()));
    for (const Eintrag& x : e) {
        u16(x.tag);
        u16(x.typ);
        u32(x.anzahl);
        if (x.typ == 3 && x.anzahl <= 2) {
            u16(x.wert);
            u16(0);
        } else {
            u32(x.wert);
        }
    }
    // A next-IFD offset of 0 ends the chain after one image.
    u32(0);
    return b;
}

// TIFF layouts the own writer does not produce.
inline void tiffVariante(const std::filesystem::path& p, uint16_t bps, uint16_t spp,
                         uint16_t photometric, uint16_t planar, uint16_t compression, bool tiled) {
    // A failed open writes nothing. At 20 × 18, 16-pixel tiles form a 2 × 2 grid with partial edge
    // tiles, and 16-row strips give two strips, the second holding 2 rows.
    TIFF* t = TIFFOpen(p.c_str(), "w");
    if (!t) return;
    const int w = 20, h = 18;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bps);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, planar);
    TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
    if (photometric == PHOTOMETRIC_PALETTE) {
        // 2^bps entries per channel, for example 16 for 4 bits, all 0x7777 in the red, green and
        // blue maps.
        std::vector<uint16_t> map(size_t{1} << bps, 0x7777);
        TIFFSetField(t, TIFFTAG_COLORMAP, map.data(), map.data(), map.data());
    }
    // With JPEGCOLORMODE_RGB, libtiff accepts RGB scanlines and converts them to YCbCr itself for
    // JPEG compression.
    if (photometric == PHOTOMETRIC_YCBCR) TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    // Separate planar configuration writes every sample plane in its own pass.
    const int planes = planar == PLANARCONFIG_SEPARATE ? spp : 1;
    if (tiled) {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, 16);
        TIFFSetField(t, TIFFTAG_TILELENGTH, 16);
        // One patterned tile buffer is written at every tile position of every plane.
        std::vector<uint8_t> tile(static_cast<size_t>(TIFFTileSize(t)));
        for (size_t i = 0; i < tile.size(); ++i) tile[i] = static_cast<uint8_t>(i * 7);
        for (int p2 = 0; p2 < planes; ++p2)
            for (int y = 0; y < h; y += 16)
                for (int x = 0; x < w; x += 16)
                    TIFFWriteTile(t, tile.data(), x, y, 0, static_cast<uint16_t>(p2));
    } else {
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 16);
        std::vector<uint8_t> line(static_cast<size_t>(TIFFScanlineSize(t)));
        for (size_t i = 0; i < line.size(); ++i) line[i] = static_cast<uint8_t>(i * 13);
        for (int p2 = 0; p2 < planes; ++p2)
            for (int y = 0; y < h; ++y)
                TIFFWriteScanline(t, line.data(), y, static_cast<uint16_t>(p2));
    }
    TIFFClose(t);
}

// A 9 × 7 image whose rows all share one 72-byte buffer, enough for the widest case here, 16-bit
// grey with alpha at 4 bytes per pixel (36 bytes); i*5%16 keeps every byte below 16.
inline void pngVariante(const std::filesystem::path& p, int type, int depth, bool interlaced) {
    FILE* fp = std::fopen(p.c_str(), "wb");
    if (!fp) return;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, fp);
    const int w = 9, h = 7;
    png_set_IHDR(png, info, w, h, depth, type,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (type == PNG_COLOR_TYPE_PALETTE) {
        png_color pal[16];
        // The 16 entries cover 4-bit indexes; tRNS gives the first two entries alpha 0 and 128.
        for (int i = 0; i < 16; ++i) pal[i] = {static_cast<png_byte>(i * 16), 3, 200};
        png_set_PLTE(png, info, pal, 16);
        png_byte trans[2] = {0, 128};
        png_set_tRNS(png, info, trans, 2, nullptr);
    }
    png_write_info(png, info);
    std::vector<uint8_t> row(static_cast<size_t>(w) * 8);
    for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i * 5 % 16);
    std::vector<png_bytep> rows(h, row.data());
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(fp);
}

// Writes the seeds into dir (every format and layout the writers produce, plus TIFF and PNG
// layouts they do not); returns how many of the own writer's saves succeeded.
inline int schreiben(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    // Width 11 leaves row padding in the packed and 24-bit formats; for ie32f the bytes are
    // overwritten with floats x*0.1 − y, which range from −6 to 1.
    const TIEPixelFormat formats[] = {ie1g, ie8g, ie16g, ie24RGB, ie48RGB, ie32f};
    const char* exts[] = {".jpg", ".png", ".tif", ".bmp"};
    int written = 0;
    for (TIEPixelFormat f : formats) {
        TIEBitmap b(11, 7, f);
        for (int y = 0; y < 7; ++y)
            for (int i = 0; i < b.RowLen(); ++i)
                b.ScanLine(y)[i] = static_cast<uint8_t>(i * 37 + y * 11);
        if (f == ie32f)
            for (int y = 0; y < 7; ++y)
                for (int x = 0; x < 11; ++x) b.Row<float>(y)[x] = x * 0.1f - y;
        if (f == ie1g || f == ie8g || f == ie24RGB) {  // keep the padding zero
            TIEBitmap c(11, 7, f);
            c.Fill(0x336699);
            if (f != ie1g) b = std::move(c);
        }
        // Four extensions plus a zip pass for .tif only make five saves per format, 30 in all;
        // written counts only successful saves, and files are named seed_<format number>_<zip
        // flag><ext>.
        for (const char* e : exts) {
            for (int zip = 0; zip < 2; ++zip) {
                if (zip && std::string(e) != ".tif") continue;
                SaveOptions o;
                o.tiffCompression = zip ? TiffCompression::Zip : TiffCompression::None;
                const auto name =
                    dir / ("seed_" + std::to_string(f) + "_" + std::to_string(zip) + e);
                std::string error;
                if (SaveImageFile(name, b, error, o)) ++written;
            }
        }
    }
    tiffVariante(dir / "v_rgb16_tiled_lzw.tif", 16, 3, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG,
                 COMPRESSION_LZW, true);
    tiffVariante(dir / "v_rgb8_planar.tif", 8, 3, PHOTOMETRIC_RGB, PLANARCONFIG_SEPARATE,
                 COMPRESSION_PACKBITS, false);
    tiffVariante(dir / "v_rgba16_planar_tiled.tif", 16, 4, PHOTOMETRIC_RGB, PLANARCONFIG_SEPARATE,
                 COMPRESSION_ADOBE_DEFLATE, true);
    tiffVariante(dir / "v_bw_white.tif", 1, 1, PHOTOMETRIC_MINISWHITE, PLANARCONFIG_CONTIG,
                 COMPRESSION_CCITTFAX4, false);
    tiffVariante(dir / "v_bw_tiled.tif", 1, 1, PHOTOMETRIC_MINISBLACK, PLANARCONFIG_CONTIG,
                 COMPRESSION_NONE, true);
    tiffVariante(dir / "v_palette4.tif", 4, 1, PHOTOMETRIC_PALETTE, PLANARCONFIG_CONTIG,
                 COMPRESSION_LZW, false);
    tiffVariante(dir / "v_grey16_alpha.tif", 16, 2, PHOTOMETRIC_MINISBLACK, PLANARCONFIG_CONTIG,
                 COMPRESSION_NONE, true);
    tiffVariante(dir / "v_ycbcr_jpeg.tif", 8, 3, PHOTOMETRIC_YCBCR, PLANARCONFIG_CONTIG,
                 COMPRESSION_JPEG, false);
    tiffVariante(dir / "v_cmyk.tif", 8, 4, PHOTOMETRIC_SEPARATED, PLANARCONFIG_CONTIG,
                 COMPRESSION_NONE, false);
    // Written as raw bytes: 40 × 30 8-bit grey in 30 one-row strips, and 40 × 40 16-bit RGB in 9
    // tiles, each set sharing one piece.
    for (const auto& [name, bytes] :
         {std::pair{"v_shared_strips.tif", tiffGeteilt(40, 30, 8, 1, 0, 1)},
          std::pair{"v_shared_tiles.tif", tiffGeteilt(40, 40, 16, 3, 16, 0)}}) {
        if (FILE* fp = std::fopen((dir / name).c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), fp);
            std::fclose(fp);
        }
    }
    pngVariante(dir / "v_palette4_interlaced.png", PNG_COLOR_TYPE_PALETTE, 4, true);
    pngVariante(dir / "v_greyalpha16.png", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false);
    pngVariante(dir / "v_grey2.png", PNG_COLOR_TYPE_GRAY, 2, true);
    return written;
}

// Decodes data as the fuzzer does; false with a reason when a decode breaks an invariant:
// a failure without a message, a bitmap that differs from the reported info or the header
// read, or row padding that is not zero.
inline bool pruefen(const uint8_t* data, size_t size, std::string& why) {
    // The header read comes first and its result is kept for comparison after the full decode.
    ImageFileInfo head;
    std::string error;
    const bool headOk = ReadImageInfoMemory(data, size, head, error);

    TIEBitmap bmp;
    ImageFileInfo info;
    error.clear();
    // A failed load passes when it carries a message.
    if (!LoadImageMemory(data, size, bmp, error, &info)) {
        if (error.empty()) why = "a failed load gave no message";
        return !error.empty();
    }
    if (bmp.Width() != info.width || bmp.Height() != info.height ||
        bmp.PixelFormat() != info.pixelFormat) {
        why = "the bitmap differs from the reported info";
        return false;
    }
    // Whenever the full load succeeds, the header read must also succeed and agree on size and
    // format.
    if (!headOk || head.width != info.width || head.height != info.height ||
        head.pixelFormat != info.pixelFormat) {
        why = "the header read differs from the decode";
        return false;
    }
    // Bytes actually used per row are ceil(width × bits / 8), for example (11 × 1 + 7) / 8 = 2 at
    // 1 bit per pixel; every byte from there to RowLen must be zero.
    const int used = (bmp.Width() * BitsPerPixel(bmp.PixelFormat()) + 7) / 8;
    for (int y = 0; y < bmp.Height(); ++y)
        for (int i = used; i < bmp.RowLen(); ++i)
            if (bmp.ScanLine(y)[i] != 0) {
                why = "row padding is not zero";
                return false;
            }
    return true;
}

}  // namespace seed_korpus
