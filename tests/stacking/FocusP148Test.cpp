/*
 * Runs FocusP148 end to end against a headless host and checks what it leaves behind: the final
 * results in the "brivel" project folder, the working and project files in its "workingfiles"
 * subfolder, the log text and what the host recorded. The fixture builds synthetic PNG focus
 * series in a temporary folder. Before each test it installs the host, resets the run state and
 * sets the three stack sliders; after each test it detaches the host and clears the abort flag.
 * Tests turn on alignment, backup and file-system switches one by one and then check results, logs
 * and input files.
 */
#include "stacking/FocusP148.h"

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "P1Testreihe.h"
#include "foundation/BrivelGlobals.h"
#include "foundation/Konstanten.h"
#include "foundation/Protokoll.h"
#include "imaging/io/BildDatei.h"
#include "imaging/io/BildMetadaten.h"
#include "imaging/io/DateiAtomar.h"
#include "support/HeadlessHost.h"
#include "support/Laufzustand.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using brivel_test::TempDir;

namespace {

// Returns the file's bytes unchanged. A file that cannot be opened gives an empty string, which is
// how the checks on untouched inputs detect a lost file.
std::string ReadAll(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// The nine files the rework of a P1 result reads, and the band sum.
const char* const kProjekt[] = {"Pyramid_MapMittel148P1.tif", "Pyramid_nnXWP1.tif",
                                "PyramidSUDiff0P1.tif",       "PyramidSUDiff1P1.tif",
                                "PyramidSUDiff2P1.tif",       "PyramidSUDiff3P1.tif",
                                "PyramidSUDiff4P1.tif",       "PyramidSUDiff5P1.tif",
                                "PyramidSUDiff6P1.tif",       "PyramidSUDiffSP1.tif"};

// Each test gets a fresh temporary folder and host, so the outputs of one test never meet
// another's.
class FocusP148Test : public ::testing::Test {
protected:
    // The sharpness and structure values of 50 are what give the working files their "_Sh050St050"
    // suffix, which StacksASeries and the pcb test look for.
    void SetUp() override {
        setBrivelHost(&host);
        brivel_test::LaufzustandZuruecksetzen();
        gb_StackSchaerfe = 50;
        gb_StackStruktur = 50;
        gb_StackRauschRed = 40;
    }
    // The Esc test sets the global abort flag from inside a run. If the flag were left set, the
    // next test's stack would stop at its first check.
    void TearDown() override {
        setBrivelHost(nullptr);
        flagb_abbruch = false;
    }

    // A synthetic focus series of n frames (PNG); frame `verschoben` is moved by (dx, dy).
    std::vector<std::string> Reihe(int n, int w, int h, int verschoben = -1, int dx = 0,
                                   int dy = 0) {
        using namespace p1_test;
        // Texture seed 5 and a depth map for n frames. Aufnahme renders frame i sharp where the
        // depth matches i, so every frame of one call shares the same scene.
        const Ebenen wahr = Textur(w, h, 5);
        const std::vector<double> tiefe = Tiefe(w, h, n);
        std::vector<std::string> files;
        for (int i = 0; i < n; ++i) {
            Ebenen f = Aufnahme(wahr, tiefe, i, 1.0);
            // The shifted copy is built in g from an untouched f. Writing into f directly would
            // read pixels that were already moved. Example with dx = 5, dy = -3: g(10, 0) takes
            // f(5, 3), so the content moves right and up, and the clamped edge columns and rows
            // repeat.
            if (i == verschoben) {
                Ebenen g = f;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        for (int k = 0; k < 3; ++k)
                            g.at(k, x, y) =
                                f.at(k, std::clamp(x - dx, 0, w - 1), std::clamp(y - dy, 0, h - 1));
                f = g;
            }
            // The names img0.png, img1.png and so on are what the log and callback checks search
            // for.
            const fs::path p = dir / ("img" + std::to_string(i) + ".png");
            std::string err;
            EXPECT_TRUE(SaveImageFile(p, AlsBild(f), err)) << err;
            files.push_back(p.string());
        }
        return files;
    }

    fs::path projekt() const { return dir.path() / "brivel"; }
    fs::path arbeit() const { return projekt() / "workingfiles"; }
    std::string Log() const { return RichEd0Dokument().PlainText(); }
    bool ImLog(const std::string& s) const { return Log().find(s) != std::string::npos; }
    // Counts regular files whose names begin with "Pyramid" anywhere under the project folder,
    // working files included. log.rtf does not count, so a run that only logged gives 0. A missing
    // folder also gives 0.
    int Ergebnisdateien() const {
        int n = 0;
        if (!fs::exists(projekt())) return 0;
        for (const auto& e : fs::recursive_directory_iterator(projekt())) {
            const std::string name = e.path().filename().string();
            if (e.is_regular_file() && name.rfind("Pyramid", 0) == 0) ++n;
        }
        return n;
    }

    TempDir dir;
    HeadlessHost host;
};

}  // namespace

TEST_F(FocusP148Test, StacksASeriesIntoResultsAndProjectFiles) {
    const auto files = Reihe(4, 96, 80);
    // The folder is passed with a trailing slash, yet the log check below expects the bare path
    // followed by ":".
    ASSERT_TRUE(FocusP148(files, dir.path().string() + "/", false));
    for (const char* n : {"EMA", "EMB", "EMC"})
        EXPECT_TRUE(fs::exists(projekt() / (std::string("Pyramid") + n + ".TIF"))) << n;
    for (const char* n : {"EM13", "EM15", "EM16", "EM19", "EM21"})
        EXPECT_TRUE(fs::exists(arbeit() / (std::string("Pyramid") + n + "_Sh050St050.TIF"))) << n;
    for (const char* n : kProjekt) EXPECT_TRUE(fs::exists(arbeit() / n)) << n;
    EXPECT_TRUE(fs::exists(arbeit() / "log.rtf"));
    EXPECT_FALSE(fs::exists(arbeit() / "log.txt"));
    EXPECT_EQ(gb_LogDatei, nullptr);
    EXPECT_TRUE(ImLog("Folder " + dir.path().string() + ": Pyramid stacking"));
    EXPECT_TRUE(ImLog("Preparing Pyramid"));
    EXPECT_TRUE(ImLog("Pyramid - processing image 4 of 4 (img3.png)"));
    EXPECT_TRUE(ImLog("Pyramid stack done;  Duration: "));
    EXPECT_TRUE(ImLog(" ms"));
    // The loop stops short of 95; the synthesis halves the way to 100 from there.
    EXPECT_EQ(host.fortschritt, (std::vector<int>{0, 23, 47, 71, 85, 92, 96, 98, 0}));
    EXPECT_EQ(host.rechts.IEBitmap().PixelFormat(), ie24RGB);
    EXPECT_EQ(host.speicherOrdnerRechts, projekt().string());
    // No input was touched.
    for (const auto& f : files) EXPECT_NE(ReadAll(f).size(), 0u);
    EXPECT_FALSE(fs::exists(dir / "backup"));
}

TEST_F(FocusP148Test, OneWorkerGivesTheSameBitsAsEight) {
    const auto files = Reihe(3, 80, 64);
    std::vector<std::string> ergebnisse;
    for (int kerne : {1, 8}) {
        // Both runs write into the same folder, so the second overwrites the first's files before
        // they are read again.
        host.kerne = kerne;
        ASSERT_TRUE(FocusP148(files, dir.path().string(), false));
        TIEBitmap b;
        std::string err;
        ASSERT_TRUE(LoadImageFile(projekt() / "PyramidEMB.TIF", b, err)) << err;
        std::string bits;
        for (int y = 0; y < b.Height(); ++y)
            bits.append(reinterpret_cast<const char*>(b.ScanLine(y)), b.RowLen());
        ergebnisse.push_back(bits + ReadAll(arbeit() / "PyramidSUDiff3P1.tif"));
    }
    EXPECT_TRUE(ergebnisse[0] == ergebnisse[1]);
}

TEST_F(FocusP148Test, EscInTheLoopWritesNoResultOrProjectFile) {
    const auto files = Reihe(3, 64, 48);
    // The flag is set once the left view shows the second frame, so the loop stops before any
    // synthesis or saving.
    host.beimPumpen = [&](int) {
        if (host.nameLinks.find("img1.png") != std::string::npos) flagb_abbruch = true;
    };
    // The return value is not checked; only the missing files, the log file and the closing log
    // line are.
    FocusP148(files, dir.path().string(), false);
    EXPECT_EQ(Ergebnisdateien(), 0);
    EXPECT_TRUE(fs::exists(arbeit() / "log.rtf"));
    EXPECT_FALSE(fs::exists(arbeit() / "log.txt"));
    EXPECT_TRUE(ImLog("Pyramid stack done;  "));
}

TEST_F(FocusP148Test, ShiftAlignmentRewritesOnlyTheMovedImageAfterItsBackup) {
    gflag_StackScaleSE = true;
    gflag_StackShiftSI = true;
    gflag_AutomaticBackup = true;
    const auto files = Reihe(3, 128, 112, 1, 5, -3);
    std::vector<std::string> vorher;
    for (const auto& f : files) vorher.push_back(ReadAll(f));
    ASSERT_TRUE(FocusP148(files, dir.path().string(), false));
    for (size_t i = 0; i < files.size(); ++i) {
        // Only the moved frame (index 1) is rewritten. The backup still holds the original bytes
        // of all three inputs, including the two that were left unchanged.
        EXPECT_EQ(ReadAll(files[i]) == vorher[i], i != 1) << files[i];
        EXPECT_EQ(ReadAll(dir / "backup" / fs::path(files[i]).filename()), vorher[i]);
    }
    EXPECT_TRUE(ImLog("img1.png shifted by "));
    EXPECT_TRUE(ImLog("img2.png not shifted"));
    EXPECT_TRUE(ImLog("img0.png not scaled"));
    EXPECT_TRUE(fs::exists(projekt() / "PyramidEMA.TIF"));
}

TEST_F(FocusP148Test, AnUnloadableFirstFileWritesNothing) {
    auto files = Reihe(3, 64, 48);
    { std::ofstream(files[0], std::ios::trunc) << "not an image"; }
    EXPECT_FALSE(FocusP148(files, dir.path().string(), false));
    EXPECT_EQ(Ergebnisdateien(), 0);
    ASSERT_FALSE(host.meldungen.empty());
    EXPECT_TRUE(ImLog(files[0] + ": Loading error"));
}

TEST_F(FocusP148Test, ALastFileOfAnotherSizeStaysOutOfTheSeedAndTheScaleEstimate) {
    gflag_StackScaleSE = true;
    auto files = Reihe(3, 64, 48);
    std::string err;
    // The third frame becomes a blank 50 x 40 image. The run reports failure, yet the check on EMC
    // expects results from the frames that fit.
    ASSERT_TRUE(SaveImageFile(files[2], TIEBitmap(50, 40, ie24RGB), err)) << err;
    EXPECT_FALSE(FocusP148(files, dir.path().string(), false));
    EXPECT_TRUE(ImLog("The last image is not part of the seed"));
    EXPECT_TRUE(ImLog("Scale difference between first and last image not estimated: " +
                      ERR_DIMENSIONENDIFFERENTS));
    EXPECT_TRUE(ImLog("Total scaling difference between first and last image of the series: "
                      "0x / 0y"));
    EXPECT_TRUE(ImLog("img1.png not scaled"));
    EXPECT_TRUE(ImLog(files[2] + ": Image sizes differs"));
    EXPECT_TRUE(fs::exists(projekt() / "PyramidEMC.TIF"));
}

TEST_F(FocusP148Test, PcbSeriesGivesEveryFileInItsSizeAndDepth) {
    std::vector<std::string> files;
    for (int i = 1; i <= 7; ++i) {
        const std::string name = "pcb_00" + std::to_string(i) + ".jpg";
        fs::copy_file(brivel_test::dataDir() / "pcb" / name, dir / name);
        files.push_back((dir / name).string());
    }
    gb_Autor = "P. Hotographer";
    gb_Copyright = "CC BY";
    ASSERT_TRUE(FocusP148(files, dir.path().string(), false));

    struct Datei {
        fs::path pfad;
        TIEPixelFormat format;
    };
    std::vector<Datei> dateien;
    for (const char* n : {"EMA", "EMB", "EMC"})
        dateien.push_back({projekt() / (std::string("Pyramid") + n + ".TIF"), ie24RGB});
    for (const char* n : {"EM13", "EM15", "EM16"})
        dateien.push_back({arbeit() / (std::string("Pyramid") + n + "_Sh050St050.TIF"), ie48RGB});
    for (const char* n : {"EM19", "EM21"})
        dateien.push_back({arbeit() / (std::string("Pyramid") + n + "_Sh050St050.TIF"), ie24RGB});
    for (const char* n : kProjekt)
        dateien.push_back({arbeit() / n, std::string(n) == "Pyramid_nnXWP1.tif" ? ie32f : ie48RGB});
    for (const Datei& d : dateien) {
        ImageFileInfo info;
        std::string err;
        ASSERT_TRUE(ReadImageInfo(d.pfad, info, err)) << err;
        EXPECT_EQ(info.width, 2048) << d.pfad;
        EXPECT_EQ(info.height, 1536) << d.pfad;
        EXPECT_EQ(info.pixelFormat, d.format) << d.pfad;
    }
    BildMetadaten md;
    std::string err;
    ASSERT_TRUE(ReadMetadata(projekt() / "PyramidEMA.TIF", md, err)) << err;
    EXPECT_EQ(md.artist, "P. Hotographer");
    EXPECT_EQ(md.copyright, "CC BY");
    EXPECT_EQ(md.software, "\\brivel");
    // Nineteen characters is the length of the fixed TIFF date-time form.
    EXPECT_EQ(md.dateTime.size(), 19u);

    EXPECT_TRUE(ImLog("Pyramid - processing image 7 of 7 (pcb_007.jpg)"));
    EXPECT_TRUE(ImLog("Saved: " + (projekt() / "PyramidEMB.TIF").string()));
    EXPECT_TRUE(ImLog("Pyramid stack done;  Duration: "));
    EXPECT_TRUE(fs::exists(arbeit() / "log.rtf"));
    EXPECT_FALSE(fs::exists(arbeit() / "log.txt"));
}

TEST_F(FocusP148Test, AnImpossibleBackupKeepsTheInputUnchanged) {
    gflag_StackShiftSI = true;
    gflag_AutomaticBackup = true;
    const auto files = Reihe(3, 128, 112, 1, 5, -3);
    { std::ofstream(dir / "backup") << "a file where the backup folder belongs"; }
    const std::string vorher = ReadAll(files[1]);
    // The run is refused at the backup folder it cannot make.
    EXPECT_FALSE(FocusP148(files, dir.path().string(), false));
    EXPECT_EQ(ReadAll(files[1]), vorher);
    EXPECT_TRUE(ImLog("Error creating directory " + (dir / "backup").string() + " (file exists)"));
    EXPECT_FALSE(fs::exists(projekt() / "PyramidEMA.TIF"));
}

TEST_F(FocusP148Test, FailedShiftEstimatesAreNoCorrection) {
    gflag_StackShiftSI = true;
    // 64 x 48 is too small for the shift search. The estimate's error is logged, and the file must
    // stay byte for byte as it was.
    const auto files = Reihe(3, 64, 48, 1, 5, 0);  // below the shift search's minimum
    const std::string vorher = ReadAll(files[1]);
    ASSERT_TRUE(FocusP148(files, dir.path().string(), false));
    EXPECT_TRUE(ImLog("img1.png not shifted: " + ERR_BILDZUKLEINS));
    EXPECT_EQ(ReadAll(files[1]), vorher);
}

TEST_F(FocusP148Test, ARewrittenInputKeepsItsMetadata) {
    gflag_StackShiftSI = true;
    auto files = Reihe(3, 128, 112, 1, 5, -3);
    BildMetadaten md;
    md.artist = "Camera Owner";
    std::string err;
    // The metadata is written before the run, so the rewritten frame must carry it over from the
    // original file.
    ASSERT_TRUE(WriteMetadata(files[1], md, err)) << err;
    const std::string vorher = ReadAll(files[1]);
    ASSERT_TRUE(FocusP148(files, dir.path().string(), false));
    ASSERT_NE(ReadAll(files[1]), vorher);
    BildMetadaten nachher;
    ASSERT_TRUE(ReadMetadata(files[1], nachher, err)) << err;
    EXPECT_EQ(nachher.artist, "Camera Owner");
}

// The camera series where locks do not reach a process's own other descriptors and temporary
// files have names (a network file system): the run's parallel saves into its working folder,
// each cleaning it, lose none of their temporaries. Links planted at a map and a result are
// replaced; the files they point to stay; the stale temporaries of a killed run go.
TEST_F(FocusP148Test, PcbSeriesWithoutSharedLocksKeepsItsTemporariesAndFollowsNoLink) {
    std::vector<std::string> files;
    for (int i = 1; i <= 7; ++i) {
        const std::string name = "pcb_00" + std::to_string(i) + ".jpg";
        fs::copy_file(brivel_test::dataDir() / "pcb" / name, dir / name);
        files.push_back((dir / name).string());
    }
    // The working folder has to exist before links can be planted in it.
    fs::create_directories(arbeit());
    fs::create_directory(dir / "outside");
    // One link each at a project band, the weights map and a final result. Each points to a file
    // outside the project whose content "precious" must survive.
    const fs::path links[] = {arbeit() / "PyramidSUDiff0P1.tif", arbeit() / "Pyramid_nnXWP1.tif",
                              projekt() / "PyramidEMA.TIF"};
    for (const fs::path& l : links) {
        { std::ofstream(dir / "outside" / l.filename()) << "precious"; }
        fs::create_symlink(dir / "outside" / l.filename(), l);
    }
    // The child exits at once and is reaped, so its pid names no live process. The log temporary
    // named with it then belongs to a dead run.
    const pid_t tot = ::fork();
    if (tot == 0) ::_exit(0);
    ::waitpid(tot, nullptr, 0);
    const fs::path stale[] = {arbeit() / ".PyramidSUDiff1P1.tif.brivel-Ab12Cd",
                              arbeit() / ("log.rtf.tmp" + std::to_string(tot))};
    for (const fs::path& s : stale) std::ofstream(s) << "left by a killed run";

    // Named temporaries and locks the process cannot see itself are switched on only for this run.
    // They are switched back before any assertion, so a failure cannot leave them set for later
    // tests.
    SetDateiAtomarUnbenannt(false);
    SetDateiSperrenUnsichtbar(true);
    const bool ok = FocusP148(files, dir.path().string(), false);
    SetDateiSperrenUnsichtbar(false);
    SetDateiAtomarUnbenannt(true);
    ASSERT_TRUE(ok) << Log();
    EXPECT_FALSE(ImLog("Error writing image")) << Log();
    // symlink_status checks the file itself, so a link left in place of a project file fails here.
    for (const char* n : kProjekt) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(arbeit() / n))) << n;
    }
    for (const fs::path& l : links) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(l))) << l;
        EXPECT_EQ(ReadAll(dir / "outside" / l.filename()), "precious") << l;
    }
    for (const fs::path& s : stale) EXPECT_FALSE(fs::exists(s)) << s;
    // No temporary with the ".brivel-" marker may remain, neither the planted stale one nor any
    // from the parallel saves.
    for (const auto& e : fs::directory_iterator(arbeit()))
        EXPECT_EQ(e.path().filename().string().find(".brivel-"), std::string::npos) << e.path();
}
