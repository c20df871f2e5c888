/*
 * Enlarges images by separable bilinear interpolation and stretches image content inside an
 * unchanged frame. MagniBilin interpolates each row into an intermediate bitmap of the new width,
 * then blends rows of that into the destination, copying the edge columns and rows unchanged.
 * BitmapStretchContent scales content by dx, dy pixels and then crops or pads back to the source
 * size. For 1-bit images BitStretcher does this in one pass: StretchTaps supplies per-column and
 * per-row taps, and each output bit is decided from four source bits, 64 pixels per word. Other
 * cases go through Resample or BitmapMagniBilin and the border helpers.
 */
#include "imaging/Strecken.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "imaging/BildFilterBasis.h"
#include "imaging/BildRaender.h"

namespace {

// One axis of the interpolation: target k lies at k * step; floor/ceil neighbours and the
// fraction, all in single precision as the samples are computed.
struct Tap {
    int i0, i1;
    // f is the weight of i1; i0 gets 1 - f.
    float f;
};

// Only indices 1 to dstLen - 2 are filled; the end taps stay zero because MagniBilin copies edge
// samples instead. For srcLen 3 and dstLen 5 the step is 0.5, so k = 1, 2, 3 give (0, 1, 0.5), (1,
// 1, 0) and (1, 2, 0.5).
std::vector<Tap> Taps(int srcLen, int dstLen) {
    std::vector<Tap> taps(std::max(dstLen, 0));
    // With a single output sample there is no span to divide, so the step is 0.
    const float step = dstLen > 1 ? static_cast<float>(static_cast<double>(srcLen - 1) / (dstLen - 1)) : 0.0f;
    for (int k = 1; k < dstLen - 1; ++k) {
        const float x = static_cast<float>(k) * step;
        const float fl = std::floor(x);
        Tap t;
        // min keeps both neighbours inside the source even if the float product rounds past srcLen
        // - 1.
        t.i0 = std::min(static_cast<int>(fl), srcLen - 1);
        t.i1 = std::min(static_cast<int>(std::ceil(x)), srcLen - 1);
        t.f = x - fl;
        taps[k] = t;
    }
    return taps;
}

template <class T>
inline T Lerp(T s0, T s1, float f) {
    // The blend is floored, not rounded: 10 and 13 at f = 0.5 give 11.5, stored as 11.
    return static_cast<T>(std::floor(static_cast<float>(s1) * f + static_cast<float>(s0) * (1.0f - f)));
}

template <class Fmt>
void MagniBilin(const TIEBitmap& source, TIEBitmap& destination, int newW, int newH) {
    using T = typename Fmt::Sample;
    constexpr int C = Fmt::Traits::channels;
    const int W = source.Width(), H = source.Height();
    // The horizontal pass fills mid, which has the new width but the old height; the vertical pass
    // then reads only mid.
    TIEBitmap mid(newW, H, source.PixelFormat());
    const auto tx = Taps(W, newW);
    for (int y = 0; y < H; ++y) {
        const T* s = source.Row<T>(y);
        T* d = mid.Row<T>(y);
        // The first and last output columns copy the source edge columns, so the unfilled end taps
        // are never used.
        for (int c = 0; c < C; ++c) d[c] = s[c];
        for (int k = 1; k < newW - 1; ++k)
            for (int c = 0; c < C; ++c) d[k * C + c] = Lerp(s[tx[k].i0 * C + c], s[tx[k].i1 * C + c], tx[k].f);
        for (int c = 0; c < C; ++c) d[(newW - 1) * C + c] = s[(W - 1) * C + c];
    }
    const auto ty = Taps(H, newH);
    const size_t rowBytes = static_cast<size_t>(newW) * C * sizeof(T);
    for (int k = 0; k < newH; ++k) {
        T* d = destination.Row<T>(k);
        // Top and bottom rows are copied whole from mid's first and last rows.
        if (k == 0 || k == newH - 1) {
            std::memcpy(d, mid.Row<T>(k == 0 ? 0 : H - 1), rowBytes);
            continue;
        }
        const T* r0 = mid.Row<T>(ty[k].i0);
        const T* r1 = mid.Row<T>(ty[k].i1);
        const float f = ty[k].f;
        for (int i = 0; i < newW * C; ++i) d[i] = Lerp(r0[i], r1[i], f);
    }
}

void MagniFor(const TIEBitmap& source, TIEBitmap& destination, int newW, int newH, TIEPixelFormat a,
              TIEPixelFormat b) {
    // destination is allocated at the new size before any check, so an unsupported format or empty
    // bitmap returns without writing any pixels.
    const TIEPixelFormat f = source.PixelFormat();
    destination.Allocate(newW, newH, f);
    if ((f != a && f != b) || destination.IsEmpty() || source.IsEmpty()) return;
    DispatchIntFormat(f, [&](auto tag) { MagniBilin<decltype(tag)>(source, destination, newW, newH); });
}

// std::lround rounds halves away from zero: 151.5 becomes 152 and -2.5 becomes -3.
int RoundHalfAway(float v) { return static_cast<int>(std::lround(v)); }

// ---- 1-bit content stretch -------------------------------------------------------------
//
// The same result as TIEBitmap::Resample (bilinear) followed by the crops or edge-repeating
// borders, computed in one pass straight into the destination, 64 pixels at a time.

constexpr int kFracBits = 11;
constexpr int kOne = 1 << kFracBits;
// kOne, 2048, is a whole pixel's weight along one axis; kHalf is half of kOne * kOne, the full
// weight of a bilinear sample, and is the cut-off for a set output bit.
constexpr int64_t kHalf = int64_t{1} << (2 * kFracBits - 1);

// The bilinear taps of TIEBitmap::Resample along one axis.
struct LinearTap {
    int i0, i1, f;  // f in [0, kOne]: weight of i1
};

// Output i maps to source position (i + 0.5) * scale - 0.5, clamped to the source. From 4 to 8,
// output 1 maps to 0.25 (taps 0 and 1, f = 512) and output 7 maps to 3.25, clamped to 3 (taps 3
// and 3, f = 0).
std::vector<LinearTap> ResampleTaps(int srcLen, int dstLen) {
    std::vector<LinearTap> map(dstLen);
    const double scale = static_cast<double>(srcLen) / dstLen;
    for (int i = 0; i < dstLen; ++i) {
        double u = (i + 0.5) * scale - 0.5;
        u = std::clamp(u, 0.0, static_cast<double>(srcLen - 1));
        const int i0 = static_cast<int>(std::floor(u));
        const int i1 = std::min(i0 + 1, srcLen - 1);
        int f = static_cast<int>(std::lround((u - i0) * kOne));
        // At the last source index both taps coincide, so the fraction is dropped.
        if (i1 == i0) f = 0;
        map[i] = {i0, i1, f};
    }
    return map;
}

// Taps of every output index of one axis: resampled to len + d, then cut back to len
// (d > 0: floor(d / 2) removed before) or padded with the edge (d < 0: floor(-d / 2) before).
std::vector<LinearTap> StretchTaps(int len, int d) {
    const int n = len + d;
    const auto taps = ResampleTaps(len, n);
    std::vector<LinearTap> out(len);
    // before is d / 2 toward zero; indices outside the resampled range clamp to its end taps. For
    // len 10 and d = 3, outputs use resampled 1 to 10, dropping one before and two after; for d =
    // -3, n is 7 and the first tap repeats once and the last twice more.
    const int before = d > 0 ? d / 2 : -((-d) / 2);
    for (int i = 0; i < len; ++i) out[i] = taps[std::clamp(i + before, 0, n - 1)];
    return out;
}

inline uint64_t LoadBE64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    // The byte swap puts the first byte into the top eight bits on a little-endian host, so the
    // leftmost pixel is the top bit, as in the row bytes.
    return __builtin_bswap64(v);
}

