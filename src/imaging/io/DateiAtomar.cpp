#include "imaging/io/DateiAtomar.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::mutex hookMutex;
DateiVorUmbenennenHook vorUmbenennenHook;

DateiVorUmbenennenHook currentHook() {
    std::lock_guard<std::mutex> lock(hookMutex);
    return vorUmbenennenHook;
}

// The process umask, read without changing it (other threads may be creating files).
mode_t defaultMode() {
    static const mode_t mask = [] {
        mode_t m = 022;
        if (FILE* f = std::fopen("/proc/self/status", "r")) {
            char line[256];
            unsigned v = 0;
            while (std::fgets(line, sizeof line, f))
                if (std::sscanf(line, "Umask: %o", &v) == 1) {
                    m = static_cast<mode_t>(v);
                    break;
                }
            std::fclose(f);
        }
        return m;
    }();
    return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace

void SetDateiVorUmbenennenHook(DateiVorUmbenennenHook hook) {
    std::lock_guard<std::mutex> lock(hookMutex);
    vorUmbenennenHook = std::move(hook);
}

bool DateiAtomarSchreiben(const fs::path& targetIn, const DateiInhaltSchreiber& write,
                          std::string& reason) {
    std::error_code ec;
    fs::path target = targetIn;
    if (fs::is_symlink(target, ec)) {
        const fs::path resolved = fs::canonical(target, ec);
        if (!ec) target = resolved;
    }
    if (fs::is_directory(target, ec)) {
        reason = "the path is a folder";
        return false;
    }
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");

    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    const mode_t mode = replacing ? (old.st_mode & 07777) : defaultMode();

    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        reason = std::string("cannot create a temporary file in the folder (") +
                 std::strerror(errno) + ")";
        return false;
    }
    ::fchmod(fd, mode);
    ::close(fd);
    const fs::path temp(name.data());

    auto fail = [&](std::string why) {
        ::unlink(temp.c_str());
        reason = std::move(why);
        return false;
    };

    std::string why;
    bool ok = false;
    try {
        ok = write(temp, why);
    } catch (const std::exception& e) {
        ok = false;
        why = e.what();
    } catch (...) {
        ok = false;
        why = "unexpected failure while writing";
    }
    if (!ok) return fail(why.empty() ? "writing failed" : why);

    if (const auto hook = currentHook(); hook && !hook(temp))
        return fail("writing was interrupted");

    if (::rename(temp.c_str(), target.c_str()) != 0)
        return fail(std::string("cannot replace the file (") + std::strerror(errno) + ")");
    return true;
}
