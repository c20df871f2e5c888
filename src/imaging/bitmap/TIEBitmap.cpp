/*
 * Manages a bitmap's pixel buffer, with rows padded to whole 32-bit words and storage zeroed and
 * 32-byte aligned. Large images get huge-page-aligned anonymous mappings and others get calloc,
 * and FreeDeleter releases each block according to where it came from. Assign and SetSize obtain
 * storage through Allocate, and the move operations hand the buffer over. Fill, CopyRectTo and the
 * pixel accessors work per format on ScanLine rows. A mutex-guarded table counts the non-owning
 * shared pointers that NichtBesessen hands out, so IstVerliehen can tell whether a bitmap is still
 * lent.
 */
#include "imaging/bitmap/TIEBitmap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include <sys/mman.h>

namespace {
// 2 MiB, the boundary and length unit that Allocate uses for mapped buffers.
constexpr size_t kHugePage = size_t{2} << 20;
// From this size on a pixel buffer gets pages of its own (see Allocate).
constexpr size_t kGrosserBlock = size_t{4} << 20;
}  // namespace

// Unknown formats give 0, and Allocate treats 0 as an empty bitmap.
int BitsPerPixel(TIEPixelFormat format) {
    switch (format) {
        case ie1g:
            return 1;
        case ie8p:
        case ie8g:
            return 8;
        case ie16g:
            return 16;
        case ie24RGB:
        case ieCIELab:
            return 24;
        case ie32f:
        case ieCMYK:
        case ie32RGB:
            return 32;
        case ie48RGB:
            return 48;
        default:
            return 0;
    }
}

// Row length in bytes, rounded up to whole 32-bit words; e.g. 5 ie24RGB pixels are 120 bits,
// rounded to 128 bits or 16 bytes, and 10 ie1g pixels take 4 bytes.
int RowLenFor(int width, TIEPixelFormat format) {
    if (width <= 0) return 0;
    const int64_t bits = static_cast<int64_t>(width) * BitsPerPixel(format);
    return static_cast<int>(((bits + 31) / 32) * 4);
}

namespace {
// Copies n bits of a 1-bit row starting at bit sx to another row at bit dx, one
// destination byte at a time (bits counted from the most significant bit).
void copyBits(const uint8_t* s, int sx, uint8_t* d, int dx, int n) {
    while (n > 0) {
        // take is limited by n and by the room left in the current destination byte. A 16-bit
        // window over two source bytes lets a run cross a source byte boundary, and the second
        // byte is read only then. E.g. sx = 6, dx = 0, n = 8 give take = 8, and window >> 2 yields
        // source bits 6..13 as one whole byte.
        const int dbit = dx & 7, sbit = sx & 7;
        const int take = std::min(8 - dbit, n);
        const uint8_t* sp = s + (sx >> 3);
        const unsigned window =
            (static_cast<unsigned>(sp[0]) << 8) | (sbit + take > 8 ? sp[1] : 0u);
        const unsigned ones = (1u << take) - 1u;
        const unsigned bits = (window >> (16 - sbit - take)) & ones;
        const int shift = 8 - dbit - take;
        uint8_t& out = d[dx >> 3];
        // Only the take destination bits are replaced, and the other bits of the byte are kept.
        out = static_cast<uint8_t>((out & ~(ones << shift)) | (bits << shift));
        sx += take;
        dx += take;
        n -= take;
    }
}
}  // namespace

// The pointer argument is the aligned start inside the block, so the deleter releases the stored
// block instead: munmap with its length for mappings, free for calloc blocks.
void TIEBitmap::FreeDeleter::operator()(uint8_t*) const noexcept {
    if (mapped)
        ::munmap(block, mapped);
    else
        std::free(block);
}

TIEBitmap::TIEBitmap(TIEBitmap&& other) noexcept { *this = std::move(other); }

// Moving onto itself does nothing; otherwise the source is left empty with format ienull, as after
// Clear.
TIEBitmap& TIEBitmap::operator=(TIEBitmap&& other) noexcept {
    if (this != &other) {
        data_ = std::move(other.data_);
        width_ = other.width_;
        height_ = other.height_;
        rowLen_ = other.rowLen_;
        format_ = other.format_;
        other.width_ = other.height_ = other.rowLen_ = 0;
        other.format_ = ienull;
    }
    return *this;
}

