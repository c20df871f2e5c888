/*
 * Tests FocusSimple2 in two modes. With flagb_commander set, it composes the result itself.
 * Without it, it hands a base and two detail bands to the host's rework step. Checks cover the
 * result Simple2.TIF and the five project files in workingfiles (existence, pixel formats,
 * contents), the count and order of the closing "Saved:" lines, Esc and failed writes, the logged
 * duration on an injected clock, and byte-identical output with one or eight TBB workers. SetUp
 * installs the host, resets run state and fixes gb_StackSchaerfe at 50. TearDown clears the
 * commander flag, the host and the clock reader.
 */
#include "stacking/FocusSimple2.h"

#include <gtest/gtest.h>

#include <oneapi/tbb/global_control.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "foundation/BrivelGlobals.h"
#include "foundation/Laufuhr.h"
#include "foundation/Protokoll.h"
#include "imaging/io/BildDatei.h"
#include "support/BitmapVergleich.h"
#include "support/HeadlessHost.h"
#include "support/Laufzustand.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using brivel_test::TempDir;

namespace {

// Each name is written under workingfiles with ".tif". The order matches the closing log lines and
// the formats array further down.
const std::vector<std::string> kProjektdateien = {"Pyramid_MapMittel148S2", "PyramidSUDiffSS2",
                                                  "Pyramid_nnXWS2", "PyramidSUDiff0S2",
                                                  "PyramidSUDiff1S2"};

std::string ReadAll(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

size_t Zaehlen(const std::string& text, const std::string& was) {
    size_t n = 0;
    // The search resumes at at + 1, so overlapping matches are counted too.
    for (size_t at = text.find(was); at != std::string::npos; at = text.find(was, at + 1)) ++n;
    return n;
}

// Mean of dx^2 + dy^2 of the grey image.
double GradientEnergy(const TIEBitmap& b) {
    TIEBitmap g;
    g.Assign(b);
    g.SetPixelFormat(ie8g);
    double s = 0;
    for (int y = 0; y + 1 < g.Height(); ++y)
        for (int x = 0; x + 1 < g.Width(); ++x) {
            const double v = g.ScanLine(y)[x];
            const double dx = g.ScanLine(y)[x + 1] - v, dy = g.ScanLine(y + 1)[x] - v;
            s += dx * dx + dy * dy;
        }
    // The sum covers (w - 1) x (h - 1) pixels, the ones that have both a right and a lower
    // neighbour, and the divisor matches that count.
    return s / (static_cast<double>(g.Width() - 1) * (g.Height() - 1));
}

TIEBitmap Laden(const fs::path& p) {
    TIEBitmap b;
    std::string err;
    EXPECT_TRUE(LoadImageFile(p, b, err)) << err;
    return b;
}

bool Gleich(const TIEBitmap& a, const TIEBitmap& b) { return brivel_test::BitmapsGleich(a, b); }

// A textured colour frame, sharp in columns [from, to), box-blurred elsewhere.
TIEBitmap Frame(int w, int h, int from, int to, TIEPixelFormat f) {
    TIEBitmap tex(w, h, ie24RGB);
    std::mt19937 rng(11);
    std::vector<uint8_t> blocks(static_cast<size_t>((w / 4 + 1) * (h / 4 + 1) * 3));
    for (auto& v : blocks) v = static_cast<uint8_t>(rng() % 200);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                tex.ScanLine(y)[3 * x + c] =
                    static_cast<uint8_t>(blocks[((y / 4) * (w / 4 + 1) + x / 4) * 3 + c] + 20 * c);
    TIEBitmap out;
    out.Assign(tex);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (x >= from && x < to) continue;
            for (int c = 0; c < 3; ++c) {
                int s = 0, n = 0;
                for (int yy = std::max(0, y - 3); yy <= std::min(h - 1, y + 3); ++yy)
                    for (int xx = std::max(0, x - 3); xx <= std::min(w - 1, x + 3); ++xx) {
                        s += tex.ScanLine(yy)[3 * xx + c];
                        ++n;
                    }
                out.ScanLine(y)[3 * x + c] = static_cast<uint8_t>(s / n);
            }
        }
    if (f != ie24RGB) out.SetPixelFormat(f);
    return out;
}

class FocusSimple2Test : public ::testing::Test {
protected:
    void SetUp() override {
        setBrivelHost(&host);
        brivel_test::LaufzustandZuruecksetzen();
        // A fixed sharpness setting keeps the results independent of whatever value the state
        // reset leaves.
        gb_StackSchaerfe = 50;
    }
    void TearDown() override {
        flagb_commander = false;
        setBrivelHost(nullptr);
        // Clearing the clock reader stops the injected clock from leaking into later tests.
        setLaufuhrLeser({});
    }

