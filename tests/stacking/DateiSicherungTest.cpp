/*
 * Tests the backup helpers. DateiSichern copies a file into a backup folder once and leaves an
 * existing backup alone, DateiSichernUnterFreiemNamen takes the first free name with an _N suffix,
 * and SicherungPasst checks that a backup loads at a given size. The fsync defined here lets a
 * forked child kill itself at its first flush. Each backup in such a child is killed before it
 * takes its name, with both unnamed and named temporary files, and the next backup must leave only
 * its own file. A symlink at the backup's name is replaced by a regular file.
 */
#include "stacking/DateiSicherung.h"

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>

#include <gtest/gtest.h>

#include "imaging/io/BildDatei.h"
#include "imaging/io/DateiAtomar.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {
// Set in a child that is to die at its first flush.
bool toetenBeimFlush = false;
}  // namespace

// The flushes of the code under test pass through here.
extern "C" int fsync(int fd) {
    // Only a child that set the flag dies here; every other call goes to the kernel through the
    // raw system call, because calling fsync by name here would recurse.
    if (toetenBeimFlush) ::raise(SIGKILL);
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace {
std::string ReadAll(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    // Reads the whole file as bytes; a file that cannot be opened gives an empty string.
    return std::string(std::istreambuf_iterator<char>(f), {});
}
}  // namespace

TEST(DateiSichern, CopiesOnceAndNeverOverwrites) {
    brivel_test::TempDir dir;
    const fs::path backup = dir / "backup";
    fs::create_directory(backup);
    const fs::path file = dir / "a.jpg";
    { std::ofstream(file) << "first"; }
    std::string reason;
    EXPECT_EQ(DateiSichern(file, backup, reason), SicherungErgebnis::Kopiert);
    { std::ofstream(file) << "second"; }
    // The second call finds the existing backup and keeps its first content.
    EXPECT_EQ(DateiSichern(file, backup, reason), SicherungErgebnis::Vorhanden);
    EXPECT_EQ(ReadAll(backup / "a.jpg"), "first");
    // No temporary files are left behind.
    int entries = 0;
    // Counting the entries shows that no temporary file was left beside the backup.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(backup)) ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(DateiSichern, ReportsAMissingFolderOrFile) {
    brivel_test::TempDir dir;
    const fs::path file = dir / "a.jpg";
    { std::ofstream(file) << "x"; }
    std::string reason;
    // A backup folder that does not exist makes the call fail with a reason.
    EXPECT_EQ(DateiSichern(file, dir / "nope", reason), SicherungErgebnis::Fehlgeschlagen);
    EXPECT_FALSE(reason.empty());
    fs::create_directory(dir / "backup");
    reason.clear();
    EXPECT_EQ(DateiSichern(dir / "missing.jpg", dir / "backup", reason),
              SicherungErgebnis::Fehlgeschlagen);
    EXPECT_FALSE(reason.empty());
    EXPECT_FALSE(fs::exists(dir / "backup" / "missing.jpg"));
}

TEST(DateiSichern, ANewBackupTakesTheFirstFreeNameAndATestedOneMustLoadAtItsSize) {
    brivel_test::TempDir dir;
    const fs::path backup = dir / "backup";
    fs::create_directory(backup);
    const fs::path file = dir / "a.png";
    TIEBitmap bild(6, 4, ie24RGB);
    bild.Fill(50);
    std::string err;
    ASSERT_TRUE(SaveImageFile(file, bild, err)) << err;
    { std::ofstream(backup / "a.png") << "other"; }
    { std::ofstream(backup / "a_1.png") << "taken"; }

    std::string reason;
    // a.png and a_1.png are taken, so the copy goes to a_2.png and a_1.png keeps its content.
    EXPECT_EQ(DateiSichernUnterFreiemNamen(file, backup, reason), backup / "a_2.png");
    EXPECT_EQ(ReadAll(backup / "a_2.png"), ReadAll(file));
    EXPECT_EQ(ReadAll(backup / "a_1.png"), "taken");
    EXPECT_TRUE(DateiSichernUnterFreiemNamen(file, dir / "nope", reason).empty());
    EXPECT_FALSE(reason.empty());

    struct Fall {
        fs::path datei;
        int w, h;
        bool passt;
        std::string grund;
    } faelle[] = {
        {backup / "a_2.png", 6, 4, true, ""},
        {backup / "a_2.png", 6, 5, false, "it has 6 x 4 pixels"},
        {backup / "a.png", 6, 4, false, "it cannot be loaded: "},
        {backup / "missing.png", 6, 4, false, "it cannot be loaded: "},
    };
    for (const Fall& f : faelle) {
        std::string grund;
        EXPECT_EQ(SicherungPasst(f.datei, f.w, f.h, grund), f.passt) << f.datei;
        // Only the start of the reason is compared, because the loader's own message follows it.
        EXPECT_EQ(grund.substr(0, f.grund.size()), f.grund) << grund;
    }
}

// A backup killed after its copy, before it takes its name, leaves no backup, and nothing (or
// an unlocked temporary where the file system has no unnamed files) that the next backup into
// the folder does not remove; an older version's killed backup temporary goes with it.
TEST(DateiSichern, AKilledBackupLeavesNothingTheNextWriteKeeps) {
    for (const bool unbenannt : {true, false}) {
        SCOPED_TRACE(unbenannt ? "unnamed temporary file" : "named temporary file");
        brivel_test::TempDir dir;
        const fs::path backup = dir / "backup";
        fs::create_directory(backup);
        { std::ofstream(dir / "a.tif") << std::string(1 << 20, 'a'); }
        { std::ofstream(dir / "b.tif") << "b"; }
        { std::ofstream(backup / ".brivel-backup-2794011.tmp") << std::string(4096, 'x'); }
        // The child sets the mode and the kill flag, so the first fsync of its backup kills it;
        // _exit is reached only if no flush happened.
        const pid_t kind = ::fork();
        if (kind == 0) {
            SetDateiAtomarUnbenannt(unbenannt);
            toetenBeimFlush = true;
            std::string reason;
            DateiSichern(dir / "a.tif", backup, reason);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(kind, &status, 0), kind);
        // A death by signal shows that the flush came before the backup took its name, so no a.tif
        // may exist.
        EXPECT_TRUE(WIFSIGNALED(status)) << "the backup was not flushed before it took its name";
        EXPECT_FALSE(fs::exists(backup / "a.tif"));

        std::string reason;
        SetDateiAtomarUnbenannt(unbenannt);
        EXPECT_EQ(DateiSichern(dir / "b.tif", backup, reason), SicherungErgebnis::Kopiert);
        // Unnamed mode is set again before the listing, so the final a.tif backup does not run in
        // named mode.
        SetDateiAtomarUnbenannt(true);
        std::vector<std::string> namen;
        for (const auto& e : fs::directory_iterator(backup)) namen.push_back(e.path().filename());
        // Only b.tif may remain, which means the child's temporary and the older leftover were
        // both removed by the next backup.
        EXPECT_EQ(namen, std::vector<std::string>{"b.tif"});
        // a.tif was never backed up, so this copy must be complete.
        EXPECT_EQ(DateiSichern(dir / "a.tif", backup, reason), SicherungErgebnis::Kopiert);
        EXPECT_EQ(ReadAll(backup / "a.tif"), ReadAll(dir / "a.tif"));
    }
}

// A link at the backup's name is no backup: it is replaced by the copy, and the file it names
// (outside the backup folder) stays as it was.
TEST(DateiSichern, ALinkAtTheBackupsNameIsReplacedNotWrittenThrough) {
    brivel_test::TempDir dir;
    const fs::path backup = dir / "backup";
    fs::create_directory(backup);
    const fs::path aussen = dir / "outside.jpg";
    { std::ofstream(aussen) << "precious"; }
    const fs::path file = dir / "a.jpg";
    { std::ofstream(file) << "original"; }
    for (const bool haengend : {false, true}) {
        SCOPED_TRACE(haengend ? "dangling link" : "link to a file");
        fs::remove(backup / "a.jpg");
        // Each pass points the backup's name either at an existing file outside the folder or at a
        // missing one.
        fs::create_symlink(haengend ? dir / "missing.jpg" : aussen, backup / "a.jpg");
        std::string reason;
        EXPECT_EQ(DateiSichern(file, backup, reason), SicherungErgebnis::Kopiert) << reason;
        // symlink_status does not follow links, so this checks that a regular file took the link's
        // place.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(backup / "a.jpg")));
        EXPECT_EQ(ReadAll(backup / "a.jpg"), "original");
        EXPECT_EQ(ReadAll(aussen), "precious");
        // Even a dangling link must not create the file it names.
        EXPECT_FALSE(fs::exists(dir / "missing.jpg"));
    }
}
