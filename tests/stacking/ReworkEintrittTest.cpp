/*
 * Tests the entry points that open the rework window for P1 and S2 projects. It covers how any
 * folder of a series maps to its project and working folder, how missing project files are listed,
 * and how ReworkP1 and ReworkS2 behave against a headless host. The host records how often the
 * window was shown, the mode of each preparation, its messages and the save settings of the right
 * view. The global ReworkDaten carries the prepared mode and the opened project from one call to
 * the next. Projekt writes a complete project under a temporary folder, and tests delete or
 * replace files in it to reach the failure paths.
 */
#include "stacking/ReworkEintritt.h"

#include <gtest/gtest.h>

#include "focus/TparaBild.h"
#include "stacking/ReworkKern.h"
#include "stacking/ReworkTestHilfen.h"
#include "support/HeadlessHost.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using namespace rework_test;

namespace {

// Installs the headless host for one test and removes it in the destructor, so no later code
// reaches a host that lived on a finished test's stack.
struct HostInstalliert {
    HostInstalliert() { setBrivelHost(&host); }
    ~HostInstalliert() { setBrivelHost(nullptr); }
    HeadlessHost host;
};

}  // namespace

TEST(ReworkOrdner, EveryFolderOfASeriesLeadsToItsProject) {
    const struct {
        const char* ein;
        const char* projekt;
    } faelle[] = {
        {"/d/Series", "/d/Series/brivel/"},
        {"/d/Series/", "/d/Series/brivel/"},
        {"/d/Series/brivel", "/d/Series/brivel/"},
        {"/d/Series/brivel/workingfiles", "/d/Series/brivel/"},
        // Only the trailing separator goes, then "/brivel/" is appended.
        {"/d/Series/brivel/", "/d/Series/brivel/brivel/"},
        {"/d/Series/brivel/workingfiles/", "/d/Series/brivel/workingfiles/brivel/"},
        {"/d/brivel/brivel", "/d/brivel/brivel/"},
    };
    // The working folder is always the project folder plus "workingfiles/". With a trailing
    // separator after brivel or workingfiles, only that separator is dropped before "/brivel/" is
    // appended, which gives a nested brivel folder.
    for (const auto& f : faelle) {
        const ReworkOrdnerPaar p = ReworkOrdner(f.ein);
        EXPECT_EQ(p.Projektordner, f.projekt) << f.ein;
        EXPECT_EQ(p.Arbeitsordner, std::string(f.projekt) + "workingfiles/") << f.ein;
    }
}

TEST(ReworkFehlendeDateien, ListsEveryMissingFileInOrder) {
    brivel_test::TempDir dir;
    const auto wf = Projekt(dir.path(), "S2");
    // A complete S2 project reports nothing missing, as an empty string.
    EXPECT_EQ(ReworkFehlendeDateien(wf.string() + "/", ReworkDateienS2()), "");
    fs::remove(wf / "PyramidSUDiff1S2.tif");
    // After the fixed heading, each missing file name gets its own line ending in CR LF.
    EXPECT_EQ(ReworkFehlendeDateien(wf.string() + "/", ReworkDateienS2()),
              "Not all necessary project files found\r\n\r\nFiles missing: \r\n"
              "PyramidSUDiff1S2.tif\r\n");
    // Without the working folder every file is missing.
    const std::string t = ReworkFehlendeDateien((dir / "none/").string(), ReworkDateienP1());
    // Without a working folder the P1 list starts with the base map, then Pyramid_nnXWP1 and band
    // 0, in that order; band 6 comes later.
    EXPECT_NE(t.find("Pyramid_MapMittel148P1.tif\r\nPyramid_nnXWP1.tif\r\nPyramidSUDiff0P1.tif"),
              std::string::npos);
    EXPECT_NE(t.find("PyramidSUDiff6P1.tif\r\n"), std::string::npos);
}

TEST(ReworkP1, OpensComposesAndHandsBack) {
    brivel_test::TempDir dir;
    Projekt(dir.path(), "P1");
    HostInstalliert h;
    // A 1x1 8-bit image sits in the right view so the test can see it replaced by the composition
    // of width kW.
    h.host.rechts.IEBitmap() = TIEBitmap(1, 1, ie8g);
    // false makes ReworkP1 read the project from files under the given folder.
    ReworkP1((dir.path() / "brivel").string(), false);
    ASSERT_EQ(h.host.reworkGezeigt, 1);
    // One entry per preparation, where true means P1 mode.
    EXPECT_EQ(h.host.reworkModi, std::vector<bool>{true});
    EXPECT_TRUE(ReworkDaten.flag_P1);
    EXPECT_EQ(ReworkDaten.Projektordner, dir.path().string() + "/brivel/");
    EXPECT_EQ(ReworkDaten.DateiBand[6],
              dir.path().string() + "/brivel/workingfiles/PyramidSUDiff6P1.tif");
    const TIEBitmap& r = h.host.rechts.IEBitmap();
    ASSERT_EQ(r.Width(), kW);
    // The right view holds the composition in ReworkDaten.BildErgebnis, compared here at one
    // sample.
    EXPECT_EQ(r.Row<uint16_t>(3)[2], ReworkDaten.BildErgebnis.Row<uint16_t>(3)[2]);
    EXPECT_EQ(h.host.speicherOrdnerRechts, dir.path().string() + "/brivel/");
    EXPECT_EQ(h.host.speicherNameRechts, "");
    // Handing back sets the right view's save folder to the project folder, an empty name and
    // filter 1.
    EXPECT_EQ(h.host.speicherFilterRechts, 1);
}

