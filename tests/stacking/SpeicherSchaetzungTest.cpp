// Each stack's memory estimate against what its run really takes: the stack runs in a child
// process over a few frames of the sample series, which reports the estimate it checked and how
// far its peak resident memory rose during the run. The estimate must cover that rise, and not
// by much more: a run refused for memory it would never take is a fault too.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/BrivelGlobals.h"
#include "foundation/BrivelHost.h"
#include "foundation/Speicherbudget.h"
#include "foundation/SystemUtils.h"
#include "foundation/TThreadPool.h"
#include "imaging/io/BildDatei.h"
#include "support/HeadlessHost.h"
#include "support/KindTest.h"
#include "support/Laufzustand.h"
#include "support/StackNachName.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using brivel_test::TempDir;

namespace {

constexpr const char* kStackVar = "BRIVEL_SCHAETZUNG_STACK";
constexpr const char* kOrdnerVar = "BRIVEL_SCHAETZUNG_ORDNER";
constexpr const char* kFensterVar = "BRIVEL_SCHAETZUNG_FENSTER";
constexpr const char* kMessName = "messung.txt";
constexpr int kBilder = 5;  // the fewest a sub-stack takes
// Two sub-stacks (size 5, overlap 2): two sub-stack tasks beside the main one.
constexpr int kZweiBereiche = 8;
constexpr int kLangeSerie = 14;  // the sample series twice

struct Fall {
    const char* stack;
    bool fenster;   // run as the window does: no Commander (S2 hands its bands to the rework)
    bool sechzehn;  // the frames as 16-bit TIFFs
    int bilder = kBilder;
    // How far the estimate may lie above the rise. The collage counts what each thread that
    // can take one of its searches keeps; over five frames its four searches may all land on
    // two threads on a loaded machine (49 MB taken against 83 MB counted for five threads).
    double hoechstens = 1.6;
};

// The collage's search leaves memory with each thread that ran it: only a longer series
// reaches all of them.
const Fall kFaelle[] = {
    {"S1", false, false},
    {"S2", false, false},
    {"S2", true, false},
    {"S2", true, true},
    {"P1", false, false},
    {"P1", false, true},
    {"HDR", false, false},
    {"average", false, false},
    {"substack", false, false},
    {"substack", false, false, kZweiBereiche},
    {"substack", false, true, kZweiBereiche},
    {"collage", false, false, kBilder, 1.8},
    {"collage", false, false, kLangeSerie},
    {"crop", false, false},
};

// n frames of the sample series in dir (from its first, again from the first after its
// seventh), as JPEGs or as 16-bit TIFFs.
void Bilder(const fs::path& dir, bool sechzehn, int n) {
    for (int i = 1; i <= n; ++i) {
        const fs::path quelle =
            brivel_test::dataDir() / "pcb" / ("pcb_00" + std::to_string((i - 1) % 7 + 1) + ".jpg");
        const std::string name = "pcb_" + std::string(i < 10 ? "0" : "") + std::to_string(i);
        if (!sechzehn) {
            fs::copy_file(quelle, dir / (name + ".jpg"));
            continue;
        }
        TIEBitmap b;
        std::string fehler;
        ASSERT_TRUE(LoadImageFile(quelle, b, fehler)) << fehler;
        b.SetPixelFormat(ie48RGB);
        ASSERT_TRUE(SaveImageFile(dir / (name + ".tif"), b, fehler)) << fehler;
    }
}

struct Messung {
    bool gelaufen = false;
    uint64_t schaetzung = 0, anstieg = 0;
};

// Runs the child case for f over ordner and reads what it measured.
Messung KindLaufen(const Fall& f, const fs::path& ordner) {
    brivel_test::KindAuftrag auftrag;
    auftrag.test = "SpeicherSchaetzungKind.Lauf";
    auftrag.umgebung = {std::string(kStackVar) + "=" + f.stack,
                        std::string(kOrdnerVar) + "=" + ordner.string(),
                        std::string(kFensterVar) + "=" + (f.fenster ? "1" : "0")};
    auftrag.ausgabe = ordner / "kind.txt";
    const brivel_test::KindAusgang k = brivel_test::KindTestLaufen(auftrag);
    Messung m;
    if (!k.beendet) {
        ADD_FAILURE() << f.stack << " did not end";
        return m;
    }
    std::ifstream aus(ordner / kMessName);
    unsigned long long s = 0, a = 0;
    int ok = 0;
    m.gelaufen = k.vonSelbst && k.code == 0 && (aus >> s >> a >> ok) && ok;
    m.schaetzung = s;
    m.anstieg = a;
    return m;
}

double Mb(uint64_t b) { return static_cast<double>(b) / 1048576.0; }

}  // namespace

