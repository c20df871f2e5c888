/*
 * Opens and reads files through POSIX calls, returning a reason text on every failure.
 * DateiLesenBis chains the two steps: DateiOeffnen refuses what is not a readable regular file
 * within the size cap, then DateiStueckLesen fills a buffer with positional reads. The fd comes
 * back open only on success, and the caller closes it.
 */
#include "foundation/DateiLesen.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

std::string DateiFehlerText(int err) {
    switch (err) {
        case EACCES:
        case EPERM:
            return "permission denied";
        case ENOSPC:
        case EDQUOT:
            return "disk full";
        case EROFS:
            return "the file system is read-only";
        case ENOENT:
            return "no such file or folder";
        case ENOTDIR:
            return "a part of the path is not a folder";
        case EISDIR:
            return "the path is a folder";
        case EFBIG:
            return "the file is too large for the file system";
        case EIO:
            return "input/output error";
        case ENOMEM:
            return "not enough memory";
        case ENAMETOOLONG:
            return "the name is too long";
        case ELOOP:
            return "too many symbolic links";
        // For an errno without its own text, the system message is used with its first letter
        // lowered so it reads like the texts above, e.g. "Bad address" becomes "bad address".
        default: {
            std::string s = std::strerror(err);
            if (!s.empty())
                s[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
            return s;
        }
    }
}

std::string DateiGroesseText(uint64_t bytes) {
    // The thresholds are 10 MiB and 10 KiB, and the shifts truncate. For example, 15,000,000 bytes
    // gives "14 MB", 9,437,184 gives "9216 KB", and 10,239 gives "10239 bytes".
    if (bytes >= (uint64_t{10} << 20)) return std::to_string(bytes >> 20) + " MB";
    if (bytes >= (uint64_t{10} << 10)) return std::to_string(bytes >> 10) + " KB";
    return std::to_string(bytes) + " bytes";
}

bool DateiOeffnen(const std::filesystem::path& file, int& fd, uint64_t& size, std::string& reason,
                  uint64_t maxBytes) {
    // O_NONBLOCK: opening a FIFO or a device must not wait for a writer.
    fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // errno is saved first because building the reason string may change it.
        const int err = errno;
        reason = err == ENOENT ? "the file does not exist"
                               : "cannot open the file (" + DateiFehlerText(err) + ")";
        return false;
    }
    // fstat checks the descriptor actually opened, so the type and size tested are those of the
    // file that will be read.
    struct stat st {};
    std::string why;
    if (::fstat(fd, &st) != 0) {
        why = "cannot open the file (" + DateiFehlerText(errno) + ")";
    } else if (!S_ISREG(st.st_mode)) {
        why = S_ISDIR(st.st_mode)    ? "the path is a folder, not a file"
              : S_ISFIFO(st.st_mode) ? "not a regular file (a pipe)"
                                     : "not a regular file";
    } else if (static_cast<uint64_t>(st.st_size) > maxBytes) {
        why = "the file is too large (" + DateiGroesseText(static_cast<uint64_t>(st.st_size)) +
              "; at most " + DateiGroesseText(maxBytes) + ")";
    }
    if (!why.empty()) {
        ::close(fd);
        fd = -1;
        reason = why;
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    size = static_cast<uint64_t>(st.st_size);
    return true;
}

bool DateiStueckLesen(int fd, uint64_t off, size_t n, std::vector<uint8_t>& out,
                      std::string& reason) {
    out.clear();
    try {
        // resize may throw for a huge n, so any exception becomes a memory refusal instead of
        // escaping.
        out.resize(n);
    } catch (...) {
        reason = "not enough memory to read the file (" + DateiGroesseText(n) + ")";
        return false;
    }
    size_t done = 0;
    while (done < n) {
        // pread does not move the file offset, so each call names its own position off + done, and
        // the fd can be shared between calls.
        const ssize_t k = ::pread(fd, out.data() + done, n - done, static_cast<off_t>(off + done));
        // A read interrupted by a signal is retried without counting anything.
        if (k < 0 && errno == EINTR) continue;
        if (k < 0) {
            reason = "cannot read the file (" + DateiFehlerText(errno) + ")";
            return false;
        }
        if (k == 0) break;  // the file shrank meanwhile
        done += static_cast<size_t>(k);
    }
    // Trims out to the bytes actually read when the file ended early.
    out.resize(done);
    return true;
}

bool DateiLesenBis(const std::filesystem::path& file, uint64_t maxBytes,
                   std::vector<uint8_t>& bytes, std::string& reason) {
    int fd = -1;
    uint64_t size = 0;
    if (!DateiOeffnen(file, fd, size, reason, maxBytes)) return false;
    // The whole size found by DateiOeffnen is read in one piece; it is within maxBytes, so it fits
    // the chosen cap.
    const bool ok = DateiStueckLesen(fd, 0, static_cast<size_t>(size), bytes, reason);
    ::close(fd);
    return ok;
}
