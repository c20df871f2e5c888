/*
 * Shifts an image by whole pixels in three ways that differ in what fills the uncovered edges: the
 * source's own pixels left in place, mirrored or edge-repeated pixels, or a mirror-bordered copy
 * of the unshifted image with smoothed seams. Every variant starts with ShiftStart, which copies
 * the source and handles zero and oversized shifts, so later steps only overwrite that copy. 1-bit
 * rows are moved with byte-wise bit shifts in MoveBits; other formats move whole pixels with
 * memcpy. The S forms compute into a temporary and then move it into the image.
 */
#include "imaging/align/Verschieben.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imaging/filter/FilterBox.h"
#include "imaging/point/BildRaender.h"

namespace {

// Starts every shift: a copy of the source, and false when nothing more is to be done
// (zero shift, or a shift of at least the image's size, which leaves all zeros).
bool ShiftStart(const TIEBitmap& source, TIEBitmap& destination, int dx, int dy) {
    destination.Assign(source);
    if (dx == 0 && dy == 0) return false;
    // A shift of the full width or height moves every pixel off the image, so the result is all
    // zeros; otherwise |dx| < W and |dy| < H, which keeps the callers' ranges x0 < x1 and y0 < y1
    // non-empty.
    if (std::abs(dx) >= source.Width() || std::abs(dy) >= source.Height()) {
        destination.Fill(0);
        return false;
    }
    return true;
}

// Bits [x0, x1) of dst take the bits [x0 - dx, x1 - dx) of src (one packed 1-bit row).
// Inlined into both callers: a call per row costs much on the small pyramid levels.
[[gnu::always_inline]] inline void MoveBits(const uint8_t* src, uint8_t* dst, int rowBytes, int x0,
                                            int x1, int dx) {
    auto srcByte = [&](int k) -> unsigned { return (k >= 0 && k < rowBytes) ? src[k] : 0u; };
    auto edgeByte = [&](int k) {
        // lo and hi bound the part of [x0, x1) inside byte k, so the mask keeps only the bits the
        // move owns and the rest of dst[k] stays; e.g. x0 = 3 in byte 0 gives lo = 3 and mask
        // 0x1F.
        const int lo = std::max(x0, 8 * k) - 8 * k;
        const int hi = std::min(x1, 8 * k + 8) - 8 * k;
        const unsigned mask = (0xFFu >> lo) & (0xFFu << (8 - hi)) & 0xFFu;
        const int s = 8 * k - dx;           // source bit of this byte's first bit
        const int sb = s >> 3, sh = s & 7;  // arithmetic shift: floor for negatives
        const unsigned v =
            sh == 0 ? srcByte(sb) : ((srcByte(sb) << sh) | (srcByte(sb + 1) >> (8 - sh))) & 0xFFu;
        dst[k] = static_cast<uint8_t>((dst[k] & ~mask) | (v & mask));
    };
    const int kFirst = x0 >> 3, kLast = (x1 - 1) >> 3;
    // Whole bytes whose two source bytes lie inside the row: no masks, no checks.
    const int sh = (-dx) & 7, sbOff = (-dx) >> 3;  // source byte of dst byte k: k + sbOff
    // The fast bytes exclude the first and last byte, which may be partial, and keep k + sbOff >=
    // 0 and k + sbOff + 1 <= rowBytes - 1, so sp[k] and sp[k + 1] stay inside the row.
    int kIn0 = std::max(kFirst + 1, -sbOff);
    int kIn1 = std::min(kLast - 1, rowBytes - 2 - sbOff);
    // A narrow span or a large shift leaves no fast bytes; then every byte goes through edgeByte.
    if (kIn1 < kIn0) {
        for (int k = kFirst; k <= kLast; ++k) edgeByte(k);
        return;
    }
    for (int k = kFirst; k < kIn0; ++k) edgeByte(k);
    const uint8_t* sp = src + sbOff;
    if (sh == 0) {
        std::memcpy(dst + kIn0, sp + kIn0, static_cast<size_t>(kIn1 - kIn0 + 1));
    } else {
        for (int k = kIn0; k <= kIn1; ++k)
            dst[k] = static_cast<uint8_t>((sp[k] << sh) | (sp[k + 1] >> (8 - sh)));
    }
    for (int k = kIn1 + 1; k <= kLast; ++k) edgeByte(k);
}

}  // namespace

void BitmapVerschiebeneinfach(const TIEBitmap& source, TIEBitmap& destination, int dx, int dy) {
    if (!ShiftStart(source, destination, dx, dy)) return;
    const int W = source.Width(), H = source.Height();
    // Destination columns [x0, x1) show source columns [x0 - dx, x1 - dx); e.g. W = 10, dx = 2
    // gives columns 2..9 from 0..7. Pixels outside these ranges keep the source's own values from
    // ShiftStart's copy.
    const int x0 = std::max(0, dx), x1 = std::min(W, W + dx);
    const int y0 = std::max(0, dy), y1 = std::min(H, H + dy);
    const int bits = BitsPerPixel(source.PixelFormat());
    for (int y = y0; y < y1; ++y) {
        const uint8_t* s = source.ScanLine(y - dy);
        uint8_t* d = destination.ScanLine(y);
        if (bits == 1) {
            MoveBits(s, d, source.RowLen(), x0, x1, dx);
        } else {
            const size_t pb = static_cast<size_t>(bits / 8);
            std::memcpy(d + x0 * pb, s + (x0 - dx) * pb, (x1 - x0) * pb);
        }
    }
}

