#include "imaging/io/DateiGemeinsam.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include <atomic>

#include "imaging/io/BildDateiTypen.h"

namespace {
std::atomic<uint64_t> pixelLimit{uint64_t{1} << 30};
}  // namespace

void SetImageFilePixelLimit(uint64_t pixels) { pixelLimit = pixels; }
uint64_t ImageFilePixelLimit() { return pixelLimit; }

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

bool DateiLesen(const std::filesystem::path& file, std::vector<uint8_t>& bytes,
                std::string& reason) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        reason = errno == ENOENT
                     ? "the file does not exist"
                     : std::string("cannot open the file (") + std::strerror(errno) + ")";
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        reason = "not a regular file";
        return false;
    }
    bytes.clear();
    try {
        bytes.resize(static_cast<size_t>(st.st_size));
    } catch (...) {
        ::close(fd);
        reason = "not enough memory to read the file";
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            reason = std::string("cannot read the file (") + std::strerror(errno) + ")";
            return false;
        }
        if (n == 0) break;  // the file shrank meanwhile
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    bytes.resize(done);
    if (bytes.empty()) {
        reason = "the file is empty";
        return false;
    }
    return true;
}

bool DateiBytesSchreiben(const std::filesystem::path& file, const uint8_t* data, size_t size,
                         std::string& reason) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
        reason = std::string("cannot open the temporary file (") + std::strerror(errno) + ")";
        return false;
    }
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            reason = std::string("cannot write the file (") + std::strerror(errno) + ")";
            ::close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    if (::close(fd) != 0) {
        reason = std::string("cannot write the file (") + std::strerror(errno) + ")";
        return false;
    }
    return true;
}

bool DateiAls8Bit(const TIEBitmap& src, TIEBitmap& dst) {
    const TIEPixelFormat f = src.PixelFormat();
    const bool colour = f == ie24RGB || f == ie48RGB;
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
