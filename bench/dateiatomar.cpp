// The atomic save of a small file into a folder of 50,000 files: outside a round every save
// reads the whole folder for stale temporaries; inside one (a run, a series operation) only
// the first does.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "imaging/io/DateiAtomar.h"

namespace fs = std::filesystem;

namespace {

constexpr int kDateien = 50000;

// A folder of kDateien small files, removed when the program ends.
struct GrosserOrdner {
    fs::path dir =
        fs::temp_directory_path() / ("brivel_bench_dateiatomar_" + std::to_string(::getpid()));
    GrosserOrdner() {
        fs::create_directories(dir);
        for (int i = 0; i < kDateien; ++i)
            std::ofstream(dir / ("img_" + std::to_string(i) + ".jpg")) << 'x';
    }
    ~GrosserOrdner() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

const fs::path& ordner() {
    static const GrosserOrdner o;
    return o.dir;
}

void speichern(benchmark::State& state) {
    const std::vector<uint8_t> bytes(4096, 7);
    std::string err;
    ordner();  // made before the clock runs
    for (auto _ : state)
        if (!DateiBytesErsetzen(ordner() / "map.tif", bytes, err)) state.SkipWithError(err.c_str());
}

void BM_SaveInto50kFolder_EverySaveCleans(benchmark::State& state) { speichern(state); }

void BM_SaveInto50kFolder_InARound(benchmark::State& state) {
    TemporaereAufraeumRunde runde;
    speichern(state);
}

}  // namespace

BENCHMARK(BM_SaveInto50kFolder_EverySaveCleans)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveInto50kFolder_InARound)->Unit(benchmark::kMillisecond);
