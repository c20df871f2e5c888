#include "foundation/Speicherbudget.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "foundation/Protokoll.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using brivel_test::TempDir;

namespace {

constexpr uint64_t kKB = 1024, kMB = uint64_t{1} << 20, kGB = uint64_t{1} << 30;

// A /proc and a /sys/fs/cgroup built from files: path below the root -> content.
struct Wurzeln {
    TempDir dir;
    fs::path proc() const { return dir.path() / "proc"; }
    fs::path cgroup() const { return dir.path() / "cgroup"; }
    void Datei(const fs::path& pfad, const std::string& inhalt) {
        fs::create_directories(pfad.parent_path());
        std::ofstream(pfad, std::ios::binary) << inhalt;
    }
    uint64_t Lesen(std::optional<uint64_t> grenze = std::nullopt) const {
        return SpeicherGrenzenAus(proc(), cgroup(), grenze).Kleinste();
    }
};

const std::string kMeminfo =
    "MemTotal:       16000000 kB\n"
    "MemFree:         1000000 kB\n"
    "MemAvailable:    8000000 kB\n"
    "SwapTotal:       2000000 kB\n"
    "SwapFree:        1000000 kB\n";

}  // namespace

// The system's room is MemAvailable + SwapFree; an address-space limit counts less what the
// process already maps; lines that do not parse give no bound, and nothing readable none at all.
TEST(SpeicherbudgetTest, MeminfoAndTheAddressSpaceLimit) {
    {
        Wurzeln w;
        EXPECT_EQ(w.Lesen(), UINT64_MAX);
        w.Datei(w.proc() / "meminfo", kMeminfo);
        EXPECT_EQ(w.Lesen(), 9000000 * kKB);
        w.Datei(w.proc() / "self" / "status",
                "Name:\tx\nVmPeak:\t 9999999 kB\nVmSize:\t  500000 kB\n");
        EXPECT_EQ(w.Lesen(4 * kGB), 4 * kGB - 500000 * kKB);
        EXPECT_EQ(w.Lesen(100 * kGB), 9000000 * kKB);  // the system is the lesser bound
        EXPECT_EQ(w.Lesen(400000 * kKB), 0u);          // already beyond the limit
    }
    struct Fall {
        const char* name;
        std::string meminfo;
        uint64_t erwartet;
    };
    for (const Fall& f : {
             Fall{"no swap line", "MemAvailable: 300 kB\n", 300 * kKB},
             Fall{"no MemAvailable", "MemFree: 300 kB\nSwapFree: 5 kB\n", UINT64_MAX},
             Fall{"garbage value", "MemAvailable: lots kB\n", UINT64_MAX},
             Fall{"a longer key first", "MemAvailableX: 1 kB\nMemAvailable: 7 kB\n", 7 * kKB},
             Fall{"overflowing value", "MemAvailable: 99999999999999999999999 kB\n", UINT64_MAX},
             Fall{"empty file", "", UINT64_MAX},
         }) {
        SCOPED_TRACE(f.name);
        Wurzeln w;
        w.Datei(w.proc() / "meminfo", f.meminfo);
        EXPECT_EQ(w.Lesen(), f.erwartet);
    }
}

