#include "stacking/FocusSubStack.h"

#include <gtest/gtest.h>
#include <algorithm>

#include <atomic>
#include <cctype>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include "SerienStackTestHilfen.h"
#include "focus/TTask.h"
#include "foundation/Farben.h"
#include "foundation/SpeicherMangel.h"
#include "foundation/Speicherbudget.h"
#include "imaging/bitmap/TIEBitmap.h"
#include "stacking/ReworkEintritt.h"
#include "stacking/TTaskStackS2.h"
#include "support/TestBilder.h"

using namespace serien_test;

namespace {

TEST(SubStackBereiche, CutsTheListIntoOverlappingRanges) {
    struct Fall {
        int n, S, O;
        std::vector<SubStackBereich> ranges;
    };
    const Fall faelle[] = {
        {20, 15, 2, {{0, 19}}},
        {30, 15, 2, {{0, 14}, {13, 29}}},
        {40, 15, 2, {{0, 14}, {13, 27}, {26, 39}}},
        {25, 15, 2, {{0, 24}}},
        {26, 15, 2, {{0, 14}, {13, 25}}},
        {5, 15, 2, {{0, 4}}},
        {9, 5, 0, {{0, 4}}},
        {13, 5, 1, {{0, 4}, {4, 8}, {8, 12}}},
        {18, 5, 1, {{0, 4}, {4, 8}, {8, 12}, {12, 17}}},
        {4, 15, 2, {}},
        {20, 4, 0, {}},
        {1, 5, 4, {}},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(::testing::Message() << "n " << f.n << ", S " << f.S << ", O " << f.O);
        std::vector<SubStackBereich> r;
        EXPECT_TRUE(SubStackBereiche(f.n, f.S, f.O, r));
        EXPECT_EQ(r, f.ranges);
    }
}

TEST(SubStackBereiche, RefusesAnOverlapNotSmallerThanTheSize) {
    for (const auto& [S, O] : {std::pair{5, 5}, std::pair{5, 7}}) {
        std::vector<SubStackBereich> r{{1, 2}};
        EXPECT_FALSE(SubStackBereiche(20, S, O, r));
        EXPECT_TRUE(r.empty());
    }
}

// An S2 task that throws when its list holds a file named in `werfen`.
class WerfenderStack : public TTaskStackS2 {
public:
    explicit WerfenderStack(std::string werfen) : werfen_(std::move(werfen)) {}
    void Invoke() override {
        for (const std::string& f : files)
            if (fs::path(f).filename() == werfen_) throw std::runtime_error("disk on fire");
        TTaskStackS2::Invoke();
    }

private:
    std::string werfen_;
};

// An S2 task that cannot have what it needs (memory for its planes, a thread for its band
// tasks) when its list holds a file named in `datei`: it throws mangel.
class MangelStack : public TTaskStackS2 {
public:
    MangelStack(std::string datei, std::exception_ptr mangel)
        : datei_(std::move(datei)), mangel_(std::move(mangel)) {}
    void Invoke() override {
        for (const std::string& f : files)
            if (fs::path(f).filename() == datei_) std::rethrow_exception(mangel_);
        TTaskStackS2::Invoke();
    }

private:
    std::string datei_;
    std::exception_ptr mangel_;
};

// An S2 task that records the first file of every list it is given, by task object.
class MerkenderStack : public TTaskStackS2 {
public:
    MerkenderStack(std::vector<std::vector<std::string>>& laeufe, size_t nummer)
        : laeufe_(laeufe), nummer_(nummer) {}
    void Invoke() override {
        {
            std::lock_guard<std::mutex> l(m_);
            laeufe_[nummer_].push_back(fs::path(files.front()).filename().string());
        }
        TTaskStackS2::Invoke();
    }

private:
    static inline std::mutex m_;
    std::vector<std::vector<std::string>>& laeufe_;
    size_t nummer_;
};

class FocusSubStackTest : public SerienTest {
protected:
    void SetUp() override {
        SerienTest::SetUp();
        gb_FocusSubStackSize = 5;
        gb_FocusSubStackOverlap = 1;
        gb_StackSchaerfe = 50;
        gflag_retusche = true;
        flagb_commander = false;
    }

