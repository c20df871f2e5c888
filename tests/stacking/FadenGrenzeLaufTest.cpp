// Stacks on the sample series in a child process whose threads are limited (the user's process
// limit, a control group's task limit) with eight workers asked for: the run ends by itself,
// with its result (the workers capped to the room) or with the one line that names the limit,
// never by a signal.
#include <gtest/gtest.h>
#include <oneapi/tbb/global_control.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "foundation/BrivelGlobals.h"
#include "foundation/BrivelHost.h"
#include "foundation/Protokoll.h"
#include "foundation/ProcDateien.h"
#include "support/HeadlessHost.h"
#include "support/KindTest.h"
#include "support/Laufzustand.h"
#include "support/StackNachName.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using brivel_test::TempDir;

namespace {

constexpr const char* kStackVar = "BRIVEL_FADEN_STACK";
constexpr const char* kOrdnerVar = "BRIVEL_FADEN_ORDNER";
constexpr const char* kLogName = "faden-log.txt";
constexpr int kArbeiter = 8;

// How a child ran: how it ended, what it logged.
struct Lauf {
    brivel_test::KindAusgang ausgang;
    std::string log;
};

// Runs stack over a fresh copy of the series in a child set up by auftrag (its limits, user
// and cgroup); the copy is made the child's user's.
Lauf KindLaufen(const std::string& stack, brivel_test::KindAuftrag auftrag) {
    TempDir dir;
    brivel_test::PcbKopieren(dir.path());
    if (auftrag.nutzer != 0) {
        (void)::chown(dir.path().c_str(), auftrag.nutzer, auftrag.gruppe);
        for (const auto& e : fs::directory_iterator(dir.path()))
            (void)::chown(e.path().c_str(), auftrag.nutzer, auftrag.gruppe);
    }
    auftrag.test = "FadenGrenzeLaufKind.Lauf";
    auftrag.umgebung = {std::string(kStackVar) + "=" + stack,
                        std::string(kOrdnerVar) + "=" + dir.path().string(),
                        "HOME=" + dir.path().string()};
    auftrag.ausgabe = dir.path() / "kind-ausgabe.txt";
    auftrag.frist = std::chrono::minutes(4);
    Lauf l;
    l.ausgang = brivel_test::KindTestLaufen(auftrag);
    std::ifstream log(dir.path() / kLogName);
    l.log.assign(std::istreambuf_iterator<char>(log), {});
    return l;
}

// The child's workers and threads at its end, as it logged them ("workers: 3 threads: 5").
std::string Faeden(const std::string& log) {
    const size_t p = log.find("workers: ");
    return p == std::string::npos ? "none logged" : log.substr(p, log.find('\n', p) - p);
}

// Each stack under each limit: it ends by itself, with a result or with exactly the line that
// names the limit (other processes of the user or the machine may take room at any time, so
// which of the two is not fixed). grenzeText(wert) is the
// limit's name in the line; setzen(wert, auftrag) sets it up for the child.
template <class Setzen, class Text>
void LaeufeUnterGrenzen(const std::string& art, const std::vector<int>& werte, Setzen setzen,
                        Text grenzeText) {
    for (const std::string stack : {"S1", "P1", "crop"}) {
        for (const int wert : werte) {
            SCOPED_TRACE(stack + " under " + art + " " + std::to_string(wert));
            brivel_test::KindAuftrag auftrag;
            setzen(wert, auftrag);
            const Lauf l = KindLaufen(stack, auftrag);
            ASSERT_TRUE(l.ausgang.beendet) << "did not end";
            ASSERT_TRUE(l.ausgang.vonSelbst) << "ended by signal " << l.ausgang.code;
            // Other processes of the user (nobody may be shared with the rest of the machine)
            // can fill a small limit before the child starts: the limit refuses the program
            // itself, and there is no run to judge.
            if (l.ausgang.code == 126) continue;
            // A test program in a folder closed to other users cannot be started as nobody.
            if (l.ausgang.code == 127 && auftrag.nutzer != 0)
                GTEST_SKIP() << "the child cannot be started as its user from this folder";
            ASSERT_LT(l.ausgang.code, 125) << "the child could not be set up or started";
            const std::string zeile = "Cannot start a thread: " + grenzeText(wert) + " is reached";
            std::cout << stack << " under " << art << " " << wert << ": "
                      << (l.ausgang.code == 0 ? "result" : "no result") << ", " << Faeden(l.log)
                      << std::endl;
            if (l.ausgang.code == 0) {
                EXPECT_EQ(brivel_test::Vorkommen(l.log, "Cannot start a thread"), 0u) << l.log;
            } else {
                EXPECT_EQ(l.ausgang.code, 1) << l.log;
                EXPECT_EQ(brivel_test::Vorkommen(l.log, "Cannot start a thread"), 1u) << l.log;
                EXPECT_EQ(brivel_test::Vorkommen(l.log, zeile), 1u) << l.log;
                EXPECT_EQ(brivel_test::Vorkommen(l.log, "ot enough memory"), 0u) << l.log;
            }
        }
    }
}

}  // namespace

