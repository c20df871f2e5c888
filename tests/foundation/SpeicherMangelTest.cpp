/*
 * Checks how SpeicherMangelZeile turns a caught exception and a FadenGrenze reading into one line
 * for the user, or an empty string when the failure is neither a memory failure nor a thread-start
 * failure. The first test throws from a table of lambdas and pairs each throw with one of three
 * hand-made readings. The second writes a fake /proc and cgroup tree into a temporary directory,
 * lets FadenGrenzeAus build the reading from it and feeds that reading to SpeicherMangelZeile.
 * Each row runs under SCOPED_TRACE, so a failure names its row.
 */
#include "foundation/SpeicherMangel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// A std::bad_alloc with a text of its own, as the image's is.
struct MitText : std::bad_alloc {
    // Keeps the pointer only; each use here passes a string literal, which lives for the whole
    // program.
    explicit MitText(const char* t) : text(t) {}
    // The image row expects this text back with only its first letter raised and no prefix, while
    // a plain std::bad_alloc gets "Not enough memory: " followed by its what().
    const char* what() const noexcept override { return text; }
    const char* text;
};

}  // namespace

TEST(SpeicherMangel, MemoryAndThreadFailuresGiveOneLineOthersNone) {
    // Built at run time because the expected lines embed the standard library's own text for this
    // error code.
    const std::string eagain =
        std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "x")
            .what();
    const auto faden = [] {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                "x");
    };
    const auto tbbFaden = [] {
        throw std::runtime_error("pthread_create has failed: Resource temporarily unavailable");
    };
    // keine names no limit, adressraum only marks an address-space limit, and pids names the
    // cgroup's task limit. For the same thread failure these three give "Cannot start a thread
    // (...)", "Not enough memory: cannot start a thread (...)" and "Cannot start a thread: ... is
    // reached".
    const FadenGrenze keine{}, adressraum{"", true, std::nullopt},
        pids{"the control group's limit of 40 tasks (pids.max)", true, 0};
    struct Fall {
        const char* name;
        std::function<void()> wurf;
        FadenGrenze grenze;
        std::string zeile;
    } faelle[] = {
        {"image", [] { throw MitText("not enough memory for 3 x 3 pixels (1 MB)"); }, adressraum,
         "Not enough memory for 3 x 3 pixels (1 MB)"},
        {"plain", [] { throw std::bad_alloc(); }, keine, "Not enough memory: std::bad_alloc"},
        {"array", [] { throw std::bad_array_new_length(); }, keine,
         "Not enough memory: std::bad_array_new_length"},
        {"thread under an address-space limit", faden, adressraum,
         "Not enough memory: cannot start a thread (" + eagain + ")"},
        {"oneTBB thread under an address-space limit", tbbFaden, adressraum,
         "Not enough memory: cannot start a thread (pthread_create has failed: Resource "
         "temporarily unavailable)"},
        {"thread at a task limit", faden, pids,
         "Cannot start a thread: the control group's limit of 40 tasks (pids.max) is reached"},
        {"oneTBB thread at a task limit", tbbFaden, pids,
         "Cannot start a thread: the control group's limit of 40 tasks (pids.max) is reached"},
        {"thread, cause unknown", faden, keine, "Cannot start a thread (" + eagain + ")"},
        {"other error", [] { throw std::runtime_error("disk full"); }, pids, ""},
        {"other system error",
         [] { throw std::system_error(std::make_error_code(std::errc::permission_denied)); }, pids,
         ""},
        {"other system error naming pthread_create",
         [] {
             // A system_error whose text names pthread_create but whose code is not EAGAIN must
             // give no line, so that text alone does not make a thread failure, unlike the
             // runtime_error thrown by tbbFaden.
             throw std::system_error(std::make_error_code(std::errc::invalid_argument),
                                     "pthread_create has failed");
         },
         pids, ""},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        try {
            f.wurf();
            // Reached only if the lambda returned instead of throwing; every row is meant to
            // throw.
            ADD_FAILURE() << "no exception";
        } catch (const std::exception& e) {
            EXPECT_EQ(SpeicherMangelZeile(e, f.grenze), f.zeile);
        }
    }
}

// A thread that failed in the middle of a run is read when its failure is caught, after the
// run's threads have often ended: the limit closest to use still names itself when its room
// is below the threads a run starts; far from every limit the cause stays unknown.
TEST(SpeicherMangel, AThreadFailureNamesTheLimitClosestToUseAfterTheThreadsEnded) {
    brivel_test::TempDir dir;
    const fs::path proc = dir.path() / "proc", cg = dir.path() / "cgroup";
    const auto schreiben = [](const fs::path& datei, const std::string& text) {
        fs::create_directories(datei.parent_path());
        std::ofstream(datei) << text;
    };
    // User 1000 runs 7 threads now; the system 30 of 1000; the cgroup 20 of 64 tasks.
    schreiben(proc / "11" / "status", "Uid:\t1000\t1000\t1000\t1000\nThreads:\t7\n");
    schreiben(proc / "sys" / "kernel" / "threads-max", "1000\n");
    schreiben(proc / "loadavg", "0.1 0.1 0.1 1/30 9\n");
    schreiben(proc / "self" / "cgroup", "8:pids:/lauf\n");
    schreiben(cg / "pids" / "lauf" / "pids.max", "64\n");
    schreiben(cg / "pids" / "lauf" / "pids.current", "20\n");
    const std::system_error faden(std::make_error_code(std::errc::resource_unavailable_try_again),
                                  "x");
    const std::runtime_error tbbFaden(
        "pthread_create has failed: Resource temporarily unavailable");
    struct Fall {
        const char* name;
        std::optional<uint64_t> prozessGrenze;
        bool adressraum;
        uint64_t spanne;  // the threads a run starts
        std::string zeile;
    } faelle[] = {
        {"user limit with room for 3", 10, false, 17,
         "Cannot start a thread: the user's limit of 10 processes and threads (RLIMIT_NPROC) is "
         "reached"},
        {"the same under an address-space limit", 10, true, 17,
         "Cannot start a thread: the user's limit of 10 processes and threads (RLIMIT_NPROC) is "
         "reached"},
        {"the cgroup closest to use", 100, false, 50,
         "Cannot start a thread: the control group's limit of 64 tasks (pids.max) is reached"},
        {"far from every limit", 100, false, 17,
         "Cannot start a thread (" + std::string(faden.what()) + ")"},
        {"far from every limit, under an address-space limit", std::nullopt, true, 17,
         "Not enough memory: cannot start a thread (" + std::string(faden.what()) + ")"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        // In the first row, user 1000 has 7 threads under a limit of 10, so room 3 is below spanne
        // 17 and RLIMIT_NPROC is named. At spanne 50 with a limit of 100, the user has room 93,
        // the cgroup 64 - 20 = 44 and the system 1000 - 30 = 970, so only the cgroup falls short.
        // At spanne 17 all three have room and the cause stays unknown.
        const FadenGrenze g =
            FadenGrenzeAus(proc, cg, f.prozessGrenze, 1000, f.adressraum, f.spanne);
        EXPECT_EQ(SpeicherMangelZeile(faden, g), f.zeile);
        // oneTBB's failure gives the same line, with its own text where the cause is unknown.
        if (!g.erreicht.empty()) {
            EXPECT_EQ(SpeicherMangelZeile(tbbFaden, g), f.zeile);
        }
    }
}
