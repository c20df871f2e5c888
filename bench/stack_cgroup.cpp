// Not a timing benchmark: runs in a memory cgroup (v1), as in a container or a systemd slice.
//  1. What starting the workers holds resident: VmRSS, VmSize and the group's usage before and
//     after TParallel::ArbeiterStarten with 7 and 31 workers, each in a fresh child in a group of
//     its own.
//  2. The smallest group each stack runs in on the pcb series (2048 x 1536 JPEGs) with a
//     parallelism of 8 (the caller and 7 workers, the workers not yet started, as the
//     Commander and the core's runs meet them), the memory check on and off (off: the
//     reading replaced by "no bound", so neither the run's check nor the loads' refuse): a
//     binary search over the group's limit (swap counted too), each probe a fresh
//     child over a fresh copy of the series in a fresh group. A probe runs when the stack
//     returns true; it fails when the check refuses it, the stack returns false, or the kernel
//     kills it. Settings as the window's run (no Commander: S2 hands its bands to the rework),
//     alignment on, no backups.
//   bench_stack_cgroup [--schritt MB] [stack ...]     (stacks: S1 S2 P1 average by default)
#include <oneapi/tbb/global_control.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "StackSerie.h"
#include "foundation/BrivelGlobals.h"
#include "foundation/BrivelHost.h"
#include "foundation/Protokoll.h"
#include "foundation/Speicherbudget.h"
#include "foundation/SystemUtils.h"
#include "foundation/TThreadPool.h"
#include "support/HeadlessHost.h"
#include "support/SpeicherGruppe.h"
#include "support/StackNachName.h"

namespace fs = std::filesystem;

