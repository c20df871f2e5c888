#pragma once
// A real small disk for tests: a size-limited tmpfs mounted on a fresh folder (needs the right
// to mount, e.g. root). Where the mount is refused, ok() is false and grund() says why, so the
// test can skip.
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace brivel_test {

class KleineDisk {
public:
    explicit KleineDisk(size_t bytes) {
        const std::string optionen = "size=" + std::to_string(bytes);
        if (::mount("tmpfs", ordner_.path().c_str(), "tmpfs", 0, optionen.c_str()) == 0)
            gemountet_ = true;
        else
            grund_ = "cannot mount a tmpfs here (" + std::string(std::strerror(errno)) + ")";
    }
    ~KleineDisk() {
        if (gemountet_) ::umount2(ordner_.path().c_str(), MNT_DETACH);
    }
    KleineDisk(const KleineDisk&) = delete;
    KleineDisk& operator=(const KleineDisk&) = delete;

    bool ok() const { return gemountet_; }
    const std::string& grund() const { return grund_; }
    const std::filesystem::path& path() const { return ordner_.path(); }
    std::filesystem::path operator/(const std::string& name) const { return path() / name; }

    // Makes the disk read-only (a remount), which holds for root too. False when refused.
    bool SchreibschutzSetzen() const {
        return ::mount(nullptr, path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

    // Takes the space that is left with the file ".fuellung" (written until the disk refuses).
    void Fuellen() const {
        const int fd = ::open((path() / ".fuellung").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd < 0) return;
        const std::vector<char> block(65536, 'x');
        for (size_t n = block.size(); n > 0; n /= 2)
            while (::write(fd, block.data(), n) == static_cast<ssize_t>(n)) {
            }
        ::close(fd);
    }

private:
    TempDir ordner_;
    bool gemountet_ = false;
    std::string grund_;
};

}  // namespace brivel_test
