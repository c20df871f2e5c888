// Not a benchmark: first the growth of JPEG rewrites by quality (what Speicherplatz's JPEG
// bound rests on), then S1, S2 and P1 on copies of the pcb series (8 and 16-bit results, with
// and without alignment): per run the space the run reserves against the bytes it added to its
// folder (every file's size rounded up to 4 KiB, after less before), and for one run each
// rewritten input's new size against its old one.
#include <turbojpeg.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "StackSerie.h"
#include "foundation/BrivelGlobals.h"
#include "foundation/BrivelHost.h"
#include "imaging/align/Verschieben.h"
#include "imaging/io/BildNeuSchreiben.h"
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

// An 8-bit image as JPEG bytes at quality q (TurboJPEG, as cameras and other programs write).
std::vector<unsigned char> Jpeg(const TIEBitmap& b, int q, int samp, int flags) {
    tjhandle h = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long n = 0;
    tjCompress2(h, b.ScanLine(0), b.Width(), b.RowLen(), b.Height(), TJPF_BGR, &out, &n, samp, q,
                flags);
    std::vector<unsigned char> v(out, out + n);
    tjFree(out);
    tjDestroy(h);
    return v;
}

// New size over old of rewriting file shifted by (dx, dy), as the alignment does.
double Umschreiben(const fs::path& datei, int dx, int dy) {
    const uint64_t alt = fs::file_size(datei);
    TIEBitmap b;
    BildDateiStand stand;
    std::string err;
    if (!BildDateiLaden(datei, b, stand, err)) return 0;
    BitmapVerschiebenAS(b, dx, dy);
    if (!BildDateiNeuSchreiben(stand, b, err)) return 0;
    return static_cast<double>(fs::file_size(datei)) / static_cast<double>(alt);
}

// Rewrites of JPEGs made by TurboJPEG at each quality (baseline and progressive, 4:2:0 and
// 4:4:4) from the pcb frames, shifted by one pixel and by (7, 5): the largest new / old ratio
// per estimated quality, and the ratios of the camera's own files.
void JpegUmschreibungen() {
    const fs::path dir =
        fs::temp_directory_path() / ("brivel_platz_jpeg_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path d = dir / "x.jpg";
    auto neuLegen = [&](const std::vector<unsigned char>& v) {
        fs::remove(d);
        std::ofstream(d, std::ios::binary)
            .write(reinterpret_cast<const char*>(v.data()), static_cast<long>(v.size()));
    };
    auto qualitaet = [&] {
        std::vector<uint8_t> bytes(fs::file_size(d));
        std::ifstream(d, std::ios::binary)
            .read(reinterpret_cast<char*>(bytes.data()), static_cast<long>(bytes.size()));
        return JpegQualitaetSchaetzen(bytes.data(), bytes.size());
    };
    std::printf("\nJPEG rewrite / original, shifted by (1, 0) and (7, 5)\n");
    std::map<int, double> hoechst;  // by estimated quality
    double kameraLo = 9, kameraHi = 0;
    for (const fs::path& pcb : stackbench::Inputs()) {
        TIEBitmap b;
        std::string err;
        LoadImageFile(pcb, b, err);
        for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{7, 5}}) {
            fs::remove(d);
            fs::copy_file(pcb, d);
            fs::permissions(d, fs::perms::owner_read | fs::perms::owner_write);
            const int q = qualitaet();
            const double r = Umschreiben(d, dx, dy);
            kameraLo = std::min(kameraLo, r);
            kameraHi = std::max(kameraHi, r);
            hoechst[q] = std::max(hoechst[q], r);
            for (int samp : {TJSAMP_420, TJSAMP_444})
                for (int flags : {TJFLAG_ACCURATEDCT, TJFLAG_PROGRESSIVE})
                    for (int q : {50, 60, 70, 75, 80, 85, 88, 90, 92, 94, 95, 96, 97, 98, 99, 100}) {
                        neuLegen(Jpeg(b, q, samp, flags));
                        const int geschaetzt = qualitaet();
                        hoechst[geschaetzt] = std::max(hoechst[geschaetzt], Umschreiben(d, dx, dy));
                    }
        }
    }
    std::printf("  camera files (pcb): %.3f .. %.3f\n  estimated quality: largest ratio\n",
                kameraLo, kameraHi);
    for (const auto& [q, r] : hoechst) std::printf("    %3d: %.3f\n", q, r);
    fs::remove_all(dir);
}

}  // namespace

int main() {
    JpegUmschreibungen();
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
