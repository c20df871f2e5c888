/*
 * Process-wide store behind the stage timers: an atomic on/off switch read with relaxed order, and
 * a mutex-guarded list of (name, summed milliseconds) kept in the order each name first appeared.
 */
#include "focus/Stufenzeiten.h"

#include <atomic>
#include <mutex>

namespace stufenzeiten {
namespace {

std::atomic<bool> g_an{false};
std::mutex g_mutex;
std::vector<std::pair<std::string, double>> g_stufen;

}  // namespace

void Einschalten(bool an) { g_an.store(an, std::memory_order_relaxed); }
bool An() { return g_an.load(std::memory_order_relaxed); }

// The search compares the text, not the pointer, so the same name passed from different call sites
// lands on one entry.
void Addieren(const char* name, double ms) {
    std::lock_guard<std::mutex> lock(g_mutex);
    for (auto& s : g_stufen)
        if (s.first == name) {
            s.second += ms;
            return;
        }
    g_stufen.emplace_back(name, ms);
}

std::vector<std::pair<std::string, double>> Lesen() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_stufen;
}

void Leeren() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_stufen.clear();
}

}  // namespace stufenzeiten
