// Stacks on the sample series in a child process whose address space is limited: a run that
// cannot get its memory (or its threads) ends by itself with its result, never by a signal.
#include <gtest/gtest.h>
#include <oneapi/tbb/global_control.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/BrivelGlobals.h"
#include "foundation/BrivelHost.h"
#include "foundation/Protokoll.h"
#include "foundation/SpeicherMangel.h"
#include "foundation/Speicherbudget.h"
#include "foundation/SystemUtils.h"
#include "imaging/io/BildDatei.h"
#include "stacking/Collage00.h"
#include "stacking/FocusP148.h"
#include "stacking/FocusSimple1.h"
#include "stacking/FocusSimple2.h"
#include "support/HeadlessHost.h"
#include "support/KindTest.h"
#include "support/Laufzustand.h"
#include "support/StackNachName.h"
#include "support/TestSupport.h"
#include "workbench/Commander.h"

namespace fs = std::filesystem;
using brivel_test::TempDir;

namespace {

constexpr const char* kStackVar = "BRIVEL_KNAPP_STACK";
constexpr const char* kOrdnerVar = "BRIVEL_KNAPP_ORDNER";
constexpr const char* kArbeiterVar = "BRIVEL_KNAPP_ARBEITER";
constexpr const char* kMessenVar = "BRIVEL_KNAPP_MESSEN";
constexpr const char* kLogName = "knapp-log.txt";

struct Ausgang {
    bool vonSelbst = false;  // exited, not killed by a signal
    int code = -1;           // its exit code, or the signal
    std::string log;
};

// Runs the child case for stack over folder with arbeiter threads, the address space limited
// to mb MB (0: not limited); messen: the run's memory check refuses it and logs its need.
Ausgang KindLaufen(const std::string& stack, const fs::path& ordner, int arbeiter, int mb,
                   bool messen = false) {
    fs::remove(ordner / kLogName);
    brivel_test::KindAuftrag auftrag;
    auftrag.test = "KnapperSpeicherKind.Lauf";
    auftrag.umgebung = {std::string(kArbeiterVar) + "=" + std::to_string(arbeiter),
                        std::string(kMessenVar) + "=" + (messen ? "1" : "0"),
                        std::string(kStackVar) + "=" + stack,
                        std::string(kOrdnerVar) + "=" + ordner.string()};
    auftrag.adressraumMb = mb;
    auftrag.frist = std::chrono::minutes(4);
    const brivel_test::KindAusgang k = brivel_test::KindTestLaufen(auftrag);
    if (!k.beendet) ADD_FAILURE() << stack << " under " << mb << " MB did not end";
    Ausgang a;
    a.vonSelbst = k.vonSelbst;
    a.code = k.code;
    std::ifstream log(ordner / kLogName);
    a.log.assign(std::istreambuf_iterator<char>(log), {});
    return a;
}

// What the measuring child logged: the need its memory check was asked about and the address
// space the process held then (bytes); 0s when it logged none.
struct Bedarf {
    uint64_t bedarf = 0, adressraum = 0;
};
Bedarf BedarfLesen(const std::string& log) {
    Bedarf b;
    const size_t p = log.find("need: ");
    if (p != std::string::npos)
        std::sscanf(log.c_str() + p, "need: %llu address space: %llu",
                    reinterpret_cast<unsigned long long*>(&b.bedarf),
                    reinterpret_cast<unsigned long long*>(&b.adressraum));
    return b;
}

std::string Klein(std::string t) {
    std::transform(t.begin(), t.end(), t.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return t;
}

}  // namespace

// The child: one stack over the folder its parent names, the log written beside the images,
// then the process ends with the stack's result (0 = true, 1 = false). Skipped when run alone.
TEST(KnapperSpeicherKind, Lauf) {
    const char* stack = std::getenv(kStackVar);
    const char* ordner = std::getenv(kOrdnerVar);
    if (!stack || !ordner) GTEST_SKIP() << "the child of KnapperSpeicher's cases";
    brivel_test::LaufzustandZuruecksetzen();
    // The worker count is the test's, not the machine's.
    const char* arbeiter = std::getenv(kArbeiterVar);
    oneapi::tbb::global_control threads(oneapi::tbb::global_control::max_allowed_parallelism,
                                        arbeiter ? std::max(1, std::atoi(arbeiter)) : 2);
    if (const char* m = std::getenv(kMessenVar); m && std::string(m) == "1") {
        // The first need asked about, with the address space held then; the run is refused.
        SetSpeicherVerfuegbarLesen([] { return uint64_t{0}; });
        SetSpeicherBedarfBeobachter([gesehen = false](uint64_t bedarf) mutable {
            if (gesehen) return;
            gesehen = true;
            Protokoll("need: " + std::to_string(bedarf) +
                      " address space: " + std::to_string(ProzessStatusBytes("VmSize")));
        });
    } else {
        // Past the up-front memory check: the run itself meets the limit.
        SetSpeicherVerfuegbarLesen([] { return std::numeric_limits<uint64_t>::max(); });
    }
    HeadlessHost host;
    setBrivelHost(&host);
    gflag_StackShiftSI = true;
    gb_StackSchaerfe = 50;
    gb_StackStruktur = 50;
    gb_StackRauschRed = 40;
    const std::vector<std::string> files = brivel_test::SerienDateien(ordner);
    const std::string s = stack;
    int code = 1;
    try {
        bool ok = false;
        if (s == "S1") ok = FocusSimple1(files, ordner, "S1-S55a");
        if (s == "S2") ok = FocusSimple2(files, ordner, "S2-S55a");
        if (s == "P1") ok = FocusP148(files, ordner, false);
        // The series stacks leave their exceptions to the frame that runs them: here the
        // Commander's.
        if (s == "average" || s == "hdr" || s == "substack") {
            CommanderUmgebung env;
            ok = doAllCommands({s + " <" + std::string(ordner) + ">"}, true, env,
                               CommanderStandardOperationen());
        }
        // The collage runs from a button only: its run wrapper turns a memory failure into the
        // line, as here.
        if (s == "collage") {
            try {
                ok = Collage00(files, ordner, false);
            } catch (const std::exception& e) {
                const std::string zeile = SpeicherMangelZeile(e);
                if (zeile.empty()) throw;
                Protokollfettrot(zeile);
                ok = false;
            }
        }
        code = ok ? 0 : 1;
    } catch (const std::exception& e) {
        Protokoll(std::string("escaped: ") + e.what());
        code = 3;  // an exception left the stack
    }
    Protokoll("VmPeak: " + std::to_string(ProzessStatusBytes("VmPeak") >> 20) + " MB");
    std::ofstream(fs::path(ordner) / kLogName) << ProtokollRichEd().PlainText();
    setBrivelHost(nullptr);
    std::exit(code);
}

// Each stack (the focus stacks and the series stacks), with 2 and with 8 worker threads, under
// limits set from its own need (the estimate its memory check is asked about, workers
// included) above the address space it holds before the run: it ends by itself, failed or not;
// a failure says "not enough memory" (in any case) exactly once and never "Serious internal Error";
// the inputs still load in their size. Under half its need it fails; about 0.7 of it is where
// a run meets the limit in the middle of its series.
TEST(KnapperSpeicher, AStackUnderALimitedAddressSpaceEndsByItself) {
    BRIVEL_BEISPIELDATEN_NOETIG();
    const double anteile[] = {0.5, 0.7, 1.0};
    for (const int arbeiter : {2, 8}) {
        for (const char* stack : {"S1", "S2", "P1", "average", "hdr", "substack", "collage"}) {
            TempDir dir;
            const auto files = brivel_test::PcbKopieren(dir.path());
            const Ausgang m = KindLaufen(stack, dir.path(), arbeiter, 0, true);
            const Bedarf b = BedarfLesen(m.log);
            ASSERT_GT(b.bedarf, 0u) << stack << " asked no memory check\n" << m.log;
            ASSERT_GT(b.adressraum, 0u) << m.log;
            EXPECT_EQ(m.code, 1) << stack << " was not refused\n" << m.log;
            for (const double anteil : anteile) {
                const int mb = static_cast<int>(
                    (b.adressraum + static_cast<uint64_t>(anteil * b.bedarf)) >> 20);
                SCOPED_TRACE(std::string(stack) + ", " + std::to_string(arbeiter) +
                             " workers, under " + std::to_string(mb) + " MB (need " +
                             std::to_string(b.bedarf >> 20) + " MB above " +
                             std::to_string(b.adressraum >> 20) + " MB)");
                const Ausgang a = KindLaufen(stack, dir.path(), arbeiter, mb);
                ASSERT_TRUE(a.vonSelbst) << "killed by signal " << a.code << "\n" << a.log;
                EXPECT_TRUE(a.code == 0 || a.code == 1) << a.code << "\n" << a.log;
                EXPECT_EQ(a.log.find("Serious internal Error"), std::string::npos) << a.log;
                if (a.code == 1) {
                    EXPECT_EQ(brivel_test::Vorkommen(Klein(a.log), "not enough memory"), 1u) << a.log;
                }
                if (anteil == anteile[0]) {
                    EXPECT_EQ(a.code, 1) << a.log;
                }
                for (const auto& f : files) {
                    TIEBitmap bild;
                    std::string err;
                    ASSERT_TRUE(LoadImageFile(f, bild, err)) << err;
                    EXPECT_EQ(bild.Width(), 2048);
                    EXPECT_EQ(bild.Height(), 1536);
                }
            }
        }
    }
}