void BitmapVerschiebeneinfachZeile1g(const TIEBitmap& source, int y, int dx, int dy, uint8_t* row) {
    const int W = source.Width(), H = source.Height();
    // row must hold RowLen bytes; it starts as source row y, so rows outside the moved range and
    // uncovered pixels keep the source's values.
    std::memcpy(row, source.ScanLine(y), source.RowLen());
    if (y < std::max(0, dy) || y >= std::min(H, H + dy)) return;
    MoveBits(source.ScanLine(y - dy), row, source.RowLen(), std::max(0, dx), std::min(W, W + dx),
             dx);
}

namespace {

// Source index of each output index along one axis for BitmapVerschiebenA.
std::vector<int> MirrorMap(int n, int d, bool repeatEdge) {
    std::vector<int> m(n);
    for (int x = 0; x < n; ++x) {
        // Example n = 10, d = 3: outputs 0..2 take 3, 2, 1 and output 3 takes 0; with d = -3,
        // outputs 7..9 take 9, 8, 7. repeatEdge takes the edge pixel instead. Indices stay in [0,
        // n) because ShiftStart leaves only |d| < n.
        if (d > 0 && x < d)
            m[x] = repeatEdge ? 0 : d - x;
        else if (d < 0 && x >= n + d)
            m[x] = repeatEdge ? n - 1 : 2 * n - 1 + d - x;
        else
            m[x] = x - d;
    }
    return m;
}

}  // namespace

void BitmapVerschiebenA(const TIEBitmap& source, TIEBitmap& destination, int dx, int dy) {
    if (!ShiftStart(source, destination, dx, dy)) return;
    const int W = source.Width(), H = source.Height();
    const bool oneBit = source.PixelFormat() == ie1g;
    const auto mx = MirrorMap(W, dx, oneBit);
    const auto my = MirrorMap(H, dy, oneBit);
    if (oneBit) {
        for (int y = 0; y < H; ++y) {
            // Rows come from my[y], so uncovered rows are filled too; each output row is cleared,
            // then its bits are set one by one from the mapped source bits.
            const uint8_t* s = source.ScanLine(my[y]);
            uint8_t* d = destination.ScanLine(y);
            std::memset(d, 0, destination.RowLen());
            for (int x = 0; x < W; ++x)
                if (s[mx[x] >> 3] & (0x80 >> (mx[x] & 7)))
                    d[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
        }
        return;
    }
    const size_t pb = static_cast<size_t>(BitsPerPixel(source.PixelFormat()) / 8);
    const int x0 = std::max(0, dx), x1 = std::min(W, W + dx);
    for (int y = 0; y < H; ++y) {
        const uint8_t* s = source.ScanLine(my[y]);
        uint8_t* d = destination.ScanLine(y);
        // The moved span is one memcpy; only the uncovered columns are gathered pixel by pixel
        // through mx.
        std::memcpy(d + x0 * pb, s + (x0 - dx) * pb, (x1 - x0) * pb);  // the moved content
        for (int x = 0; x < x0; ++x) std::memcpy(d + x * pb, s + mx[x] * pb, pb);
        for (int x = x1; x < W; ++x) std::memcpy(d + x * pb, s + mx[x] * pb, pb);
    }
}

void BitmapVerschiebenB(const TIEBitmap& source, TIEBitmap& destination, int dx, int dy) {
    if (!ShiftStart(source, destination, dx, dy)) return;
    const int W = source.Width(), H = source.Height();
    // m >= |dx| + 30 keeps X0 - 15 and Y0 - 15 at 15 or more, so each band's outer half lies on
    // the canvas.
    const int m = std::max(std::abs(dx), std::abs(dy)) + 30;
    TIEBitmap canvas;
    BitmapAddSpiegelRand(destination, canvas, m);
    source.CopyRectTo(canvas, 0, 0, m + dx, m + dy, W, H);
    const int X0 = m + dx, Y0 = m + dy, Wc = canvas.Width(), Hc = canvas.Height();
    // Bands 30 pixels wide centred on the pasted image's left, right, top and bottom edges, each
    // spanning the canvas minus two pixels at each end, are smoothed to blend the seams.
    BitmapFilterMittelwertS(canvas, X0 - 15, 2, X0 + 15, Hc - 3, 5);
    BitmapFilterMittelwertS(canvas, X0 + W - 15, 2, X0 + W + 15, Hc - 3, 5);
    BitmapFilterMittelwertS(canvas, 2, Y0 - 15, Wc - 3, Y0 + 15, 5);
    BitmapFilterMittelwertS(canvas, 2, Y0 + H - 15, Wc - 3, Y0 + H + 15, 5);
    BitmapRemoveRandS(canvas, m);
    destination = std::move(canvas);
}

void BitmapVerschiebeneinfachS(TIEBitmap& image, int dx, int dy) {
    if (dx == 0 && dy == 0) return;
    TIEBitmap temp;
    // A temporary is needed because ShiftStart assigns the source into the destination, which
    // would overwrite the image while rows are still read from it.
    BitmapVerschiebeneinfach(image, temp, dx, dy);
    image = std::move(temp);
}

void BitmapVerschiebenAS(TIEBitmap& image, int dx, int dy) {
    if (dx == 0 && dy == 0) return;
    TIEBitmap temp;
    BitmapVerschiebenA(image, temp, dx, dy);
    image = std::move(temp);
}

void BitmapVerschiebenBS(TIEBitmap& image, int dx, int dy) {
    if (dx == 0 && dy == 0) return;
    TIEBitmap temp;
    BitmapVerschiebenB(image, temp, dx, dy);
    image = std::move(temp);
}
