#pragma once
// A memory cgroup (v1) of its own below the process's, for runs in a container's memory: a
// child process joins it (Beitreten, by its own pid), the group's limit holds for it
// (memory.limit_in_bytes, and memory.memsw.limit_in_bytes where the kernel counts swap), and
// its peak is read after it. The group is removed on destruction, once its processes ended.
// Where no group can be made (no v1 memory controller, no right to make one), Da() is false
// and Grund() tells why.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

namespace brivel_test {

class SpeicherGruppe {
public:
    explicit SpeicherGruppe(const std::string& name) {
        namespace fs = std::filesystem;
        const fs::path wurzel = "/sys/fs/cgroup/memory";
        std::ifstream eigene("/proc/self/cgroup");
        std::string zeile, pfad;
        bool gefunden = false;
        while (std::getline(eigene, zeile)) {
            const size_t a = zeile.find(':'), b = zeile.find(':', a + 1);
            if (a == std::string::npos || b == std::string::npos) continue;
            const std::string regler = zeile.substr(a + 1, b - a - 1);
            if (regler == "memory" || regler.rfind("memory,", 0) == 0 ||
                regler.find(",memory") != std::string::npos) {
                pfad = zeile.substr(b + 1);
                gefunden = true;
            }
        }
        if (!gefunden || !fs::exists(wurzel / "memory.limit_in_bytes")) {
            grund_ = "no cgroup v1 memory controller under " + wurzel.string();
            return;
        }
        fs::path eltern = wurzel / fs::path(pfad).relative_path();
        // Another namespace's path: the mount's root is the process's group.
        if (!fs::exists(eltern / "cgroup.procs")) eltern = wurzel;
        dir_ = eltern / (name + "_" + std::to_string(::getpid()));
        std::error_code ec;
        fs::remove(dir_, ec);
        if (!fs::create_directory(dir_, ec) || !fs::exists(dir_ / "memory.limit_in_bytes")) {
            grund_ = "cannot make the memory cgroup " + dir_.string() +
                     (ec ? " (" + ec.message() + ")" : "");
            dir_.clear();
        }
    }
    ~SpeicherGruppe() {
        if (dir_.empty()) return;
        // A process that just ended may still be leaving the group.
        for (int i = 0; i < 100 && ::rmdir(dir_.c_str()) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    SpeicherGruppe(const SpeicherGruppe&) = delete;
    SpeicherGruppe& operator=(const SpeicherGruppe&) = delete;

    bool Da() const { return !dir_.empty(); }
    const std::string& Grund() const { return grund_; }
    const std::filesystem::path& Pfad() const { return dir_; }

    // Sets the limit (with swap, where counted) to bytes; 0: none. False when refused.
    bool Grenze(uint64_t bytes) const {
        const std::string wert = bytes ? std::to_string(bytes) : std::string("-1");
        const bool swap = std::filesystem::exists(dir_ / "memory.memsw.limit_in_bytes");
        // memsw may never be below the limit: raise in the order that keeps it so.
        if (swap && bytes == 0 && !Schreiben("memory.memsw.limit_in_bytes", wert)) return false;
        if (!Schreiben("memory.limit_in_bytes", wert)) return false;
        if (swap && bytes != 0 && !Schreiben("memory.memsw.limit_in_bytes", wert)) return false;
        return true;
    }
    // The group's peak since it was made or last reset, in bytes (memory.max_usage_in_bytes);
    // ResetSpitze starts it anew from the present usage.
    uint64_t Spitze() const { return Zahl("memory.max_usage_in_bytes").value_or(0); }
    uint64_t Belegt() const { return Zahl("memory.usage_in_bytes").value_or(0); }
    bool ResetSpitze() const { return Schreiben("memory.max_usage_in_bytes", "0"); }
    // Times the kernel killed for the group's limit (memory.oom_control's oom_kill).
    uint64_t OomKills() const {
        std::ifstream f(dir_ / "memory.oom_control");
        std::string schluessel;
        uint64_t wert = 0;
        while (f >> schluessel >> wert)
            if (schluessel == "oom_kill") return wert;
        return 0;
    }

    // Moves the process pid (the caller: 0) into the group.
    bool Beitreten(pid_t pid = 0) const {
        return Schreiben("cgroup.procs", std::to_string(pid ? pid : ::getpid()));
    }

private:
    bool Schreiben(const char* datei, const std::string& wert) const {
        std::ofstream f(dir_ / datei);
        f << wert << std::flush;
        return static_cast<bool>(f);
    }
    std::optional<uint64_t> Zahl(const char* datei) const {
        std::ifstream f(dir_ / datei);
        uint64_t n = 0;
        if (f >> n) return n;
        return std::nullopt;
    }

    std::filesystem::path dir_;
    std::string grund_;
};

}  // namespace brivel_test
