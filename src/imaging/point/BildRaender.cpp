/*
 * Adds, mirrors and removes bitmap borders. Mirror borders copy whole rows with memcpy on raw
 * scanlines and single pixels with PixelCopier, so they need no sample type; ie1g sources go to
 * the 1-bit helpers, which fill or repeat edges instead. Constant borders allocate the larger
 * destination, fill it and copy the source into place; crops copy an inner rectangle. Each
 * operation writing a destination has an in-place twin through InPlaceTwin. getBildRaender,
 * SpiegelBildRaender and removeBildRaender pad and unpad around a TBildRaender record.
 */
#include "imaging/point/BildRaender.h"

#include <algorithm>
#include <cstring>

#include "imaging/bitmap/BildFilterBasis.h"

namespace {

// The formats whose borders are mirrored.
bool isMirrorFormat(TIEPixelFormat f) {
    // The five formats the mirror code handles byte-wise. Any other format that is not 1-bit only
    // gets the source placed in the enlarged destination.
    return f == ie48RGB || f == ie24RGB || f == ie16g || f == ie8g || f == ie32f;
}

// Copies one whole pixel (all channels; one bit for ie1g) between rows of one format.
class PixelCopier {
public:
    // bytes_ is the pixel size for whole-byte formats; the 1-bit path uses only bits_.
    explicit PixelCopier(TIEPixelFormat f) : bits_(BitsPerPixel(f)), bytes_(bits_ / 8) {}
    void operator()(uint8_t* dst, int dx, const uint8_t* src, int sx) const {
        if (bits_ == 1) {
            // Bits are packed from the most significant bit: pixel 10 lives in byte 1 under mask
            // 0x80 >> 2 = 0x20. Only the target bit changes, so the other pixels in that byte are
            // kept.
            const uint8_t bit = static_cast<uint8_t>(0x80 >> (dx & 7));
            if (src[sx >> 3] & (0x80 >> (sx & 7)))
                dst[dx >> 3] |= bit;
            else
                dst[dx >> 3] &= static_cast<uint8_t>(~bit);
        } else {
            // src and dst may be the same row, as in the mirror loops. The pixels read and written
            // there always differ, so the copied ranges do not overlap.
            std::memcpy(dst + static_cast<size_t>(dx) * bytes_,
                        src + static_cast<size_t>(sx) * bytes_, bytes_);
        }
    }

private:
    int bits_;
    size_t bytes_;
};

// A copy of the source as ie1g: the source itself when it is one already.
const TIEBitmap& as1g(const TIEBitmap& source, TIEBitmap& temp) {
    // The returned reference may point at temp, so temp must outlive its use.
    if (source.PixelFormat() == ie1g) return source;
    temp.Assign(source);
    temp.SetPixelFormat(ie1g);
    return temp;
}

// Allocates the destination w x h in the source's format, fills it with `fill` when asked
// and copies the source to (x, y).
void placeSource(const TIEBitmap& source, TIEBitmap& destination, int w, int h, int x, int y) {
    // The destination takes the source's format; nothing here writes the border.
    destination.Allocate(w, h, source.PixelFormat());
    source.CopyRectTo(destination, 0, 0, x, y, source.Width(), source.Height());
}

// 1-bit border of constant colour around a 1-bit copy of the source.
void rand1g(const TIEBitmap& source, TIEBitmap& destination, int l, int r, int o, int u,
            bool white) {
    TIEBitmap temp;
    // The source is reduced to 1 bit first. l, r, o and u are the left, right, top and bottom
    // widths, and white selects fill value 1, otherwise 0.
    const TIEBitmap& s = as1g(source, temp);
    destination.Allocate(s.Width() + l + r, s.Height() + o + u, ie1g);
    destination.Fill(white ? 1 : 0);
    s.CopyRectTo(destination, 0, 0, l, o, s.Width(), s.Height());
}

// Which edge a one-sided border is added to.
enum class Side { Right, Left, Top, Bottom };

// 1-bit border repeating the edge column or row of a 1-bit copy of the source.
void exRand1g(const TIEBitmap& source, TIEBitmap& destination, int n, Side side) {
    // This repeats rather than mirrors: each of the n new columns or rows copies the nearest
    // source edge.
    n = std::max(n, 0);
    TIEBitmap temp;
    const TIEBitmap& s = as1g(source, temp);
    const int w = s.Width(), h = s.Height();
    const bool horizontal = side == Side::Right || side == Side::Left;
    // Only the dimension along the chosen side grows.
    destination.Allocate(horizontal ? w + n : w, horizontal ? h : h + n, ie1g);
    for (int i = 0; i < n; ++i) {
        switch (side) {
            case Side::Right:
                s.CopyRectTo(destination, w - 1, 0, w + i, 0, 1, h);
                break;
            case Side::Left:
                // For Left and Top the edge copies fill 0 .. n - 1, and the source is placed at
                // offset n afterwards, so the two never overlap.
                s.CopyRectTo(destination, 0, 0, i, 0, 1, h);
                break;
            case Side::Top:
                s.CopyRectTo(destination, 0, 0, 0, i, w, 1);
                break;
            case Side::Bottom:
                s.CopyRectTo(destination, 0, h - 1, 0, h + i, w, 1);
                break;
        }
    }
    const int x = side == Side::Left ? n : 0, y = side == Side::Top ? n : 0;
    // The source goes in last, at offset n for Left and Top and at the origin otherwise.
    s.CopyRectTo(destination, 0, 0, x, y, w, h);
}

size_t rowBytes(const TIEBitmap& b) {
    // Bytes used by one row, with bits rounded up: ie1g width 10 takes 2 bytes, ie24RGB width 10
    // takes 30.
    return (static_cast<size_t>(b.Width()) * BitsPerPixel(b.PixelFormat()) + 7) / 8;
}

void crop(const TIEBitmap& source, TIEBitmap& destination, int l, int r, int o, int u) {
    // The source rectangle starts at (l, o) and is narrower by l + r and lower by o + u; it is
    // copied to the origin of a destination of that size.
    const int w = source.Width() - l - r, h = source.Height() - o - u;
    destination.Allocate(w, h, source.PixelFormat());
    source.CopyRectTo(destination, l, o, 0, 0, w, h);
}

}  // namespace