// 64 bits of a padded row starting at bit `pos` (pos >= -64), leftmost pixel in the top bit.
inline uint64_t Bits64At(const uint8_t* padded, int pos) {
    // pos >> 3 and pos & 7 split a negative position like floor division: pos = -3 reads from byte
    // -1 (zero padding) at bit 5. p[8] supplies the bits shifted in from the right.
    const uint8_t* p = padded + 8 + (pos >> 3);
    const int sh = pos & 7;
    const uint64_t hi = LoadBE64(p);
    return sh == 0 ? hi : (hi << sh) | (p[8] >> (8 - sh));
}

// Columns [x0, x1) whose source columns are x + s0 (left tap) and x + s1 (right tap).
struct Strecke {
    int x0, x1, s0, s1;
};

class BitStretcher {
public:
    BitStretcher(const TIEBitmap& src, int dx, int dy)
        : src_(src), W_(src.Width()), words_((W_ + 63) / 64), tx_(StretchTaps(W_, dx)), ty_(StretchTaps(src.Height(), dy)) {
        // Columns are grouped into runs with equal tap offsets from their own index, so Gather can
        // fetch a whole run with shifted 64-bit reads instead of one bit per column.
        for (int x = 0; x < W_; ++x) {
            const int s0 = tx_[x].i0 - x, s1 = tx_[x].i1 - x;
            if (runs_.empty() || runs_.back().s0 != s0 || runs_.back().s1 != s1) runs_.push_back({x, x + 1, s0, s1});
            else runs_.back().x1 = x + 1;
        }
        fLe_.assign(words_, 0);
        fGe_.assign(words_, 0);
        for (int x = 0; x < W_; ++x) {
            const uint64_t bit = uint64_t{1} << (63 - (x & 63));
            // A fraction of exactly one half sets both masks, so such a tie counts on either side.
            if (tx_[x].f <= kOne / 2) fLe_[x >> 6] |= bit;
            if (tx_[x].f >= kOne / 2) fGe_[x >> 6] |= bit;
        }
        // The row is copied in after eight zero bytes and leaves spare zeros after it, so Bits64At
        // can read a word before the first and past the last byte.
        padded_.assign(static_cast<size_t>(src.RowLen()) + 32, 0);
        for (auto& s : slot_) {
            // Row -1 marks a slot as empty, so the first Gather into each slot loads.
            s.row = -1;
            s.left.assign(words_, 0);
            s.right.assign(words_, 0);
        }
    }