// Drops the old pixels first, so an empty or failed allocation leaves the bitmap empty, with
// format_ set even then. Zero sizes and unknown formats return true without storage, and a row
// longer than INT32_MAX bytes returns false.
bool TIEBitmap::Allocate(int width, int height, TIEPixelFormat format) {
    data_.reset();
    format_ = format;
    if (width <= 0 || height <= 0 || BitsPerPixel(format) == 0) {
        width_ = height_ = rowLen_ = 0;
        return true;
    }
    if ((static_cast<int64_t>(width) * BitsPerPixel(format) + 31) / 32 * 4 > INT32_MAX) {
        width_ = height_ = rowLen_ = 0;
        return false;
    }
    const int rowLen = RowLenFor(width, format);
    size_t bytes = static_cast<size_t>(rowLen) * static_cast<size_t>(height);
    // calloc gets 32 bytes beyond rounded, so the start aligned up to 32 bytes still leaves
    // rounded bytes.
    size_t rounded = (bytes + 31) / 32 * 32;
    if (rounded >= kGrosserBlock) {
        // Large images: anonymous pages (already zero) on a huge-page boundary, with the kernel
        // asked for huge pages. Touching a camera-size image page by page otherwise costs more
        // than the operations on it.
        const size_t len = (rounded + kHugePage - 1) / kHugePage * kHugePage + kHugePage;
        void* base =
            ::mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base != MAP_FAILED) {
            const uintptr_t aligned =
                (reinterpret_cast<uintptr_t>(base) + kHugePage - 1) & ~uintptr_t{kHugePage - 1};
            ::madvise(reinterpret_cast<void*>(aligned), rounded, MADV_HUGEPAGE);
            data_ = std::unique_ptr<uint8_t[], FreeDeleter>(reinterpret_cast<uint8_t*>(aligned),
                                                            FreeDeleter{base, len});
            width_ = width;
            height_ = height;
            rowLen_ = rowLen;
            return true;
        }
    }
    // calloc hands out fresh pages already zero without writing them; the pixels start at the
    // first 32-byte boundary of the block.
    void* block = std::calloc(rounded + 32, 1);
    if (!block) {
        width_ = height_ = rowLen_ = 0;
        // Running out of memory in the calloc path throws after emptying the bitmap, while the
        // row-length check returns false instead.
        throw TIEBitmapKeinSpeicher(width, height, format);
    }
    const uintptr_t aligned = (reinterpret_cast<uintptr_t>(block) + 31) & ~uintptr_t{31};
    data_ = std::unique_ptr<uint8_t[], FreeDeleter>(reinterpret_cast<uint8_t*>(aligned),
                                                    FreeDeleter{block});
    width_ = width;
    height_ = height;
    rowLen_ = rowLen;
    return true;
}

