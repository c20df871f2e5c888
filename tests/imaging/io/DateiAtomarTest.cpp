// Atomic saves: killed at any moment they leave the old or the new file whole and no
// temporary file; write-protected targets, read-only folders and full disks are refused
// with their cause.
#include "imaging/io/DateiAtomar.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>

#include "imaging/io/BildDatei.h"
#include "imaging/io/BildMetadaten.h"
#include "imaging/io/DateiFormate.h"
#include "imaging/io/FeindlicheDateien.h"
#include "support/BitmapVergleich.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using brivel_test::TempDir;

namespace {

TIEBitmap bild(uint16_t seed) {
    TIEBitmap b(160, 120, ie48RGB);
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < 3 * b.Width(); ++x)
            b.Row<uint16_t>(y)[x] = static_cast<uint16_t>((x * 131 + y * 977) * seed);
    return b;
}

bool gleich(const TIEBitmap& a, const TIEBitmap& b) { return brivel_test::BitmapsGleich(a, b); }

std::vector<std::string> namenIn(const fs::path& dir) {
    std::vector<std::string> n;
    for (const auto& e : fs::directory_iterator(dir)) n.push_back(e.path().filename().string());
    return n;
}

// Runs fn in a child process as user "nobody" when running as root (root passes every
// permission check), else in this process; returns fn's text.
std::string alsNutzer(const std::function<std::string()>& fn) {
    if (::geteuid() != 0) return fn();
    int fds[2];
    if (::pipe(fds) != 0) return "pipe failed";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const passwd* nobody = ::getpwnam("nobody");
        if (::setgid(nobody ? nobody->pw_gid : 65534) != 0 ||
            ::setuid(nobody ? nobody->pw_uid : 65534) != 0)
            ::_exit(3);
        const std::string out = fn();
        if (::write(fds[1], out.data(), out.size()) < 0) ::_exit(4);
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string out;
    char buf[512];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        out.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    ::waitpid(pid, nullptr, 0);
    return out;
}

}  // namespace

TEST(DateiAtomar, KilledSavesLeaveTheTargetWholeAndNoTemporaryFile) {
    const TIEBitmap a = bild(3), b = bild(7);
    std::mt19937 rng(2024);
    for (const bool unbenannt : {true, false}) {
        SCOPED_TRACE(unbenannt ? "unnamed temporary file" : "named temporary file");
        TempDir dir;
        const fs::path target = dir / "stack.tif";
        std::string err;
        ASSERT_TRUE(SaveImageFile(target, a, err)) << err;
        int leftovers = 0;
        for (int kill = 0; kill < 50; ++kill) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                SetDateiAtomarUnbenannt(unbenannt);
                for (int i = 0;; ++i) {
                    std::string e;
                    SaveImageFile(target, i % 2 ? a : b, e);
                }
            }
            ::usleep(std::uniform_int_distribution<useconds_t>(200, 8000)(rng));
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            TIEBitmap back;
            ASSERT_TRUE(LoadImageFile(target, back, err)) << "after kill " << kill << ": " << err;
            ASSERT_TRUE(gleich(back, a) || gleich(back, b)) << "after kill " << kill;
            leftovers += static_cast<int>(namenIn(dir.path()).size()) - 1;
        }
        if (unbenannt) {
            EXPECT_LE(leftovers, 2) << "only a kill between naming and renaming leaves one";
        }
        // The next save removes what killed saves left.
        SetDateiAtomarUnbenannt(unbenannt);
        ASSERT_TRUE(SaveImageFile(target, a, err)) << err;
        SetDateiAtomarUnbenannt(true);
        EXPECT_EQ(namenIn(dir.path()), std::vector<std::string>{"stack.tif"});
        std::printf("%s: %d temporary files after 50 kills, 0 after the next save\n",
                    unbenannt ? "O_TMPFILE" : "named", leftovers);
    }
}

// Holds an exclusive lock on file in a child process, as a live writer does, until the
// returned child is killed.
pid_t SperreHalten(const fs::path& file) {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(file.c_str(), O_RDWR);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(2);
        if (::write(fds[1], "x", 1) != 1) ::_exit(3);
        for (;;) ::pause();
    }
    char c;
    ::close(fds[1]);
    const bool bereit = ::read(fds[0], &c, 1) == 1;
    ::close(fds[0]);
    return bereit ? pid : -1;
}

