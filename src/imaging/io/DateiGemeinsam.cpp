/*
 * Gathers helpers that the image readers and writers share: process-wide limits on pixels and file
 * size, checks of image dimensions and of implausibly dense compression, reading and writing whole
 * files, buffer allocation, conversion to 8 bits per sample and format names for messages. Large
 * buffers come from anonymous mappings aligned to 2 MiB rather than from malloc, so
 * DateiSpeicherFreigeben must get the same size DateiSpeicherHolen was given to pick the matching
 * release.
 */
#include "imaging/io/DateiGemeinsam.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "imaging/io/BildDateiTypen.h"

namespace {
// Both limits are atomic so that any thread may set or read them; the defaults are 1 << 30 pixels
// and 2 GiB.
std::atomic<uint64_t> pixelLimit{uint64_t{1} << 30};

std::atomic<uint64_t> sizeLimit{uint64_t{2} << 30};
}  // namespace

void SetImageFilePixelLimit(uint64_t pixels) { pixelLimit = pixels; }
uint64_t ImageFilePixelLimit() { return pixelLimit; }
void SetImageFileSizeLimit(uint64_t bytes) { sizeLimit = bytes; }
uint64_t ImageFileSizeLimit() { return sizeLimit; }

// With the default limit a 40000 x 40000 image (1.6 billion pixels) is refused, and any width
// above INT_MAX / 8 is refused whatever the limit.
bool DateiGroesseErlaubt(int64_t width, int64_t height, std::string& reason) {
    if (width <= 0 || height <= 0) {
        reason = "the image has no pixels";
        return false;
    }
    // 8 bytes per pixel covers every format a reader produces; rows must fit an int.
    if (width > INT_MAX / 8 || height > INT_MAX ||
        static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > ImageFilePixelLimit()) {
        reason = "the image is too large (" + std::to_string(width) + " x " +
                 std::to_string(height) + ")";
        return false;
    }
    return true;
}

// Passes through only the listed errno values and maps every other one to 0.
int DateiSchreibErrno(int err) {
    switch (err) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
        case EIO:
        case EACCES:
        case EPERM:
        case EROFS:
        case ENOENT:
            return err;
        default:
            return 0;
    }
}

bool DateiDatenPlausibel(int64_t width, int64_t height, uint64_t decodedBytes,
                         uint64_t compressedBytes, uint64_t maxRatio, std::string& reason) {
    // Small images are always let through: a header and tables alone can be this large.
    constexpr uint64_t kImmer = uint64_t{1} << 20;
    if (decodedBytes <= kImmer) return true;
    // With maxRatio 100, a 101 MiB image leaves (101 - 1) MiB / 100 = 1 MiB, so compressed data of
    // 1 MiB or less is refused.
    if (compressedBytes <= (decodedBytes - kImmer) / maxRatio) {
        reason = "the file packs its image more densely than this program accepts (" +
                 DateiGroesseText(compressedBytes) + " of image data for a " +
                 std::to_string(width) + " x " + std::to_string(height) + " image of " +
                 DateiGroesseText(decodedBytes) + ")";
        return false;
    }
    return true;
}

bool DateiLesen(const std::filesystem::path& file, std::vector<uint8_t>& bytes,
                std::string& reason) {
    if (!DateiLesenBis(file, ImageFileSizeLimit(), bytes, reason)) return false;
    // The size cap comes from ImageFileSizeLimit; an empty file is refused here.
    if (bytes.empty()) {
        reason = "the file is empty";
        return false;
    }
    return true;
}

namespace {

// Requests of 1 MiB and more are mapped and aligned to 2 MiB huge pages; smaller ones use malloc.
constexpr size_t kGrossSeite = size_t{2} << 20;
constexpr size_t kEigeneAbbildung = size_t{1} << 20;

size_t seitenGroesse() {
    static const size_t s = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    return s;
}

// Rounds up to a whole page, relying on the page size being a power of two: with 4096-byte pages
// 5000 becomes 8192.
size_t aufSeiten(size_t size) { return (size + seitenGroesse() - 1) & ~(seitenGroesse() - 1); }

}  // namespace

