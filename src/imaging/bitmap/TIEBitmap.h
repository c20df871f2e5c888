#pragma once
// The image: width, height, pixel format and rows of samples.
//
// Rows are stored top to bottom; a row holds its pixels left to right without gaps and is
// padded to a multiple of 4 bytes (RowLen). The padding bytes are always zero. The pixel
// buffer starts on a 32-byte boundary. A new bitmap is empty: 0 x 0 pixels, format ienull.
//
// Sample layouts (native little-endian):
//   ie1g     8 pixels per byte, most significant bit leftmost; set = white
//   ie8p     palette index byte         ie8g   grey byte
//   ie16g    grey uint16                ie24RGB bytes B, G, R
//   ie32f    grey float                 ie48RGB uint16 R, G, B
//   ieCMYK   4 bytes                    ieCIELab 3 bytes   ie32RGB 4 bytes (B, G, R, A)
//
// The bitmap is move-only; copies are made explicitly with Assign.
//
// Every member that needs a new pixel buffer (Allocate, Assign, SetSize, SetPixelFormat,
// Resample, ...) throws TIEBitmapKeinSpeicher when the memory is not there.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

enum TIEPixelFormat : int {
    ienull = 0,
    ie1g = 1,
    ie8p = 2,
    ie8g = 3,
    ie16g = 4,
    ie24RGB = 5,
    ie32f = 6,
    ieCMYK = 7,
    ie48RGB = 8,
    ieCIELab = 9,
    ie32RGB = 10,
};

// Bits one pixel of the format takes in memory (0 for ienull and unknown values).
int BitsPerPixel(TIEPixelFormat format);

// Resampling filters of Resample. Bilinear reads the two nearest source pixels per axis;
// Linear is the tent whose support widens with the reduction factor, so that when reducing
// every source pixel counts (it equals Bilinear up to rounding when enlarging).
enum class TResampleFilter { NearestNeighbour, Bilinear, BSpline, Linear };

class TIEBitmap {
public:
    TIEBitmap() = default;
    TIEBitmap(int width, int height, TIEPixelFormat format) { Allocate(width, height, format); }
    TIEBitmap(TIEBitmap&& other) noexcept;
    TIEBitmap& operator=(TIEBitmap&& other) noexcept;
    TIEBitmap(const TIEBitmap&) = delete;
    TIEBitmap& operator=(const TIEBitmap&) = delete;
    ~TIEBitmap() = default;

    int Width() const { return width_; }
    int Height() const { return height_; }
    TIEPixelFormat PixelFormat() const { return format_; }
    // Bytes of one stored row (the pixels plus zero padding to a multiple of 4).
    int RowLen() const { return rowLen_; }
    bool IsEmpty() const { return width_ <= 0 || height_ <= 0; }

    uint8_t* ScanLine(int y) { return data_.get() + static_cast<size_t>(y) * rowLen_; }
    const uint8_t* ScanLine(int y) const { return data_.get() + static_cast<size_t>(y) * rowLen_; }
    template <class T>
    T* Row(int y) {
        return reinterpret_cast<T*>(ScanLine(y));
    }
    template <class T>
    const T* Row(int y) const {
        return reinterpret_cast<const T*>(ScanLine(y));
    }

    // Gives the bitmap this size and format. New pixels are zero. Width or height 0 (or a
    // negative value) makes the bitmap empty but keeps the format. Returns false when a row
    // would not fit an int (the bitmap is then empty). Throws TIEBitmapKeinSpeicher when the
    // memory cannot be had (the bitmap is then empty, format kept).
    bool Allocate(int width, int height, TIEPixelFormat format);
    // Makes the bitmap empty: 0 x 0, format ienull.
    void Clear();
    // Exact copy of the source: size, format and pixels.
    void Assign(const TIEBitmap& source);

    // Changes the width or height, keeping the format and the pixels of the overlapping
    // area; new pixels are zero.
    void SetWidth(int width);
    void SetHeight(int height);
    void SetSize(int width, int height);

