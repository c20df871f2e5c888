// Not a benchmark: runs S1, S2 and P1 on copies of the pcb series (8 and 16-bit results, with
// and without alignment) and prints, per run, the space the run reserves against the bytes it
// added to its folder (every file's size rounded up to 4 KiB, after less before), and each
// rewritten input's new size against its old one.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "StackSerie.h"
#include "foundation/BrivelGlobals.h"
#include "foundation/BrivelHost.h"
#include "stacking/FocusP148.h"
#include "stacking/FocusSimple1.h"
#include "stacking/FocusSimple2.h"
#include "stacking/Speicherplatz.h"
#include "support/HeadlessHost.h"

namespace fs = std::filesystem;

namespace {

uint64_t Belegt(const fs::path& dir) {
    uint64_t summe = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) summe += (e.file_size() + 4095) / 4096 * 4096;
    return summe;
}

}  // namespace

int main() {
    HeadlessHost host;
    setBrivelHost(&host);
    uint64_t bedarf = 0;
    setPlatzBedarfBeobachter([&](uint64_t b) { bedarf = b; });
    std::printf("%-4s %-6s %-9s %12s %12s %7s\n", "run", "bits", "alignment", "estimate",
                "written", "ratio");
    for (bool align : {false, true})
        for (bool sechzehn : {false, true})
            for (const char* stack : {"S1", "S2", "P1"}) {
                stackbench::Series s(std::string("platz_") + stack);
                std::map<std::string, uint64_t> alt;
                for (const std::string& f : s.files) {
                    fs::permissions(f, fs::perms::owner_read | fs::perms::owner_write);
                    alt[f] = fs::file_size(f);
                }
                gflag_StackScaleSE = align;
                gflag_StackScaleSI = false;
                gflag_StackShiftSI = align;
                gflag_AutomaticBackup = gflag_DateTimeFiles = false;
                gflag_16BitRGB = sechzehn;
                flagb_abbruch = false;
                flagb_commander = true;
                const uint64_t vorher = Belegt(s.dir);
                const std::string st = stack;
                bool ok = false;
                if (st == "S1") ok = FocusSimple1(s.files, s.dir.string(), "S1-S55a");
                if (st == "S2") ok = FocusSimple2(s.files, s.dir.string(), "S2-S55a");
                if (st == "P1") ok = FocusP148(s.files, s.dir.string(), false);
                const uint64_t zuwachs = Belegt(s.dir) - vorher;
                std::printf("%-4s %-6s %-9s %12llu %12llu %7.2f%s\n", stack, sechzehn ? "16" : "8",
                            align ? "shift+SE" : "none", static_cast<unsigned long long>(bedarf),
                            static_cast<unsigned long long>(zuwachs),
                            static_cast<double>(bedarf) / static_cast<double>(zuwachs),
                            ok ? "" : "  (run failed)");
                if (align && !sechzehn && st == "S1")
                    for (const std::string& f : s.files)
                        std::printf("     rewrite %s: %llu -> %llu (%.3f)\n",
                                    fs::path(f).filename().c_str(),
                                    static_cast<unsigned long long>(alt[f]),
                                    static_cast<unsigned long long>(fs::file_size(f)),
                                    static_cast<double>(fs::file_size(f)) /
                                        static_cast<double>(alt[f]));
                std::fflush(stdout);
            }
    setPlatzBedarfBeobachter(nullptr);
    setBrivelHost(nullptr);
    return 0;
}