// cgroup v2 and v1: the process's group from /proc/self/cgroup, its limit less its usage (the
// page cache counted as free), the tightest of it and the groups above it; "max" and missing
// files give no bound.
TEST(SpeicherbudgetTest, CgroupLimitsOfTheProcessAndItsParents) {
    struct Fall {
        const char* name;
        std::string proc_cgroup;
        std::map<std::string, std::string> dateien;  // below the cgroup root
        uint64_t erwartet;
    };
    const uint64_t frei = 9000000 * kKB;  // meminfo's bound
    for (const Fall& f : {
             Fall{"v2 limit",
                  "0::/app/run\n",
                  {{"app/run/memory.max", "2147483648\n"},
                   {"app/run/memory.current", "1073741824\n"}},
                  kGB},
             Fall{"v2 page cache counts as free",
                  "0::/app/run\n",
                  {{"app/run/memory.max", "2147483648\n"},
                   {"app/run/memory.current", "1073741824\n"},
                   {"app/run/memory.stat", "anon 1\nactive_file 1048576\ninactive_file 2097152\n"}},
                  kGB + 3 * (uint64_t{1} << 20)},
             Fall{"v2 max is no limit",
                  "0::/app/run\n",
                  {{"app/run/memory.max", "max\n"}, {"app/run/memory.current", "1073741824\n"}},
                  frei},
             Fall{"v2 limit on the parent",
                  "0::/app/run\n",
                  {{"app/run/memory.max", "max\n"},
                   {"app/run/memory.current", "1\n"},
                   {"app/memory.max", "1073741824\n"},
                   {"app/memory.current", "536870912\n"}},
                  kGB / 2},
             Fall{"v2 hybrid under unified",
                  "0::/s\n",
                  {{"unified/s/memory.max", "1073741824\n"}, {"unified/s/memory.current", "0\n"}},
                  kGB},
             Fall{"v2 usage above the limit",
                  "0::/s\n",
                  {{"s/memory.max", "1000\n"}, {"s/memory.current", "5000\n"}},
                  0},
             Fall{"v2 garbage",
                  "0::/s\n",
                  {{"s/memory.max", "12ab\n"}, {"s/memory.current", "0\n"}},
                  frei},
             Fall{"v2 only a limit, no usage", "0::/s\n", {{"s/memory.max", "1000\n"}}, frei},
             Fall{"v1 memory controller",
                  "12:cpu,cpuacct:/x\n4:memory:/docker/c1\n0::/\n",
                  {{"memory/docker/c1/memory.limit_in_bytes", "3221225472\n"},
                   {"memory/docker/c1/memory.usage_in_bytes", "1073741824\n"},
                   {"memory/docker/c1/memory.stat",
                    "cache 9\nactive_file 5\ntotal_active_file 536870912\n"
                    "total_inactive_file 536870912\n"}},
                  3 * kGB},
             Fall{"v1 unlimited",
                  "4:memory:/c\n",
                  {{"memory/c/memory.limit_in_bytes", "9223372036854771712\n"},
                   {"memory/c/memory.usage_in_bytes", "1073741824\n"}},
                  frei},
             Fall{"v1 path of another namespace: the mount's root",
                  "4:memory:/host/path\n",
                  {{"memory/memory.limit_in_bytes", "2147483648\n"},
                   {"memory/memory.usage_in_bytes", "1073741824\n"}},
                  kGB},
             Fall{"no cgroup file lines that parse",
                  "garbage\n::\n",
                  {{"memory.max", "1\n"}, {"memory.current", "0\n"}},
                  frei},
         }) {
        SCOPED_TRACE(f.name);
        Wurzeln w;
        w.Datei(w.proc() / "meminfo", kMeminfo);
        w.Datei(w.proc() / "self" / "cgroup", f.proc_cgroup);
        for (const auto& [pfad, inhalt] : f.dateien) w.Datei(w.cgroup() / pfad, inhalt);
        EXPECT_EQ(w.Lesen(), f.erwartet);
    }
}