// The child: one stack over the folder its parent names with eight workers asked for, the log
// written beside the images with the workers and threads it had at its end; then the process
// ends with the stack's result (0 = true, 1 = false, 3: an exception left it). Skipped when
// run alone.
TEST(FadenGrenzeLaufKind, Lauf) {
    const char* stack = std::getenv(kStackVar);
    const char* ordner = std::getenv(kOrdnerVar);
    if (!stack || !ordner) GTEST_SKIP() << "the child of FadenGrenzeLauf's cases";
    brivel_test::LaufzustandZuruecksetzen();
    // The worker count is the test's, not the machine's.
    oneapi::tbb::global_control threads(oneapi::tbb::global_control::max_allowed_parallelism,
                                        kArbeiter + 1);
    HeadlessHost host;
    setBrivelHost(&host);
    gflag_StackShiftSI = true;
    gb_StackSchaerfe = 50;
    gb_StackStruktur = 50;
    gb_StackRauschRed = 40;
    const std::vector<std::string> files = brivel_test::SerienDateien(ordner);
    int code = 1;
    try {
        code = brivel_test::StackNachNameLaufen(stack, files, ordner) ? 0 : 1;
    } catch (const std::exception& e) {
        Protokoll(std::string("escaped: ") + e.what());
        code = 3;
    }
    const std::string faeden =
        std::to_string(ProcDatei::EintragAus("/proc/self/status", "Threads").value_or(0));
    // oneTBB's limit less the caller: 0 where the run found no room for a worker.
    const size_t grenze = oneapi::tbb::global_control::active_value(
        oneapi::tbb::global_control::max_allowed_parallelism);
    Protokoll("workers: " + std::to_string(grenze - 1) + " threads: " + faeden);
    std::ofstream(fs::path(ordner) / kLogName) << ProtokollRichEd().PlainText();
    setBrivelHost(nullptr);
    std::exit(code);
}

// The user's process limit (it does not bind root: the child runs as nobody, whose only
// threads are its own).
TEST(FadenGrenzeLauf, StacksUnderTheUsersProcessLimitEndByThemselves) {
    BRIVEL_BEISPIELDATEN_NOETIG();
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: the child runs as the user nobody under RLIMIT_NPROC";
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody) GTEST_SKIP() << "no user nobody to run the child as";
    const unsigned uid = nobody->pw_uid, gid = nobody->pw_gid;
    LaeufeUnterGrenzen(
        "RLIMIT_NPROC", {2, 12, 20, 28},
        [&](int wert, brivel_test::KindAuftrag& a) {
            a.prozessGrenze = wert;
            a.nutzer = uid;
            a.gruppe = gid;
        },
        [](int wert) {
            return "the user's limit of " + std::to_string(wert) +
                   " processes and threads (RLIMIT_NPROC)";
        });
}

// A control group's task limit (pids.max): a cgroup of the test's own, v1 or v2.
TEST(FadenGrenzeLauf, StacksUnderAControlGroupsTaskLimitEndByThemselves) {
    BRIVEL_BEISPIELDATEN_NOETIG();
    const std::string name = "brivel-faden-" + std::to_string(::getpid());
    fs::path cgroup;
    std::error_code ec;
    if (fs::is_directory("/sys/fs/cgroup/pids", ec))
        cgroup = fs::path("/sys/fs/cgroup/pids") / name;
    else if (fs::exists("/sys/fs/cgroup/cgroup.controllers", ec))
        cgroup = fs::path("/sys/fs/cgroup") / name;
    if (cgroup.empty() || !fs::create_directory(cgroup, ec))
        GTEST_SKIP() << "no pids cgroup can be made here (" << cgroup << ")";
    struct Weg {
        fs::path p;
        // The kernel may still count a task of the child just reaped.
        ~Weg() {
            for (int i = 0; i < 100 && ::rmdir(p.c_str()) != 0 && errno == EBUSY; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    } weg{cgroup};
    if (!fs::exists(cgroup / "pids.max", ec))
        GTEST_SKIP() << "the pids controller is not enabled for " << cgroup;
    LaeufeUnterGrenzen(
        "pids.max", {2, 12, 20, 28},
        [&](int wert, brivel_test::KindAuftrag& a) {
            std::ofstream(cgroup / "pids.max") << wert << "\n";
            a.cgroup = cgroup;
        },
        [](int wert) {
            return "the control group's limit of " + std::to_string(wert) + " tasks (pids.max)";
        });
}
