#pragma once
// Bit counts of 64-bit words for the 1-bit difference measures. The build targets plain
// x86-64, so the popcount instruction is used only in functions compiled for it
// (target "popcnt") after a processor check; elsewhere a shift-and-add count serves.
#include <cstdint>

struct PopSoft {
    static int Count(uint64_t v) {
        v = v - ((v >> 1) & 0x5555555555555555ULL);
        v = (v & 0x3333333333333333ULL) + ((v >> 2) & 0x3333333333333333ULL);
        v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
        return static_cast<int>((v * 0x0101010101010101ULL) >> 56);
    }
};

struct PopHard {
    [[gnu::always_inline]] static inline int Count(uint64_t v) { return __builtin_popcountll(v); }
};

#if defined(__x86_64__) || defined(__i386__)
#define BRIVEL_POPCNT_TARGET __attribute__((target("popcnt")))
inline bool HatPopcnt() {
    static const bool has = __builtin_cpu_supports("popcnt");
    return has;
}
#else
#define BRIVEL_POPCNT_TARGET
inline bool HatPopcnt() { return false; }
#endif