    void Run(TIEBitmap& dst) {
        const int H = dst.Height(), R = dst.RowLen();
        // lastMask keeps only the first W & 63 bits of the final word, the top 36 bits when W =
        // 100.
        const uint64_t lastMask = (W_ & 63) ? ~uint64_t{0} << (64 - (W_ & 63)) : ~uint64_t{0};
        for (int y = 0; y < H; ++y) {
            const LinearTap t = ty_[y];
            // Gather caches by row parity: i1 is i0 or i0 + 1, so the two rows share a slot only
            // when equal, and the second call never overwrites the row g0 refers to.
            const Gathered& g0 = Gather(t.i0);
            const Gathered& g1 = Gather(t.i1);
            const int fy = t.f, gy = kOne - fy;
            // Each of these is all ones or all zeros, a per-row choice broadcast over the 64
            // columns of a word.
            const uint64_t topWins = gy >= kOne / 2 ? ~uint64_t{0} : 0;
            const uint64_t bottomWins = fy >= kOne / 2 ? ~uint64_t{0} : 0;
            const uint64_t yLe = fy <= kOne / 2 ? ~uint64_t{0} : 0;
            const uint64_t yGe = fy >= kOne / 2 ? ~uint64_t{0} : 0;
            uint8_t* d = dst.ScanLine(y);
            for (int k = 0; k < words_; ++k) {
                // a and b are the left and right taps, 0 the upper and 1 the lower row. With an
                // even number of set bits the result depends only on which pair outweighs the
                // other: all four set gives 1, none gives 0.
                const uint64_t a0 = g0.left[k], b0 = g0.right[k], a1 = g1.left[k], b1 = g1.right[k];
                const uint64_t le = fLe_[k], ge = fGe_[k];
                const uint64_t odd = a0 ^ b0 ^ a1 ^ b1;  // one or three bits set
                const uint64_t top = a0 & b0 & ~a1 & ~b1, bottom = a1 & b1 & ~a0 & ~b0;
                const uint64_t left = a0 & a1 & ~b0 & ~b1, right = b0 & b1 & ~a0 & ~a1;
                // A diagonal pair a0, b1 weighs gx * gy + fx * fy; that minus kHalf equals 2 (fx -
                // kOne/2)(fy - kOne/2), so it reaches half exactly when fx and fy lie on the same
                // side of one half, and the anti-diagonal wins when they lie on opposite sides.
                const uint64_t diag = a0 & b1 & ~b0 & ~a1, anti = b0 & a1 & ~a0 & ~b1;
                uint64_t v = (a0 & b0 & a1 & b1) | (top & topWins) | (bottom & bottomWins) | (left & le) |
                             (right & ge) | (diag & ((le & yLe) | (ge & yGe))) | (anti & ((le & yGe) | (ge & yLe)));
                // One or three set bits have no such shortcut, so those pixels are weighed
                // exactly, walking set bits from the left with clz. With fx = 512, fy = 1024 and
                // only a0 set, 1536 * 1024 = 1572864 stays below kHalf = 2097152, so the bit stays
                // clear.
                for (uint64_t m = odd; m;) {
                    const int b = __builtin_clzll(m);
                    m &= ~(uint64_t{1} << (63 - b));
                    const int x = 64 * k + b;
                    const int64_t fx = tx_[x].f, gx = kOne - fx;
                    const uint64_t bit = uint64_t{1} << (63 - b);
                    const int64_t top4 = ((a0 & bit) ? gx : 0) + ((b0 & bit) ? fx : 0);
                    const int64_t bot4 = ((a1 & bit) ? gx : 0) + ((b1 & bit) ? fx : 0);
                    if (top4 * gy + bot4 * fy >= kHalf) v |= bit;
                }
                if (k == words_ - 1) v &= lastMask;
                // Only the row's own bytes are written: whole words big-endian, a short last word
                // byte by byte from the top.
                const int bytes = std::min(8, R - 8 * k);
                if (bytes == 8) {
                    const uint64_t be = __builtin_bswap64(v);
                    std::memcpy(d + 8 * k, &be, 8);
                } else {
                    for (int i = 0; i < bytes; ++i) d[8 * k + i] = static_cast<uint8_t>(v >> (56 - 8 * i));
                }
            }
        }
    }

private:
    struct Gathered {
        int row;
        std::vector<uint64_t> left, right;  // bits of the left and right taps of every column
    };