// ---- mirror borders -------------------------------------------------------------------

void BitmapAddSpiegelRand(const TIEBitmap& source, TIEBitmap& destination, int n) {
    // Negative n counts as 0. A 1-bit source gets a white constant border instead of a mirror.
    n = std::max(n, 0);
    if (source.PixelFormat() == ie1g) {
        BitmapAddRand1gweiss(source, destination, n);
        return;
    }
    const int w = source.Width(), h = source.Height();
    // The source is placed at (n, n) in a destination larger by n on every side.
    placeSource(source, destination, w + 2 * n, h + 2 * n, n, n);
    // Non-mirror formats keep the source in the middle and the border untouched; an empty source
    // also stops here.
    if (!isMirrorFormat(source.PixelFormat()) || source.IsEmpty()) return;
    const size_t bytes = rowBytes(destination);
    // Rows go first, across the whole width: top row i takes row 2n - i, and bottom row h + 2n - 1
    // - i takes row h - 1 + i. With n = 10 the first source row sits at 10 and rows 9 .. 0 take
    // rows 11 .. 20, so the edge row is not repeated. The column pass then mirrors the corners
    // from these filled rows.
    for (int i = 0; i < n; ++i) {
        std::memcpy(destination.ScanLine(i), destination.ScanLine(2 * n - i), bytes);
        std::memcpy(destination.ScanLine(h + 2 * n - 1 - i), destination.ScanLine(h - 1 + i),
                    bytes);
    }
    const PixelCopier copy(source.PixelFormat());
    for (int y = 0; y < destination.Height(); ++y) {
        uint8_t* row = destination.ScanLine(y);
        for (int k = 0; k < n; ++k) {
            // Columns follow the same rule within each row: left column k takes 2n - k and right
            // column w + 2n - 1 - k takes w - 1 + k, again without repeating the edge column.
            copy(row, k, row, 2 * n - k);
            copy(row, w + 2 * n - 1 - k, row, w - 1 + k);
        }
    }
}