// A save removes the folder's stale temporaries, of any target: files of the user that look
// alike, a temporary that a live writer holds and anything that is not a regular file stay.
TEST(DateiAtomar, OnlyStaleTemporariesAreRemoved) {
    struct Fall {
        const char* name;
        bool bleibt;
    };
    const Fall faelle[] = {
        {".photo.png.brivel-Ab12Cd", false},    // left by a killed save or transfer
        {".other.png.brivel-Ab12Cd", false},    // another target's
        {".brivel-backup-2794011.tmp", false},  // a killed backup of an older version
        {".photo.png.backup", true},           {".photo.png.orig12", true},
        {".photo.png.brivel-Ab12C", true},   // five characters
        {".photo.png.brivel-Ab1.Cd", true},  // not letters or digits
        {"photo.png.brivel-Ab12Cd", true},   // not hidden
        {".photo.png.Brivel-Ab12Cd", true},    {".brivel-backup-12a.tmp", true},
    };
    for (const bool unbenannt : {true, false}) {
        SCOPED_TRACE(unbenannt ? "unnamed temporary file" : "named temporary file");
        TempDir dir;
        for (const Fall& f : faelle) std::ofstream(dir / f.name) << "user data";
        fs::create_directory(dir / ".photo.png.brivel-Dir123");
        const fs::path gehalten = dir / ".big.tif.brivel-Xy98Zw";
        std::ofstream(gehalten) << "being written";
        const pid_t schreiber = SperreHalten(gehalten);
        ASSERT_GT(schreiber, 0);
        SetDateiAtomarUnbenannt(unbenannt);
        std::string err;
        const bool ok = SaveImageFile(dir / "photo.png", bild(5), err);
        SetDateiAtomarUnbenannt(true);
        ::kill(schreiber, SIGKILL);
        ::waitpid(schreiber, nullptr, 0);
        ASSERT_TRUE(ok) << err;
        for (const Fall& f : faelle) EXPECT_EQ(fs::exists(dir / f.name), f.bleibt) << f.name;
        EXPECT_TRUE(fs::is_directory(dir / ".photo.png.brivel-Dir123"));
        EXPECT_EQ(feindlich::lesen(dir / ".photo.png.backup").size(), 9u);
        EXPECT_TRUE(fs::exists(gehalten));
        // Its writer killed, it goes with the next write into the folder.
        ASSERT_TRUE(SaveImageFile(dir / "other.png", bild(6), err)) << err;
        EXPECT_FALSE(fs::exists(gehalten));
    }
}

TEST(DateiAtomar, TheTemporaryFileHasNoNameWhileItIsWritten) {
    TempDir dir;
    std::vector<std::string> during;
    SetDateiVorUmbenennenHook([&](const fs::path&) {
        during = namenIn(dir.path());
        return true;
    });
    std::string err;
    const bool saved = SaveImageFile(dir / "new.png", bild(5), err);
    SetDateiVorUmbenennenHook(nullptr);
    ASSERT_TRUE(saved) << err;
    EXPECT_TRUE(during.empty());
    EXPECT_EQ(namenIn(dir.path()), std::vector<std::string>{"new.png"});
}

