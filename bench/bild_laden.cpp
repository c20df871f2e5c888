// The cost of loading a small image (a 640 x 480 JPEG cut from a pcb frame) and of the pieces
// around its decode: the load from a file and from memory, the bare TurboJPEG decode, the
// header alone and a fresh reading of the memory budget.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/Speicherbudget.h"
#include "imaging/io/BildDatei.h"
#include "imaging/io/DateiGemeinsam.h"

namespace fs = std::filesystem;

namespace {

// Built on first use: the 640 x 480 area whose top left corner is at (700, 500) of pcb_001 is cut
// out, saved as a JPEG in the temp folder under a name with the process id, and read back into
// bytes. An empty bytes vector means some step failed, and fehler then holds that step's message.
struct KleinesJpeg {
    fs::path datei;
    std::vector<uint8_t> bytes;
    std::string fehler;
    KleinesJpeg() {
        datei = fs::temp_directory_path() / ("brivel_bench_laden_" + std::to_string(::getpid()) +
                                             ".jpg");
        TIEBitmap frame, klein;
        if (!LoadImageFile(fs::path(BRIVEL_DATA_DIR) / "pcb" / "pcb_001.jpg", frame, fehler))
            return;
        klein.Allocate(640, 480, ie24RGB);
        frame.CopyRectTo(klein, 700, 500, 0, 0, 640, 480);
        if (!SaveImageFile(datei, klein, fehler)) return;
        std::string grund;
        // Only the file-read step keeps its own reason variable, so a failure here still leaves
        // its message in fehler.
        if (!DateiLesen(datei, bytes, grund)) fehler = grund;
    }
    ~KleinesJpeg() {
        std::error_code ec;
        fs::remove(datei, ec);
    }
};

// The function-local static builds the sample once, at the first call, and all four JPEG
// benchmarks share it; the temporary file is removed when the program ends.
const KleinesJpeg& jpeg() {
    static const KleinesJpeg j;
    return j;
}

void BM_LoadImageFile_Jpeg640(benchmark::State& state) {
    const KleinesJpeg& j = jpeg();
    // The benchmark is skipped with the message kept from set-up, so a missing sample frame shows
    // up in the report and is not measured as a fast run.
    if (j.bytes.empty()) return state.SkipWithError(j.fehler.c_str());
    for (auto _ : state) {
        // A fresh bitmap in each iteration puts the allocation of the decoded image into the
        // measured time, as a real load would have it.
        TIEBitmap b;
        std::string err;
        if (!LoadImageFile(j.datei, b, err)) state.SkipWithError(err.c_str());
        benchmark::DoNotOptimize(b.ScanLine(0));
    }
}
BENCHMARK(BM_LoadImageFile_Jpeg640)->Unit(benchmark::kMicrosecond);

void BM_LoadImageMemory_Jpeg640(benchmark::State& state) {
    const KleinesJpeg& j = jpeg();
    if (j.bytes.empty()) return state.SkipWithError(j.fehler.c_str());
    for (auto _ : state) {
        TIEBitmap b;
        std::string err;
        if (!LoadImageMemory(j.bytes.data(), j.bytes.size(), b, err))
            state.SkipWithError(err.c_str());
        benchmark::DoNotOptimize(b.ScanLine(0));
    }
}
BENCHMARK(BM_LoadImageMemory_Jpeg640)->Unit(benchmark::kMicrosecond);

// The floor: TurboJPEG's decode into a buffer allocated once.
void BM_TurboJpeg_Decode640(benchmark::State& state) {
    const KleinesJpeg& j = jpeg();
    if (j.bytes.empty()) return state.SkipWithError(j.fehler.c_str());
    tjhandle h = tjInitDecompress();
    // The output buffer is sized once for 640 x 480 pixels at 3 bytes each, matching the crop, so
    // the loop times the decode alone and allocates nothing.
    std::vector<unsigned char> out(size_t{640} * 480 * 3);
    for (auto _ : state) {
        // The pitch of 640 * 3 bytes gives tightly packed BGR rows with no padding.
        tjDecompress2(h, j.bytes.data(), j.bytes.size(), out.data(), 640, 640 * 3, 480, TJPF_BGR,
                      0);
        benchmark::DoNotOptimize(out.data());
    }
    tjDestroy(h);
}
BENCHMARK(BM_TurboJpeg_Decode640)->Unit(benchmark::kMicrosecond);

void BM_ReadImageInfoMemory_Jpeg640(benchmark::State& state) {
    const KleinesJpeg& j = jpeg();
    if (j.bytes.empty()) return state.SkipWithError(j.fehler.c_str());
    for (auto _ : state) {
        ImageFileInfo info;
        std::string err;
        if (!ReadImageInfoMemory(j.bytes.data(), j.bytes.size(), info, err))
            state.SkipWithError(err.c_str());
        benchmark::DoNotOptimize(info.width);
    }
}
BENCHMARK(BM_ReadImageInfoMemory_Jpeg640)->Unit(benchmark::kMicrosecond);

void BM_SpeicherVerfuegbar(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(SpeicherVerfuegbar());
}
BENCHMARK(BM_SpeicherVerfuegbar)->Unit(benchmark::kMicrosecond);

}  // namespace