    std::vector<std::string> Serie(const fs::path& dir, const std::string& ext, TIEPixelFormat f,
                                   int w = 96, int h = 84) {
        std::vector<std::string> files;
        for (int i = 0; i < 3; ++i) {
            const fs::path p = dir / ("img" + std::to_string(i) + ext);
            std::string err;
            EXPECT_TRUE(SaveImageFile(p, Frame(w, h, i * w / 3, (i + 1) * w / 3, f), err)) << err;
            files.push_back(p.string());
        }
        return files;
    }

    std::vector<std::string> Pcb(const fs::path& dir) {
        std::vector<std::string> files;
        for (int i = 1; i <= 7; ++i) {
            const std::string name = "pcb_00" + std::to_string(i) + ".jpg";
            fs::copy_file(brivel_test::dataDir() / "pcb" / name, dir / name);
            files.push_back((dir / name).string());
        }
        return files;
    }

    HeadlessHost host;
};

TEST_F(FocusSimple2Test, CommanderComposesPcbSharperThanEveryInput) {
    TempDir dir;
    const auto files = Pcb(dir.path());
    flagb_commander = true;
    ASSERT_TRUE(FocusSimple2(files, dir.path().string(), "S2-S55a"));
    // In commander mode the host's rework step is never called.
    EXPECT_EQ(host.reworkAufrufe, 0);

    const TIEBitmap out = Laden(dir / "brivel" / "Simple2.TIF");
    EXPECT_EQ(out.PixelFormat(), ie24RGB);
    EXPECT_EQ(out.Width(), 2048);
    EXPECT_EQ(out.Height(), 1536);
    const double e = GradientEnergy(out);
    for (const auto& f : files) EXPECT_GT(e, GradientEnergy(Laden(f))) << f;
    for (const auto& name : kProjektdateien)
        EXPECT_TRUE(fs::exists(dir / "brivel" / "workingfiles" / (name + ".tif"))) << name;

    const std::string log = RichEd0Dokument().PlainText();
    // The composition line "freeMF: " appears once. The five "Saved:" lines are the project files,
    // since the result gets no such line when written.
    EXPECT_EQ(Zaehlen(log, "freeMF: "), 1u);
    EXPECT_NE(log.find(";    span0: "), std::string::npos);
    EXPECT_EQ(Zaehlen(log, "Saved: "), 5u);
    EXPECT_NE(log.find("Simple stack 2 done;  Duration: "), std::string::npos);
}

TEST_F(FocusSimple2Test, WorkbenchHandsOverBaseAndBands) {
    TempDir dir;
    const auto files = Pcb(dir.path());
    // Without the commander flag the run calls the rework step once.
    ASSERT_TRUE(FocusSimple2(files, dir.path().string(), "S2-S33"));
    ASSERT_EQ(host.reworkAufrufe, 1);
    // The base and both bands are handed over as 16-bit images at full input size.
    EXPECT_EQ(host.reworkBasis.PixelFormat(), ie48RGB);
    for (const TIEBitmap* b : {&host.reworkBand0, &host.reworkBand1}) {
        EXPECT_EQ(b->PixelFormat(), ie48RGB);
        EXPECT_EQ(b->Width(), 2048);
        EXPECT_EQ(b->Height(), 1536);
    }
    // The right view held the hand-over's result (the base) when Simple2 was written.
    EXPECT_TRUE(Gleich(Laden(dir / "brivel" / "Simple2.TIF"), host.reworkBasis));
    const fs::path work = dir / "brivel" / "workingfiles";
    EXPECT_TRUE(Gleich(Laden(work / "PyramidSUDiff0S2.tif"), host.reworkBand0));
    EXPECT_TRUE(Gleich(Laden(work / "PyramidSUDiff1S2.tif"), host.reworkBand1));
    const std::string log = RichEd0Dokument().PlainText();
    // The composition line is absent here, because the rework step rather than the run composes
    // the result.
    EXPECT_EQ(Zaehlen(log, "freeMF: "), 0u);
    EXPECT_EQ(Zaehlen(log, "Saved: "), 5u);
}

TEST_F(FocusSimple2Test, SixteenBitSeriesAndProjectFileFormats) {
    TempDir dir;
    const auto files = Serie(dir.path(), ".tif", ie48RGB, 64, 48);
    flagb_commander = true;
    gflag_16BitRGB = true;
    ASSERT_TRUE(FocusSimple2(files, dir.path().string(), "S2-S55a"));
    EXPECT_EQ(Laden(dir / "brivel" / "Simple2.TIF").PixelFormat(), ie48RGB);
    const fs::path work = dir / "brivel" / "workingfiles";
    // The third project file, Pyramid_nnXWS2, is float (ie32f), and the others are 48-bit RGB.
    const TIEPixelFormat formate[] = {ie48RGB, ie48RGB, ie32f, ie48RGB, ie48RGB};
    for (size_t i = 0; i < kProjektdateien.size(); ++i) {
        const TIEBitmap b = Laden(work / (kProjektdateien[i] + ".tif"));
        EXPECT_EQ(b.PixelFormat(), formate[i]) << kProjektdateien[i];
        EXPECT_EQ(b.Width(), 64);
    }
}

TEST_F(FocusSimple2Test, EscWritesNoneOfTheSixFiles) {
    TempDir dir;
    const auto files = Serie(dir.path(), ".png", ie24RGB);
    flagb_commander = true;
    // Setting cancel at the eighth pump must stop the run before any of the six files is written.
    host.beimPumpen = [&](int n) {
        if (n == 8) flagb_abbruch = true;
    };
    FocusSimple2(files, dir.path().string(), "S2-S55a");
    EXPECT_FALSE(fs::exists(dir / "brivel" / "Simple2.TIF"));
    for (const auto& name : kProjektdateien)
        EXPECT_FALSE(fs::exists(dir / "brivel" / "workingfiles" / (name + ".tif"))) << name;
    EXPECT_EQ(host.reworkAufrufe, 0);
}

// The run waits in the rework window past its last Esc test: an Esc there (the key hook sets
// the cancel flag) cancels nothing, and the wait is not part of the logged duration. On the
// injected clock every event pump of the run takes one second and the window ten minutes:
// the duration is a whole number of the run's seconds.
TEST_F(FocusSimple2Test, EscAndTimeInTheReworkWindowAreNotTheRuns) {
    TempDir dir;
    const auto files = Serie(dir.path(), ".png", ie24RGB);
    // Time only moves when the test adds to this counter, so the logged duration counts pumps
    // alone.
    std::atomic<long long> sekunden{0};
    const Laufzeitpunkt null{};
    setLaufuhrLeser([&] { return null + std::chrono::seconds(sekunden.load()); });
    host.beimPumpen = [&](int) { ++sekunden; };
    // During the rework window, the cancel flag is set and ten minutes are added to the clock.
    host.reworkS2Bild = [&](TIEBitmap&) {
        flagb_abbruch = true;
        sekunden += 600;
    };
    EXPECT_TRUE(FocusSimple2(files, dir.path().string(), "S2-S55a"));
    EXPECT_EQ(host.reworkAufrufe, 1);
    // The flag set in the window is cleared afterwards, and the run still succeeds and writes
    // every file.
    EXPECT_FALSE(flagb_abbruch);
    EXPECT_TRUE(fs::exists(dir / "brivel" / "Simple2.TIF"));
    for (const auto& name : kProjektdateien)
        EXPECT_TRUE(fs::exists(dir / "brivel" / "workingfiles" / (name + ".tif"))) << name;
    const std::string log = RichEd0Dokument().PlainText();
    const std::string dauer = "Simple stack 2 done;  Duration: ";
    const size_t at = log.find(dauer);
    ASSERT_NE(at, std::string::npos);
    const double d = std::stod(log.substr(at + dauer.size()));
    // A fraction would mean real time leaked into the duration, since the clock moves in whole
    // seconds.
    EXPECT_EQ(d, std::floor(d)) << "real time in the duration";
    EXPECT_GE(d, 1.0);
    // Each pump adds one second, so the duration cannot exceed the number of pumps, and the 600
    // seconds are excluded.
    EXPECT_LE(d, host.pumpen);
}

TEST_F(FocusSimple2Test, OddSizedFileIsBackedUpThenSkipped) {
    TempDir dir;
    auto files = Serie(dir.path(), ".png", ie24RGB);
    const fs::path small = dir / "small.png";
    std::string err;
    ASSERT_TRUE(SaveImageFile(small, Frame(40, 30, 0, 40, ie24RGB), err));
    files.insert(files.begin() + 1, small.string());
    gflag_AutomaticBackup = true;
    flagb_commander = true;
    EXPECT_FALSE(FocusSimple2(files, dir.path().string(), "S2-S55a"));
    // The backup is made before the size check, so even the skipped file has an identical copy.
    EXPECT_EQ(ReadAll(dir / "backup" / "small.png"), ReadAll(small));
    const std::string log = RichEd0Dokument().PlainText();
    EXPECT_NE(log.find(small.string() + ": Image sizes differs"), std::string::npos);
    EXPECT_TRUE(fs::exists(dir / "brivel" / "Simple2.TIF"));
}

TEST_F(FocusSimple2Test, BlockedProjectFileFailsTheRunAndIsNotReportedSaved) {
    TempDir dir;
    const auto files = Serie(dir.path(), ".png", ie24RGB);
    const fs::path work = dir / "brivel" / "workingfiles";
    // A folder with the file's name makes that one write fail, while the others proceed.
    fs::create_directories(work / "PyramidSUDiffSS2.tif");  // a folder of the file's name
    flagb_commander = true;
    EXPECT_FALSE(FocusSimple2(files, dir.path().string(), "S2-S55a"));
    const std::string log = RichEd0Dokument().PlainText();
    // Only the four files that were written report "Saved:". The failed one still appears, in the
    // line giving the reason.
    EXPECT_EQ(Zaehlen(log, "Saved: "), 4u);
    EXPECT_EQ(log.find("Saved: " + (work / "PyramidSUDiffSS2.tif").string()), std::string::npos);
    EXPECT_NE(log.find("PyramidSUDiffSS2.tif"), std::string::npos);  // the reason names it
    EXPECT_TRUE(fs::exists(work / "PyramidSUDiff1S2.tif"));
    EXPECT_TRUE(fs::exists(dir / "brivel" / "Simple2.TIF"));
}

// The project files and the result are written side by side, but their lines stand in the
// order of the files, a failed one's cause in its place; the composition's line before them.
TEST_F(FocusSimple2Test, ClosingLinesFollowTheOrderOfTheFiles) {
    const std::vector<std::string> reihe{
        "freeMF: ",           "Pyramid_MapMittel148S2.tif", "PyramidSUDiffSS2.tif",
        "Pyramid_nnXWS2.tif", "PyramidSUDiff0S2.tif",       "PyramidSUDiff1S2.tif",
        "Simple2.TIF"};
    // The three cases are nothing blocked, a project file blocked and the result blocked.
    for (const std::string blockiert : {"", "PyramidSUDiffSS2.tif", "Simple2.TIF"}) {
        SCOPED_TRACE(blockiert);
        // The log is cleared each round, so the positions found belong to this run alone.
        RichEd0Dokument().Clear();
        TempDir dir;
        const auto files = Serie(dir.path(), ".png", ie24RGB);
        const fs::path work = dir / "brivel" / "workingfiles";
        if (!blockiert.empty())  // a folder of the file's name
            fs::create_directories((blockiert == "Simple2.TIF" ? dir / "brivel" : work) /
                                   blockiert);
        flagb_commander = true;
        EXPECT_EQ(FocusSimple2(files, dir.path().string(), "S2-S55a"), blockiert.empty());
        const std::string log = RichEd0Dokument().PlainText();
        size_t vorher = 0;
        for (const std::string& text : reihe) {
            // The result's line only appears when its write fails.
            if (text == "Simple2.TIF" && blockiert != text) continue;  // no line when written
            const size_t p = log.find(text);
            ASSERT_NE(p, std::string::npos) << text << "\n" << log;
            // Each text must appear after the previous one, which fixes the order of the lines.
            EXPECT_LT(vorher, p) << text << "\n" << log;
            vorher = p;
            // If there is no earlier newline, rfind returns npos and the + 1 wraps it to 0, the
            // start of the log.
            const size_t a = log.rfind('\n', p) + 1;
            const std::string zeile = log.substr(a, log.find('\n', p) - a);
            // The composition line is not a file line, so the "Saved:" check skips it.
            if (text != reihe[0]) {
                EXPECT_EQ(zeile.find("Saved: ") != std::string::npos, text != blockiert) << zeile;
            }
        }
    }
}

TEST_F(FocusSimple2Test, FlatSeriesAddsNoDetailAndSaysSo) {
    TempDir dir;
    std::vector<std::string> files;
    for (int i = 0; i < 2; ++i) {
        TIEBitmap b(32, 24, ie24RGB);
        b.Fill(0x304050);
        const fs::path p = dir / ("flat" + std::to_string(i) + ".png");
        std::string err;
        ASSERT_TRUE(SaveImageFile(p, b, err)) << err;
        files.push_back(p.string());
    }
    flagb_commander = true;
    gb_StackSchaerfe = 100;
    ASSERT_TRUE(FocusSimple2(files, dir.path().string(), "S2-S55a"));
    const std::string log = RichEd0Dokument().PlainText();
    // Identical flat images give the detail bands no spread, so only the mean remains.
    EXPECT_NE(log.find("Detail bands have no spread; no detail added"), std::string::npos);
    // The result is the contrast-reduced mean: T(0.95 v + 0.02 x 255).
    const TIEBitmap out = Laden(dir / "brivel" / "Simple2.TIF");
    // Byte 0 is blue: 0.95 x 48 + 5.1 = 50.7, truncated to 50. Byte 2 is red: 0.95 x 80 + 5.1 =
    // 81.1, truncated to 81.
    EXPECT_EQ(out.ScanLine(10)[0], static_cast<int>(0.95f * 0x30 + 0.02f * 255));  // B
    EXPECT_EQ(out.ScanLine(10)[2], static_cast<int>(0.95f * 0x50 + 0.02f * 255));  // R
}

TEST_F(FocusSimple2Test, OneAndEightWorkersWriteTheSameFiles) {
    std::vector<std::string> inhalt[2];
    for (int lauf = 0; lauf < 2; ++lauf) {
        TempDir dir;
        const auto files = Serie(dir.path(), ".png", ie24RGB, 120, 90);
        flagb_commander = true;
        // The host reports the core count, and global_control caps TBB at the same number, so both
        // views of parallelism agree.
        host.kerne = lauf == 0 ? 1 : 8;
        {
            oneapi::tbb::global_control grenze(oneapi::tbb::global_control::max_allowed_parallelism,
                                               lauf == 0 ? 1 : 8);
            ASSERT_TRUE(FocusSimple2(files, dir.path().string(), "S2-S55a"));
        }
        inhalt[lauf].push_back(ReadAll(dir / "brivel" / "Simple2.TIF"));
        for (const auto& name : kProjektdateien)
            inhalt[lauf].push_back(ReadAll(dir / "brivel" / "workingfiles" / (name + ".tif")));
    }
    for (size_t i = 0; i < inhalt[0].size(); ++i) {
        EXPECT_FALSE(inhalt[0][i].empty()) << i;
        // Every output must be byte-identical between one and eight workers, so the split of work
        // must not change any result.
        EXPECT_TRUE(inhalt[0][i] == inhalt[1][i]) << i;
    }
}

}  // namespace
