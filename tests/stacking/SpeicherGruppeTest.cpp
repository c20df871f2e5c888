// A stack in a memory cgroup (a container, a systemd slice): the group bounds what the run
// holds resident, not the address space its worker threads reserve, so a group somewhat above
// the run's peak lets it in, and it completes there. The run is a child process that joins a
// group of its own; skipped where no group can be made.
#include <gtest/gtest.h>
#include <oneapi/tbb/global_control.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/BrivelGlobals.h"
#include "foundation/BrivelHost.h"
#include "foundation/Protokoll.h"
#include "foundation/TThreadPool.h"
#include "support/HeadlessHost.h"
#include "support/KindTest.h"
#include "support/Laufzustand.h"
#include "support/SpeicherGruppe.h"
#include "support/StackNachName.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using brivel_test::TempDir;

namespace {

constexpr const char* kGruppeVar = "BRIVEL_GRUPPE";
constexpr const char* kOrdnerVar = "BRIVEL_GRUPPE_ORDNER";
constexpr const char* kLogName = "gruppe-log.txt";
constexpr int kParallel = 8;  // the caller and 7 workers, none started before the run

struct Ausgang {
    brivel_test::KindAusgang kind;
    std::string log;
};

// S1 over a fresh copy of the series, in a child that joins gruppe.
Ausgang S1InGruppe(const brivel_test::SpeicherGruppe& gruppe) {
    TempDir dir;
    brivel_test::PcbKopieren(dir.path());
    brivel_test::KindAuftrag auftrag;
    auftrag.test = "SpeicherGruppeKind.S1";
    auftrag.umgebung = {std::string(kGruppeVar) + "=" + gruppe.Pfad().string(),
                        std::string(kOrdnerVar) + "=" + dir.path().string()};
    auftrag.frist = std::chrono::minutes(3);
    Ausgang a;
    a.kind = brivel_test::KindTestLaufen(auftrag);
    std::ifstream log(dir.path() / kLogName);
    a.log.assign(std::istreambuf_iterator<char>(log), {});
    return a;
}

}  // namespace

// The child: joins the group its parent names, then S1 over the folder with the window's
// settings; the log is written beside the images; exits with 0 when the stack returned true.
// Skipped when run alone.
TEST(SpeicherGruppeKind, S1) {
    const char* gruppe = std::getenv(kGruppeVar);
    const char* ordner = std::getenv(kOrdnerVar);
    if (!gruppe || !ordner) GTEST_SKIP() << "the child of SpeicherGruppe's cases";
    {
        std::ofstream procs(fs::path(gruppe) / "cgroup.procs");
        procs << ::getpid() << std::flush;
        if (!procs) std::exit(4);
    }
    brivel_test::LaufzustandZuruecksetzen();
    oneapi::tbb::global_control threads(oneapi::tbb::global_control::max_allowed_parallelism,
                                        kParallel);
    if (TParallel::ArbeiterPlatz() == 0) std::exit(5);  // the workers must not run yet
    HeadlessHost host;
    setBrivelHost(&host);
    flagb_commander = false;
    gflag_StackShiftSI = true;
    const std::vector<std::string> files = brivel_test::SerienDateien(ordner);
    const bool ok = brivel_test::StackNachNameLaufen("S1", files, ordner);
    std::ofstream(fs::path(ordner) / kLogName) << ProtokollRichEd().PlainText();
    setBrivelHost(nullptr);
    std::exit(ok ? 0 : 1);
}

// S1 on the sample series with 7 workers not yet started, first in a group without a limit
// (its peak), then in one limited to 1.6 times that peak (swap counted too): the memory check
// lets it in (the workers' 540 MB of address space is no part of its need there) and it
// completes, neither refused nor killed. 1.6: the estimate the check holds may be up to 1.6
// times the run's rise (SpeicherSchaetzung's bound), and the rise is below the peak.
TEST(SpeicherGruppe, S1RunsInAGroupAboveItsPeakWithItsWorkersNotYetStarted) {
    BRIVEL_BEISPIELDATEN_NOETIG();
    uint64_t spitze = 0;
    {
        brivel_test::SpeicherGruppe frei("brivel_spitze");
        if (!frei.Da()) GTEST_SKIP() << "no memory cgroup can be made: " << frei.Grund();
        const Ausgang a = S1InGruppe(frei);
        ASSERT_TRUE(a.kind.beendet && a.kind.vonSelbst && a.kind.code == 0)
            << "without a limit: " << a.kind.code << "\n"
            << a.log;
        spitze = frei.Spitze();
    }
    ASSERT_GT(spitze, uint64_t{16} << 20);
    brivel_test::SpeicherGruppe knapp("brivel_knapp");
    ASSERT_TRUE(knapp.Da()) << knapp.Grund();
    const uint64_t grenze = spitze * 8 / 5;
    ASSERT_TRUE(knapp.Grenze(grenze));
    std::printf("S1: peak %llu MB in a group without a limit; limit %llu MB\n",
                static_cast<unsigned long long>(spitze >> 20),
                static_cast<unsigned long long>(grenze >> 20));
    const Ausgang a = S1InGruppe(knapp);
    ASSERT_TRUE(a.kind.beendet);
    EXPECT_TRUE(a.kind.vonSelbst) << "killed by signal " << a.kind.code << "\n" << a.log;
    EXPECT_EQ(a.log.find("Not enough memory"), std::string::npos) << a.log;
    EXPECT_EQ(a.kind.code, 0) << a.log;
    EXPECT_EQ(knapp.OomKills(), 0u);
}
