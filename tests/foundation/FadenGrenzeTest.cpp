#include "foundation/FadenGrenze.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

void Schreiben(const fs::path& datei, const std::string& text) {
    fs::create_directories(datei.parent_path());
    std::ofstream(datei) << text;
}

}  // namespace

// A fake /proc and cgroup tree: the limit that is reached is named, the first of cgroup, user
// and system; a limit with room left, "max" or a missing file names none.
TEST(FadenGrenze, NamesTheThreadLimitThatIsReached) {
    struct Fall {
        const char* name;
        std::string cgroupZeile;          // /proc/self/cgroup
        std::string pidsMax, pidsBelegt;  // in the parent of the process's cgroup ("": none)
        std::optional<uint64_t> prozessGrenze;
        std::string threadsMax, loadavg;
        std::string erreicht;
    } faelle[] = {
        {"v2 parent full", "0::/a/b\n", "40", "40", std::nullopt, "1000", "0.1 0.1 0.1 1/30 9\n",
         "the control group's limit of 40 tasks (pids.max)"},
        {"v1 parent full", "5:pids:/a/b\n0::/\n", "12", "12", std::nullopt, "", "",
         "the control group's limit of 12 tasks (pids.max)"},
        {"v2 room left", "0::/a/b\n", "40", "39", std::nullopt, "1000", "0.1 0.1 0.1 1/30 9\n", ""},
        {"v2 unlimited", "0::/a/b\n", "max", "500", std::nullopt, "", "", ""},
        {"user limit reached", "0::/a/b\n", "", "", 7, "", "",
         "the user's limit of 7 processes and threads (RLIMIT_NPROC)"},
        {"user limit with room", "0::/a/b\n", "", "", 8, "", "", ""},
        {"system limit reached", "0::/\n", "", "", std::nullopt, "30", "0.1 0.1 0.1 2/30 9\n",
         "the system's limit of 30 threads (kernel.threads-max)"},
        {"nothing readable", "", "", "", std::nullopt, "", "", ""},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        brivel_test::TempDir dir;
        const fs::path proc = dir.path() / "proc", cg = dir.path() / "cgroup";
        Schreiben(proc / "self" / "cgroup", f.cgroupZeile);
        // Processes of user 1000 with 3 and 4 threads; one of another user.
        Schreiben(proc / "11" / "status", "Name:\tx\nUid:\t1000\t1000\t1000\t1000\nThreads:\t3\n");
        Schreiben(proc / "12" / "status", "Name:\ty\nUid:\t1000\t0\t0\t0\nThreads:\t4\n");
        Schreiben(proc / "13" / "status", "Name:\tz\nUid:\t0\t0\t0\t0\nThreads:\t50\n");
        if (!f.threadsMax.empty()) Schreiben(proc / "sys" / "kernel" / "threads-max", f.threadsMax);
        if (!f.loadavg.empty()) Schreiben(proc / "loadavg", f.loadavg);
        const bool v1 = f.cgroupZeile.find(":pids:") != std::string::npos;
        const fs::path eltern = (v1 ? cg / "pids" : cg) / "a";
        if (!f.pidsMax.empty()) {
            Schreiben(eltern / "pids.max", f.pidsMax + "\n");
            Schreiben(eltern / "pids.current", f.pidsBelegt + "\n");
            Schreiben(eltern / "b" / "pids.max", "max\n");
            Schreiben(eltern / "b" / "pids.current", "3\n");
        }
        const FadenGrenze g = FadenGrenzeAus(proc, cg, f.prozessGrenze, 1000, true);
        EXPECT_EQ(g.erreicht, f.erreicht);
        EXPECT_TRUE(g.adressraumBegrenzt);
    }
}