// A run's check on built readings: what the run holds resident (bedarf) counts against every
// bound; the room of the workers still to start (nurAdressraum) and the other threads' stacks
// (128 MB) count against an address-space limit only, never against the system's or a
// cgroup's. 540 MB is the room of 7 workers not yet started.
TEST(SpeicherbudgetTest, TheWorkersRoomCountsAgainstAnAddressSpaceLimitOnly) {
    constexpr uint64_t kArbeiter = 540 * kMB;
    const std::map<std::string, std::string> v1Gruppe = {
        {"memory/box/memory.limit_in_bytes", std::to_string(350 * kMB) + "\n"},
        {"memory/box/memory.usage_in_bytes", std::to_string(40 * kMB) + "\n"}};
    const std::map<std::string, std::string> v2Gruppe = {
        {"box/memory.max", std::to_string(350 * kMB) + "\n"},
        {"box/memory.current", std::to_string(40 * kMB) + "\n"}};
    struct Fall {
        const char* name;
        std::string procCgroup;
        std::map<std::string, std::string> gruppe;  // below the cgroup root
        std::optional<uint64_t> adressraum;         // the limit; VmSize is 500 MB
        uint64_t bedarf, nurAdressraum;
        bool reicht;
        std::string text;  // the refusal's figures, or the room left when it fits
    };
    const uint64_t vm = 500 * kMB;
    for (const Fall& f : {
             Fall{"v1 cgroup: the workers' room is not held against it", "4:memory:/box\n",
                  v1Gruppe, std::nullopt, 130 * kMB, kArbeiter, true, "180 MB left"},
             Fall{"v1 cgroup: the need is", "4:memory:/box\n", v1Gruppe, std::nullopt, 320 * kMB,
                  kArbeiter, false, "about 320 MB needed, 310 MB available"},
             Fall{"v2 cgroup: the workers' room is not held against it", "0::/box\n", v2Gruppe,
                  std::nullopt, 310 * kMB, kArbeiter, true, "0 MB left"},
             Fall{"no limit but the system's",
                  "0::/\n",
                  {},
                  std::nullopt,
                  130 * kMB,
                  kArbeiter,
                  true,
                  "8.4 GB left"},
             Fall{"the system's room",
                  "0::/\n",
                  {},
                  std::nullopt,
                  9 * kGB,
                  0,
                  false,
                  "about 9.0 GB needed, 8.5 GB available"},
             Fall{"address-space limit: the workers' room and the threads' stacks are held "
                  "against it",
                  "0::/\n",
                  {},
                  vm + 700 * kMB,
                  130 * kMB,
                  kArbeiter,
                  false,
                  "about 798 MB needed, 700 MB available"},
             Fall{"address-space limit with room for them",
                  "0::/\n",
                  {},
                  vm + 800 * kMB,
                  130 * kMB,
                  kArbeiter,
                  true,
                  "2 MB left"},
             Fall{"cgroup and address-space limit: each holds its part", "4:memory:/box\n",
                  v1Gruppe, vm + 1000 * kMB, 300 * kMB, kArbeiter, true, "10 MB left"},
             Fall{"cgroup and address-space limit: the address space refuses", "4:memory:/box\n",
                  v1Gruppe, vm + 900 * kMB, 300 * kMB, 480 * kMB, false,
                  "about 908 MB needed, 900 MB available"},
             Fall{"cgroup and address-space limit: the cgroup refuses first", "4:memory:/box\n",
                  v1Gruppe, vm + 100 * kMB, 320 * kMB, kArbeiter, false,
                  "about 320 MB needed, 310 MB available"},
         }) {
        SCOPED_TRACE(f.name);
        Wurzeln w;
        w.Datei(w.proc() / "meminfo", kMeminfo);
        w.Datei(w.proc() / "self" / "status", "VmSize:\t  512000 kB\n");
        w.Datei(w.proc() / "self" / "cgroup", f.procCgroup);
        for (const auto& [pfad, inhalt] : f.gruppe) w.Datei(w.cgroup() / pfad, inhalt);
        const SpeicherGrenzen g = SpeicherGrenzenAus(w.proc(), w.cgroup(), f.adressraum);
        const SpeicherBefund b = SpeicherBefinden(g, f.bedarf, f.nurAdressraum);
        EXPECT_EQ(b.reicht, f.reicht);
        if (b.reicht)
            EXPECT_EQ(SpeicherText(b.rest, false) + " left", f.text);
        else
            EXPECT_EQ(SpeicherFehlerText("x", b.noetig, b.verfuegbar),
                      "Not enough memory for x: " + f.text);
    }
}

TEST(SpeicherbudgetTest, TheReadingCanBeReplacedAndRestored) {
    SetSpeicherVerfuegbarLesen([] { return uint64_t{1234}; });
    EXPECT_EQ(SpeicherVerfuegbar(), 1234u);
    SetSpeicherVerfuegbarLesen({});
    EXPECT_GT(SpeicherVerfuegbar(), uint64_t{1} << 20);  // this machine's own reading
}

namespace {

// A reading of frei bytes that counts how often it is taken.
struct ZaehlendeLesung {
    int lesungen = 0;
    uint64_t frei;
    explicit ZaehlendeLesung(uint64_t f) : frei(f) {
        SetSpeicherVerfuegbarLesen([this] {
            ++lesungen;
            return frei;
        });
    }
    ~ZaehlendeLesung() { SetSpeicherVerfuegbarLesen({}); }
};

// The clock of the kept reading, standing still until the test moves it on.
struct StehendeUhr {
    std::chrono::steady_clock::time_point jetzt{};
    StehendeUhr() {
        SetSpeicherLesungUhr([this] { return jetzt; });
    }
    ~StehendeUhr() { SetSpeicherLesungUhr({}); }
};

}  // namespace

