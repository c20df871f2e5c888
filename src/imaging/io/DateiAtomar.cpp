#include "imaging/io/DateiAtomar.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <vector>

#include "imaging/io/DateiGemeinsam.h"

namespace fs = std::filesystem;

namespace {

std::mutex hookMutex;
DateiVorUmbenennenHook vorUmbenennenHook;
std::atomic<bool> unbenanntErlaubt{true};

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

// The mark between the target's name and the random part of every named temporary.
constexpr char kMarke[] = ".brivel-";
constexpr size_t kMarkeLaenge = sizeof kMarke - 1;
constexpr size_t kZufallLaenge = 6;

// Whether name is a named temporary of target: "." + target + ".brivel-" + 6 letters or digits.
bool istTemporaer(const std::string& name, const std::string& target) {
    if (name.size() != 1 + target.size() + kMarkeLaenge + kZufallLaenge || name[0] != '.' ||
        name.compare(1, target.size(), target) != 0 ||
        name.compare(1 + target.size(), kMarkeLaenge, kMarke) != 0)
        return false;
    for (size_t i = 1 + target.size() + kMarkeLaenge; i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

std::string zufallsName(const std::string& target) {
    static const char zeichen[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 rng{std::random_device{}()};
    std::string s = "." + target + kMarke;
    for (size_t i = 0; i < kZufallLaenge; ++i) s += zeichen[rng() % (sizeof zeichen - 1)];
    return s;
}

std::string fehler(const char* what, int err) {
    return std::string(what) + " (" + DateiFehlerText(err) + ")";
}

// Flushes the folder's entries (the rename) to disk.
void ordnerSichern(const fs::path& folder) {
    const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return;
    ::fsync(dfd);
    ::close(dfd);
}

}  // namespace

void SetDateiVorUmbenennenHook(DateiVorUmbenennenHook hook) {
    std::lock_guard<std::mutex> lock(hookMutex);
    vorUmbenennenHook = std::move(hook);
}

void SetDateiAtomarUnbenannt(bool allowed) { unbenanntErlaubt = allowed; }

std::string DateiTemporaerMuster(const fs::path& target) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    return (folder / ("." + target.filename().string() + kMarke + "XXXXXX")).string();
}

void DateiTemporaereAufraeumen(const fs::path& target) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::string name = target.filename().string();
    DIR* d = ::opendir(folder.c_str());
    if (!d) return;
    const int dfd = ::dirfd(d);
    while (const dirent* e = ::readdir(d)) {
        if (!istTemporaer(e->d_name, name)) continue;
        struct stat st {};
        if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == ::geteuid())
            ::unlinkat(dfd, e->d_name, 0);
    }
    ::closedir(d);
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
    const std::string name = target.filename().string();

    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    if (replacing && ((old.st_mode & 0222) == 0 ||
                      (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 &&
                       (errno == EACCES || errno == EPERM)))) {
        reason = "the file is write-protected (permission denied)";
        return false;
    }
    const mode_t mode = replacing ? (old.st_mode & 07777) : defaultMode();

    DateiTemporaereAufraeumen(target);

    // The unnamed file is reached by its /proc/self/fd link, to write and to name it.
    int fd = -1;
    fs::path temp;
    bool unbenannt = false;
    if (unbenanntErlaubt && ::access("/proc/self/fd", X_OK) == 0) {
        fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0) {
            unbenannt = true;
            temp = "/proc/self/fd/" + std::to_string(fd);
        } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) {
            reason = fehler("cannot create a file in the folder", errno);
            return false;
        }
    }
    if (!unbenannt) {
        std::string pattern = DateiTemporaerMuster(target);
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        fd = ::mkostemp(buf.data(), O_CLOEXEC);
        if (fd < 0) {
            reason = fehler("cannot create a file in the folder", errno);
            return false;
        }
        temp = fs::path(buf.data());
    }
    fs::path named = unbenannt ? fs::path() : temp;

    auto fail = [&](std::string why) {
        if (!named.empty()) ::unlink(named.c_str());
        ::close(fd);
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

    if (::fchmod(fd, mode) != 0) return fail(fehler("cannot set the file's permissions", errno));
    if (::fsync(fd) != 0) return fail(fehler("cannot write the file", errno));

    if (unbenannt) {
        for (int attempt = 0;; ++attempt) {
            const fs::path candidate = folder / zufallsName(name);
            if (::linkat(AT_FDCWD, temp.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) ==
                0) {
                named = candidate;
                break;
            }
            if (errno != EEXIST || attempt > 100)
                return fail(fehler("cannot name the new file", errno));
        }
    }
    if (::rename(named.c_str(), target.c_str()) != 0)
        return fail(fehler("cannot replace the file", errno));
    named.clear();
    ::close(fd);
    ordnerSichern(folder);
    return true;
}