    // Converts the pixels in place to another format. Same format, ienull or an unknown
    // value: no change. An empty bitmap only takes the new format. Rules:
    //   depth     8 -> 16 bits v * 257; 16 -> 8 bits v >> 8 (the high byte);
    //             integer -> ie32f v / max (0..1); ie32f -> integer round(clamp(f, 0, 1) * max);
    //             ie1g -> white = max (1.0 for ie32f), black = 0
    //   colour -> grey   (11 R + 59 G + 30 B) / 100 at the source depth, then the depth rule
    //   grey -> colour   the grey in every channel
    //   -> ie1g   white where the grey, taken to 8 bits, is >= 128
    //   ie8p      its index is taken as a grey level (there is no palette)
    //   ie32RGB   B, G, R, A; alpha is ignored when read and written as 255
    //   ieCMYK    C, M, Y, K bytes: R = (255 - C)(255 - K) / 255 rounded; written with
    //             K = 255 - max(R, G, B), C = (255 - R - K) * 255 / (255 - K) rounded
    //   ieCIELab  L, a, b bytes (L scaled 0..100 -> 0..255, a and b signed) from and to sRGB (D65)
    void SetPixelFormat(TIEPixelFormat format);
    // Assign(source) followed by SetPixelFormat(format), written straight into this bitmap's
    // memory when it already has the source's size in that format.
    void AssignAs(const TIEBitmap& source, TIEPixelFormat format);

    // Sets every pixel. The value is truncated to int for integer formats:
    // ie1g: non-zero = all white; ie8g/ie8p: low 8 bits; ie16g: low 16 bits;
    // ie24RGB: colour 0x00BBGGRR; ie48RGB: colour with each channel c widened to c * 257;
    // ie32f: the value as float; other formats: the low byte in every byte.
    void Fill(double value);

    // Copies a rectangle to a bitmap of the same format. The rectangle is clipped to both
    // bitmaps; a different format copies nothing.
    void CopyRectTo(TIEBitmap& destination, int sourceX, int sourceY, int destX, int destY,
                    int width, int height, bool unused = false) const;

    // Single-pixel writers; coordinates outside the bitmap are ignored.
    void Pixels_ie16g(int x, int y, uint16_t value);
    void Pixels_ie1g(int x, int y, bool value);
    uint16_t Pixel_ie16g(int x, int y) const;
    bool Pixel_ie1g(int x, int y) const;

    // Resamples the image to a new size in place (rules in TIEBitmapResample.cpp).
    void Resample(int newWidth, int newHeight, TResampleFilter filter);

    // Total bytes of the pixel buffer.
    size_t ByteSize() const {
        return static_cast<size_t>(rowLen_) * static_cast<size_t>(height_ > 0 ? height_ : 0);
    }

private:
    // Frees the block the aligned pixel pointer was carved from.
    struct FreeDeleter {
        FreeDeleter() noexcept : block(nullptr), mapped(0) {}
        explicit FreeDeleter(void* b, size_t m = 0) noexcept : block(b), mapped(m) {}
        void operator()(uint8_t* p) const noexcept;
        void* block;
        size_t mapped;  // length of an mmap'd block; 0 for a calloc'd one
    };
    std::unique_ptr<uint8_t[], FreeDeleter> data_;
    int width_ = 0;
    int height_ = 0;
    int rowLen_ = 0;
    TIEPixelFormat format_ = ienull;
};

// The message for a bitmap Allocate could not give memory: "not enough memory for W x H
// pixels (N MB)".
std::string TIEBitmapSpeicherFehler(int width, int height, TIEPixelFormat format);

// What Allocate throws when the memory for the pixels is not there: a std::bad_alloc whose
// what() is TIEBitmapSpeicherFehler's text.
class TIEBitmapKeinSpeicher : public std::bad_alloc {
public:
    TIEBitmapKeinSpeicher(int width, int height, TIEPixelFormat format);
    const char* what() const noexcept override { return text_->c_str(); }

private:
    std::shared_ptr<const std::string> text_;  // shared: copying the exception cannot throw
};

// Row length in bytes of a row of the given width and format (padded to 4 bytes).
int RowLenFor(int width, TIEPixelFormat format);

// A caller's image as a shared pointer that owns nothing, for interfaces that take shared
// images: letting go of it frees nothing, and the caller keeps it alive while it is used.
// While such a pointer (or a copy of it) lives, the image counts as lent (IstVerliehen), so
// that code which overwrites images nobody else holds leaves it alone.
std::shared_ptr<const TIEBitmap> NichtBesessen(const TIEBitmap& bild);
// True while a pointer made by NichtBesessen for this very object is alive.
bool IstVerliehen(const TIEBitmap& bild);