// Mirrors into n new columns on the right and includes the edge: with w = 100 and n = 3, columns
// 100, 101 and 102 take source columns 99, 98 and 97. The source is read directly, so up to w
// columns can be mirrored.
void BitmapAddSpiegelRandr(const TIEBitmap& source, TIEBitmap& destination, int n) {
    n = std::max(n, 0);
    if (source.PixelFormat() == ie1g) {
        BitmapAddExRand1gr(source, destination, n);
        return;
    }
    const int w = source.Width();
    placeSource(source, destination, w + n, source.Height(), 0, 0);
    if (!isMirrorFormat(source.PixelFormat())) return;
    const PixelCopier copy(source.PixelFormat());
    const int reach = std::min(n, w);  // columns beyond the source's width stay zero
    for (int y = 0; y < source.Height(); ++y) {
        uint8_t* d = destination.ScanLine(y);
        const uint8_t* s = source.ScanLine(y);
        for (int k = 1; k <= reach; ++k) copy(d, w - 1 + k, s, w - k);
    }
}

// Mirrors into n new columns on the left without repeating the edge. The source starts at column
// n, so with n = 3 columns 2, 1 and 0 take destination columns 4, 5 and 6, which are source
// columns 1, 2 and 3.
void BitmapAddSpiegelRandl(const TIEBitmap& source, TIEBitmap& destination, int n) {
    n = std::max(n, 0);
    if (source.PixelFormat() == ie1g) {
        BitmapAddExRand1gl(source, destination, n);
        return;
    }
    const int w = source.Width();
    placeSource(source, destination, w + n, source.Height(), n, 0);
    if (!isMirrorFormat(source.PixelFormat())) return;
    const PixelCopier copy(source.PixelFormat());
    // reach keeps n + k inside the source, at most its last column n + w - 1.
    const int reach = std::min(n, w - 1);
    for (int y = 0; y < destination.Height(); ++y) {
        uint8_t* d = destination.ScanLine(y);
        for (int k = 1; k <= reach; ++k) copy(d, n - k, d, n + k);
    }
}

// Mirrors above the source without repeating its top row: row n - k takes destination row n + k,
// for at most h - 1 rows.
void BitmapAddSpiegelRando(const TIEBitmap& source, TIEBitmap& destination, int n) {
    n = std::max(n, 0);
    if (source.PixelFormat() == ie1g) {
        BitmapAddExRand1go(source, destination, n);
        return;
    }
    const int h = source.Height();
    placeSource(source, destination, source.Width(), h + n, 0, n);
    if (!isMirrorFormat(source.PixelFormat()) || destination.IsEmpty()) return;
    // The destination row width equals the source's, since only the height grows.
    const size_t bytes = rowBytes(destination);
    const int reach = std::min(n, h - 1);
    for (int k = 1; k <= reach; ++k)
        std::memcpy(destination.ScanLine(n - k), destination.ScanLine(n + k), bytes);
}

// Mirrors below the source and includes its bottom row: row h - 1 + k takes source row h - k, so
// row h repeats row h - 1. Reading from the source allows up to h rows.
void BitmapAddSpiegelRandu(const TIEBitmap& source, TIEBitmap& destination, int n) {
    n = std::max(n, 0);
    if (source.PixelFormat() == ie1g) {
        BitmapAddExRand1gu(source, destination, n);
        return;
    }
    const int h = source.Height();
    placeSource(source, destination, source.Width(), h + n, 0, 0);
    if (!isMirrorFormat(source.PixelFormat()) || destination.IsEmpty()) return;
    const size_t bytes = rowBytes(destination);
    const int reach = std::min(n, h);
    for (int k = 1; k <= reach; ++k)
        std::memcpy(destination.ScanLine(h - 1 + k), source.ScanLine(h - k), bytes);
}

// The S forms run the operation through InPlaceTwin with the image as source.
void BitmapAddSpiegelRandS(TIEBitmap& image, int n) {
    InPlaceTwin(image, [n](const TIEBitmap& s, TIEBitmap& d) { BitmapAddSpiegelRand(s, d, n); });
}
void BitmapAddSpiegelRandrS(TIEBitmap& image, int n) {
    InPlaceTwin(image, [n](const TIEBitmap& s, TIEBitmap& d) { BitmapAddSpiegelRandr(s, d, n); });
}
void BitmapAddSpiegelRandlS(TIEBitmap& image, int n) {
    InPlaceTwin(image, [n](const TIEBitmap& s, TIEBitmap& d) { BitmapAddSpiegelRandl(s, d, n); });
}
void BitmapAddSpiegelRandoS(TIEBitmap& image, int n) {
    InPlaceTwin(image, [n](const TIEBitmap& s, TIEBitmap& d) { BitmapAddSpiegelRando(s, d, n); });
}
void BitmapAddSpiegelRanduS(TIEBitmap& image, int n) {
    InPlaceTwin(image, [n](const TIEBitmap& s, TIEBitmap& d) { BitmapAddSpiegelRandu(s, d, n); });
}

