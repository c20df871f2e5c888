/*
 * Drives FadenGrenzeAus against a fake proc and cgroup tree built in a fresh temporary folder for
 * each case, then checks the room left for new threads and the name of the limit that bounds it.
 * Each case writes its own files, and the loop then adds the same three process status files, so
 * the user's own thread count is the same in every case. The cases cover the cgroup layouts, the
 * user and system limits, clamping at zero, ties, and files that cannot be read.
 */
#include "foundation/FadenGrenze.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Creates the parent folders first, because case paths such as cgroup/a/b/pids.max reach several
// levels down inside an empty temporary folder.
void Schreiben(const fs::path& datei, const std::string& text) {
    fs::create_directories(datei.parent_path());
    std::ofstream(datei) << text;
}

}  // namespace

// A fake /proc and cgroup tree: the room is the least of every limit less its use (pids
// cgroups up the tree, v2, v2 under "unified" and v1; the user's threads; the system's); the
// limit with that room is named when it is below the span (the threads a run starts), on a
// tie the cgroup before the user before the system; "max", a missing or unreadable file is
// no limit.
TEST(FadenGrenze, ReadsTheRoomForThreadsAndNamesTheLimitClosestToUse) {
    using Dateien = std::vector<std::pair<std::string, std::string>>;
    // Expected name for the cases built on frei. Its threads-max is 1000 and its loadavg shows 30
    // threads in use, so the system's room is 1000 - 30 = 970.
    const std::string system = "the system's limit of 1000 threads (kernel.threads-max)";
    // frei has no proc/self/cgroup file, so only the user and system limits can apply to the cases
    // that use it.
    const Dateien frei = {{"proc/sys/kernel/threads-max", "1000\n"},
                          {"proc/loadavg", "0.1 0.1 0.1 1/30 9\n"}};
    // prozessGrenze is passed as the user's limit (nullopt means none) and spanne as the span.
    // raum is the expected room (nullopt means no limit was found). erreicht is the expected named
    // limit, or empty when none is named.
    struct Fall {
        const char* name;
        Dateien dateien;  // under the root: proc/..., cgroup/...
        std::optional<uint64_t> prozessGrenze;
        uint64_t spanne;
        std::optional<uint64_t> raum;
        std::string erreicht;
    } faelle[] = {
        {"v2 parent full",
         {{"proc/self/cgroup", "0::/a/b\n"},
          {"cgroup/a/pids.max", "40\n"},
          {"cgroup/a/pids.current", "40\n"},
          {"cgroup/a/b/pids.max", "max\n"},
          {"cgroup/a/b/pids.current", "3\n"}},
         std::nullopt,
         0,
         0,
         "the control group's limit of 40 tasks (pids.max)"},
        {"v1 parent full",
         {{"proc/self/cgroup", "5:pids:/a/b\n0::/\n"},
          {"cgroup/pids/a/pids.max", "12\n"},
          {"cgroup/pids/a/pids.current", "12\n"}},
         std::nullopt,
         0,
         0,
         "the control group's limit of 12 tasks (pids.max)"},
        {"v2 under unified, over its limit",
         {{"proc/self/cgroup", "0::/a\n1:name=systemd:/a\n"},
          {"cgroup/unified/a/pids.max", "10\n"},
          {"cgroup/unified/a/pids.current", "14\n"}},
         std::nullopt,
         0,
         0,
         "the control group's limit of 10 tasks (pids.max)"},
        {"own cgroup tighter than its parent",
         {{"proc/self/cgroup", "0::/a/b\n"},
          {"cgroup/a/pids.max", "40\n"},
          {"cgroup/a/pids.current", "20\n"},
          {"cgroup/a/b/pids.max", "10\n"},
          {"cgroup/a/b/pids.current", "3\n"}},
         std::nullopt,
         8,
         7,
         "the control group's limit of 10 tasks (pids.max)"},
        {"room at the span names none",
         {{"proc/self/cgroup", "0::/a/b\n"},
          {"cgroup/a/b/pids.max", "10\n"},
          {"cgroup/a/b/pids.current", "3\n"}},
         std::nullopt,
         7,
         7,
         ""},
        {"v2 unlimited, nothing else",
         {{"proc/self/cgroup", "0::/a/b\n"},
          {"cgroup/a/b/pids.max", "max\n"},
          {"cgroup/a/b/pids.current", "500\n"}},
         std::nullopt,
         100,
         std::nullopt,
         ""},
        {"user limit reached",
         {{"proc/self/cgroup", "0::/a/b\n"}},
         7,
         0,
         0,
         "the user's limit of 7 processes and threads (RLIMIT_NPROC)"},
        {"user limit with room", {{"proc/self/cgroup", "0::/a/b\n"}}, 9, 1, 2, ""},
        {"user limit closest to use", frei, 9, 16, 2,
         "the user's limit of 9 processes and threads (RLIMIT_NPROC)"},
        {"user limit over its use", frei, 5, 0, 0,
         "the user's limit of 5 processes and threads (RLIMIT_NPROC)"},
        {"system limit closest to use", frei, 100000, 1000, 970, system},
        {"system limit reached",
         {{"proc/sys/kernel/threads-max", "30"}, {"proc/loadavg", "0.1 0.1 0.1 2/30 9\n"}},
         std::nullopt,
         0,
         0,
         "the system's limit of 30 threads (kernel.threads-max)"},
        {"cgroup and user tied: the cgroup",
         {{"proc/self/cgroup", "0::/a\n"},
          {"cgroup/a/pids.max", "12\n"},
          {"cgroup/a/pids.current", "10\n"},
          {"proc/sys/kernel/threads-max", "1000\n"},
          {"proc/loadavg", "0.1 0.1 0.1 1/30 9\n"}},
         9,
         16,
         2,
         "the control group's limit of 12 tasks (pids.max)"},
        {"user tighter than the cgroup",
         {{"proc/self/cgroup", "0::/a\n"},
          {"cgroup/a/pids.max", "12\n"},
          {"cgroup/a/pids.current", "7\n"}},
         8,
         16,
         1,
         "the user's limit of 8 processes and threads (RLIMIT_NPROC)"},
        {"unreadable numbers",
         {{"proc/self/cgroup", "0::/a\n"},
          {"cgroup/a/pids.max", "12 13\n"},
          {"cgroup/a/pids.current", "7\n"},
          {"proc/sys/kernel/threads-max", "1000\n"},
          {"proc/loadavg", "0.1 0.1 0.1\n"}},
         std::nullopt,
         100,
         std::nullopt,
         ""},
        {"nothing readable", {}, std::nullopt, 100, std::nullopt, ""},
    };
    // Each case gets a new TempDir, so files written for one case cannot leak into the next.
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        brivel_test::TempDir dir;
        // Only proc is always created; cg exists only when a case writes cgroup files, so "nothing
        // readable" runs with no cgroup root at all.
        const fs::path proc = dir.path() / "proc", cg = dir.path() / "cgroup";
        fs::create_directories(proc);
        for (const auto& [datei, text] : f.dateien) Schreiben(dir.path() / datei, text);
        // Processes of user 1000 with 3 and 4 threads; one of another user.
        Schreiben(proc / "11" / "status", "Name:\tx\nUid:\t1000\t1000\t1000\t1000\nThreads:\t3\n");
        // This process counts toward user 1000 even though its other Uid fields are 0: "user limit
        // with room" expects 9 - (3 + 4) = 2.
        Schreiben(proc / "12" / "status", "Name:\ty\nUid:\t1000\t0\t0\t0\nThreads:\t4\n");
        // Another user's 50 threads must not count; with them included, "user limit with room"
        // would have no room left.
        Schreiben(proc / "13" / "status", "Name:\tz\nUid:\t0\t0\t0\t0\nThreads:\t50\n");
        // Worked case "own cgroup tighter than its parent": the parent has 40 - 20 = 20 left and
        // the own cgroup 10 - 3 = 7, so the room is 7. The span of 8 is above 7, so the own
        // cgroup's limit of 10 is named. In "room at the span names none" the span equals the
        // room, so nothing is named.
        const FadenGrenze g = FadenGrenzeAus(proc, cg, f.prozessGrenze, 1000, true, f.spanne);
        // Use above a limit clamps to 0 rather than wrapping: "user limit over its use" has 5 - 7
        // and "v2 under unified" has 10 - 14, and both expect 0.
        EXPECT_EQ(g.raum, f.raum);
        // In "cgroup and user tied" both rooms are 2 (12 - 10 and 9 - 7), and the cgroup is named.
        // In "unreadable numbers" pids.max holds two numbers and loadavg lacks its fourth field,
        // so no limit is found.
        EXPECT_EQ(g.erreicht, f.erreicht);
        EXPECT_TRUE(g.adressraumBegrenzt);
    }
}
