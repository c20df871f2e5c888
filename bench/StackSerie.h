#pragma once
// Set-up shared by the stack benchmarks: the pcb series copied to a fresh folder, the peak
// memory of the process, and the floor every stack is measured against (decoding the seven
// inputs and writing one result).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "focus/Stufenzeiten.h"
#include "foundation/SystemUtils.h"
#include "imaging/io/BildDatei.h"

namespace stackbench {

inline std::vector<std::filesystem::path> Inputs() {
    std::vector<std::filesystem::path> v;
    for (int i = 1; i <= 7; ++i)
        v.push_back(std::filesystem::path(BRIVEL_DATA_DIR) / "pcb" /
                    ("pcb_00" + std::to_string(i) + ".jpg"));
    return v;
}

// Peak resident memory of the process in MB.
inline double PeakMB() { return static_cast<double>(ProzessStatusBytes("VmHWM")) / 1048576.0; }

// CPU seconds of the whole process (every thread), user and system.
inline double ProzessCpuSekunden() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
           static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// Per-stage wall time of the runs in between, and the process CPU time per run: Start
// before the loop, Ende after it (prints the breakdown and sets the cpu_s counter).
// Stages on workers (the band tasks) run beside those of the calling thread, so the
// stages add up to more than the wall time.
class Stufen {
public:
    void Start() {
        stufenzeiten::Leeren();
        stufenzeiten::Einschalten(true);
        cpu0_ = ProzessCpuSekunden();
    }
    void Ende(benchmark::State& state, const char* titel) {
        stufenzeiten::Einschalten(false);
        const double n = static_cast<double>(state.iterations());
        state.counters["cpu_s"] = (ProzessCpuSekunden() - cpu0_) / n;
        std::printf("%s: ms per run by stage\n", titel);
        for (const auto& [name, ms] : stufenzeiten::Lesen())
            std::printf("  %-34s %9.1f\n", name.c_str(), ms / n);
        std::fflush(stdout);
    }

private:
    double cpu0_ = 0;
};

// Copies of the inputs in a folder of their own, removed on destruction.
struct Series {
    std::filesystem::path dir;
    std::vector<std::string> files;
    explicit Series(const std::string& name) {
        namespace fs = std::filesystem;
        dir =
            fs::temp_directory_path() / ("brivel_bench_" + name + "_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (const auto& p : Inputs()) {
            fs::copy_file(p, dir / p.filename());
            files.push_back((dir / p.filename()).string());
        }
    }
    ~Series() { std::filesystem::remove_all(dir); }
};

inline void Floor(benchmark::State& state) {
    const auto inputs = Inputs();
    const auto out = std::filesystem::temp_directory_path() /
                     ("brivel_bench_floor_" + std::to_string(::getpid()) + ".TIF");
    for (auto _ : state) {
        TIEBitmap last;
        std::string err;
        for (const auto& p : inputs) LoadImageFile(p, last, err);
        SaveImageFile(out, last, err);
    }
    std::filesystem::remove(out);
}

}  // namespace stackbench