namespace {

constexpr int kArbeiter = 8;  // the parallelism limit: the caller and 7 workers

uint64_t GruppeBelegt(const fs::path& gruppe) {
    std::ifstream f(gruppe / "memory.usage_in_bytes");
    uint64_t n = 0;
    f >> n;
    return n;
}

bool Beitreten(const fs::path& gruppe) {
    std::ofstream f(gruppe / "cgroup.procs");
    f << ::getpid() << std::flush;
    return static_cast<bool>(f);
}

// Child: starts the workers of a limit of n + 1; prints the growth of VmRSS, VmSize and the
// group's usage in bytes.
int ArbeiterMessen(int n, const fs::path& gruppe) {
    if (!Beitreten(gruppe)) return 2;
    oneapi::tbb::global_control grenze(oneapi::tbb::global_control::max_allowed_parallelism, n + 1);
    const uint64_t rss = ProzessStatusBytes("VmRSS"), vm = ProzessStatusBytes("VmSize"),
                   cg = GruppeBelegt(gruppe);
    for (int i = 0; i < 40 && TParallel::ArbeiterPlatz() > 0; ++i) TParallel::ArbeiterStarten();
    if (TParallel::ArbeiterPlatz() > 0) return 3;
    std::printf("%llu %llu %llu\n",
                static_cast<unsigned long long>(ProzessStatusBytes("VmRSS") - rss),
                static_cast<unsigned long long>(ProzessStatusBytes("VmSize") - vm),
                static_cast<unsigned long long>(GruppeBelegt(gruppe) - cg));
    return 0;
}

// Child: one stack over dir in the group; 0 when it returned true, 2 when the memory check
// refused it, 1 otherwise.
int Lauf(const std::string& stack, const fs::path& dir, bool pruefen, const fs::path& gruppe) {
    if (!Beitreten(gruppe)) return 4;
    HeadlessHost host;
    setBrivelHost(&host);
    oneapi::tbb::global_control grenze(oneapi::tbb::global_control::max_allowed_parallelism,
                                       kArbeiter);
    if (!pruefen) SetSpeicherVerfuegbarLesen([] { return UINT64_MAX; });
    flagb_commander = false;
    gflag_StackShiftSI = gflag_StackScaleSE = true;
    gflag_StackScaleSI = false;
    gflag_AutomaticBackup = false;
    gflag_DateTimeFiles = false;
    gb_FocusSubStackSize = 5;
    gb_FocusSubStackOverlap = 2;
    const std::vector<std::string> files = brivel_test::SerienDateien(dir);
    const bool ok = brivel_test::StackNachNameLaufen(stack, files, dir.string());
    const bool abgewiesen = ProtokollRichEd().PlainText().find(
                                "Not enough memory for this series") != std::string::npos;
    setBrivelHost(nullptr);
    std::fflush(stdout);
    ::_exit(ok ? 0 : abgewiesen ? 2 : 1);
}

// Runs this program again with args; its exit code, or 128 + the signal that ended it.
int Kind(const std::vector<std::string>& args, std::string* aus = nullptr) {
    int rohr[2];
    if (::pipe(rohr) != 0) return -1;
    const pid_t kind = ::fork();
    if (kind == 0) {
        ::dup2(rohr[1], 1);
        ::close(rohr[0]);
        std::vector<char*> argv{const_cast<char*>("bench_stack_cgroup")};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv("/proc/self/exe", argv.data());
        ::_exit(127);
    }
    ::close(rohr[1]);
    std::string text;
    char buf[512];
    for (ssize_t n; (n = ::read(rohr[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<size_t>(n));
    ::close(rohr[0]);
    int status = 0;
    ::waitpid(kind, &status, 0);
    if (aus) *aus = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

const char* Ausgang(int code) {
    switch (code) {
        case 0:
            return "ran";
        case 1:
            return "failed";
        case 2:
            return "refused";
        case 128 + 9:
            return "killed";
        default:
            return "other";
    }
}

// One probe: stack over a fresh copy of the series in a fresh group limited to mb MB.
int Probe(const std::string& stack, bool pruefen, int mb, const fs::path& arbeit) {
    fs::remove_all(arbeit);
    fs::create_directories(arbeit);
    for (const fs::path& p : stackbench::Inputs()) {
        fs::copy_file(p, arbeit / p.filename());
        fs::permissions(arbeit / p.filename(), fs::perms::owner_read | fs::perms::owner_write);
    }
    brivel_test::SpeicherGruppe gruppe("brivel_bench");
    if (!gruppe.Da() || !gruppe.Grenze(static_cast<uint64_t>(mb) << 20)) return -1;
    const int code =
        Kind({"--lauf", stack, arbeit.string(), pruefen ? "1" : "0", gruppe.Pfad().string()});
    fs::remove_all(arbeit);
    return code;
}

// The smallest limit in MB (a multiple of schritt) stack runs in; 0 when not even in hoch.
int Kleinste(const std::string& stack, bool pruefen, int schritt, const fs::path& arbeit) {
    int hoch = 2048, tief = 0;  // runs in hoch; tief: not known to run
    int code = Probe(stack, pruefen, hoch, arbeit);
    if (code != 0) return 0;
    while (hoch - tief > schritt) {
        const int mitte = (tief + (hoch - tief) / 2) / schritt * schritt;
        if (mitte <= tief) break;
        code = Probe(stack, pruefen, mitte, arbeit);
        std::printf("    %-8s check %-3s %5d MB: %s\n", stack.c_str(), pruefen ? "on" : "off",
                    mitte, Ausgang(code));
        std::fflush(stdout);
        (code == 0 ? hoch : tief) = mitte;
    }
    return hoch;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--arbeiter") == 0)
        return ArbeiterMessen(std::atoi(argv[2]), argv[3]);
    if (argc == 6 && std::strcmp(argv[1], "--lauf") == 0)
        return Lauf(argv[2], argv[3], std::string(argv[4]) == "1", argv[5]);
    int schritt = 4;
    std::vector<std::string> stacks;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--schritt") == 0 && i + 1 < argc)
            schritt = std::max(1, std::atoi(argv[++i]));
        else
            stacks.push_back(argv[i]);
    }
    if (stacks.empty()) stacks = {"S1", "S2", "P1", "average"};
    {
        brivel_test::SpeicherGruppe probe("brivel_bench");
        if (!probe.Da()) {
            std::printf("no memory cgroup: %s\n", probe.Grund().c_str());
            return 1;
        }
    }

    std::printf("starting the workers (MB): %8s %8s %8s %14s\n", "VmRSS", "VmSize", "cgroup",
                "cgroup/worker");
    for (const int n : {7, 31}) {
        brivel_test::SpeicherGruppe gruppe("brivel_bench");
        std::string aus;
        const int code = Kind({"--arbeiter", std::to_string(n), gruppe.Pfad().string()}, &aus);
        unsigned long long rss = 0, vm = 0, cg = 0;
        if (code != 0 || std::sscanf(aus.c_str(), "%llu %llu %llu", &rss, &vm, &cg) != 3) {
            std::printf("%2d workers: the child failed (%d)\n", n, code);
            continue;
        }
        const double mb = 1048576.0;
        std::printf("%2d workers               %8.2f %8.1f %8.2f %11.0f KB\n", n, rss / mb, vm / mb,
                    cg / mb, cg / 1024.0 / n);
    }
    std::fflush(stdout);

    const fs::path arbeit =
        fs::temp_directory_path() / ("brivel_cgroup_" + std::to_string(::getpid()));
    struct Zeile {
        std::string stack;
        int an, aus;
    };
    std::vector<Zeile> zeilen;
    for (const std::string& s : stacks) {
        const int an = Kleinste(s, true, schritt, arbeit);
        const int aus = Kleinste(s, false, schritt, arbeit);
        zeilen.push_back({s, an, aus});
    }
    std::printf(
        "\nsmallest memory cgroup on pcb, parallelism %d, workers not yet started (MB, "
        "step %d)\n",
        kArbeiter, schritt);
    std::printf("%-8s %9s %9s %7s\n", "stack", "check on", "check off", "ratio");
    for (const Zeile& z : zeilen)
        std::printf("%-8s %9d %9d %7.2f\n", z.stack.c_str(), z.an, z.aus,
                    z.aus ? static_cast<double>(z.an) / z.aus : 0.0);
    fs::remove_all(arbeit);
    return 0;
}
