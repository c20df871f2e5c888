#include "imaging/bitmap/Vierteldrehung.h"

#include <algorithm>
#include <cstring>

#include "foundation/TThreadPool.h"

namespace {

// Source coordinates of the destination pixel (x, y); w, h are the source's size.
struct Abbildung {
    TVierteldrehung art;
    int w;
    int h;
    void Quelle(int x, int y, int& sx, int& sy) const {
        switch (art) {
            case TVierteldrehung::Rechts90:
                sx = y;
                sy = h - 1 - x;
                break;
            case TVierteldrehung::Links90:
                sx = w - 1 - y;
                sy = x;
                break;
            case TVierteldrehung::Um180:
                sx = w - 1 - x;
                sy = h - 1 - y;
                break;
            case TVierteldrehung::Horizontal:
                sx = w - 1 - x;
                sy = y;
                break;
            case TVierteldrehung::Vertikal:
                sx = x;
                sy = h - 1 - y;
                break;
        }
    }
};

bool IstDrehung(TVierteldrehung art) {
    return art == TVierteldrehung::Rechts90 || art == TVierteldrehung::Links90;
}

// Destination rows are written in bands of kBand rows; a turn reads its source in tiles of
// kBand x kBand pixels, so the column walk through the source stays inside the cache.
constexpr int kBand = 64;

// Whole-byte pixels of N bytes: a turn moves tile by tile, a flip row by row.
template <int N>
void BytePixel(const TIEBitmap& src, TIEBitmap& dst, const Abbildung& a) {
    const int dw = dst.Width();
    const int dh = dst.Height();
    const int baender = (dh + kBand - 1) / kBand;
    TParallel::For(1, 0, baender - 1, [&](int band) {
        const int y0 = band * kBand;
        const int y1 = std::min(dh, y0 + kBand);
        for (int x0 = 0; x0 < dw; x0 += kBand) {
            const int x1 = std::min(dw, x0 + kBand);
            for (int y = y0; y < y1; ++y) {
                uint8_t* d = dst.ScanLine(y) + static_cast<size_t>(x0) * N;
                for (int x = x0; x < x1; ++x, d += N) {
                    int sx = 0, sy = 0;
                    a.Quelle(x, y, sx, sy);
                    std::memcpy(d, src.ScanLine(sy) + static_cast<size_t>(sx) * N, N);
                }
            }
        }
    });
}

// Rows that keep their pixel order: the vertical flip copies whole rows.
void ZeilenKopieren(const TIEBitmap& src, TIEBitmap& dst) {
    const int h = src.Height();
    const size_t bytes = static_cast<size_t>(src.RowLen());
    TParallel::For(kBand, 0, h - 1,
                   [&](int y) { std::memcpy(dst.ScanLine(y), src.ScanLine(h - 1 - y), bytes); });
}

// ie1g: one bit per pixel, most significant bit leftmost. A destination byte is written
// whole by one worker, so bands of rows never share a byte.
void BitPixel(const TIEBitmap& src, TIEBitmap& dst, const Abbildung& a) {
    const int dw = dst.Width();
    const int dh = dst.Height();
    TParallel::For(kBand, 0, dh - 1, [&](int y) {
        uint8_t* d = dst.ScanLine(y);
        for (int x = 0; x < dw; ++x) {
            int sx = 0, sy = 0;
            a.Quelle(x, y, sx, sy);
            const uint8_t bit = (src.ScanLine(sy)[sx >> 3] >> (7 - (sx & 7))) & 1u;
            d[x >> 3] |= static_cast<uint8_t>(bit << (7 - (x & 7)));
        }
    });
}

}  // namespace

bool BitmapVierteldrehung(const TIEBitmap& src, TIEBitmap& dst, TVierteldrehung art) {
    const int w = src.Width();
    const int h = src.Height();
    const TIEPixelFormat format = src.PixelFormat();
    if (src.IsEmpty()) {
        dst.Clear();
        dst.Allocate(0, 0, format);
        return true;
    }
    const bool drehung = IstDrehung(art);
    if (!dst.Allocate(drehung ? h : w, drehung ? w : h, format)) return false;
    const Abbildung a{art, w, h};
    if (art == TVierteldrehung::Vertikal) {
        ZeilenKopieren(src, dst);
        return true;
    }
    switch (BitsPerPixel(format)) {
        case 1:
            BitPixel(src, dst, a);
            break;
        case 8:
            BytePixel<1>(src, dst, a);
            break;
        case 16:
            BytePixel<2>(src, dst, a);
            break;
        case 24:
            BytePixel<3>(src, dst, a);
            break;
        case 32:
            BytePixel<4>(src, dst, a);
            break;
        case 48:
            BytePixel<6>(src, dst, a);
            break;
        default:
            break;  // unknown format: no samples to move
    }
    return true;
}

bool BitmapVierteldrehungS(TIEBitmap& image, TVierteldrehung art) {
    TIEBitmap ergebnis;
    if (!BitmapVierteldrehung(image, ergebnis, art)) return false;
    image = std::move(ergebnis);
    return true;
}
