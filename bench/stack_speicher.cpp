// Not a timing benchmark: the memory estimate each stack checks before its first decode
// against the memory it really takes. Every stack runs once on copies of the pcb series
// (2048 x 1536 JPEGs), on the series as 16-bit TIFFs, and on the series scaled to 6000 x 4500 (27
// MP, written once as JPEGs into a temporary folder), each run in a fresh child process (this
// program again, "--lauf"), with alignment on where the stack has it. Per run: the estimate, the
// peak resident memory (VmHWM) and the peak less what the process held before the run (the part the
// estimate is for), and their ratio. With --gross-16-bit also on the scaled series as 16-bit TIFFs
// (up to about 5 GB a run). "run AS peak" is the growth of the address space (VmPeak less VmSize
// before the run), which an address-space limit meets. --einstellungen takes letters that change the runs' settings: f the
// window's run (no Commander: S2 hands its bands to the rework), b backups on, e 16-bit results,
// o no alignment.
//   bench_stack_speicher [--nur-pcb] [--gross-16-bit] [--einstellungen fbeo] [stack ...]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "StackSerie.h"
#include "foundation/BrivelGlobals.h"
#include "foundation/BrivelHost.h"
#include "foundation/Speicherbudget.h"
#include "foundation/SystemUtils.h"
#include "foundation/TThreadPool.h"
#include "imaging/io/BildDatei.h"
#include "support/HeadlessHost.h"
#include "support/StackNachName.h"

namespace fs = std::filesystem;