    const Gathered& Gather(int row) {
        Gathered& g = slot_[row & 1];
        if (g.row == row) return g;
        g.row = row;
        // Each load overwrites the shared row buffer, but the gathered bits live in the slot, so
        // the other slot stays valid.
        std::memcpy(padded_.data() + 8, src_.ScanLine(row), src_.RowLen());
        std::fill(g.left.begin(), g.left.end(), 0);
        std::fill(g.right.begin(), g.right.end(), 0);
        for (const Strecke& s : runs_) {
            for (int k = s.x0 >> 6; k <= (s.x1 - 1) >> 6; ++k) {
                const int lo = std::max(s.x0, 64 * k) - 64 * k, hi = std::min(s.x1, 64 * k + 64) - 64 * k;
                // mask covers columns [lo, hi) of word k, leftmost in the top bit; hi = 64 is
                // handled apart because shifting a 64-bit value by 64 is undefined.
                const uint64_t mask = (~uint64_t{0} >> lo) & (hi == 64 ? ~uint64_t{0} : ~(~uint64_t{0} >> hi));
                // Column x takes the bit at x + s0, which is its tap i0, and likewise x + s1 for
                // i1.
                g.left[k] |= Bits64At(padded_.data(), 64 * k + s.s0) & mask;
                g.right[k] |= Bits64At(padded_.data(), 64 * k + s.s1) & mask;
            }
        }
        return g;
    }

    const TIEBitmap& src_;
    int W_, words_;
    std::vector<LinearTap> tx_, ty_;
    std::vector<Strecke> runs_;
    std::vector<uint64_t> fLe_, fGe_;  // columns whose right weight is <= / >= one half
    std::vector<uint8_t> padded_;
    Gathered slot_[2];
};

}  // namespace

void BitmapMagni_08Bilin(const TIEBitmap& source, TIEBitmap& destination, int newW, int newH) {
    MagniFor(source, destination, newW, newH, ie24RGB, ie8g);
}

void BitmapMagni_16Bilin(const TIEBitmap& source, TIEBitmap& destination, int newW, int newH) {
    MagniFor(source, destination, newW, newH, ie48RGB, ie16g);
}

void BitmapMini_24Bilin(const TIEBitmap&, TIEBitmap&, int, int) {}
void BitmapMini_48Bilin(const TIEBitmap&, TIEBitmap&, int, int) {}

void BitmapMagniBilin(const TIEBitmap& source, TIEBitmap& destination, int newW, int newH) {
    destination.Assign(source);
    // Only enlargement in both directions is done; otherwise, and for formats other than the four
    // listed, destination stays as Assign made it.
    if (source.Width() >= newW || source.Height() >= newH) return;
    switch (source.PixelFormat()) {
        case ie48RGB: case ie16g: BitmapMagni_16Bilin(source, destination, newW, newH); break;
        case ie24RGB: case ie8g: BitmapMagni_08Bilin(source, destination, newW, newH); break;
        default: break;
    }
}

