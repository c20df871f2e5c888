#include "imaging/io/DateiAtomar.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "imaging/io/DateiGemeinsam.h"

namespace fs = std::filesystem;

namespace {

std::mutex hookMutex;
DateiVorUmbenennenHook vorUmbenennenHook;
std::atomic<bool> unbenanntErlaubt{true};
std::atomic<bool> sperrenUnsichtbar{false};

// The temporaries of this process's live writers: by device and inode, and by name.
struct LebendeTemporaere {
    std::mutex m;
    std::set<std::pair<unsigned long long, unsigned long long>> ids;
    std::set<std::string> namen;
};
LebendeTemporaere& lebende() {
    static LebendeTemporaere l;
    return l;
}

// The folders cleaned in the current round (TemporaereAufraeumRunde), by device and inode.
struct AufraeumRunde {
    std::mutex m;
    int aktiv = 0;
    std::set<std::pair<unsigned long long, unsigned long long>> gereinigt;
};
AufraeumRunde& runde() {
    static AufraeumRunde r;
    return r;
}

// Whether a writer cleans folder now: always outside a round, once per folder inside one.
bool jetztAufraeumen(const fs::path& folder) {
    AufraeumRunde& r = runde();
    std::lock_guard<std::mutex> lock(r.m);
    if (r.aktiv == 0) return true;
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return true;
    return r.gereinigt.insert({st.st_dev, st.st_ino}).second;
}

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
// Older backups' temporaries: ".brivel-backup-<digits>.tmp".
constexpr char kAltSicherung[] = ".brivel-backup-";
constexpr size_t kAltSicherungLaenge = sizeof kAltSicherung - 1;

bool nurZiffern(const std::string& s, size_t von, size_t bis) {
    if (von >= bis) return false;
    for (size_t i = von; i < bis; ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

// Whether name is a named temporary of some target: "." + target + ".brivel-" + 6 letters or
// digits, or an older backup's temporary.
bool istTemporaer(const std::string& name) {
    if (name.size() > kAltSicherungLaenge + 4 &&
        name.compare(0, kAltSicherungLaenge, kAltSicherung) == 0 &&
        name.compare(name.size() - 4, 4, ".tmp") == 0)
        return nurZiffern(name, kAltSicherungLaenge, name.size() - 4);
    if (name.size() < 2 + kMarkeLaenge + kZufallLaenge || name[0] != '.') return false;
    const size_t zufall = name.size() - kZufallLaenge;
    if (name.compare(zufall - kMarkeLaenge, kMarkeLaenge, kMarke) != 0) return false;
    for (size_t i = zufall; i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

// A run log's temporary, "log.rtf.tmp<pid>": the pid, else 0.
pid_t logTemporaerPid(const std::string& name) {
    static const std::string kLog = "log.rtf.tmp";
    if (name.size() <= kLog.size() || name.size() > kLog.size() + 9 ||
        name.compare(0, kLog.size(), kLog) != 0 || !nurZiffern(name, kLog.size(), name.size()))
        return 0;
    return static_cast<pid_t>(std::stol(name.substr(kLog.size())));
}

// Whether no process holds a lock on the open file.
bool sperreFrei(int fd) {
    if (sperrenUnsichtbar) return true;
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

bool lebendeHaben(const std::string& name) {
    LebendeTemporaere& l = lebende();
    std::lock_guard<std::mutex> lock(l.m);
    return l.namen.count(name) > 0;
}

// Removes the temporary name (the open file st) unless it is one of this process's live
// temporaries. Checked and removed under the list's lock: a writer enters its file before it
// checks that the file still has its name, so one of the two always sees the other.
void entfernenWennFremd(int dfd, const char* name, const struct stat& st) {
    LebendeTemporaere& l = lebende();
    std::lock_guard<std::mutex> lock(l.m);
    if (l.namen.count(name) || l.ids.count({st.st_dev, st.st_ino})) return;
    struct stat jetzt {};
    if (::fstatat(dfd, name, &jetzt, AT_SYMLINK_NOFOLLOW) == 0 && jetzt.st_dev == st.st_dev &&
        jetzt.st_ino == st.st_ino)
        ::unlinkat(dfd, name, 0);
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

thread_local int letzterFehler = 0;

std::mutex fehlerHookMutex;
std::function<int(const fs::path&)> fehlerHook;

int injizierterFehler(const fs::path& target) {
    std::lock_guard<std::mutex> lock(fehlerHookMutex);
    return fehlerHook ? fehlerHook(target) : 0;
}

fs::path ordnerVon(const fs::path& target) {
    return target.has_parent_path() ? target.parent_path() : fs::path(".");
}

// No replacing rename, 0 or the errno; where the file system refuses the flag, a hard link
// (which never replaces) and the removal of the old name (the link undone when that fails).
int umbenennenOhneErsetzen(const fs::path& alt, const fs::path& neu) {
    if (::syscall(SYS_renameat2, AT_FDCWD, alt.c_str(), AT_FDCWD, neu.c_str(), RENAME_NOREPLACE) ==
        0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
    if (::link(alt.c_str(), neu.c_str()) != 0) return errno;
    if (::unlink(alt.c_str()) != 0) {
        const int err = errno;
        ::unlink(neu.c_str());
        return err;
    }
    return 0;
}

// How a save treats what it finds at the target's name.
enum class Ziel {
    Folgen,        // a link is followed
    LinkErsetzen,  // a link is replaced, a regular file replaced, anything else refused
    NurEigene,     // only a regular file is replaced (DateiEigeneSchreiben)
};

bool speichern(const fs::path& targetIn, const DateiInhaltSchreiber& write, std::string& reason,
               Ziel ziel, const EigeneDateiOptionen& optionen) {
    letzterFehler = 0;
    auto scheitern = [&](std::string why, int err) {
        letzterFehler = err;
        reason = std::move(why);
        return false;
    };
    if (const int err = injizierterFehler(targetIn))
        return scheitern(fehler("cannot create a file in the folder", err), err);
    std::error_code ec;
    fs::path target = targetIn;
    struct stat old {};
    bool replacing = false;
    if (ziel != Ziel::Folgen) {
        replacing = ::lstat(target.c_str(), &old) == 0;
        if (replacing && S_ISLNK(old.st_mode) && ziel == Ziel::LinkErsetzen) {
            replacing = false;  // the link goes; what it names is never touched
        } else if (replacing && !S_ISREG(old.st_mode)) {
            if (ziel == Ziel::NurEigene)
                return scheitern("not a file of this program (a link or a special file)", EEXIST);
            if (S_ISDIR(old.st_mode)) return scheitern("the path is a folder", EISDIR);
            return scheitern("not a regular file", EEXIST);
        }
        if (replacing && !optionen.ersetzen) return scheitern("file exists", EEXIST);
    } else {
        if (fs::is_symlink(target, ec)) {
            const fs::path resolved = fs::canonical(target, ec);
            if (!ec) target = resolved;
        }
        if (fs::is_directory(target, ec)) return scheitern("the path is a folder", EISDIR);
        replacing = ::stat(target.c_str(), &old) == 0;
    }
    if (replacing) {
        const bool ohneRecht = (old.st_mode & 0222) == 0;
        if (ohneRecht || (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 &&
                          (errno == EACCES || errno == EPERM)))
            return scheitern("the file is write-protected (permission denied)",
                             ohneRecht ? EACCES : errno);
    }
    const mode_t mode = replacing ? (old.st_mode & 07777) : defaultMode();

    DateiNeben neu;
    if (!neu.Anlegen(target))
        return scheitern(fehler("cannot create a file in the folder", neu.Fehler()), neu.Fehler());
    std::string why;
    bool ok = false;
    try {
        ok = write(neu.Pfad(), why);
    } catch (const std::exception& e) {
        ok = false;
        why = e.what();
    } catch (...) {
        ok = false;
        why = "unexpected failure while writing";
    }
    if (!ok) return scheitern(why.empty() ? "writing failed" : why, 0);

    if (const auto hook = currentHook(); hook && !hook(neu.Pfad()))
        return scheitern("writing was interrupted", 0);

    auto ursache = [&](const char* what, int err) {
        return std::string(what) + " (" + neu.Ursache(err) + ")";
    };
    if (::fchmod(neu.Fd(), mode) != 0)
        return scheitern(ursache("cannot set the file's permissions", errno), errno);
    if (!neu.Sichern())
        return scheitern(ursache("cannot write the file", neu.Fehler()), neu.Fehler());
    if (!neu.Einsetzen(target, optionen.ersetzen)) {
        const int err = neu.Fehler();
        if (!optionen.ersetzen && err == EEXIST) return scheitern("file exists", err);
        return scheitern(ursache("cannot replace the file", err), err);
    }
    if (optionen.sperre) *optionen.sperre = neu.Abgeben();
    return true;
}

}  // namespace

void SetDateiVorUmbenennenHook(DateiVorUmbenennenHook hook) {
    std::lock_guard<std::mutex> lock(hookMutex);
    vorUmbenennenHook = std::move(hook);
}

void SetDateiAtomarFehlerHook(std::function<int(const fs::path& target)> hook) {
    std::lock_guard<std::mutex> lock(fehlerHookMutex);
    fehlerHook = std::move(hook);
}

void SetDateiAtomarUnbenannt(bool allowed) { unbenanntErlaubt = allowed; }

int DateiAtomarFehler() { return letzterFehler; }
void DateiAtomarFehlerZuruecksetzen() { letzterFehler = 0; }

void OrdnerSichern(const fs::path& folder) {
    const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return;
    ::fsync(dfd);
    ::close(dfd);
}

std::string DateiTemporaerMuster(const fs::path& target) {
    return (ordnerVon(target) / ("." + target.filename().string() + kMarke + "XXXXXX")).string();
}

void OrdnerTemporaereAufraeumen(const fs::path& folder) {
    DIR* d = ::opendir(folder.c_str());
    if (!d) return;
    const int dfd = ::dirfd(d);
    {
        // The round's writers need not clean it again.
        AufraeumRunde& r = runde();
        struct stat st {};
        std::lock_guard<std::mutex> lock(r.m);
        if (r.aktiv > 0 && ::fstat(dfd, &st) == 0) r.gereinigt.insert({st.st_dev, st.st_ino});
    }
    while (const dirent* e = ::readdir(d)) {
        const pid_t logPid = logTemporaerPid(e->d_name);
        if (!logPid && !istTemporaer(e->d_name)) continue;
        // A run log's temporary of a live process (this one included) stays.
        if (logPid && (logPid == ::getpid() || ::kill(logPid, 0) == 0 || errno != ESRCH)) continue;
        // Our own live temporaries are not even opened: closing a descriptor drops all of a
        // process's locks on the file where locks are per process.
        if (lebendeHaben(e->d_name)) continue;
        // Opened for writing where it can be: network file systems lock only such files.
        const int art = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        int fd = ::openat(dfd, e->d_name, O_RDWR | art);
        if (fd < 0) fd = ::openat(dfd, e->d_name, O_RDONLY | art);
        if (fd < 0) continue;
        // A writer holds its lock until it closes the file; a killed one has let it go.
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            sperreFrei(fd))
            entfernenWennFremd(dfd, e->d_name, st);
        ::close(fd);
    }
    ::closedir(d);
}

TemporaereAufraeumRunde::TemporaereAufraeumRunde() {
    AufraeumRunde& r = runde();
    std::lock_guard<std::mutex> lock(r.m);
    if (r.aktiv++ == 0) r.gereinigt.clear();
}

TemporaereAufraeumRunde::~TemporaereAufraeumRunde() {
    AufraeumRunde& r = runde();
    std::lock_guard<std::mutex> lock(r.m);
    if (--r.aktiv == 0) r.gereinigt.clear();
}

void SetDateiSperrenUnsichtbar(bool unsichtbar) { sperrenUnsichtbar = unsichtbar; }

DateiNeben::~DateiNeben() {
    if (!benannt_.empty()) ::unlink(benannt_.c_str());
    if (fd_ >= 0) ::close(fd_);
    abmelden();
}

void DateiNeben::abmelden() {
    if (!angemeldet_) return;
    LebendeTemporaere& l = lebende();
    std::lock_guard<std::mutex> lock(l.m);
    l.ids.erase({dev_, ino_});
    if (!tempName_.empty()) l.namen.erase(tempName_);
    tempName_.clear();
    angemeldet_ = false;
}

// Enters the open file (and its temporary name, when it has one) in the list of live
// temporaries, before the name exists.
void DateiNeben::anmelden(const std::string& name) {
    LebendeTemporaere& l = lebende();
    std::lock_guard<std::mutex> lock(l.m);
    if (!angemeldet_) {
        struct stat st {};
        if (::fstat(fd_, &st) == 0) {
            dev_ = st.st_dev;
            ino_ = st.st_ino;
            l.ids.insert({dev_, ino_});
        }
        angemeldet_ = true;
    }
    if (!tempName_.empty()) l.namen.erase(tempName_);
    tempName_ = name;
    if (!name.empty()) l.namen.insert(name);
}

std::string DateiNeben::Ursache(int err) const {
    struct stat st {};
    if (::stat(ordner_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return "the folder " + ordner_.string() + " no longer exists";
    if (!benannt_.empty()) {
        struct stat jetzt {};
        const bool weg = ::lstat(benannt_.c_str(), &jetzt) != 0;
        if (weg || (angemeldet_ && (jetzt.st_dev != dev_ || jetzt.st_ino != ino_)))
            return "its temporary file " + benannt_.filename().string() +
                   " was removed meanwhile (by another program, or by a cleanup that reached "
                   "the folder by another path)";
    }
    return DateiFehlerText(err);
}

bool DateiNeben::scheitern(int err) {
    fehler_ = err;
    return false;
}

bool DateiNeben::Anlegen(const fs::path& target) {
    ordner_ = ordnerVon(target);
    name_ = target.filename().string();
    if (jetztAufraeumen(ordner_)) OrdnerTemporaereAufraeumen(ordner_);
    // The unnamed file is reached by its /proc/self/fd link, to write and to name it.
    if (unbenanntErlaubt && ::access("/proc/self/fd", X_OK) == 0) {
        fd_ = ::open(ordner_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            ::flock(fd_, LOCK_EX);
            anmelden({});
            pfad_ = "/proc/self/fd/" + std::to_string(fd_);
            return true;
        }
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT)
            return scheitern(errno);
    }
    for (int versuch = 0; versuch < 100; ++versuch) {
        std::string muster = DateiTemporaerMuster(target);
        fd_ = ::mkostemp(muster.data(), O_CLOEXEC);
        if (fd_ < 0) return scheitern(errno);
        // Between its creation and its entry in the list of live temporaries a cleanup may
        // have taken the file: then anew. (By its name: a network file system keeps an open
        // file's removed name as a hidden one.)
        ::flock(fd_, LOCK_EX);
        anmelden(fs::path(muster).filename().string());
        struct stat st {
        }, benannt{};
        if (::fstat(fd_, &st) == 0 && ::lstat(muster.c_str(), &benannt) == 0 &&
            benannt.st_dev == st.st_dev && benannt.st_ino == st.st_ino) {
            pfad_ = benannt_ = muster;
            return true;
        }
        abmelden();
        ::close(fd_);
        fd_ = -1;
    }
    return scheitern(EEXIST);
}

bool DateiNeben::Sichern() {
    if (::fsync(fd_) != 0) return scheitern(errno);
    return true;
}

bool DateiNeben::Einsetzen(const fs::path& target, bool ersetzen) {
    if (benannt_.empty()) {
        if (!ersetzen) {
            // A link never replaces: an existing name fails with EEXIST.
            if (::linkat(AT_FDCWD, pfad_.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) != 0)
                return scheitern(errno);
            OrdnerSichern(ordner_);
            return true;
        }
        for (int versuch = 0;; ++versuch) {
            const fs::path kandidat = ordner_ / zufallsName(name_);
            anmelden(kandidat.filename().string());
            if (::linkat(AT_FDCWD, pfad_.c_str(), AT_FDCWD, kandidat.c_str(), AT_SYMLINK_FOLLOW) ==
                0) {
                benannt_ = kandidat;
                break;
            }
            if (errno != EEXIST || versuch > 100) return scheitern(errno);
        }
    }
    if (ersetzen) {
        if (::rename(benannt_.c_str(), target.c_str()) != 0) return scheitern(errno);
    } else if (const int err = umbenennenOhneErsetzen(benannt_, target)) {
        return scheitern(err);
    }
    benannt_.clear();
    OrdnerSichern(ordner_);
    return true;
}

int DateiNeben::Abgeben() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

bool DateiAtomarSchreiben(const fs::path& target, const DateiInhaltSchreiber& write,
                          std::string& reason, ZielLink link) {
    return speichern(target, write, reason,
                     link == ZielLink::Ersetzen ? Ziel::LinkErsetzen : Ziel::Folgen, {});
}

bool DateiEigeneSchreiben(const fs::path& target, const std::string& inhalt, std::string& reason,
                          const EigeneDateiOptionen& optionen) {
    return speichern(
        target,
        [&](const fs::path& temp, std::string& why) {
            return DateiBytesSchreiben(temp, reinterpret_cast<const uint8_t*>(inhalt.data()),
                                       inhalt.size(), why);
        },
        reason, Ziel::NurEigene, optionen);
}

bool DateiBytesErsetzen(const fs::path& file, const std::vector<uint8_t>& bytes, std::string& error,
                        ZielLink link) {
    const DateiInhaltSchreiber write = [&](const fs::path& temp, std::string& why) {
        return DateiBytesSchreiben(temp, bytes.data(), bytes.size(), why);
    };
    std::string reason;
    if (DateiAtomarSchreiben(file, write, reason, link)) return true;
    error = "Cannot save \"" + file.string() + "\": " + reason;
    return false;
}

bool DateiUmbenennenOhneErsetzen(const fs::path& alt, const fs::path& neu, std::string& reason) {
    const int err = umbenennenOhneErsetzen(alt, neu);
    if (err != 0) reason = std::strerror(err);
    return err == 0;
}