// The child: one stack over the folder its parent names; writes "estimate rise ok" beside the
// images, the rise being the peak resident memory during the run less the memory before it.
// Skipped when run alone.
TEST(SpeicherSchaetzungKind, Lauf) {
    const char* stack = std::getenv(kStackVar);
    const char* ordnerText = std::getenv(kOrdnerVar);
    const char* fenster = std::getenv(kFensterVar);
    if (!stack || !ordnerText || !fenster) GTEST_SKIP() << "the child of SpeicherSchaetzung";
    const fs::path ordner = ordnerText;
    brivel_test::LaufzustandZuruecksetzen();
    HeadlessHost host;
    setBrivelHost(&host);
    flagb_commander = std::string(fenster) != "1";
    gflag_StackShiftSI = gflag_AutomaticBackup = true;
    gb_FocusSubStackSize = 5;
    gb_FocusSubStackOverlap = 2;
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(ordner))
        if (e.path().extension() == ".jpg" || e.path().extension() == ".tif")
            files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    // The workers run first: their room is a term of its own, beside the images' estimate.
    for (int i = 0; i < 40 && TParallel::ArbeiterPlatz() > 0; ++i) TParallel::ArbeiterStarten();
    ASSERT_EQ(TParallel::ArbeiterPlatz(), 0u);
    uint64_t schaetzung = 0;
    SetSpeicherBedarfBeobachter([&](uint64_t b) { schaetzung = b; });
    // The peak from here on: "5" resets it to the present resident memory.
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    const uint64_t vorher = ProzessStatusBytes("VmRSS");
    const bool ok = brivel_test::StackNachNameLaufen(stack, files, ordner.string());
    const uint64_t spitze = ProzessStatusBytes("VmHWM");
    SetSpeicherBedarfBeobachter({});
    setBrivelHost(nullptr);
    std::ofstream(ordner / kMessName)
        << schaetzung << ' ' << (spitze - std::min(spitze, vorher)) << ' ' << (ok ? 1 : 0) << '\n';
}

// Every stack's estimate (the run frame's and its own, or the series stack's) covers the rise of
// the peak resident memory its run really takes, in 8 and 16 bits, with alignment and backups
// on, and in the window's S2 that keeps its bands for the rework; and it is at most 1.6 times
// that rise (the collage's short series a little more: see Fall).
TEST(SpeicherSchaetzung, EachStacksEstimateCoversItsRunsPeakAndNotFarMore) {
    // The frames of each depth and length, made once.
    std::map<std::pair<bool, int>, TempDir> quellen;
    for (const Fall& f : kFaelle) {
        SCOPED_TRACE(std::string(f.stack) + (f.fenster ? " (window)" : "") +
                     (f.sechzehn ? " 16-bit" : " 8-bit") + ", " + std::to_string(f.bilder) +
                     " frames");
        const auto [it, neu] = quellen.try_emplace({f.sechzehn, f.bilder});
        if (neu) Bilder(it->second.path(), f.sechzehn, f.bilder);
        ASSERT_FALSE(HasFatalFailure());
        const TempDir& quelle = it->second;
        TempDir dir;
        for (const auto& e : fs::directory_iterator(quelle.path())) {
            fs::copy_file(e.path(), dir.path() / e.path().filename());
            fs::permissions(dir.path() / e.path().filename(), fs::perms::owner_write,
                            fs::perm_options::add);
        }
        const Messung m = KindLaufen(f, dir.path());
        ASSERT_TRUE(m.gelaufen);
        EXPECT_GE(m.schaetzung, m.anstieg)
            << Mb(m.schaetzung) << " MB estimated, " << Mb(m.anstieg) << " MB taken";
        EXPECT_LE(static_cast<double>(m.schaetzung), f.hoechstens * static_cast<double>(m.anstieg))
            << Mb(m.schaetzung) << " MB estimated, " << Mb(m.anstieg) << " MB taken";
        std::printf("%-10s %-6s %-6s %2d %6.0f MB estimated %6.0f MB taken %5.2f\n", f.stack,
                    f.fenster ? "window" : "", f.sechzehn ? "16-bit" : "8-bit", f.bilder,
                    Mb(m.schaetzung), Mb(m.anstieg),
                    static_cast<double>(m.schaetzung) / static_cast<double>(m.anstieg));
    }
}