TEST(DateiAtomar, WriteProtectedTargetIsRefusedAndKept) {
    TempDir dir;
    const fs::path target = dir / "orig.jpg";
    std::string err;
    ASSERT_TRUE(SaveImageFile(target, bild(3), err));
    ::chmod(target.c_str(), 0444);
    const auto before = feindlich::lesen(target);
    EXPECT_FALSE(SaveImageFile(target, bild(9), err));
    EXPECT_NE(err.find("orig.jpg"), std::string::npos) << err;
    EXPECT_NE(err.find("write-protected"), std::string::npos) << err;
    EXPECT_EQ(feindlich::lesen(target), before);
    struct stat st {};
    ::stat(target.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    EXPECT_EQ(namenIn(dir.path()), std::vector<std::string>{"orig.jpg"});
}

TEST(DateiAtomar, ReadOnlyFolderNamesThePermission) {
    TempDir dir;
    const fs::path folder = dir / "ro";
    fs::create_directory(folder);
    ::chmod(folder.c_str(), 0555);
    const std::string err = alsNutzer([&] {
        std::string e;
        return SaveImageFile(folder / "out.tif", bild(3), e) ? std::string("saved") : e;
    });
    ::chmod(folder.c_str(), 0755);
    EXPECT_NE(err.find("out.tif"), std::string::npos) << err;
    EXPECT_NE(err.find("permission denied"), std::string::npos) << err;
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST(DateiAtomar, EveryEncoderReportsAFullDisk) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    for (const DateiFormat& f : DateiFormate()) {
        SCOPED_TRACE(std::string(f.typ));
        std::string why;
        EXPECT_FALSE(f.schreiben("/dev/full", bild(3), SaveOptions{}, why));
        EXPECT_NE(why.find("disk full"), std::string::npos) << why;
    }
}

// The program's own files are saved only as regular files of their own: a link (to a file
// outside, or dangling), a folder or a pipe in their place is refused and stays as it was.
TEST(DateiAtomar, OwnFilesNeverFollowALinkNorReplaceAnotherKind) {
    TempDir dir;
    const fs::path aussen = dir / "aussen.txt";
    std::ofstream(aussen) << "precious";
    struct Fall {
        const char* was;
        std::function<void(const fs::path&)> anlegen;
    };
    const Fall faelle[] = {
        {"link to a file", [&](const fs::path& p) { fs::create_symlink(aussen, p); }},
        {"dangling link", [&](const fs::path& p) { fs::create_symlink(dir / "fehlt", p); }},
        {"folder", [](const fs::path& p) { fs::create_directory(p); }},
        {"pipe", [](const fs::path& p) { ::mkfifo(p.c_str(), 0600); }},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        const fs::path ziel = dir / ("eigen-" + std::string(f.was));
        f.anlegen(ziel);
        const fs::file_type art = fs::symlink_status(ziel).type();
        std::string err;
        EXPECT_FALSE(DateiEigeneSchreiben(ziel, "journal text", err));
        EXPECT_NE(err.find("not a file of this program"), std::string::npos) << err;
        EXPECT_EQ(fs::symlink_status(ziel).type(), art);
    }
    EXPECT_EQ(feindlich::lesen(aussen).size(), 8u);
    EXPECT_FALSE(fs::exists(dir / "fehlt"));

    // A regular file of its own is replaced; without ersetzen it is kept.
    const fs::path eigen = dir / ".eigen";
    std::string err;
    ASSERT_TRUE(DateiEigeneSchreiben(eigen, "eins", err)) << err;
    ASSERT_TRUE(DateiEigeneSchreiben(eigen, "zwei", err)) << err;
    EXPECT_FALSE(DateiEigeneSchreiben(eigen, "drei", err, {false, nullptr}));
    EXPECT_EQ(err, "file exists");
    EXPECT_EQ(feindlich::lesen(eigen).size(), 4u);

    // With sperre the new file is locked until the caller closes the descriptor.
    int sperre = -1;
    ASSERT_TRUE(DateiEigeneSchreiben(eigen, "vier", err, {true, &sperre})) << err;
    ASSERT_GE(sperre, 0);
    const int anderer = ::open(eigen.c_str(), O_RDONLY);
    EXPECT_NE(::flock(anderer, LOCK_EX | LOCK_NB), 0);
    ::close(sperre);
    EXPECT_EQ(::flock(anderer, LOCK_EX | LOCK_NB), 0);
    ::close(anderer);
}

// The program's own files replace a link planted at their name; the file it names stays as
// it was. A user's image is still saved through a link.
TEST(DateiAtomar, OwnFilesReplaceALinkAtTheirName) {
    TempDir dir;
    const fs::path aussen = dir / "aussen.tif";
    ASSERT_TRUE(fs::create_directory(dir / "serie"));
    std::string err;
    ASSERT_TRUE(SaveImageFile(aussen, bild(2), err)) << err;
    const std::vector<uint8_t> vorher = feindlich::lesen(aussen);
    SaveOptions eigen;
    eigen.eigeneDatei = true;
    struct Fall {
        const char* was;
        std::function<bool(const fs::path&, std::string&)> speichern;
    };
    const Fall faelle[] = {
        {"image",
         [&](const fs::path& z, std::string& e) { return SaveImageFile(z, bild(3), e, eigen); }},
        {"image with metadata",
         [&](const fs::path& z, std::string& e) {
             BildMetadaten md;
             md.software = "brivel";
             return SaveImageFileWithMetadata(z, bild(3), md, e, eigen);
         }},
        {"image keeping metadata",
         [&](const fs::path& z, std::string& e) {
             return SaveImageFileKeepMetadata(z, bild(3), aussen, e, eigen);
         }},
        {"bytes",
         [](const fs::path& z, std::string& e) {
             return DateiBytesErsetzen(z, {1, 2, 3}, e, ZielLink::Ersetzen);
         }},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        for (const bool haengend : {false, true}) {
            const fs::path ziel =
                dir / "serie" / (std::string(haengend ? "d-" : "l-") + f.was + ".tif");
            fs::create_symlink(haengend ? dir / "fehlt.tif" : aussen, ziel);
            ASSERT_TRUE(f.speichern(ziel, err)) << err;
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(ziel)));
            EXPECT_EQ(feindlich::lesen(aussen), vorher);
            EXPECT_FALSE(fs::exists(dir / "fehlt.tif"));
        }
    }
    // A folder or a pipe at the name is refused and stays.
    fs::create_directory(dir / "serie" / "ordner.tif");
    EXPECT_FALSE(SaveImageFile(dir / "serie" / "ordner.tif", bild(3), err, eigen));
    EXPECT_NE(err.find("the path is a folder"), std::string::npos) << err;
    ASSERT_EQ(::mkfifo((dir / "serie" / "rohr.tif").c_str(), 0600), 0);
    EXPECT_FALSE(SaveImageFile(dir / "serie" / "rohr.tif", bild(3), err, eigen));
    EXPECT_NE(err.find("not a regular file"), std::string::npos) << err;
    EXPECT_TRUE(fs::is_fifo(dir / "serie" / "rohr.tif"));

    // A user's image behind a link is saved through it, as before.
    const fs::path nutzer = dir / "serie" / "nutzer.tif";
    fs::create_symlink(aussen, nutzer);
    ASSERT_TRUE(SaveImageFile(nutzer, bild(4), err)) << err;
    EXPECT_TRUE(fs::is_symlink(nutzer));
    TIEBitmap zurueck;
    ASSERT_TRUE(LoadImageFile(aussen, zurueck, err)) << err;
    EXPECT_TRUE(gleich(zurueck, bild(4)));
}