    // n focus frames of a small scene: each sharp in its own band of rows, smeared elsewhere.
    std::vector<std::string> Serie(int n) {
        const TIEBitmap scharf = Szene(48, 40, 7);
        std::vector<std::string> files;
        for (int i = 0; i < n; ++i) {
            TIEBitmap b(48, 40, ie24RGB);
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 48; ++x)
                    for (int c = 0; c < 3; ++c) {
                        const bool s = (y * n / 40) == i;
                        const int sx = s ? x : (x / 8) * 8, sy = s ? y : (y / 8) * 8;
                        b.ScanLine(y)[3 * x + c] = scharf.ScanLine(sy)[3 * sx + c];
                    }
            char name[16];
            std::snprintf(name, sizeof name, "f%02d.png", i);
            Schreiben(dir / name, b);
            files.push_back(pfad(name));
        }
        return files;
    }

    // What a plain S2 task makes of files.
    static std::shared_ptr<TTaskStackS2> Direkt(const std::vector<std::string>& files) {
        auto s = std::make_shared<TTaskStackS2>();
        s->SetPars(files, gb_StackSchaerfe);
        auto t = TTask::Create(s);
        t->Start();
        t->Wait();
        return s;
    }

    bool fettRot(const std::string& teil) const {
        for (const auto& r : ProtokollRichEd().Runs())
            if (r.text.find(teil) != std::string::npos)
                return r.styles & fsBold && r.color == clRed;
        return false;
    }

    fs::path substack(int k) const {
        char name[32];
        std::snprintf(name, sizeof name, "substack%03d.tif", k);
        return dir.path() / "brivel" / "Substacks" / name;
    }
};

TEST_F(FocusSubStackTest, ThirteenFramesGiveThreeSubStacksSimple2AndTheS2Project) {
    const std::vector<std::string> files = Serie(13);
    host.beimPumpen = [](int) { flagb_abbruch = true; };  // Esc changes nothing here
    // Task objects in the order made: the main task, then A and B.
    std::vector<std::vector<std::string>> laeufe(3);
    size_t gemacht = 0;
    ASSERT_TRUE(FocusSubStack(files, dir.path().string() + "/",
                              [&] { return std::make_shared<MerkenderStack>(laeufe, gemacht++); }));
    EXPECT_EQ(laeufe[0], std::vector<std::string>{"f00.png"});
    EXPECT_EQ(laeufe[1], (std::vector<std::string>{"f00.png", "f08.png"}));
    EXPECT_EQ(laeufe[2], std::vector<std::string>{"f04.png"});

    const fs::path projekt = dir.path() / "brivel", arbeit = projekt / "workingfiles";
    // Ranges 0..4 and 4..8 ran as a pair, 8..12 alone.
    const std::vector<std::vector<std::string>> bereiche = {{files.begin(), files.begin() + 5},
                                                            {files.begin() + 4, files.begin() + 9},
                                                            {files.begin() + 8, files.end()}};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        ASSERT_TRUE(fs::exists(substack(k)));
        EXPECT_TRUE(Gleich(Laden(substack(k)), Direkt(bereiche[k])->result));
    }
    EXPECT_FALSE(fs::exists(substack(3)));
    const std::string l = log();
    EXPECT_NE(l.find("SubStack 1 of 3 working"), std::string::npos);
    EXPECT_EQ(l.find("SubStack 2 of 3 working"), std::string::npos);
    EXPECT_NE(l.find("SubStack 3 of 3 working"), std::string::npos);
    EXPECT_NE(l.find("substack done;  Duration: "), std::string::npos);

    const auto ganz = Direkt(files);
    const TIEBitmap simple2 = Laden(projekt / "Simple2.TIF");
    EXPECT_TRUE(Gleich(simple2, ganz->result));
    EXPECT_EQ(Laden(arbeit / "Pyramid_MapMittel148S2.tif").PixelFormat(), ie48RGB);
    EXPECT_TRUE(Gleich(Laden(arbeit / "Pyramid_nnXWS2.tif"), ganz->weightPlane));
    EXPECT_TRUE(Gleich(Laden(arbeit / "PyramidSUDiff1S2.tif"), ganz->band1));
    // The rework entry opens the project from these files.
    ReworkS2(dir.path().string(), false);
    EXPECT_EQ(host.reworkGezeigt, 1);
    EXPECT_TRUE(host.meldungen.empty()) << host.meldungen.front().text;

    EXPECT_FALSE(fs::exists(arbeit / "log.txt"));
    EXPECT_TRUE(fs::exists(arbeit / "log.rtf"));
    EXPECT_EQ(gb_LogDatei, nullptr);
    EXPECT_FALSE(gflag_retusche);
    EXPECT_GT(host.pumpen, 0);
}