// Mirrors inside the image's own width around column a. For a < w / 2 the left part is overwritten
// without repeating column a: a = 3 sets columns 0, 1 and 2 from 6, 5 and 4. Otherwise the part
// from a onward is overwritten and the edge is included: w = 10 and a = 7 set 7, 8 and 9 from 6, 5
// and 4, and indices below 0 repeat column 0.
void BitmapAddSpiegelRandx(const TIEBitmap& source, TIEBitmap& destination, int a) {
    destination.Assign(source);
    const int w = source.Width();
    // Empty images and formats without a bit size keep the plain copy. a is then limited to 0 ..
    // w, and a = w changes nothing.
    if (source.IsEmpty() || BitsPerPixel(source.PixelFormat()) == 0) return;
    a = std::clamp(a, 0, w);
    const PixelCopier copy(source.PixelFormat());
    for (int y = 0; y < source.Height(); ++y) {
        uint8_t* d = destination.ScanLine(y);
        const uint8_t* s = source.ScanLine(y);
        if (a < w / 2) {
            for (int k = 0; k < a; ++k) copy(d, k, s, 2 * a - k);
        } else {
            for (int k = 0; k < w - a; ++k) copy(d, a + k, s, std::max(a - 1 - k, 0));
        }
    }
}

// Row counterpart of BitmapAddSpiegelRandx, copying whole scanlines from the source: a = 3 sets
// rows 0, 1 and 2 from rows 6, 5 and 4.
void BitmapAddSpiegelRandy(const TIEBitmap& source, TIEBitmap& destination, int a) {
    destination.Assign(source);
    const int h = source.Height();
    if (source.IsEmpty() || BitsPerPixel(source.PixelFormat()) == 0) return;
    a = std::clamp(a, 0, h);
    const size_t bytes = rowBytes(source);
    if (a < h / 2) {
        for (int k = 0; k < a; ++k)
            std::memcpy(destination.ScanLine(k), source.ScanLine(2 * a - k), bytes);
    } else {
        for (int k = 0; k < h - a; ++k)
            std::memcpy(destination.ScanLine(a + k), source.ScanLine(std::max(a - 1 - k, 0)),
                        bytes);
    }
}

void BitmapAddSpiegelRandxS(TIEBitmap& image, int a) {
    InPlaceTwin(image, [a](const TIEBitmap& s, TIEBitmap& d) { BitmapAddSpiegelRandx(s, d, a); });
}
void BitmapAddSpiegelRandyS(TIEBitmap& image, int a) {
    InPlaceTwin(image, [a](const TIEBitmap& s, TIEBitmap& d) { BitmapAddSpiegelRandy(s, d, a); });
}

void BitmapVerwischenRandr(const TIEBitmap& source, TIEBitmap& destination, int n, int) {
    const TIEPixelFormat f = source.PixelFormat();
    // For the four integer formats this is BitmapAddSpiegelRandr. Other formats, ie1g and ie32f
    // included, only get the source placed in a destination widened by n.
    if (f == ie48RGB || f == ie24RGB || f == ie16g || f == ie8g) {
        BitmapAddSpiegelRandr(source, destination, n);
        return;
    }
    placeSource(source, destination, source.Width() + std::max(n, 0), source.Height(), 0, 0);
}

void BitmapVerwischenRandrS(TIEBitmap& image, int n, int strength) {
    InPlaceTwin(
        image, [=](const TIEBitmap& s, TIEBitmap& d) { BitmapVerwischenRandr(s, d, n, strength); });
}

// ---- constant borders -----------------------------------------------------------------