void* DateiSpeicherHolen(size_t size) {
    // A zero size still gets a one-byte allocation.
    if (size < kEigeneAbbildung) return std::malloc(size ? size : 1);
    // Mapped one huge page larger, then trimmed to a start on a huge page boundary.
    const size_t laenge = aufSeiten(size);
    // Refuses sizes whose mapping length plus the extra huge page would overflow.
    if (laenge > SIZE_MAX - kGrossSeite) return nullptr;
    void* roh = ::mmap(nullptr, laenge + kGrossSeite, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (roh == MAP_FAILED) return nullptr;
    const auto anfang = reinterpret_cast<uintptr_t>(roh);
    // The mapping is one huge page longer than needed, so an aligned start always fits: a start at
    // 0x7f0000101000 rounds up to 0x7f0000200000, and the unused head and tail are unmapped.
    const uintptr_t ausgerichtet = (anfang + kGrossSeite - 1) & ~uintptr_t{kGrossSeite - 1};
    if (ausgerichtet > anfang) ::munmap(roh, ausgerichtet - anfang);
    const uintptr_t ende = anfang + laenge + kGrossSeite;
    if (ende > ausgerichtet + laenge)
        ::munmap(reinterpret_cast<void*>(ausgerichtet + laenge), ende - ausgerichtet - laenge);
    ::madvise(reinterpret_cast<void*>(ausgerichtet), laenge, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(ausgerichtet);
}

// The size decides between free and munmap and the unmapped length, so it must equal the size
// given to DateiSpeicherHolen.
void DateiSpeicherFreigeben(void* data, size_t size) {
    if (!data) return;
    if (size < kEigeneAbbildung)
        std::free(data);
    else
        ::munmap(data, aufSeiten(size));
}

bool DateiBytesSchreiben(const std::filesystem::path& file, const uint8_t* data, size_t size,
                         std::string& reason) {
    // Without O_CREAT the file must already exist; its old content is truncated.
    const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
        reason = "cannot open the temporary file (" + DateiFehlerText(errno) + ")";
        return false;
    }
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        // A write that returns 0 is reported as a full disk.
        if (n <= 0) {
            reason = "cannot write the file (" + DateiFehlerText(n < 0 ? errno : ENOSPC) + ")";
            ::close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // close can report a write failure that the writes did not, so its result counts.
    if (::close(fd) != 0) {
        reason = "cannot write the file (" + DateiFehlerText(errno) + ")";
        return false;
    }
    return true;
}

bool DateiAls8Bit(const TIEBitmap& src, TIEBitmap& dst) {
    const TIEPixelFormat f = src.PixelFormat();
    const bool colour = f == ie24RGB || f == ie48RGB;
    // Palette, CMYK, float, CIELab, 32-bit RGBA and unknown formats are refused.
    if (f != ie24RGB && f != ie48RGB && f != ie8g && f != ie16g && f != ie1g) return false;
    if (!dst.Allocate(src.Width(), src.Height(), colour ? ie24RGB : ie8g)) return false;
    const int w = src.Width();
    for (int y = 0; y < src.Height(); ++y) {
        uint8_t* out = dst.ScanLine(y);
        switch (f) {
            case ie24RGB:
            case ie8g:
                std::memcpy(out, src.ScanLine(y), static_cast<size_t>(w) * (colour ? 3 : 1));
                break;
            case ie48RGB: {
                const uint16_t* in = src.Row<uint16_t>(y);
                for (int x = 0; x < w; ++x) {  // R, G, B words -> B, G, R bytes
                    // 16-bit samples keep their high byte: 0xABCD becomes 0xAB.
                    out[3 * x] = static_cast<uint8_t>(in[3 * x + 2] >> 8);
                    out[3 * x + 1] = static_cast<uint8_t>(in[3 * x + 1] >> 8);
                    out[3 * x + 2] = static_cast<uint8_t>(in[3 * x] >> 8);
                }
                break;
            }
            case ie16g: {
                const uint16_t* in = src.Row<uint16_t>(y);
                for (int x = 0; x < w; ++x) out[x] = static_cast<uint8_t>(in[x] >> 8);
                break;
            }
            default: {  // ie1g
                const uint8_t* in = src.ScanLine(y);
                // Bits are read most significant first: pixel 10 tests bit 0x20 of byte 1, and a
                // set bit becomes 255.
                for (int x = 0; x < w; ++x) out[x] = (in[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
                break;
            }
        }
    }
    return true;
}

std::string DateiFormatName(TIEPixelFormat format) {
    switch (format) {
        case ie1g:
            return "1-bit black and white";
        case ie8p:
            return "8-bit palette";
        case ie8g:
            return "8-bit grey";
        case ie16g:
            return "16-bit grey";
        case ie24RGB:
            return "24-bit RGB";
        case ie32f:
            return "32-bit float grey";
        case ieCMYK:
            return "32-bit CMYK";
        case ie48RGB:
            return "48-bit RGB";
        case ieCIELab:
            return "24-bit CIELab";
        case ie32RGB:
            return "32-bit RGBA";
        default:
            return "empty or unknown";
    }
}