// Size is reported in MB rounded up, with negative dimensions counted as 0; e.g. 6000 x 4000
// ie24RGB is 72,000,000 bytes, reported as 69 MB.
std::string TIEBitmapSpeicherFehler(int width, int height, TIEPixelFormat format) {
    const uint64_t bytes = static_cast<uint64_t>(std::max(width, 0)) *
                           static_cast<uint64_t>(std::max(height, 0)) *
                           static_cast<uint64_t>(BitsPerPixel(format)) / 8;
    return "not enough memory for " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels (" + std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB)";
}

// The text sits in a shared const string, so copies of the exception share it.
TIEBitmapKeinSpeicher::TIEBitmapKeinSpeicher(int width, int height, TIEPixelFormat format)
    : text_(std::make_shared<const std::string>(TIEBitmapSpeicherFehler(width, height, format))) {}

void TIEBitmap::Clear() {
    data_.reset();
    width_ = height_ = rowLen_ = 0;
    format_ = ienull;
}

// Reuses the existing buffer when size and format match and storage exists; otherwise it
// reallocates, which may throw. It copies source.ByteSize() bytes, padding included, and an empty
// source leaves this bitmap empty.
void TIEBitmap::Assign(const TIEBitmap& source) {
    if (this == &source) return;
    if (!(width_ == source.width_ && height_ == source.height_ && format_ == source.format_ &&
          data_))
        Allocate(source.width_, source.height_, source.format_);
    format_ = source.format_;
    if (source.data_ && data_) std::memcpy(data_.get(), source.data_.get(), source.ByteSize());
}

// Builds a zeroed bitmap of the new size in the same format and copies the overlapping top-left
// region. For formats below 8 bits per pixel the partial byte is masked to the copied pixels; e.g.
// ie1g with w = 10 copies one full byte, then mask 0xC0 keeps 2 bits.
void TIEBitmap::SetSize(int width, int height) {
    if (width == width_ && height == height_) return;
    TIEBitmap next;
    next.Allocate(width, height, format_);
    if (!next.IsEmpty() && !IsEmpty()) {
        const int rows = std::min(height_, next.height_);
        const int bits = BitsPerPixel(format_);
        const int w = std::min(width_, next.width_);
        const size_t full = static_cast<size_t>(w) * bits / 8;
        const int restBits = static_cast<int>((static_cast<int64_t>(w) * bits) % 8);
        for (int y = 0; y < rows; ++y) {
            std::memcpy(next.ScanLine(y), ScanLine(y), full);
            if (restBits) {
                const uint8_t mask = static_cast<uint8_t>(0xFF << (8 - restBits));
                next.ScanLine(y)[full] = ScanLine(y)[full] & mask;
            }
        }
    }
    *this = std::move(next);
}

void TIEBitmap::SetWidth(int width) { SetSize(width, height_); }
void TIEBitmap::SetHeight(int height) { SetSize(width_, height); }

// value is truncated to an integer for every format except ie32f, and ie24RGB and ie48RGB read it
// as 0xBBGGRR.
void TIEBitmap::Fill(double value) {
    if (IsEmpty()) return;
    const int pixelBytes = BitsPerPixel(format_) / 8;
    const int64_t iv = static_cast<int64_t>(value);
    for (int y = 0; y < height_; ++y) {
        uint8_t* row = ScanLine(y);
        switch (format_) {
            case ie1g: {
                const size_t bytes = (static_cast<size_t>(width_) + 7) / 8;
                std::memset(row, iv != 0 ? 0xFF : 0x00, bytes);
                const int rest = width_ % 8;  // keep the bits past the last pixel clear
                if (rest && iv != 0) row[bytes - 1] = static_cast<uint8_t>(0xFF << (8 - rest));
                break;
            }
            case ie8g:
            case ie8p:
                std::memset(row, static_cast<uint8_t>(iv & 0xFF), width_);
                break;
            case ie16g: {
                auto* p = reinterpret_cast<uint16_t*>(row);
                std::fill(p, p + width_, static_cast<uint16_t>(iv & 0xFFFF));
                break;
            }
            case ie24RGB: {
                // Stored in B, G, R byte order; e.g. Fill(0xFF) puts 0xFF at byte 2 of each pixel.
                const uint8_t r = iv & 0xFF, g = (iv >> 8) & 0xFF, b = (iv >> 16) & 0xFF;
                for (int x = 0; x < width_; ++x) {
                    row[3 * x] = b;
                    row[3 * x + 1] = g;
                    row[3 * x + 2] = r;
                }
                break;
            }
            case ie48RGB: {
                auto* p = reinterpret_cast<uint16_t*>(row);
                // Each 8-bit component is widened by 257 (0xFF becomes 0xFFFF) and stored in R, G,
                // B order.
                const uint16_t r = (iv & 0xFF) * 257, g = ((iv >> 8) & 0xFF) * 257,
                               b = ((iv >> 16) & 0xFF) * 257;
                for (int x = 0; x < width_; ++x) {
                    p[3 * x] = r;
                    p[3 * x + 1] = g;
                    p[3 * x + 2] = b;
                }
                break;
            }
            case ie32f: {
                auto* p = reinterpret_cast<float*>(row);
                std::fill(p, p + width_, static_cast<float>(value));
                break;
            }
            // Other byte-sized formats (ieCIELab, ieCMYK, ie32RGB) repeat the low byte over every
            // pixel byte.
            default:
                std::memset(row, static_cast<uint8_t>(iv & 0xFF),
                            static_cast<size_t>(width_) * pixelBytes);
                break;
        }
    }
}

// Copies a rectangle between bitmaps of the same format, clipping first against the source and
// then against the destination. Differing formats or an empty bitmap copy nothing.
void TIEBitmap::CopyRectTo(TIEBitmap& destination, int sourceX, int sourceY, int destX, int destY,
                           int width, int height, bool) const {
    if (destination.format_ != format_ || IsEmpty() || destination.IsEmpty()) return;
    // Clip against the source, then the destination.
    if (sourceX < 0) {
        // A negative origin shifts the other origin by the same amount and shortens the run; e.g.
        // sourceX = -3, destX = 5, width = 10 give sourceX = 0, destX = 8, width = 7.
        destX -= sourceX;
        width += sourceX;
        sourceX = 0;
    }
    if (sourceY < 0) {
        destY -= sourceY;
        height += sourceY;
        sourceY = 0;
    }
    if (destX < 0) {
        sourceX -= destX;
        width += destX;
        destX = 0;
    }
    if (destY < 0) {
        sourceY -= destY;
        height += destY;
        destY = 0;
    }
    width = std::min({width, width_ - sourceX, destination.width_ - destX});
    height = std::min({height, height_ - sourceY, destination.height_ - destY});
    if (width <= 0 || height <= 0) return;
    const int bits = BitsPerPixel(format_);
    // Whole-byte formats copy rows with memcpy, and ie1g goes bit by bit through copyBits.
    if (bits % 8 == 0) {
        const int pb = bits / 8;
        for (int y = 0; y < height; ++y)
            std::memcpy(destination.ScanLine(destY + y) + static_cast<size_t>(destX) * pb,
                        ScanLine(sourceY + y) + static_cast<size_t>(sourceX) * pb,
                        static_cast<size_t>(width) * pb);
        return;
    }
    for (int y = 0; y < height; ++y)
        copyBits(ScanLine(sourceY + y), sourceX, destination.ScanLine(destY + y), destX, width);
}

// Coordinates out of range or another format are ignored; the getters return 0 or false in that
// case.
void TIEBitmap::Pixels_ie16g(int x, int y, uint16_t value) {
    if (format_ != ie16g || x < 0 || y < 0 || x >= width_ || y >= height_) return;
    Row<uint16_t>(y)[x] = value;
}

uint16_t TIEBitmap::Pixel_ie16g(int x, int y) const {
    if (format_ != ie16g || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return Row<uint16_t>(y)[x];
}

void TIEBitmap::Pixels_ie1g(int x, int y, bool value) {
    if (format_ != ie1g || x < 0 || y < 0 || x >= width_ || y >= height_) return;
    uint8_t& b = ScanLine(y)[x >> 3];
    // Pixel 0 of each byte is its most significant bit.
    const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
    b = value ? (b | bit) : (b & ~bit);
}

bool TIEBitmap::Pixel_ie1g(int x, int y) const {
    if (format_ != ie1g || x < 0 || y < 0 || x >= width_ || y >= height_) return false;
    return (ScanLine(y)[x >> 3] & (0x80 >> (x & 7))) != 0;
}

namespace {

// Objects lent out by NichtBesessen, with the number of their live pointers.
// Never destroyed: a lent pointer may outlive the statics at exit.
std::mutex& LeihSperre() {
    static auto* m = new std::mutex;
    return *m;
}
std::unordered_map<const TIEBitmap*, int>& Leihen() {
    static auto* l = new std::unordered_map<const TIEBitmap*, int>;
    return *l;
}

}  // namespace

// Lends bild through a shared pointer whose deleter never destroys it. The deleter only decrements
// the count for that address under the lock and erases the entry when the last lend ends. Several
// lends of one bitmap are counted separately.
std::shared_ptr<const TIEBitmap> NichtBesessen(const TIEBitmap& bild) {
    {
        std::lock_guard<std::mutex> g(LeihSperre());
        ++Leihen()[&bild];
    }
    return std::shared_ptr<const TIEBitmap>(&bild, [](const TIEBitmap* b) {
        std::lock_guard<std::mutex> g(LeihSperre());
        auto it = Leihen().find(b);
        if (it != Leihen().end() && --it->second == 0) Leihen().erase(it);
    });
}

// True while at least one pointer from NichtBesessen for this address is still alive.
bool IstVerliehen(const TIEBitmap& bild) {
    std::lock_guard<std::mutex> g(LeihSperre());
    return Leihen().count(&bild) != 0;
}