void BitmapAddRand(const TIEBitmap& source, TIEBitmap& destination, int n, TColor colour) {
    n = std::max(n, 0);
    const TIEPixelFormat f = source.PixelFormat();
    // A 1-bit source takes white for any non-zero colour and black for 0.
    if (f == ie1g) {
        if (colour != 0)
            BitmapAddRand1gweiss(source, destination, n);
        else
            BitmapAddRand1gschwarz(source, destination, n);
        return;
    }
    // The whole destination is filled before the source is copied over its middle. Grey formats
    // get the colour converted to a 16-bit or 8-bit grey value.
    destination.Allocate(source.Width() + 2 * n, source.Height() + 2 * n, f);
    switch (f) {
        case ie48RGB:
        case ie24RGB:
            destination.Fill(colour);
            break;
        case ie16g:
            destination.Fill(ColorinGrauWord(colour));
            break;
        case ie8g:
            destination.Fill(ColorinGrauByte(colour));
            break;
        default:
            break;  // other formats: a zero border
    }
    source.CopyRectTo(destination, 0, 0, n, n, source.Width(), source.Height());
}

void BitmapAddRandS(TIEBitmap& image, int n, TColor colour) {
    InPlaceTwin(image, [=](const TIEBitmap& s, TIEBitmap& d) { BitmapAddRand(s, d, n, colour); });
}

namespace {
// One-sided constant border. For every format the colour goes to Fill unconverted, unlike the grey
// conversion in BitmapAddRand, and ie1g takes no separate path.
void randSide(const TIEBitmap& source, TIEBitmap& destination, int n, TColor colour, Side side) {
    n = std::max(n, 0);
    const bool horizontal = side == Side::Right || side == Side::Left;
    destination.Allocate(source.Width() + (horizontal ? n : 0),
                         source.Height() + (horizontal ? 0 : n), source.PixelFormat());
    destination.Fill(colour);
    // Left and Top shift the source by n; Right and Bottom keep it at the origin.
    source.CopyRectTo(destination, 0, 0, side == Side::Left ? n : 0, side == Side::Top ? n : 0,
                      source.Width(), source.Height());
}
}  // namespace

void BitmapAddRandr(const TIEBitmap& s, TIEBitmap& d, int n, TColor c) {
    randSide(s, d, n, c, Side::Right);
}
void BitmapAddRandl(const TIEBitmap& s, TIEBitmap& d, int n, TColor c) {
    randSide(s, d, n, c, Side::Left);
}
void BitmapAddRando(const TIEBitmap& s, TIEBitmap& d, int n, TColor c) {
    randSide(s, d, n, c, Side::Top);
}
void BitmapAddRandu(const TIEBitmap& s, TIEBitmap& d, int n, TColor c) {
    randSide(s, d, n, c, Side::Bottom);
}

void BitmapAddRandrS(TIEBitmap& image, int n, TColor colour) {
    InPlaceTwin(image, [=](const TIEBitmap& s, TIEBitmap& d) { BitmapAddRandr(s, d, n, colour); });
}
void BitmapAddRandlS(TIEBitmap& image, int n, TColor colour) {
    InPlaceTwin(image, [=](const TIEBitmap& s, TIEBitmap& d) { BitmapAddRandl(s, d, n, colour); });
}
void BitmapAddRandoS(TIEBitmap& image, int n, TColor colour) {
    InPlaceTwin(image, [=](const TIEBitmap& s, TIEBitmap& d) { BitmapAddRando(s, d, n, colour); });
}
void BitmapAddRanduS(TIEBitmap& image, int n, TColor colour) {
    InPlaceTwin(image, [=](const TIEBitmap& s, TIEBitmap& d) { BitmapAddRandu(s, d, n, colour); });
}

// ---- 1-bit borders --------------------------------------------------------------------

