#pragma once
// Wall time per named stage of a stack run, summed over the run, for the benchmarks'
// breakdown. Off unless switched on; when off a measurement costs one atomic load.
// Thread-safe: stages on workers add their time like those on the calling thread.
#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace stufenzeiten {

void Einschalten(bool an);
bool An();
// Adds ms to the stage `name`.
void Addieren(const char* name, double ms);
// The stages in the order they were first measured, with their summed milliseconds.
std::vector<std::pair<std::string, double>> Lesen();
void Leeren();

// Measures from construction to destruction.
class Messung {
public:
    explicit Messung(const char* name)
        : name_(An() ? name : nullptr), start_(std::chrono::steady_clock::now()) {}
    ~Messung() {
        if (name_)
            Addieren(name_, std::chrono::duration<double, std::milli>(
                                std::chrono::steady_clock::now() - start_)
                                .count());
    }
    Messung(const Messung&) = delete;
    Messung& operator=(const Messung&) = delete;

private:
    const char* name_;
    std::chrono::steady_clock::time_point start_;
};

// Consecutive stages: each Weiter ends the running stage (if any) and starts `name`
// (nullptr: none); the destructor ends the last one.
class Folge {
public:
    Folge() = default;
    ~Folge() { Weiter(nullptr); }
    Folge(const Folge&) = delete;
    Folge& operator=(const Folge&) = delete;
    void Weiter(const char* name) {
        const auto jetzt = std::chrono::steady_clock::now();
        if (name_)
            Addieren(name_, std::chrono::duration<double, std::milli>(jetzt - start_).count());
        name_ = name && An() ? name : nullptr;
        start_ = jetzt;
    }

private:
    const char* name_ = nullptr;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace stufenzeiten