TEST_F(FocusSubStackTest, AFailingTaskWritesNothingOfItsOwnAndTheOthersGoOn) {
    const std::vector<std::string> files = Serie(13);
    const fs::path projekt = dir.path() / "brivel";
    fs::create_directories(projekt / "Substacks");
    std::ofstream(substack(1)) << "earlier";
    // f05 lies only in range 4..8 (task B) and in the whole list (main task).
    ASSERT_FALSE(FocusSubStack(files, dir.path().string(),
                               [] { return std::make_shared<WerfenderStack>("f05.png"); }));
    EXPECT_TRUE(fettRot("SubStack 2 failed: disk on fire"));
    EXPECT_TRUE(fettRot("Main task failed: disk on fire"));
    EXPECT_EQ(Bytes(substack(1)), "earlier");
    EXPECT_TRUE(fs::exists(substack(0)));
    EXPECT_TRUE(fs::exists(substack(2)));
    EXPECT_FALSE(fs::exists(projekt / "Simple2.TIF"));
    EXPECT_FALSE(fs::exists(projekt / "workingfiles" / "Pyramid_nnXWS2.tif"));
    EXPECT_EQ(gb_LogDatei, nullptr);
}

TEST_F(FocusSubStackTest, ABlockedTargetIsLoggedAndTheOtherFilesAreWritten) {
    const std::vector<std::string> files = Serie(9);  // ranges 0..4 and 4..8
    fs::create_directories(substack(0));              // a folder where the file should go
    EXPECT_FALSE(FocusSubStack(files, dir.path().string()));
    EXPECT_TRUE(fettRot("Error writing image " + substack(0).string() + " to disk"));
    // The file layer's reason follows in plain red.
    const auto& runs = ProtokollRichEd().Runs();
    const auto zeile = std::find_if(runs.begin(), runs.end(), [&](const auto& r) {
        return r.text.find("Error writing image " + substack(0).string()) != std::string::npos;
    });
    ASSERT_NE(zeile, runs.end());
    const auto grund = std::find_if(std::next(zeile), runs.end(), [](const auto& r) {
        return r.text.find_first_not_of("\r\n ") != std::string::npos;
    });
    ASSERT_NE(grund, runs.end());
    EXPECT_EQ(grund->color, clRed);
    EXPECT_FALSE(grund->styles & fsBold);
    EXPECT_TRUE(fs::is_directory(substack(0)));
    EXPECT_TRUE(fs::exists(substack(1)));
    EXPECT_TRUE(fs::exists(dir.path() / "brivel" / "Simple2.TIF"));
    EXPECT_TRUE(fs::exists(dir.path() / "brivel" / "workingfiles" / "PyramidSUDiff0S2.tif"));
}

