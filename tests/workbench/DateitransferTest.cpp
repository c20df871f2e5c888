/*
 * Exercises the file transfer routines against real temporary folders: copying and moving file
 * lists into a folder, single-file moves across file systems, folder copies and dated backups.
 * Each test gets a fixture that installs a headless host as the global host, clears the log and
 * fills a source folder with three small files. Each file's content names it, so new files can be
 * told apart from old ones. The tests then check file contents, the returned counts, the progress
 * values and questions the host recorded, and the log's plain text and red runs. Two tests fork
 * children that create temporaries with mkstemp and are killed, which leaves on disk what an
 * interrupted transfer leaves.
 */
#include "workbench/Dateitransfer.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <iterator>

#include "foundation/Farben.h"
#include "foundation/Protokoll.h"
#include "imaging/io/DateiAtomar.h"
#include "support/HeadlessHost.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

using JNA = BrivelHost::JaNeinAlle;

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string.
std::string lesen(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Creates or truncates the file; the temporary stream is flushed and closed at the end of the
// statement, so a following read sees the content.
void schreiben(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

// Owns the temporary folder and the host for one test; quelle and ziel are set in SetUp.
class Dateitransfer : public ::testing::Test {
protected:
    brivel_test::TempDir tmp;
    HeadlessHost host;
    fs::path quelle, ziel;

    // Besides creating the folders, SetUp is called again by a test that loops over modes, so it
    // must also restore the three source files that a move removed.
    void SetUp() override {
        setBrivelHost(&host);
        ProtokollRichEd().Clear();
        quelle = tmp / "quelle";
        ziel = tmp / "ziel";
        fs::create_directories(quelle);
        fs::create_directories(ziel);
        for (const char* n : {"a.jpg", "b.jpg", "c.jpg"})
            schreiben(quelle / n, std::string("neu ") + n);
    }
    // Clears the global host pointer set in SetUp, since the fixture's host is destroyed with the
    // fixture.
    void TearDown() override { setBrivelHost(nullptr); }

    // Full source paths in the order a, b, c. A fresh copy is needed for every call, because
    // DateienTransferieren takes the list by reference and may empty it.
    std::vector<std::string> liste() const {
        return {(quelle / "a.jpg").string(), (quelle / "b.jpg").string(),
                (quelle / "c.jpg").string()};
    }
    std::string log() const { return ProtokollRichEd().PlainText(); }
    // Counts occurrences of teil in red runs, not lines. The search restarts one past each hit, so
    // overlapping hits count, for example "aa" twice in "aaa".
    int roteZeilen(const std::string& teil) const {
        int n = 0;
        for (const auto& r : ProtokollRichEd().Runs())
            if (r.color == clRed)
                for (size_t p = r.text.find(teil); p != std::string::npos;
                     p = r.text.find(teil, p + 1))
                    ++n;
        return n;
    }
};

TEST_F(Dateitransfer, CopiesOrMovesEveryFileWithProgress) {
    for (TransferModus modus : {TransferModus::Kopieren, TransferModus::Verschieben}) {
        // Re-runs the fixture setup so the move run starts with all three source files, which the
        // copy run left and the move run would otherwise lack after a repeat.
        SetUp();
        // Empties the target so the copy run's files do not turn into overwrite questions in the
        // move run.
        fs::remove_all(ziel);
        fs::create_directories(ziel);
        host.fortschritt.clear();
        std::vector<std::string> l = liste();
        const TransferErgebnis r =
            DateienTransferieren(l, ziel.string() + "/", modus, "Copy or move Files", host);
        const bool kopie = modus == TransferModus::Kopieren;
        EXPECT_EQ(r.uebertragen, 3);
        for (const char* n : {"a.jpg", "b.jpg", "c.jpg"}) {
            EXPECT_EQ(lesen(ziel / n), std::string("neu ") + n);
            EXPECT_EQ(fs::exists(quelle / n), kopie) << n;
        }
        EXPECT_NE(log().find(kopie ? "Copy files" : "Move files"), std::string::npos);
        EXPECT_NE(log().find("destination folder: " + ziel.string() + "/"), std::string::npos);
        EXPECT_NE(log().find(" ==> " + (ziel / "b.jpg").string()), std::string::npos);
        // One value per file, the integer share of files already done when it starts (2 of 3 gives
        // 66); no final 100 is expected.
        EXPECT_EQ(host.fortschritt, (std::vector<int>{0, 33, 66}));
        // The targets did not exist, so no overwrite question may be asked.
        EXPECT_TRUE(host.meldungen.empty());
        // No temporary file is left beside the targets.
        EXPECT_EQ(std::distance(fs::directory_iterator(ziel), fs::directory_iterator()), 3);
    }
}

// A copy killed before its rename leaves ".<name>.brivel-XXXXXX" beside the target; the next
// transfer to that target removes it, and nothing else of the user's.
TEST_F(Dateitransfer, AKilledCopysTemporaryIsRemovedByTheNextTransfer) {
    // The child creates a temporary exactly as an interrupted copy of a.jpg would, then kills
    // itself so nothing can remove it. _exit avoids running the forked copy of the test process on
    // failure.
    const pid_t pid = ::fork();
    if (pid == 0) {
        const std::string muster = DateiTemporaerMuster(ziel / "a.jpg");
        // mkstemp rewrites the trailing XXXXXX in place, so it needs a writable, NUL-terminated
        // buffer rather than the string's data.
        std::vector<char> name(muster.begin(), muster.end());
        name.push_back('\0');
        if (::mkstemp(name.data()) < 0) ::_exit(2);
        ::raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // A child that failed mkstemp exits with code 2 instead of being signalled, which stops the
    // test here.
    ASSERT_TRUE(WIFSIGNALED(status));
    // A user file whose name starts like the temporary's must survive the cleanup.
    schreiben(ziel / ".a.jpg.backup", "user");
    std::vector<std::string> versteckt;
    for (const auto& e : fs::directory_iterator(ziel)) versteckt.push_back(e.path().filename());
    ASSERT_EQ(versteckt.size(), 2u);

    std::vector<std::string> l = liste();
    // Destination without a trailing slash, unlike the first test.
    EXPECT_EQ(
        DateienTransferieren(l, ziel.string(), TransferModus::Kopieren, "Copy", host).uebertragen,
        3);
    std::vector<std::string> danach;
    for (const auto& e : fs::directory_iterator(ziel)) danach.push_back(e.path().filename());
    std::sort(danach.begin(), danach.end());
    // Sorted because directory order is unspecified; the leftover temporary is gone and only the
    // user file remains beside the three targets.
    EXPECT_EQ(danach, (std::vector<std::string>{".a.jpg.backup", "a.jpg", "b.jpg", "c.jpg"}));
}

// What killed copies and moves left in a folder (temporaries of names that are not
// transferred again) goes with the next transfer into it, whatever it transfers; a copy that
// another process is writing there right now stays.
TEST_F(Dateitransfer, AnyTransferIntoAFolderRemovesItsStaleTemporaries) {
    // Each mode works in its own subfolder, so one run's leftovers cannot affect the other's
    // count.
    for (const TransferModus modus : {TransferModus::Kopieren, TransferModus::Verschieben}) {
        SCOPED_TRACE(modus == TransferModus::Kopieren ? "copy" : "move");
        const fs::path ordner = ziel / (modus == TransferModus::Kopieren ? "k" : "v");
        fs::create_directory(ordner);
        // A killed copy of x.jpg, and a live one of y.jpg that holds its lock.
        auto temporaer = [&](const char* name, bool lebt, int fds[2]) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                std::string muster = DateiTemporaerMuster(ordner / name);
                const int fd = ::mkstemp(muster.data());
                if (fd < 0 || ::write(fd, "part", 4) != 4 || ::flock(fd, LOCK_EX) != 0) ::_exit(2);
                if (!lebt) ::raise(SIGKILL);
                if (::write(fds[1], "x", 1) != 1) ::_exit(3);
                for (;;) ::pause();
            }
            return pid;
        };
        // The parent's blocking read of one byte ensures the live child's lock is held before the
        // transfer starts.
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        // The dead child is reaped first, so its unlocked temporary exists before the live one is
        // started.
        const pid_t tot = temporaer("x.jpg", false, fds);
        ::waitpid(tot, nullptr, 0);
        const pid_t lebend = temporaer("y.jpg", true, fds);
        char c;
        ASSERT_EQ(::read(fds[0], &c, 1), 1);
        ::close(fds[0]);
        ::close(fds[1]);
        // The move run transfers a separate file m.jpg, so the expected target name depends on the
        // mode.
        std::vector<std::string> l{(quelle / "a.jpg").string()};
        if (modus == TransferModus::Verschieben) {
            schreiben(quelle / "m.jpg", "m");
            l = {(quelle / "m.jpg").string()};
        }
        EXPECT_EQ(DateienTransferieren(l, ordner.string(), modus, "Transfer", host).uebertragen, 1);
        ::kill(lebend, SIGKILL);
        ::waitpid(lebend, nullptr, 0);
        std::vector<std::string> namen;
        for (const auto& e : fs::directory_iterator(ordner)) namen.push_back(e.path().filename());
        // Only the live temporary of y.jpg and the transferred file remain. After sorting, the dot
        // name comes first because '.' sorts before any letter.
        ASSERT_EQ(namen.size(), 2u);
        std::sort(namen.begin(), namen.end());
        EXPECT_EQ(namen[0].rfind(".y.jpg.brivel-", 0), 0u) << namen[0];
        EXPECT_EQ(namen[1], modus == TransferModus::Kopieren ? "a.jpg" : "m.jpg");
    }
}

TEST_F(Dateitransfer, KeepsModificationTime) {
    // Thirty days back, so an mtime set at copy time could not pass the exact comparison.
    const auto alt = fs::file_time_type::clock::now() - std::chrono::hours(24 * 30);
    fs::last_write_time(quelle / "a.jpg", alt);
    std::vector<std::string> l{(quelle / "a.jpg").string()};
    DateienTransferieren(l, ziel.string(), TransferModus::Kopieren, "Copy Files", host);
    EXPECT_EQ(fs::last_write_time(ziel / "a.jpg"), alt);
}

// The destination is the source folder reached through a symlink, so the paths differ as strings
// but not as folders.
TEST_F(Dateitransfer, SameFolderEvenThroughALinkIsNotProcessed) {
    fs::create_directory_symlink(quelle, tmp / "link");
    for (TransferModus modus : {TransferModus::Kopieren, TransferModus::Verschieben}) {
        // The fixture is not set up again inside this loop, so the log is cleared by hand for each
        // mode.
        ProtokollRichEd().Clear();
        std::vector<std::string> l = liste();
        const TransferErgebnis r =
            DateienTransferieren(l, (tmp / "link").string() + "/", modus, "Copy Files", host);
        EXPECT_EQ(r.gleicherOrdner, 3);
        EXPECT_EQ(r.uebertragen, 0);
        // Files in the same folder are dropped from the caller's list as well as counted.
        EXPECT_TRUE(l.empty());
        EXPECT_EQ(roteZeilen(" !!!!  Same folder: File not processed"), 3);
        // With nothing left to transfer, the "Copy files" header is not written.
        EXPECT_EQ(log().find("Copy files"), std::string::npos);
        for (const char* n : {"a.jpg", "b.jpg", "c.jpg"})
            EXPECT_EQ(lesen(quelle / n), std::string("neu ") + n);
    }
}

// Each case lists the answers to the overwrite questions in order. The three outcomes are: Alle
// answers every remaining file at once; Nein keeps a file and logs "not overwritten"; Geschlossen
// keeps the current file with no such line and asks nothing more.
TEST_F(Dateitransfer, ExistingTargetsFollowTheAnswers) {
    struct Fall {
        std::vector<JNA> antworten;
        std::vector<bool> ersetzt;  // a, b, c
        size_t fragen;
        int nichtUeberschrieben;  // " ==> not overwritten" lines
    };
    const std::vector<Fall> faelle = {
        {{JNA::Alle}, {true, true, true}, 1, 0},
        {{JNA::Ja, JNA::Nein, JNA::Geschlossen}, {true, false, false}, 3, 1},
        {{JNA::Nein, JNA::Alle}, {false, true, true}, 2, 1},
    };
    for (const Fall& f : faelle) {
        ProtokollRichEd().Clear();
        host.meldungen.clear();
        // Every case starts with all three targets existing as "alt", so each file triggers the
        // question logic.
        for (const char* n : {"a.jpg", "b.jpg", "c.jpg"}) schreiben(ziel / n, "alt");
        size_t k = 0;
        // at throws when more questions are asked than the case has answers, which fails the test;
        // k is reset per case above.
        host.beiJaNeinAlle = [&](const HeadlessHost::Meldung&) { return f.antworten.at(k++); };
        std::vector<std::string> l = liste();
        DateienTransferieren(l, ziel.string(), TransferModus::Kopieren, "Copy Files", host);
        EXPECT_EQ(host.meldungen.size(), f.fragen);
        const char* namen[] = {"a.jpg", "b.jpg", "c.jpg"};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(lesen(ziel / namen[i]), f.ersetzt[i] ? std::string("neu ") + namen[i] : "alt")
                << namen[i];
        size_t n = 0;
        for (size_t p = log().find(" ==> not overwritten"); p != std::string::npos;
             p = log().find(" ==> not overwritten", p + 1))
            ++n;
        EXPECT_EQ(static_cast<int>(n), f.nichtUeberschrieben);
    }
    // meldungen was cleared per case, so this is the first question of the last case, about a.jpg;
    // the text uses \r\n line breaks.
    EXPECT_EQ(host.meldungen.front().text,
              "File \r\n" + (ziel / "a.jpg").string() + "\r\nalready exists. Overwrite?");
}

// Replacing a folder with a file must fail. That one file is counted as an error, and the transfer
// still handles b.jpg, leaving the source file and the folder's content untouched.
TEST_F(Dateitransfer, AFailingTransferKeepsSourceAndTarget) {
    for (TransferModus modus : {TransferModus::Kopieren, TransferModus::Verschieben}) {
        ProtokollRichEd().Clear();
        // The target name is taken by a folder: replacing it must fail.
        fs::create_directories(ziel / "a.jpg");
        schreiben(ziel / "a.jpg" / "inhalt", "bleibt");
        // Answers yes to the overwrite question so the transfer really tries to replace the
        // folder.
        host.beiJaNeinAlle = [](const HeadlessHost::Meldung&) { return JNA::Ja; };
        std::vector<std::string> l{(quelle / "a.jpg").string(), (quelle / "b.jpg").string()};
        const TransferErgebnis r =
            DateienTransferieren(l, ziel.string(), modus, "Copy or move Files", host);
        EXPECT_EQ(r.fehler, 1);
        EXPECT_EQ(r.uebertragen, 1);
        EXPECT_EQ(lesen(quelle / "a.jpg"), "neu a.jpg");
        EXPECT_EQ(lesen(ziel / "a.jpg" / "inhalt"), "bleibt");
        const char* text = modus == TransferModus::Kopieren ? " !!!! Error. Copy failed"
                                                            : " !!!! Error. Move failed";
        EXPECT_EQ(roteZeilen(text), 1);
        // The error text follows the target path on the same log line.
        EXPECT_NE(log().find(" ==> " + (ziel / "a.jpg").string() + text), std::string::npos);
        EXPECT_EQ(lesen(ziel / "b.jpg"), "neu b.jpg");
        fs::remove_all(ziel);
        fs::create_directories(ziel);
        // Restores b.jpg, which the move run consumed, for a later iteration.
        schreiben(quelle / "b.jpg", "neu b.jpg");
    }
}

TEST_F(Dateitransfer, MoveToAnotherFileSystemRemovesTheSourceAfterTheCopy) {
    struct stat a {
    }, b{};
    // Needs /dev/shm on another device (st_dev differs) and writable, so that a rename cannot
    // simply move the file.
    if (::stat(tmp.path().c_str(), &a) != 0 || ::stat("/dev/shm", &b) != 0 ||
        a.st_dev == b.st_dev || access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second file system";
    // The process id keeps parallel runs apart, and the folder is removed by hand because it lies
    // outside tmp.
    const fs::path anders = fs::path("/dev/shm") / ("brivel-test-" + std::to_string(::getpid()));
    fs::create_directories(anders);
    std::string reason;
    EXPECT_TRUE(DateiVerschieben(quelle / "a.jpg", anders / "a.jpg", false, reason)) << reason;
    EXPECT_EQ(lesen(anders / "a.jpg"), "neu a.jpg");
    EXPECT_FALSE(fs::exists(quelle / "a.jpg"));
    schreiben(anders / "b.jpg", "alt");
    // With the target already present, the same call must fail and leave both files as they were.
    EXPECT_FALSE(DateiVerschieben(quelle / "b.jpg", anders / "b.jpg", false, reason));
    EXPECT_TRUE(fs::exists(quelle / "b.jpg"));
    EXPECT_EQ(lesen(anders / "b.jpg"), "alt");
    fs::remove_all(anders);
}

TEST_F(Dateitransfer, FolderCopyArrivesUnderItsNameAndOverwritesNothing) {
    const fs::path serie = tmp / "img" / "series";
    fs::create_directories(serie / "sub");
    schreiben(serie / "1.jpg", "eins");
    schreiben(serie / "sub" / "2.jpg", "zwei");
    // The trailing slash on the source still yields its last name, so the copy goes to
    // work/series.
    const fs::path dst = OrdnerKopierenZiel(serie.string() + "/", (tmp / "work").string() + "/");
    EXPECT_EQ(dst, tmp / "work" / "series");
    fs::create_directories(dst);
    schreiben(dst / "1.jpg", "alt");
    // A target file that already exists is kept and reported in red once by its path, yet the
    // folder copy as a whole still counts as successful.
    EXPECT_TRUE(OrdnerKopieren(serie, dst, host));
    EXPECT_EQ(lesen(dst / "1.jpg"), "alt");
    EXPECT_EQ(lesen(dst / "sub" / "2.jpg"), "zwei");
    EXPECT_EQ(roteZeilen((dst / "1.jpg").string()), 1);
    EXPECT_EQ(roteZeilen("Directory copy failed"), 0);
}

TEST_F(Dateitransfer, FolderIsNeverCopiedIntoItself) {
    const fs::path serie = tmp / "series";
    fs::create_directories(serie / "sub");
    schreiben(serie / "1.jpg", "eins");
    fs::create_directory_symlink(serie, tmp / "link");
    // Cases: the folder itself, a folder below it, the folder below it through a symlink, and a
    // missing source. Each must fail with exactly one red failure line.
    const std::pair<fs::path, fs::path> faelle[] = {
        {serie, serie},
        {serie, serie / "sub" / "series"},
        {serie, tmp / "link" / "series"},
        {tmp / "missing", tmp / "out"},
    };
    for (const auto& [von, nach] : faelle) {
        ProtokollRichEd().Clear();
        EXPECT_FALSE(OrdnerKopieren(von, nach, host)) << nach;
        EXPECT_EQ(roteZeilen(" !!!! Error. Directory copy failed"), 1) << nach;
    }
    EXPECT_FALSE(fs::exists(serie / "sub" / "series"));
    // Only sub and 1.jpg remain under serie, so no failed case created anything inside it.
    EXPECT_EQ(
        std::distance(fs::recursive_directory_iterator(serie), fs::recursive_directory_iterator()),
        2);
}

TEST_F(Dateitransfer, BackupCopiesIntoADatedFolder) {
    std::string b, reason;
    // The backup folder is the given folder plus "Backup" plus the stamp, with a trailing slash,
    // returned through b.
    ASSERT_TRUE(DateienSichern(liste(), quelle.string() + "/", "20230402_14301299", b, reason))
        << reason;
    EXPECT_EQ(b, (quelle / "Backup20230402_14301299").string() + "/");
    for (const char* n : {"a.jpg", "b.jpg", "c.jpg"})
        EXPECT_EQ(lesen(fs::path(b) / n), std::string("neu ") + n);
    EXPECT_NE(log().find("Backup " + (quelle / "c.jpg").string() + " to folder " + b),
              std::string::npos);
    // A separator line of 47 '=' characters is written into the log.
    EXPECT_NE(log().find(std::string(47, '=')), std::string::npos);
    std::vector<std::string> fehlt{(quelle / "fehlt.jpg").string()};
    // A missing source makes the backup fail and fill reason; the folder is given without a
    // trailing slash here.
    EXPECT_FALSE(DateienSichern(fehlt, quelle.string(), "x", b, reason));
    EXPECT_FALSE(reason.empty());
}

}  // namespace