void BitmapAddRand1gweiss(const TIEBitmap& source, TIEBitmap& destination, int n) {
    n = std::max(n, 0);
    rand1g(source, destination, n, n, n, n, true);
}
void BitmapAddRand1gschwarz(const TIEBitmap& source, TIEBitmap& destination, int n) {
    n = std::max(n, 0);
    rand1g(source, destination, n, n, n, n, false);
}
void BitmapAddRand1g(const TIEBitmap& source, TIEBitmap& destination, int n, int v) {
    n = std::max(n, 0);
    // Any v above 0 gives a white border.
    rand1g(source, destination, n, n, n, n, v > 0);
}
void BitmapAddRand1gr(const TIEBitmap& source, TIEBitmap& destination, int n, int v) {
    // The one-sided 1-bit forms use v >= 1 for white and pass zero widths for the other sides.
    rand1g(source, destination, 0, std::max(n, 0), 0, 0, v >= 1);
}
void BitmapAddRand1gl(const TIEBitmap& source, TIEBitmap& destination, int n, int v) {
    rand1g(source, destination, std::max(n, 0), 0, 0, 0, v >= 1);
}
void BitmapAddRand1go(const TIEBitmap& source, TIEBitmap& destination, int n, int v) {
    rand1g(source, destination, 0, 0, std::max(n, 0), 0, v >= 1);
}
void BitmapAddRand1gu(const TIEBitmap& source, TIEBitmap& destination, int n, int v) {
    rand1g(source, destination, 0, 0, 0, std::max(n, 0), v >= 1);
}
// Edge-repeating 1-bit borders, one side each.
void BitmapAddExRand1gr(const TIEBitmap& s, TIEBitmap& d, int n) { exRand1g(s, d, n, Side::Right); }
void BitmapAddExRand1gl(const TIEBitmap& s, TIEBitmap& d, int n) { exRand1g(s, d, n, Side::Left); }
void BitmapAddExRand1go(const TIEBitmap& s, TIEBitmap& d, int n) { exRand1g(s, d, n, Side::Top); }
void BitmapAddExRand1gu(const TIEBitmap& s, TIEBitmap& d, int n) {
    exRand1g(s, d, n, Side::Bottom);
}

void BitmapAddRand1gweissS(TIEBitmap& image, int n) {
    InPlaceTwin(image, [n](const TIEBitmap& s, TIEBitmap& d) { BitmapAddRand1gweiss(s, d, n); });
}
void BitmapAddRand1gschwarzS(TIEBitmap& image, int n) {
    InPlaceTwin(image, [n](const TIEBitmap& s, TIEBitmap& d) { BitmapAddRand1gschwarz(s, d, n); });
}
void BitmapAddRand1gS(TIEBitmap& image, int n, int v) {
    InPlaceTwin(image, [=](const TIEBitmap& s, TIEBitmap& d) { BitmapAddRand1g(s, d, n, v); });
}
void BitmapAddRand1grS(TIEBitmap& image, int n, int v) {
    InPlaceTwin(image, [=](const TIEBitmap& s, TIEBitmap& d) { BitmapAddRand1gr(s, d, n, v); });
}
void BitmapAddRand1glS(TIEBitmap& image, int n, int v) {
    InPlaceTwin(image, [=](const TIEBitmap& s, TIEBitmap& d) { BitmapAddRand1gl(s, d, n, v); });
}
void BitmapAddRand1goS(TIEBitmap& image, int n, int v) {
    InPlaceTwin(image, [=](const TIEBitmap& s, TIEBitmap& d) { BitmapAddRand1go(s, d, n, v); });
}
void BitmapAddRand1guS(TIEBitmap& image, int n, int v) {
    InPlaceTwin(image, [=](const TIEBitmap& s, TIEBitmap& d) { BitmapAddRand1gu(s, d, n, v); });
}
void BitmapAddExRand1grS(TIEBitmap& image, int n) {
    InPlaceTwin(image, [n](const TIEBitmap& s, TIEBitmap& d) { BitmapAddExRand1gr(s, d, n); });
}
void BitmapAddExRand1glS(TIEBitmap& image, int n) {
    InPlaceTwin(image, [n](const TIEBitmap& s, TIEBitmap& d) { BitmapAddExRand1gl(s, d, n); });
}
void BitmapAddExRand1goS(TIEBitmap& image, int n) {
    InPlaceTwin(image, [n](const TIEBitmap& s, TIEBitmap& d) { BitmapAddExRand1go(s, d, n); });
}
void BitmapAddExRand1guS(TIEBitmap& image, int n, int) {
    InPlaceTwin(image, [n](const TIEBitmap& s, TIEBitmap& d) { BitmapAddExRand1gu(s, d, n); });
}

// ---- crops ----------------------------------------------------------------------------