TEST_F(FocusSubStackTest, DamagedAndWrongSizedFilesAreLoggedOnceAndFailTheRun) {
    struct Fall {
        const char* name;
        int kaputt;                // index of a damaged file, -1: none
        int klein;                 // index of a file of another size, -1: none
        bool simple2, sub0, sub1;  // written
    };
    // A task whose first file is damaged has no frame: it stacks nothing.
    for (const Fall& f : {Fall{"damaged in both ranges", 4, -1, true, true, false},
                          Fall{"another size", -1, 6, true, true, true},
                          Fall{"first file damaged", 0, -1, false, false, true}}) {
        SCOPED_TRACE(f.name);
        ProtokollRichEd().Clear();
        fs::remove_all(dir.path() / "brivel");
        const std::vector<std::string> files = Serie(9);  // ranges 0..4 and 4..8
        if (f.kaputt >= 0) std::ofstream(files[f.kaputt]) << "not an image";
        if (f.klein >= 0) Schreiben(files[f.klein], Szene(40, 40, 3));

        EXPECT_FALSE(FocusSubStack(files, dir.path().string()));
        const std::string l = log();
        const std::string zeile = f.kaputt >= 0 ? files[f.kaputt] + ": Loading error"
                                                : files[f.klein] + ": Image sizes differs";
        EXPECT_TRUE(fettRot(zeile)) << l;
        // Each file once, though the main task and up to two range tasks met it.
        EXPECT_EQ(l.find(zeile), l.rfind(zeile)) << l;
        // The tasks that stacked something still leave their files.
        EXPECT_EQ(fs::exists(dir.path() / "brivel" / "Simple2.TIF"), f.simple2);
        EXPECT_EQ(fs::exists(substack(0)), f.sub0);
        EXPECT_EQ(fs::exists(substack(1)), f.sub1);
    }
}