// Where a lock of this process does not reach its other descriptors (per-process locks of
// network file systems, a folder reached by two paths), the cleanup still leaves the
// process's own live temporaries alone and removes the stale ones.
TEST(DateiAtomar, LiveTemporariesOfThisProcessSurviveACleanupThatSeesNoLock) {
    TempDir dir;
    SetDateiAtomarUnbenannt(false);
    SetDateiSperrenUnsichtbar(true);
    {
        DateiNeben lebend;
        ASSERT_TRUE(lebend.Anlegen(dir / "big.tif"));
        const fs::path alt = dir / ".old.tif.brivel-Ab12Cd";
        std::ofstream(alt) << "left by a killed save";
        OrdnerTemporaereAufraeumen(dir.path());
        EXPECT_TRUE(fs::exists(lebend.Pfad()));
        EXPECT_FALSE(fs::exists(alt));
    }
    EXPECT_TRUE(namenIn(dir.path()).empty());

    // Saves from several threads into one folder, each cleaning it first.
    std::vector<std::thread> faeden;
    std::atomic<int> fehlgeschlagen{0};
    std::mutex m;
    std::string ersterFehler;
    for (int t = 0; t < 6; ++t)
        faeden.emplace_back([&, t] {
            const std::vector<uint8_t> bytes(200000, static_cast<uint8_t>(t));
            for (int i = 0; i < 15; ++i) {
                std::string e;
                if (!DateiBytesErsetzen(dir / ("f" + std::to_string(t) + ".bin"), bytes, e)) {
                    ++fehlgeschlagen;
                    std::lock_guard<std::mutex> l(m);
                    ersterFehler = e;
                }
            }
        });
    for (auto& f : faeden) f.join();
    SetDateiSperrenUnsichtbar(false);
    SetDateiAtomarUnbenannt(true);
    EXPECT_EQ(fehlgeschlagen.load(), 0) << ersterFehler;
    EXPECT_EQ(namenIn(dir.path()).size(), 6u);
}

