// Faults around a stack run on a copy of the pcb series: unwritable inputs and folders, a full
// disk, a damaged input, a backup folder left from another series. Each run happens in a
// fresh child process (as an ordinary user when the tests run as root, so that permissions
// hold), which leaves its log and result in an output folder for the checks here. The child
// re-runs its test up to the run (gtest's threadsafe death tests), so what a test prepares
// must give the same files when done twice.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "foundation/BrivelGlobals.h"
#include "foundation/Protokoll.h"
#include "imaging/io/BildDatei.h"
#include "stacking/FocusSimple1.h"
#include "support/HeadlessHost.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using brivel_test::TempDir;

namespace {

constexpr uid_t kNobody = 65534;
const char* const kNamen[] = {"pcb_001.jpg", "pcb_004.jpg", "pcb_007.jpg"};

std::string ReadAll(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

void Schreiben(const fs::path& p, const std::string& inhalt) {
    std::ofstream(p, std::ios::binary) << inhalt;
}

struct Optionen {
    bool ausrichten = true;  // SI scale and shift
    bool sicherung = true;
    rlim_t dateiGrenze = 0;  // RLIMIT_FSIZE in bytes; 0: none
};

// A series folder "serie" with three pcb frames, owned by the user the run runs as, and an
// output folder for what the child reports.
class StackFehlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // A child re-runs this test up to the run: it takes the parent's folders.
        if (const char* d = std::getenv("BRIVEL_FEHLERTEST_ORDNER")) {
            basis = d;
        } else {
            dir = std::make_unique<TempDir>();
            basis = dir->path();
            setenv("BRIVEL_FEHLERTEST_ORDNER", basis.c_str(), 1);
            fs::create_directory(basis / "serie");
            fs::create_directory(basis / "aus");
            fs::permissions(basis / "aus", fs::perms::all);
            for (const char* n : kNamen) {
                fs::copy_file(brivel_test::dataDir() / "pcb" / n, basis / "serie" / n);
                fs::permissions(basis / "serie" / n, fs::perms::owner_write, fs::perm_options::add);
            }
            fs::permissions(basis,
                            fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        }
        serie = basis / "serie";
        for (const char* n : kNamen)
            original.push_back(ReadAll(brivel_test::dataDir() / "pcb" / n));
    }
    void TearDown() override {
        if (dir) unsetenv("BRIVEL_FEHLERTEST_ORDNER");
        std::error_code ec;
        fs::permissions(serie, fs::perms::owner_all, fs::perm_options::add, ec);
    }

    // Gives the series to the user the run runs as.
    void Uebergeben() {
        if (::geteuid() != 0) return;
        for (const auto& e : fs::recursive_directory_iterator(serie))
            if (::chown(e.path().c_str(), kNobody, kNobody) != 0) FAIL() << e.path();
        if (::chown(serie.c_str(), kNobody, kNobody) != 0) FAIL() << serie;
    }

    // The child: limits, user, the run; exits 10 for true, 11 for false.
    [[noreturn]] void Kind(const Optionen& o, const std::vector<std::string>& files) {
        if (o.dateiGrenze) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit r{o.dateiGrenze, o.dateiGrenze};
            setrlimit(RLIMIT_FSIZE, &r);
        }
        if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) std::_Exit(3);
        HeadlessHost host;
        setBrivelHost(&host);
        gflag_StackScaleSE = false;
        gflag_StackScaleSI = gflag_StackShiftSI = o.ausrichten;
        gflag_AutomaticBackup = o.sicherung;
        gflag_DateTimeFiles = gflag_16BitRGB = gflag_InitialEinpassen = false;
        flagb_abbruch = false;
        const bool r = FocusSimple1(files, serie.string(), "S1-S55a");
        const rlimit aus{RLIM_INFINITY, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &aus);
        Schreiben(basis / "aus" / "log", ProtokollRichEd().PlainText());
        std::_Exit(r ? 10 : 11);
    }

    // Runs S1 over the series in a child and returns its result; the log window's text is in
    // log().
    bool Lauf(const Optionen& o) {
        int code = -1;
        std::vector<std::string> files;
        for (const char* n : kNamen) files.push_back((serie / n).string());
        auto beendet = [&code](int status) {
            code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return code == 10 || code == 11;
        };
        EXPECT_EXIT(Kind(o, files), beendet, "");
        return code == 10;
    }

    std::string log() const { return ReadAll(basis / "aus" / "log"); }

    // Every input is as it was, or (geaendert) every input but those named is.
    void EingabenUnveraendert(const std::vector<std::string>& ausser = {}) {
        for (size_t i = 0; i < original.size(); ++i) {
            const bool ausgenommen =
                std::find(ausser.begin(), ausser.end(), kNamen[i]) != ausser.end();
            if (!ausgenommen) {
                EXPECT_TRUE(ReadAll(serie / kNamen[i]) == original[i]) << kNamen[i];
            }
        }
    }
    // Nothing but the inputs and the project and backup folders in the series folder.
    void KeineReste() {
        for (const auto& e : fs::directory_iterator(serie)) {
            const std::string n = e.path().filename().string();
            EXPECT_TRUE(n.rfind("pcb_", 0) == 0 || n == "brivel" || n == "backup") << n;
            if (n.rfind("pcb_", 0) == 0) {
                EXPECT_EQ(n.size(), 11u) << n;
            }
        }
    }

    std::unique_ptr<TempDir> dir;  // the parent's; a child uses it through the environment
    fs::path basis, serie;
    std::vector<std::string> original;
};

}  // namespace

