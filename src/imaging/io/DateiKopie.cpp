/*
 * Copies a regular file's bytes with read and write, so a failure names the system's own cause.
 * The target is either a path it creates or a descriptor the caller opened. oeffnen opens and
 * checks the source, and kopieren moves the bytes in 1 MB chunks, then copies the permission bits.
 * Deskriptor closes whatever was opened on every way out.
 */
#include "imaging/io/DateiKopie.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "imaging/io/DateiGemeinsam.h"

namespace fs = std::filesystem;

namespace {

// Closes its descriptor on every way out.
struct Deskriptor {
    int fd;
    ~Deskriptor() {
        if (fd >= 0) ::close(fd);
    }
    // Closes now; the errno of a failed close, else 0.
    int schliessen() {
        // fd becomes -1 either way, so the destructor never closes it a second time.
        // DateiInhaltKopieren treats a failed close of ziel as a write failure.
        const int r = ::close(fd);
        fd = -1;
        return r == 0 ? 0 : errno;
    }
};

}  // namespace

namespace {

std::string lesefehler(const fs::path& quelle, int err) {
    return "cannot read " + quelle.string() + ": " + DateiFehlerText(err);
}

std::string schreibfehler(const fs::path& quelle, const fs::path& ziel, int err) {
    return "cannot copy " + quelle.string() + " to " + ziel.parent_path().string() + ": " +
           DateiFehlerText(err);
}

// Copies the open regular file ein into aus and gives aus ein's permission bits.
bool kopieren(const fs::path& quelle, int ein, const struct stat& st, int aus, const fs::path& ziel,
              std::string& reason) {
    std::vector<char> puffer(size_t{1} << 20);
    for (;;) {
        // EINTR restarts the read; 0 means end of file.
        const ssize_t n = ::read(ein, puffer.data(), puffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            reason = lesefehler(quelle, errno);
            return false;
        }
        if (n == 0) break;
        // write may take fewer bytes than asked, so the loop resumes from weg until the whole
        // chunk is out.
        for (ssize_t weg = 0; weg < n;) {
            const ssize_t w = ::write(aus, puffer.data() + weg, static_cast<size_t>(n - weg));
            if (w < 0) {
                if (errno == EINTR) continue;
                reason = schreibfehler(quelle, ziel, errno);
                return false;
            }
            weg += w;
        }
    }
    // The mask keeps the permission, setuid, setgid and sticky bits of st_mode and drops the file
    // type bits.
    if (::fchmod(aus, st.st_mode & 07777) != 0) {
        reason = schreibfehler(quelle, ziel, errno);
        return false;
    }
    return true;
}

// Opens quelle as a regular file.
bool oeffnen(const fs::path& quelle, Deskriptor& ein, struct stat& st, std::string& reason) {
    // O_NONBLOCK keeps the open from waiting on a FIFO before S_ISREG refuses it. O_NOCTTY keeps a
    // terminal from becoming the controlling one.
    ein.fd = ::open(quelle.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (ein.fd < 0 || ::fstat(ein.fd, &st) != 0) {
        reason = lesefehler(quelle, errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        reason = "cannot read " + quelle.string() + ": not a regular file";
        return false;
    }
    return true;
}

}  // namespace

bool DateiInhaltKopierenNach(const fs::path& quelle, int zielFd, const fs::path& ziel,
                             std::string& reason) {
    Deskriptor ein{-1};
    struct stat st {};
    return oeffnen(quelle, ein, st, reason) && kopieren(quelle, ein.fd, st, zielFd, ziel, reason);
}

bool DateiInhaltKopieren(const fs::path& quelle, const fs::path& ziel, std::string& reason) {
    Deskriptor ein{-1};
    struct stat st {};
    if (!oeffnen(quelle, ein, st, reason)) return false;
    // Created with 0600; kopieren gives it quelle's bits after the bytes are written.
    Deskriptor aus{::open(ziel.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)};
    if (aus.fd < 0) {
        reason = schreibfehler(quelle, ziel, errno);
        return false;
    }
    if (!kopieren(quelle, ein.fd, st, aus.fd, ziel, reason)) return false;
    if (const int err = aus.schliessen()) {
        reason = schreibfehler(quelle, ziel, err);
        return false;
    }
    return true;
}