void BitmapRemoveRand(const TIEBitmap& s, TIEBitmap& d, int n) {
    // Crops n from each side, undoing the size and position change of BitmapAddRand or
    // BitmapAddSpiegelRand with the same n.
    n = std::max(n, 0);
    crop(s, d, n, n, n, n);
}
void BitmapRemoveRandr(const TIEBitmap& s, TIEBitmap& d, int n) {
    crop(s, d, 0, std::max(n, 0), 0, 0);
}
void BitmapRemoveRandl(const TIEBitmap& s, TIEBitmap& d, int n) {
    crop(s, d, std::max(n, 0), 0, 0, 0);
}
void BitmapRemoveRando(const TIEBitmap& s, TIEBitmap& d, int n) {
    crop(s, d, 0, 0, std::max(n, 0), 0);
}
void BitmapRemoveRandu(const TIEBitmap& s, TIEBitmap& d, int n) {
    crop(s, d, 0, 0, 0, std::max(n, 0));
}

void BitmapRemoveRandS(TIEBitmap& image, int n) {
    InPlaceTwin(image, [n](const TIEBitmap& s, TIEBitmap& d) { BitmapRemoveRand(s, d, n); });
}
void BitmapRemoveRandrS(TIEBitmap& image, int n) {
    InPlaceTwin(image, [n](const TIEBitmap& s, TIEBitmap& d) { BitmapRemoveRandr(s, d, n); });
}
void BitmapRemoveRandlS(TIEBitmap& image, int n) {
    InPlaceTwin(image, [n](const TIEBitmap& s, TIEBitmap& d) { BitmapRemoveRandl(s, d, n); });
}
void BitmapRemoveRandoS(TIEBitmap& image, int n) {
    InPlaceTwin(image, [n](const TIEBitmap& s, TIEBitmap& d) { BitmapRemoveRando(s, d, n); });
}
void BitmapRemoveRanduS(TIEBitmap& image, int n) {
    InPlaceTwin(image, [n](const TIEBitmap& s, TIEBitmap& d) { BitmapRemoveRandu(s, d, n); });
}

// ---- power-of-two padding -------------------------------------------------------------

TBildRaender getBildRaender(const TIEBitmap& image, int n, int level) {
    // m = 2^level with level limited to 1 .. 12, so m runs from 2 to 4096.
    const int m = 1 << std::clamp(level, 1, 12);
    TBildRaender r;
    r.oben = r.links = n;
    // rechts pads the width W + 2n up to the next multiple of m: W = 1000, n = 10 and level 4 give
    // m = 16, 1020 % 16 = 12 and rechts = 14, for a total of 1024. When W + 2n is already a
    // multiple, a whole extra m is added.
    r.rechts = n + m - (image.Width() + 2 * n) % m;
    // unten is found the same way from the height.
    r.unten = n + m - (image.Height() + 2 * n) % m;
    return r;
}

// Pads with mirrored borders as the record says. Right and bottom come first, so the top and left
// passes that follow mirror rows and columns that already include them, which fills the corners.
void SpiegelBildRaender(TIEBitmap& image, TBildRaender borders) {
    int right = borders.rechts, bottom = borders.unten;
    const int w = image.Width(), h = image.Height();
    // A right border wider than the image is split: first right - w columns, then w more, which
    // the widened image can mirror in full. The bottom border is split the same way.
    if (right > w) {
        BitmapAddSpiegelRandrS(image, right - w);
        right = w;
    }
    if (bottom > h) {
        BitmapAddSpiegelRanduS(image, bottom - h);
        bottom = h;
    }
    // After the split, neither call asks for more than the image's width or height.
    BitmapAddSpiegelRandrS(image, right);
    BitmapAddSpiegelRanduS(image, bottom);
    BitmapAddSpiegelRandoS(image, borders.oben);
    BitmapAddSpiegelRandlS(image, borders.links);
}

// Crops right, bottom, top and left by the record's amounts. This restores the size and position
// from before SpiegelBildRaender with the same record.
void removeBildRaender(TIEBitmap& image, TBildRaender borders) {
    BitmapRemoveRandrS(image, borders.rechts);
    BitmapRemoveRanduS(image, borders.unten);
    BitmapRemoveRandoS(image, borders.oben);
    BitmapRemoveRandlS(image, borders.links);
}