namespace {

const char* const kStacks[] = {"S1", "S2", "P1", "HDR", "average", "substack", "collage", "crop"};

std::vector<std::string> Dateien(const fs::path& dir) {
    return brivel_test::SerienDateien(dir, true);
}

// The child: one stack over the JPEGs in dir; prints "estimate peak before".
int Lauf(const std::string& stack, const fs::path& dir, const std::string& einstellungen) {
    HeadlessHost host;
    setBrivelHost(&host);
    auto mit = [&](char c) { return einstellungen.find(c) != std::string::npos; };
    flagb_commander = !mit('f');
    gflag_StackShiftSI = gflag_StackScaleSE = !mit('o');
    gflag_StackScaleSI = false;
    gflag_AutomaticBackup = mit('b');
    gflag_DateTimeFiles = false;
    gflag_16BitRGB = mit('e');
    gb_FocusSubStackSize = 5;
    gb_FocusSubStackOverlap = 2;
    const std::vector<std::string> files = Dateien(dir);
    // The workers first: their room is a term of its own, beside the images' estimate.
    for (int i = 0; i < 40 && TParallel::ArbeiterPlatz() > 0; ++i) TParallel::ArbeiterStarten();
    uint64_t schaetzung = 0;
    SetSpeicherBedarfBeobachter([&](uint64_t b) { schaetzung = b; });
    const uint64_t vorher = ProzessStatusBytes("VmRSS");
    const uint64_t adressraumVorher = ProzessStatusBytes("VmSize");
    const bool ok = brivel_test::StackNachNameLaufen(stack, files, dir.string());
    std::printf("%llu %llu %llu %d %llu %llu\n", static_cast<unsigned long long>(schaetzung),
                static_cast<unsigned long long>(ProzessStatusBytes("VmHWM")),
                static_cast<unsigned long long>(vorher), ok ? 1 : 0,
                static_cast<unsigned long long>(ProzessStatusBytes("VmPeak")),
                static_cast<unsigned long long>(adressraumVorher));
    setBrivelHost(nullptr);
    return 0;
}

// The pcb series as 16-bit ZIP TIFFs of w x h.
void Sechzehn(const fs::path& dir, int w = 2048, int h = 1536) {
    fs::create_directories(dir);
    for (const fs::path& p : stackbench::Inputs()) {
        TIEBitmap b;
        std::string err;
        if (!LoadImageFile(p, b, err)) std::fprintf(stderr, "%s\n", err.c_str());
        if (w != b.Width() || h != b.Height()) b.Resample(w, h, TResampleFilter::Bilinear);
        b.SetPixelFormat(ie48RGB);
        fs::path ziel = dir / p.filename();
        ziel.replace_extension(".tif");
        if (!SaveImageFile(ziel, b, err)) std::fprintf(stderr, "%s\n", err.c_str());
    }
}

// The pcb series scaled to w x h, as JPEGs of quality 95.
void Skaliert(const fs::path& dir, int w, int h) {
    fs::create_directories(dir);
    for (const fs::path& p : stackbench::Inputs()) {
        TIEBitmap b;
        std::string err;
        if (!LoadImageFile(p, b, err)) std::fprintf(stderr, "%s\n", err.c_str());
        b.Resample(w, h, TResampleFilter::Bilinear);
        SaveOptions opt;
        opt.jpegQuality = 95;
        if (!SaveImageFile(dir / p.filename(), b, err, opt))
            std::fprintf(stderr, "%s\n", err.c_str());
    }
}

// Runs stack in a child over a fresh copy of quelle; false when the child failed.
bool Messen(const std::string& stack, const fs::path& quelle, const fs::path& arbeit,
            const std::string& einstellungen, unsigned long long werte[6]) {
    fs::remove_all(arbeit);
    fs::create_directories(arbeit);
    for (const auto& e : fs::directory_iterator(quelle)) {
        fs::copy_file(e.path(), arbeit / e.path().filename());
        fs::permissions(arbeit / e.path().filename(),
                        fs::perms::owner_read | fs::perms::owner_write);
    }
    int rohr[2];
    if (::pipe(rohr) != 0) return false;
    const pid_t kind = ::fork();
    if (kind == 0) {
        ::dup2(rohr[1], 1);
        ::close(rohr[0]);
        // Keeps a run that goes wrong from taking the machine.
        struct rlimit r {};
        r.rlim_cur = r.rlim_max = uint64_t{16} << 30;
        ::setrlimit(RLIMIT_AS, &r);
        ::execl("/proc/self/exe", "bench_stack_speicher", "--lauf", stack.c_str(), arbeit.c_str(),
                einstellungen.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(rohr[1]);
    std::string aus;
    char buf[512];
    for (ssize_t n; (n = ::read(rohr[0], buf, sizeof buf)) > 0;)
        aus.append(buf, static_cast<size_t>(n));
    ::close(rohr[0]);
    int status = 0;
    ::waitpid(kind, &status, 0);
    fs::remove_all(arbeit);
    const size_t zeile = aus.rfind('\n', aus.size() >= 2 ? aus.size() - 2 : 0);
    const std::string letzte = zeile == std::string::npos ? aus : aus.substr(zeile + 1);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
           std::sscanf(letzte.c_str(), "%llu %llu %llu %llu %llu %llu", &werte[0], &werte[1],
                       &werte[2], &werte[3], &werte[4], &werte[5]) == 6;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--lauf") == 0) return Lauf(argv[2], argv[3], argv[4]);
    bool nurPcb = false, gross16 = false;
    std::string einstellungen;
    std::vector<std::string> stacks;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--einstellungen") == 0 && i + 1 < argc)
            einstellungen = argv[++i];
        else if (std::strcmp(argv[i], "--nur-pcb") == 0)
            nurPcb = true;
        else if (std::strcmp(argv[i], "--gross-16-bit") == 0)
            gross16 = true;
        else
            stacks.push_back(argv[i]);
    }
    if (stacks.empty()) stacks.assign(std::begin(kStacks), std::end(kStacks));

    const fs::path tmp =
        fs::temp_directory_path() / ("brivel_speicher_" + std::to_string(::getpid()));
    const fs::path pcb = tmp / "pcb", pcb16 = tmp / "pcb16", gross = tmp / "pcb27",
                   arbeit = tmp / "lauf";
    fs::create_directories(pcb);
    for (const fs::path& p : stackbench::Inputs()) fs::copy_file(p, pcb / p.filename());
    struct Groesse {
        const char* name;
        fs::path dir;
    };
    Sechzehn(pcb16);
    std::vector<Groesse> groessen{{"2048x1536", pcb}, {"16-bit", pcb16}};
    if (!nurPcb) {
        Skaliert(gross, 6000, 4500);
        groessen.push_back({"6000x4500", gross});
    }
    if (gross16) {
        Sechzehn(tmp / "pcb27_16", 6000, 4500);
        groessen.push_back({"27MP 16b", tmp / "pcb27_16"});
    }
    std::printf("%-10s %-10s %10s %10s %10s %7s %12s\n", "size", "stack", "estimate", "peak RSS",
                "run peak", "ratio", "run AS peak");
    for (const Groesse& g : groessen)
        for (const std::string& s : stacks) {
            unsigned long long w[6] = {};
            if (!Messen(s, g.dir, arbeit, einstellungen, w)) {
                std::printf("%-10s %-10s  (the run did not finish)\n", g.name, s.c_str());
                continue;
            }
            const double mb = 1024.0 * 1024.0;
            const double lauf = static_cast<double>(w[1] - w[2]);
            const double adressraum = static_cast<double>(w[4] - std::min(w[4], w[5]));
            std::printf("%-10s %-10s %8.0f MB %7.0f MB %7.0f MB %7.2f %9.0f MB%s\n", g.name,
                        s.c_str(), static_cast<double>(w[0]) / mb, static_cast<double>(w[1]) / mb,
                        lauf / mb, static_cast<double>(w[0]) / lauf, adressraum / mb,
                        w[3] ? "" : "  (run returned false)");
            std::fflush(stdout);
        }
    fs::remove_all(tmp);
    return 0;
}
