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
        const int r = ::close(fd);
        fd = -1;
        return r == 0 ? 0 : errno;
    }
};

}  // namespace

bool DateiInhaltKopieren(const fs::path& quelle, const fs::path& ziel, std::string& reason) {
    auto lesefehler = [&](int err) {
        reason = "cannot read " + quelle.string() + ": " + DateiFehlerText(err);
        return false;
    };
    auto schreibfehler = [&](int err) {
        reason = "cannot copy " + quelle.string() + " to " + ziel.parent_path().string() + ": " +
                 DateiFehlerText(err);
        return false;
    };
    Deskriptor ein{::open(quelle.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
    if (ein.fd < 0) return lesefehler(errno);
    struct stat st {};
    if (::fstat(ein.fd, &st) != 0) return lesefehler(errno);
    if (!S_ISREG(st.st_mode)) {
        reason = "cannot read " + quelle.string() + ": not a regular file";
        return false;
    }
    Deskriptor aus{::open(ziel.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)};
    if (aus.fd < 0) return schreibfehler(errno);
    std::vector<char> puffer(size_t{1} << 20);
    for (;;) {
        const ssize_t n = ::read(ein.fd, puffer.data(), puffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return lesefehler(errno);
        }
        if (n == 0) break;
        for (ssize_t weg = 0; weg < n;) {
            const ssize_t w = ::write(aus.fd, puffer.data() + weg, static_cast<size_t>(n - weg));
            if (w < 0) {
                if (errno == EINTR) continue;
                return schreibfehler(errno);
            }
            weg += w;
        }
    }
    if (::fchmod(aus.fd, st.st_mode & 07777) != 0) return schreibfehler(errno);
    if (const int err = aus.schliessen()) return schreibfehler(err);
    return true;
}