// A load in the middle of the series that finds no memory (a camera frame among small ones,
// the memory left shrinking once the run's own check has let it in), or a task that finds
// none for its planes or no thread: the run ends with the one line, false, once every task has
// ended, and saves nothing from a task that met it; sub-stacks of whole ranges saved before stay.
// No temporary is left behind.
TEST_F(FocusSubStackTest, ALoadWithoutMemoryEndsTheRunWithOneLineAndSavesNoResultOfIt) {
    struct Fall {
        const char* name;
        int overlap;
        std::vector<int> gross;     // frames of 2048 x 1536
        std::exception_ptr mangel;  // what a task holding f05 throws, if anything
        std::string zeile;          // the one line, up to here
        bool sub0;                  // substack000.tif written
    };
    const std::string bild = "Not enough memory for the image (2048 x 1536: about ";
    const std::system_error faden(std::make_error_code(std::errc::resource_unavailable_try_again));
    // Overlap 1: ranges 0..4 and 4..8 run as a pair; overlap 0: range 0..4 alone.
    const Fall faelle[] = {
        {"in a range and the whole list", 1, {6}, nullptr, bild, false},
        {"in both ranges of a pair", 1, {2, 6}, nullptr, bild, false},
        {"in the whole list only", 0, {7}, nullptr, bild, true},
        {"a task's own memory",
         1,
         {},
         std::make_exception_ptr(TIEBitmapKeinSpeicher(48, 40, ie32f)),
         "Not enough memory for 48 x 40 pixels (1 MB)",
         false},
        // The line of the limit that stops it (the one the other series stacks log).
        {"a task's thread",
         1,
         {},
         std::make_exception_ptr(faden),
         SpeicherMangelZeile(faden),
         false},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        ProtokollRichEd().Clear();
        fs::remove_all(dir.path() / "brivel");
        gb_FocusSubStackOverlap = f.overlap;
        std::vector<std::string> files = Serie(9);
        for (const int i : f.gross)
            Schreiben(files[i], brivel_test::Flach(2048, 1536, ie24RGB, 90));
        SetSpeicherVerfuegbarLesen([] { return std::numeric_limits<uint64_t>::max(); });
        // Made once the run's check has passed, before any task starts.
        bool knapp = false;
        const bool ok = FocusSubStack(files, dir.path().string(), [&] {
            if (!knapp) SetSpeicherVerfuegbarLesen([] { return uint64_t{4} << 20; });
            knapp = true;
            if (f.mangel)
                return std::shared_ptr<TTaskStackS2>(
                    std::make_shared<MangelStack>("f05.png", f.mangel));
            return std::make_shared<TTaskStackS2>();
        });
        SetSpeicherVerfuegbarLesen({});
        EXPECT_FALSE(ok);
        std::string l = log();
        EXPECT_TRUE(fettRot(f.zeile)) << l;
        EXPECT_EQ(l.find(f.zeile), l.rfind(f.zeile)) << l;
        std::transform(l.begin(), l.end(), l.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        EXPECT_EQ(l.find("not enough memory"), l.rfind("not enough memory")) << log();  // <= once
        EXPECT_EQ(l.find("loading error"), std::string::npos) << log();
        EXPECT_EQ(l.find("failed"), std::string::npos) << log();
        EXPECT_EQ(l.find("saving images"), std::string::npos) << log();
        EXPECT_NE(l.find("substack done;  duration: "), std::string::npos) << log();

        const fs::path projekt = dir.path() / "brivel";
        EXPECT_EQ(fs::exists(substack(0)), f.sub0);
        EXPECT_FALSE(fs::exists(substack(1)));
        EXPECT_FALSE(fs::exists(projekt / "Simple2.TIF"));
        std::vector<std::string> dateien;
        for (const auto& e : fs::recursive_directory_iterator(projekt))
            if (e.is_regular_file()) dateien.push_back(e.path().filename().string());
        std::sort(dateien.begin(), dateien.end());
        std::vector<std::string> erwartet{"log.rtf"};
        if (f.sub0) erwartet.push_back("substack000.tif");
        EXPECT_EQ(dateien, erwartet);
        EXPECT_EQ(gb_LogDatei, nullptr);
    }
}

TEST_F(FocusSubStackTest, TooFewImagesForARangeSayWhyNoSubStackWasWritten) {
    gb_FocusSubStackSize = 10;
    const std::vector<std::string> files = Serie(4);
    EXPECT_TRUE(FocusSubStack(files, dir.path().string()));
    EXPECT_NE(log().find("No sub-stack written: a sub-stack needs at least 5 images"),
              std::string::npos)
        << log();
    EXPECT_FALSE(fs::exists(substack(0)));
    EXPECT_TRUE(fs::exists(dir.path() / "brivel" / "Simple2.TIF"));
}

TEST_F(FocusSubStackTest, RefusedRunsCreateNothing) {
    const std::vector<std::string> files = Serie(6);
    struct Fall {
        size_t n;
        int S, O;
        std::string zeile;
        bool box;
    };
    for (const Fall& f :
         {Fall{0, 5, 1, "Not enough files selected", false},
          Fall{1, 5, 1, "Not enough files selected", false},
          Fall{6, 5, 5, "the overlap (5) must be smaller than the size (5)", true},
          Fall{6, 4, 9, "the overlap (9) must be smaller than the size (4)", true}}) {
        SCOPED_TRACE(f.zeile + " " + std::to_string(f.n));
        ProtokollRichEd().Clear();
        host.meldungen.clear();
        gb_FocusSubStackSize = f.S;
        gb_FocusSubStackOverlap = f.O;
        EXPECT_FALSE(FocusSubStack({files.begin(), files.begin() + f.n}, dir.path().string()));
        EXPECT_TRUE(fettRot(f.zeile));
        EXPECT_EQ(host.meldungen.size(), f.box ? 1u : 0u);
        EXPECT_FALSE(fs::exists(dir.path() / "brivel"));
    }
}

}  // namespace