// Inside a round (a run, a series operation) a folder is cleaned at its first write only;
// after the round every write cleans again.
TEST(DateiAtomar, ARoundCleansEachFolderOnce) {
    TempDir dir;
    const fs::path alt = dir / ".x.tif.brivel-Ab12Cd";
    std::string err;
    {
        TemporaereAufraeumRunde runde;
        std::ofstream(alt) << "stale";
        ASSERT_TRUE(DateiBytesErsetzen(dir / "a.bin", {1}, err)) << err;
        EXPECT_FALSE(fs::exists(alt));
        std::ofstream(alt) << "stale again";
        {
            TemporaereAufraeumRunde innen;  // nested: the same round
            ASSERT_TRUE(DateiBytesErsetzen(dir / "b.bin", {2}, err)) << err;
        }
        ASSERT_TRUE(DateiBytesErsetzen(dir / "c.bin", {3}, err)) << err;
        EXPECT_TRUE(fs::exists(alt));
    }
    ASSERT_TRUE(DateiBytesErsetzen(dir / "d.bin", {4}, err)) << err;
    EXPECT_FALSE(fs::exists(alt));
}

// A run log's temporary "log.rtf.tmp<pid>" goes when its process is gone and nobody holds
// it; one of a live process, of this one, or locked stays, and so do other names.
TEST(DateiAtomar, AKilledRunLogsTemporaryIsRemoved) {
    TempDir dir;
    const pid_t tot = ::fork();
    if (tot == 0) ::_exit(0);
    ::waitpid(tot, nullptr, 0);
    const pid_t lebt = ::fork();
    if (lebt == 0) {
        for (;;) ::pause();
    }
    const std::string t = std::to_string(tot);
    std::ofstream(dir / ("log.rtf.tmp" + t)) << "{\\rtf1";
    std::ofstream(dir / ("log.rtf.tmp" + std::to_string(lebt))) << "{\\rtf1";
    std::ofstream(dir / ("log.rtf.tmp" + std::to_string(::getpid()))) << "{\\rtf1";
    std::ofstream(dir / ("log.rtf.tmpx" + t)) << "user";
    std::ofstream(dir / ("mylog.rtf.tmp" + t)) << "user";
    fs::create_directory(dir / "gesperrt");
    const fs::path gehalten = dir / "gesperrt" / ("log.rtf.tmp" + t);
    std::ofstream(gehalten) << "{\\rtf1";
    const pid_t halter = SperreHalten(gehalten);
    ASSERT_GT(halter, 0);
    OrdnerTemporaereAufraeumen(dir.path());
    OrdnerTemporaereAufraeumen(dir / "gesperrt");
    ::kill(halter, SIGKILL);
    ::kill(lebt, SIGKILL);
    ::waitpid(halter, nullptr, 0);
    ::waitpid(lebt, nullptr, 0);
    EXPECT_FALSE(fs::exists(dir / ("log.rtf.tmp" + t)));
    EXPECT_TRUE(fs::exists(dir / ("log.rtf.tmp" + std::to_string(lebt))));
    EXPECT_TRUE(fs::exists(dir / ("log.rtf.tmp" + std::to_string(::getpid()))));
    EXPECT_TRUE(fs::exists(dir / ("log.rtf.tmpx" + t)));
    EXPECT_TRUE(fs::exists(dir / ("mylog.rtf.tmp" + t)));
    EXPECT_TRUE(fs::exists(gehalten));
}

// A save whose temporary vanished before the rename, or whose folder did, says so instead of
// a bare "no such file or folder".
TEST(DateiAtomar, AFailedRenameNamesTheRealCause) {
    struct Fall {
        const char* was;
        bool ordnerWeg;
        const char* text;
    };
    const Fall faelle[] = {
        {"temporary removed", false, "was removed meanwhile"},
        {"folder removed", true, "no longer exists"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        TempDir dir;
        const fs::path ordner = dir / "work";
        fs::create_directory(ordner);
        SetDateiAtomarUnbenannt(false);
        SetDateiVorUmbenennenHook([&](const fs::path& temp) {
            fs::remove(temp);
            if (f.ordnerWeg) fs::remove(ordner);
            return true;
        });
        std::string err;
        const bool ok = DateiBytesErsetzen(ordner / "a.bin", {1, 2}, err);
        SetDateiVorUmbenennenHook(nullptr);
        SetDateiAtomarUnbenannt(true);
        EXPECT_FALSE(ok);
        EXPECT_NE(err.find(f.text), std::string::npos) << err;
    }
}