TEST(ReworkP1, MissingFilesLeaveTheWindowUntouched) {
    brivel_test::TempDir dir;
    HostInstalliert h;
    // ReworkDaten is global. Preparing S2 first shows that a ReworkP1 call finding no files keeps
    // the S2 state, prepares nothing and shows no window.
    ReworkDaten.VorbereitenS2(false);
    ReworkP1(dir.path().string(), false);
    EXPECT_EQ(h.host.reworkGezeigt, 0);
    EXPECT_TRUE(h.host.reworkModi.empty());
    EXPECT_TRUE(ReworkDaten.flag_S2);
    ASSERT_EQ(h.host.meldungen.size(), 1u);
    EXPECT_EQ(h.host.meldungen[0].kind, BrivelHost::MessageKind::Error);
}

TEST(ReworkS2, FailedCheckLeavesTheWindowPreparedForS2) {
    brivel_test::TempDir dir;
    const auto wf = Projekt(dir.path(), "S2");
    fs::remove(wf / "PyramidSUDiff1S2.tif");
    HostInstalliert h;
    // Preparing P1 first shows that ReworkS2 switches to S2 before checking files, leaving a false
    // in reworkModi. The mode stays S2 when the check fails.
    ReworkDaten.VorbereitenP1();
    ReworkS2(dir.path().string(), false);
    EXPECT_EQ(h.host.reworkGezeigt, 0);
    EXPECT_EQ(h.host.reworkModi, std::vector<bool>{false});
    EXPECT_TRUE(ReworkDaten.flag_S2);
    EXPECT_FALSE(ReworkDaten.flag_P1);
    ASSERT_EQ(h.host.meldungen.size(), 1u);
    // The error message is exactly the text ReworkFehlendeDateien builds.
    EXPECT_EQ(h.host.meldungen[0].text,
              "Not all necessary project files found\r\n\r\nFiles missing: \r\n"
              "PyramidSUDiff1S2.tif\r\n");
}

TEST(ReworkS2, FromFilesAndInMemory) {
    brivel_test::TempDir dir;
    Projekt(dir.path(), "S2");
    HostInstalliert h;
    // The working folder itself works as an argument, because ReworkOrdner maps it to its project.
    ReworkS2((dir.path() / "brivel" / "workingfiles").string(), false);
    ASSERT_EQ(h.host.reworkGezeigt, 1);
    EXPECT_EQ(ReworkDaten.DateiDetailSumme,
              dir.path().string() + "/brivel/workingfiles/PyramidSUDiffSS2.tif");
    EXPECT_EQ(h.host.rechts.IEBitmap().Width(), kW);

    // In memory: no file is looked for; the handed-back image is smoothed (Gauss 3).
    ReworkDaten.UebergabeS2(Basis(), Band(0), Band(1));
    h.host.rechts.IEBitmap().Clear();
    h.host.speicherNameRechts = "unchanged";
    ReworkS2("/does/not/exist", true);
    ASSERT_EQ(h.host.reworkGezeigt, 2);
    EXPECT_TRUE(ReworkDaten.flag_imSpeicher);
    TIEBitmap erwartet;
    erwartet.Assign(ReworkDaten.View.IEBitmap());
    // The expected image is the view's image run through BitmapParFilterGaussFloS with 3. The test
    // compares every sample of row 2.
    pBild0->BitmapParFilterGaussFloS(erwartet, 3);
    ASSERT_EQ(h.host.rechts.IEBitmap().Width(), kW);
    for (int x = 0; x < kW * 3; ++x)
        EXPECT_EQ(h.host.rechts.IEBitmap().Row<uint16_t>(2)[x], erwartet.Row<uint16_t>(2)[x]);
    // In memory the save name is left alone, but the save folder is still derived from the given
    // path.
    EXPECT_EQ(h.host.speicherNameRechts, "unchanged");
    EXPECT_EQ(h.host.speicherOrdnerRechts, "/does/not/exist/brivel/");
}

TEST(ReworkS2, AFailedOpeningKeepsTheRightViewsImage) {
    brivel_test::TempDir dir;
    const auto wf = Projekt(dir.path(), "S2");
    // Band 0 is one pixel wider than the base, so opening fails after the window is already shown.
    Schreiben(wf / "PyramidSUDiff0S2.tif", Band(0, kW + 1, kH));
    HostInstalliert h;
    h.host.rechts.IEBitmap() = TIEBitmap(2, 2, ie8g);
    ReworkS2(dir.path().string(), false);
    // The window was shown once, yet the right view keeps its 2x2 image and the last message names
    // the bad band file.
    EXPECT_EQ(h.host.reworkGezeigt, 1);
    EXPECT_EQ(h.host.rechts.IEBitmap().Width(), 2);
    ASSERT_FALSE(h.host.meldungen.empty());
    EXPECT_NE(h.host.meldungen.back().text.find("PyramidSUDiff0S2"), std::string::npos);
}