// Small needs are held against the last reading while it is fresh and holds them many times
// over, each taking its share (a run's checked need too); a need above 64 MB, a reading used
// up or grown old reads anew, and a need beyond a new reading is refused with it.
TEST(SpeicherbudgetTest, SmallNeedsAreHeldAgainstARecentReading) {
    StehendeUhr uhr;
    ZaehlendeLesung z(4 * kGB);
    uint64_t verfuegbar = 0;
    struct Schritt {
        const char* was;
        uint64_t frei;                    // what a new reading finds
        std::chrono::milliseconds alter;  // the clock moved on before the step
        uint64_t bedarf;
        int lesungenDanach;
        uint64_t verfuegbar;
    };
    using ms = std::chrono::milliseconds;
    for (const Schritt& s : {
             Schritt{"no reading kept yet", 4 * kGB, ms(0), kMB, 1, 4 * kGB},
             Schritt{"the kept reading", 4 * kGB, ms(0), kMB, 1, 4 * kGB - kMB},
             // The kept rest holds 16 times the need: only the cap makes it read.
             Schritt{"just above 64 MB", 4 * kGB, ms(0), 64 * kMB + 1, 2, 4 * kGB},
             Schritt{"64 MB", 4 * kGB, ms(0), 64 * kMB, 2, 4 * kGB - 64 * kMB - 1},
             Schritt{"a large need", kGB, ms(0), 100 * kMB, 3, kGB},
             Schritt{"kept rest below 16 times the need", kGB, ms(0), 60 * kMB, 4, kGB},
             Schritt{"kept rest still 16 times the need", kGB, ms(0), 60 * kMB, 4, kGB - 60 * kMB},
             Schritt{"used up by what was let through", kGB, ms(0), 60 * kMB, 5, kGB},
             Schritt{"a reading of 250 ms", kGB, ms(250), kMB, 5, kGB - 60 * kMB},
             Schritt{"a reading grown old", kGB, ms(1), kMB, 6, kGB},
         }) {
        SCOPED_TRACE(s.was);
        z.frei = s.frei;
        uhr.jetzt += s.alter;
        EXPECT_TRUE(SpeicherReichtFuer(s.bedarf, verfuegbar));
        EXPECT_EQ(z.lesungen, s.lesungenDanach);
        EXPECT_EQ(verfuegbar, s.verfuegbar);
    }

    // A run's need checked before its loads leaves them the rest.
    ASSERT_TRUE(SpeicherPruefen(900 * kMB, "this series"));
    EXPECT_EQ(z.lesungen, 7);
    EXPECT_TRUE(SpeicherReichtFuer(10 * kMB, verfuegbar));
    EXPECT_EQ(z.lesungen, 8);

    ZaehlendeLesung knapp(10 * kMB);
    EXPECT_TRUE(SpeicherReichtFuer(kMB, verfuegbar));
    EXPECT_FALSE(SpeicherReichtFuer(12 * kMB, verfuegbar));
    EXPECT_EQ(verfuegbar, 10 * kMB);
    EXPECT_EQ(knapp.lesungen, 2);
}

