#pragma once
// How much memory the process may still take: the least of
//   - the system's: MemAvailable + SwapFree (/proc/meminfo);
//   - the address-space limit (RLIMIT_AS) less the address space in use (VmSize of
//     /proc/self/status), where a limit is set;
//   - the memory cgroup's limit less its usage, for the process's cgroup and each one above
//     it, where a limit is set: cgroup v2 (memory.max, memory.current) under /sys/fs/cgroup or
//     /sys/fs/cgroup/unified, v1 (memory.limit_in_bytes, memory.usage_in_bytes) under
//     /sys/fs/cgroup/memory. The page cache the cgroup holds (active_file + inactive_file of
//     its memory.stat) counts as free, as MemAvailable counts the system's.
// Files that are missing or do not parse ("max", garbage) give no bound; with none at all the
// reading is UINT64_MAX (nothing is refused).
//
// The bounds hold different things: the system and the cgroups count the memory a process
// holds resident (the pages it touched), the address-space limit all it maps, touched or not.
// A run's check holds each part of its need against the bounds that count it (SpeicherPruefen).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

// The reading by bound (bytes; UINT64_MAX where nothing bounds): resident, the least room of
// the system and the cgroups; adressraum, the address-space limit's room.
struct SpeicherGrenzen {
    uint64_t resident = UINT64_MAX;
    uint64_t adressraum = UINT64_MAX;
    uint64_t Kleinste() const { return std::min(resident, adressraum); }
};

// Bytes the process may still allocate: a new reading (about 0.2 ms: a dozen files), the
// least of its bounds.
uint64_t SpeicherVerfuegbar();
// Replaces the reading (tests simulate a small machine): its bytes bound what the process
// holds resident and, while an address-space limit is set, its address space too; UINT64_MAX
// refuses nothing. An empty function restores the reading. Either way the reading kept for
// SpeicherReichtFuer is dropped.
void SetSpeicherVerfuegbarLesen(std::function<uint64_t()> lesen);

// Whether bedarf bytes are available, for checks made many times a second (each image load).
// A need of at most 64 MB passes without a new reading while the last reading, taken at most
// 250 ms ago by this process under the same address-space limit, still holds 16 times the
// need after what was let through since; every need let through is taken from that reading.
// Any other need takes a new reading (SpeicherVerfuegbar). verfuegbar is set to the reading
// the answer rests on (what is left of the kept one, or the new one).
bool SpeicherReichtFuer(uint64_t bedarf, uint64_t& verfuegbar);
// Replaces the clock the kept reading's age is read from (steady_clock::now()), so that tests
// age it without waiting and keep it from aging on a slow machine; an empty function restores
// steady_clock.
void SetSpeicherLesungUhr(std::function<std::chrono::steady_clock::time_point()> uhr);

// The reading from other roots than "/proc" and "/sys/fs/cgroup", with the address-space
// limit given (nullopt: none), for tests.
SpeicherGrenzen SpeicherGrenzenAus(const std::filesystem::path& proc,
                                   const std::filesystem::path& cgroup,
                                   std::optional<uint64_t> adressraumGrenze);

// "850 MB", "19.3 GB" (1 GB = 2^30 bytes; MB rounded up, GB to the nearest tenth; without
// aufrunden both rounded down, as memory that is available is told).
std::string SpeicherText(uint64_t bytes, bool aufrunden = true);
// "about <bedarf> needed, <verfuegbar> available", the figures as SpeicherText gives them;
// where both would read alike ("3.5 GB") they are given to the hundredth of a GB, the need
// rounded up and the memory available down ("3.52 GB", "3.47 GB").
std::string SpeicherZahlenText(uint64_t bedarf, uint64_t verfuegbar);
// "Not enough memory for <was>: " and SpeicherZahlenText(bedarf, verfuegbar).
std::string SpeicherFehlerText(const std::string& was, uint64_t bedarf, uint64_t verfuegbar);

// What a run's check finds on the bounds g: the bedarf bytes it holds resident must fit every
// bound; what it only reserves (nurAdressraum: the address space of the worker threads still
// to start, TParallel::ArbeiterPlatz) and 128 MB for the stacks of the threads it starts
// besides its workers (writers, read-ahead: up to 16 of 8 MB at a time) count on top of it
// against the address-space limit alone. noetig and verfuegbar are the need and the room of
// the bound that refuses it (the resident one first), of the resident one when it fits; rest
// is then the least room any bound has left once the need is taken.
struct SpeicherBefund {
    bool reicht = true;
    uint64_t noetig = 0, verfuegbar = UINT64_MAX, rest = 0;
};
SpeicherBefund SpeicherBefinden(const SpeicherGrenzen& g, uint64_t bedarf, uint64_t nurAdressraum);

// Checks for was ("this series") with a new reading that bedarf and nurAdressraum bytes fit
// (SpeicherBefinden). A need let through is taken from the reading SpeicherReichtFuer keeps.
// False after the bold red line SpeicherFehlerText(was, noetig, verfuegbar).
bool SpeicherPruefen(uint64_t bedarf, const std::string& was, uint64_t nurAdressraum = 0);

// Test seam: sees every need SpeicherPruefen is asked about (bedarf and nurAdressraum added).
// An empty function removes it.
void SetSpeicherBedarfBeobachter(std::function<void(uint64_t bedarf)> beobachter);