TEST_F(StackFehlerTest, AReadOnlyInputIsNotRewrittenAndFailsTheRun) {
    fs::permissions(serie / "pcb_004.jpg",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    Uebergeben();
    EXPECT_FALSE(Lauf({}));
    const std::string l = log();
    EXPECT_NE(l.find(serie.string() + "/pcb_004.jpg: not rewritten"), std::string::npos) << l;
    EXPECT_TRUE(ReadAll(serie / "pcb_004.jpg") == original[1]);
    // The rest of the series is aligned and stacked as usual.
    EXPECT_TRUE(ReadAll(serie / "pcb_007.jpg") != original[2]) << l;
    EXPECT_TRUE(ReadAll(serie / "backup" / "pcb_007.jpg") == original[2]);
    EXPECT_TRUE(fs::exists(serie / "brivel" / "Simple1.TIF"));
    KeineReste();
}

TEST_F(StackFehlerTest, AReadOnlyFolderLeavesEveryInputAsItWas) {
    Uebergeben();
    fs::permissions(serie, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read |
                               fs::perms::others_exec);
    EXPECT_FALSE(Lauf({}));
    const std::string l = log();
    // Refused at the first folder it cannot make (the backup folder comes after the checks),
    // with the folder and the cause.
    EXPECT_NE(
        l.find("Error creating directory " + (serie / "brivel").string() + " (permission denied)"),
        std::string::npos)
        << l;
    EXPECT_EQ(l.find("Error creating log file"), std::string::npos) << l;
    EXPECT_EQ(l.find("not rewritten"), std::string::npos) << l;
    EingabenUnveraendert();
    KeineReste();
}

TEST_F(StackFehlerTest, AFullDiskLeavesEveryInputWholeAndFailsTheRun) {
    Uebergeben();
    Optionen o;
    o.sicherung = false;
    o.dateiGrenze = 200 * 1024;  // the log fits, no frame and no result does
    EXPECT_FALSE(Lauf(o));
    const std::string l = log();
    // The first failed write ends the rewriting: no later file is tried.
    EXPECT_NE(l.find("pcb_004.jpg: not rewritten"), std::string::npos) << l;
    EXPECT_NE(l.find("No further image of this run is rewritten"), std::string::npos) << l;
    EXPECT_EQ(l.find("pcb_007.jpg: not rewritten"), std::string::npos) << l;
    EingabenUnveraendert();
    EXPECT_FALSE(fs::exists(serie / "brivel" / "Simple1.TIF"));
    KeineReste();
}

TEST_F(StackFehlerTest, ADamagedInputIsSkippedUntouchedAndFailsTheRun) {
    const std::string halb = original[1].substr(0, original[1].size() / 2);
    Schreiben(serie / "pcb_004.jpg", halb);
    Uebergeben();
    EXPECT_FALSE(Lauf({}));
    const std::string l = log();
    EXPECT_NE(l.find(serie.string() + "/pcb_004.jpg: Loading error"), std::string::npos) << l;
    EXPECT_TRUE(ReadAll(serie / "pcb_004.jpg") == halb);
    EXPECT_FALSE(fs::exists(serie / "backup" / "pcb_004.jpg"));
    EXPECT_TRUE(fs::exists(serie / "brivel" / "Simple1.TIF"));
    EXPECT_NE(l.find("Simple stack 1 done;  Duration: "), std::string::npos);
}

TEST_F(StackFehlerTest, BackupsOfAnotherSeriesAreKeptAndTheFilesBackedUpAnew) {
    const fs::path b = serie / "backup";
    fs::create_directory(b);
    // Another series' frame of another size, and a file that is no image at all.
    TIEBitmap klein(64, 48, ie24RGB);
    klein.Fill(90);
    std::string err;
    ASSERT_TRUE(SaveImageFile(b / "pcb_004.jpg", klein, err)) << err;
    const std::string kleinDatei = ReadAll(b / "pcb_004.jpg");
    Schreiben(b / "pcb_007.jpg", "not an image");
    Schreiben(b / "pcb_007_1.jpg", "taken");
    Uebergeben();

    EXPECT_TRUE(Lauf({}));
    const std::string l = log();
    EXPECT_NE(l.find("pcb_004.jpg: " + (b / "pcb_004.jpg").string() +
                     " is not a backup of this file (it has 64 x 48 pixels); it is kept, the "
                     "backup is " +
                     (b / "pcb_004_1.jpg").string()),
              std::string::npos)
        << l;
    EXPECT_NE(l.find("the backup is " + (b / "pcb_007_2.jpg").string()), std::string::npos) << l;
    EXPECT_TRUE(ReadAll(b / "pcb_004.jpg") == kleinDatei);
    EXPECT_EQ(ReadAll(b / "pcb_007.jpg"), "not an image");
    EXPECT_EQ(ReadAll(b / "pcb_007_1.jpg"), "taken");
    EXPECT_TRUE(ReadAll(b / "pcb_004_1.jpg") == original[1]);
    EXPECT_TRUE(ReadAll(b / "pcb_007_2.jpg") == original[2]);
    // The files were aligned and rewritten.
    EXPECT_TRUE(ReadAll(serie / "pcb_004.jpg") != original[1]);

    // A second run finds valid backups: nothing new is written into the backup folder.
    const auto vorher = std::distance(fs::directory_iterator(b), fs::directory_iterator());
    EXPECT_TRUE(Lauf({}));
    EXPECT_EQ(std::distance(fs::directory_iterator(b), fs::directory_iterator()), vorher);
    EXPECT_TRUE(ReadAll(b / "pcb_004_1.jpg") == original[1]);
}
