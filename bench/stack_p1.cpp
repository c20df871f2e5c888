// Whole-pipeline timing of the pyramid stack P1 on the pcb series (7 frames, and the series
// repeated four times), beside two references measured in the same run:
//   floor (a): decoding the seven inputs one after another plus one write of one 24-bit
//              2048 x 1536 ZIP TIFF with libtiff's plain single-threaded writer;
//   floor (b): decoding plus one write of each file a P1 run writes, in the same formats
//              and compression, with our own writer;
// and the simple stack S1 for its ratio to floor (a). Run one benchmark per process
// (--benchmark_filter) to read its peak memory.
#include <benchmark/benchmark.h>

#include <tiffio.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "StackSerie.h"
#include "foundation/BrivelGlobals.h"
#include "foundation/BrivelHost.h"
#include "imaging/io/BildDatei.h"
#include "imaging/io/BildMetadaten.h"
#include "stacking/FocusP148.h"
#include "stacking/FocusSimple1.h"
#include "support/HeadlessHost.h"

namespace fs = std::filesystem;

namespace {

using stackbench::Inputs;
using stackbench::PeakMB;

// Copies of the series, `wiederholt` times over (distinct names, in series order).
struct Series {
    fs::path dir;
    std::vector<std::string> files;
    explicit Series(int wiederholt) {
        dir = fs::temp_directory_path() / ("brivel_bench_p1_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (int r = 0; r < wiederholt; ++r)
            for (const auto& p : Inputs()) {
                const fs::path ziel = dir / (std::to_string(r) + "_" + p.filename().string());
                fs::copy_file(p, ziel);
                files.push_back(ziel.string());
            }
    }
    // BRIVEL_BENCH_KEEP names a folder that receives the run's files (to compare outputs).
    ~Series() {
        if (const char* keep = std::getenv("BRIVEL_BENCH_KEEP")) {
            std::error_code ec;
            fs::copy(dir, keep, fs::copy_options::recursive | fs::copy_options::overwrite_existing,
                     ec);
        }
        fs::remove_all(dir);
    }
};

void Parameter() {
    gflag_StackScaleSE = gflag_StackScaleSI = gflag_StackShiftSI = false;
    gflag_AutomaticBackup = gflag_DateTimeFiles = gflag_16BitRGB = false;
    gb_StackSchaerfe = 50;
    gb_StackStruktur = 50;
    gb_StackRauschRed = 40;
    flagb_abbruch = false;
}

void RunP1(benchmark::State& state, int wiederholt) {
    HeadlessHost host;
    setBrivelHost(&host);
    std::unique_ptr<Series> s = std::make_unique<Series>(wiederholt);
    Parameter();
    stackbench::Stufen stufen;
    stufen.Start();
    for (auto _ : state) benchmark::DoNotOptimize(FocusP148(s->files, s->dir.string(), false));
    stufen.Ende(state, wiederholt == 1 ? "P1, 7 frames" : "P1, 28 frames");
    state.counters["ms_per_frame"] = benchmark::Counter(
        static_cast<double>(s->files.size()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    s.reset();
    setBrivelHost(nullptr);
    state.counters["peak_MB"] = PeakMB();
    state.counters["cores"] = host.coreCount();
}

void BM_P1_7Frames(benchmark::State& state) { RunP1(state, 1); }
void BM_P1_28Frames(benchmark::State& state) { RunP1(state, 4); }

void BM_S1_7Frames(benchmark::State& state) {
    HeadlessHost host;
    setBrivelHost(&host);
    Series s(1);
    Parameter();
    stackbench::Stufen stufen;
    stufen.Start();
    for (auto _ : state) benchmark::DoNotOptimize(FocusSimple1(s.files, s.dir.string(), "S1-S55a"));
    stufen.Ende(state, "S1, 7 frames");
    setBrivelHost(nullptr);
}

// libtiff's own strip writer: deflate, one strip of 8 rows at a time, single-threaded.
bool LibtiffZip24(const fs::path& datei, const TIEBitmap& bild) {
    TIFF* t = TIFFOpen(datei.c_str(), "w");
    if (!t) return false;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, bild.Width());
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, bild.Height());
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
    std::vector<uint8_t> zeile(static_cast<size_t>(bild.Width()) * 3);
    bool ok = true;
    for (int y = 0; y < bild.Height() && ok; ++y) {
        const uint8_t* s = bild.ScanLine(y);
        for (int x = 0; x < bild.Width(); ++x) {
            zeile[3 * x] = s[3 * x + 2];
            zeile[3 * x + 1] = s[3 * x + 1];
            zeile[3 * x + 2] = s[3 * x];
        }
        ok = TIFFWriteScanline(t, zeile.data(), static_cast<uint32_t>(y), 0) >= 0;
    }
    TIFFClose(t);
    return ok;
}

void BM_FloorA_DecodeSevenAndLibtiffWriteOnce(benchmark::State& state) {
    const auto inputs = Inputs();
    const fs::path out = fs::temp_directory_path() / "brivel_bench_p1_floor_a.tif";
    for (auto _ : state) {
        TIEBitmap last;
        std::string err;
        for (const auto& p : inputs) LoadImageFile(p, last, err);
        if (!LibtiffZip24(out, last)) state.SkipWithError("libtiff write failed");
    }
    fs::remove(out);
}

// Every file a run writes: 5 variants (3 x 48-bit, 2 x 24-bit), the reduced mean (48-bit)
// and the weight plane (float), three final images (24-bit), all ZIP with metadata; eight
// 48-bit maps without compression.
void BM_FloorB_DecodeSevenAndWriteEveryOutput(benchmark::State& state) {
    const auto inputs = Inputs();
    const fs::path dir =
        fs::temp_directory_path() / ("brivel_bench_p1_floor_b_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    BildMetadaten md;
    md.artist = md.xpAuthor = "bench";
    md.software = "\\brivel";
    for (auto _ : state) {
        TIEBitmap last;
        std::string err;
        for (const auto& p : inputs) LoadImageFile(p, last, err);
        TIEBitmap b48, f32;
        b48.Assign(last);
        b48.SetPixelFormat(ie48RGB);
        f32.Assign(last);
        f32.SetPixelFormat(ie32f);
        SaveOptions zip;
        zip.tiffCompression = TiffCompression::Zip;
        SaveOptions roh;
        roh.tiffCompression = TiffCompression::None;
        int i = 0;
        auto name = [&] { return dir / ("f" + std::to_string(i++) + ".tif"); };
        for (int k = 0; k < 4; ++k) SaveImageFileWithMetadata(name(), b48, md, err, zip);
        for (int k = 0; k < 5; ++k) SaveImageFileWithMetadata(name(), last, md, err, zip);
        SaveImageFileWithMetadata(name(), f32, md, err, zip);
        for (int k = 0; k < 8; ++k) SaveImageFile(name(), b48, err, roh);
    }
    fs::remove_all(dir);
}

// One camera-size write of the kinds a run makes, to see what dominates floor (b).
void SchreibArt(benchmark::State& state, TIEPixelFormat format, bool zip, bool meta) {
    TIEBitmap bild;
    std::string err;
    if (!LoadImageFile(Inputs()[3], bild, err)) {
        state.SkipWithError(err.c_str());
        return;
    }
    bild.SetPixelFormat(format);
    const fs::path out =
        fs::temp_directory_path() / ("brivel_bench_p1_art_" + std::to_string(::getpid()) + ".tif");
    SaveOptions opt;
    opt.tiffCompression = zip ? TiffCompression::Zip : TiffCompression::None;
    BildMetadaten md;
    md.artist = "bench";
    for (auto _ : state) {
        const bool ok = meta ? SaveImageFileWithMetadata(out, bild, md, err, opt)
                             : SaveImageFile(out, bild, err, opt);
        if (!ok) state.SkipWithError(err.c_str());
    }
    state.counters["MB"] = static_cast<double>(fs::file_size(out)) / 1e6;
    fs::remove(out);
}
void BM_Write48Zip(benchmark::State& s) { SchreibArt(s, ie48RGB, true, false); }
void BM_Write48ZipExif(benchmark::State& s) { SchreibArt(s, ie48RGB, true, true); }
void BM_Write48Raw(benchmark::State& s) { SchreibArt(s, ie48RGB, false, false); }
void BM_Write24ZipExif(benchmark::State& s) { SchreibArt(s, ie24RGB, true, true); }

}  // namespace

BENCHMARK(BM_Write48Zip)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Write48ZipExif)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Write48Raw)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Write24ZipExif)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_FloorA_DecodeSevenAndLibtiffWriteOnce)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FloorB_DecodeSevenAndWriteEveryOutput)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();
BENCHMARK(BM_P1_7Frames)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_P1_28Frames)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_S1_7Frames)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