// A child of a fork, or a process whose address-space limit changed, reads anew.
TEST(SpeicherbudgetTest, AReadingIsNotKeptAcrossAForkOrANewAddressSpaceLimit) {
    StehendeUhr uhr;  // the reading never ages here
    ZaehlendeLesung z(kGB);
    uint64_t verfuegbar = 0;
    ASSERT_TRUE(SpeicherReichtFuer(kMB, verfuegbar));
    ASSERT_EQ(z.lesungen, 1);
    const pid_t kind = ::fork();
    ASSERT_GE(kind, 0);
    if (kind == 0) {
        if (!SpeicherReichtFuer(kMB, verfuegbar) || z.lesungen != 2) ::_exit(11);
        struct rlimit r {};
        if (::getrlimit(RLIMIT_AS, &r) != 0) ::_exit(10);
        r.rlim_cur = uint64_t{64} << 30;
        if (r.rlim_max != RLIM_INFINITY && r.rlim_cur > r.rlim_max) r.rlim_cur = r.rlim_max - 1;
        if (::setrlimit(RLIMIT_AS, &r) != 0) ::_exit(10);
        if (!SpeicherReichtFuer(kMB, verfuegbar) || z.lesungen != 3) ::_exit(12);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(kind, &status, 0), kind);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A run's check under an address-space limit keeps room for the stacks of its other threads
// and its workers still to start (a replaced reading stands for that limit's room too);
// without a limit the need alone counts. Each load's check keeps none.
TEST(SpeicherbudgetTest, UnderAnAddressSpaceLimitARunAlsoNeedsRoomForItsThreadsStacks) {
    SetSpeicherVerfuegbarLesen([] { return kGB; });
    const uint64_t bedarf = kGB - 64 * kMB;
    const auto pruefen = [&] {
        ProtokollRichEd().Clear();
        return SpeicherPruefen(bedarf, "this series", 540 * kMB);
    };
    EXPECT_TRUE(pruefen());
    const pid_t kind = ::fork();
    ASSERT_GE(kind, 0);
    if (kind == 0) {
        struct rlimit r {};
        if (::getrlimit(RLIMIT_AS, &r) != 0) ::_exit(10);
        r.rlim_cur = uint64_t{64} << 30;
        if (r.rlim_max != RLIM_INFINITY && r.rlim_cur > r.rlim_max) r.rlim_cur = r.rlim_max - 1;
        if (::setrlimit(RLIMIT_AS, &r) != 0) ::_exit(10);
        if (pruefen()) ::_exit(11);
        if (ProtokollRichEd().PlainText().find("about 1.6 GB needed, 1.0 GB available") ==
            std::string::npos)
            ::_exit(12);
        uint64_t verfuegbar = 0;
        if (!SpeicherReichtFuer(bedarf, verfuegbar)) ::_exit(13);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(kind, &status, 0), kind);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    SetSpeicherVerfuegbarLesen({});
}

TEST(SpeicherbudgetTest, Texts) {
    EXPECT_EQ(SpeicherText(0), "0 MB");
    EXPECT_EQ(SpeicherText(1), "1 MB");
    EXPECT_EQ(SpeicherText(850 * (uint64_t{1} << 20)), "850 MB");
    EXPECT_EQ(SpeicherText(kGB), "1.0 GB");
    EXPECT_EQ(SpeicherText(19 * kGB + kGB * 3 / 10), "19.3 GB");
    EXPECT_EQ(SpeicherText(8 * kGB - 1), "8.0 GB");
    EXPECT_EQ(SpeicherText(8 * kGB - 1, false), "7.9 GB");
    EXPECT_EQ(SpeicherText(20000, false), "0 MB");
    // A refusal's figures differ where they are told as they differ: to the hundredth of a GB
    // where the tenths read alike, the need rounded up and the room down.
    struct Fall {
        uint64_t bedarf, verfuegbar;
        const char* text;
    };
    for (const Fall& f : {
             Fall{193 * kGB / 10, 78 * kGB / 10 + 1, "19.3 GB needed, 7.8 GB available"},
             Fall{7 * kGB / 2 + 20 * kMB, 7 * kGB / 2 + 5 * kMB,
                  "3.52 GB needed, 3.50 GB available"},
             Fall{7 * kGB / 2 + 3 * kMB, 7 * kGB / 2 + 2 * kMB,
                  "3.51 GB needed, 3.50 GB available"},
             Fall{10 * kGB + 30 * kMB, 10 * kGB + 10 * kMB, "10.03 GB needed, 10.00 GB available"},
             Fall{kGB + 1, kGB - 1, "1.0 GB needed, 1023 MB available"},
             Fall{900 * kMB + 1, 900 * kMB, "901 MB needed, 900 MB available"},
         }) {
        SCOPED_TRACE(f.text);
        EXPECT_EQ(SpeicherFehlerText("this series", f.bedarf, f.verfuegbar),
                  std::string("Not enough memory for this series: about ") + f.text);
    }
}