void BitmapMagniBilin(const TIEBitmap& source, TIEBitmap& destination, float factor) {
    // A width of 101 at factor 1.5 gives 151.5, so the new width is 152.
    const int newW = RoundHalfAway(static_cast<float>(source.Width()) * factor);
    const int newH = RoundHalfAway(static_cast<float>(source.Height()) * factor);
    BitmapMagniBilin(source, destination, newW, newH);
}

void BitmapMagniBilinS(TIEBitmap& image, int newW, int newH) {
    InPlaceTwin(image, [&](const TIEBitmap& s, TIEBitmap& d) { BitmapMagniBilin(s, d, newW, newH); });
}

void BitmapMagniBilinS(TIEBitmap& image, float factor) {
    InPlaceTwin(image, [&](const TIEBitmap& s, TIEBitmap& d) { BitmapMagniBilin(s, d, factor); });
}

void BitmapStretchContent(const TIEBitmap& source, TIEBitmap& destination, int dx, int dy) {
    const int W = source.Width(), H = source.Height();
    // The bit path needs a non-empty 1-bit source distinct from destination, a nonzero dx or dy
    // and a stretched size of at least one pixel each way; it writes a W by H result.
    if (source.PixelFormat() == ie1g && (dx != 0 || dy != 0) && &source != &destination && W + dx >= 1 &&
        H + dy >= 1 && !source.IsEmpty()) {
        // A destination of the right size and format is reused without allocating.
        if (destination.Width() != W || destination.Height() != H || destination.PixelFormat() != ie1g)
            destination.Allocate(W, H, ie1g);
        if (destination.IsEmpty()) return;
        BitStretcher(source, dx, dy).Run(destination);
        return;
    }
    destination.Assign(source);
    if (dx == 0 && dy == 0) return;
    // Shrinking in either direction and 1-bit cases that missed the bit path go to Resample;
    // enlargement goes through temp, since BitmapMagniBilin reads its source while allocating its
    // destination.
    if (dx < 0 || dy < 0 || source.PixelFormat() == ie1g) {
        destination.Resample(W + dx, H + dy, TResampleFilter::Bilinear);
    } else {
        TIEBitmap temp;
        BitmapMagniBilin(destination, temp, W + dx, H + dy);
        destination = std::move(temp);
    }
    const int w = destination.Width();
    if (dx > 0 && w > W) {
        // Surplus width e is cut as e / 2 columns by one call and e - e / 2 by the other, 3 and 4
        // for e = 7; a shortfall is padded with the same split by the Spiegel border calls.
        const int e = w - W;
        if (e - e / 2 > 0) BitmapRemoveRandrS(destination, e - e / 2);
        if (e / 2 > 0) BitmapRemoveRandlS(destination, e / 2);
    } else if (dx < 0 && w < W) {
        const int e = W - w;
        if (e - e / 2 > 0) BitmapAddSpiegelRandrS(destination, e - e / 2);
        if (e / 2 > 0) BitmapAddSpiegelRandlS(destination, e / 2);
    }
    const int h = destination.Height();
    if (dy > 0 && h > H) {
        const int e = h - H;
        if (e / 2 > 0) BitmapRemoveRandoS(destination, e / 2);
        if (e - e / 2 > 0) BitmapRemoveRanduS(destination, e - e / 2);
    } else if (dy < 0 && h < H) {
        const int e = H - h;
        if (e / 2 > 0) BitmapAddSpiegelRandoS(destination, e / 2);
        if (e - e / 2 > 0) BitmapAddSpiegelRanduS(destination, e - e / 2);
    }
}

void BitmapStretchContent(const TIEBitmap& source, TIEBitmap& destination, float factor) {
    const float w = static_cast<float>(source.Width()), h = static_cast<float>(source.Height());
    // The change is rounded, not the new size: a width of 200 at factor 1.1 gives dx = 20.
    const int dx = RoundHalfAway(w * factor - w);
    const int dy = RoundHalfAway(h * factor - h);
    BitmapStretchContent(source, destination, dx, dy);
}

void BitmapStretchContentS(TIEBitmap& image, int dx, int dy) {
    InPlaceTwin(image, [&](const TIEBitmap& s, TIEBitmap& d) { BitmapStretchContent(s, d, dx, dy); });
}

void BitmapStretchContentS(TIEBitmap& image, float factor) {
    InPlaceTwin(image, [&](const TIEBitmap& s, TIEBitmap& d) { BitmapStretchContent(s, d, factor); });
}
