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
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

// Bytes the process may still allocate: a new reading (about 0.2 ms: a dozen files).
uint64_t SpeicherVerfuegbar();
// Replaces the reading (tests simulate a small machine); an empty function restores it.
// Either way the reading kept for SpeicherReichtFuer is dropped.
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
uint64_t SpeicherVerfuegbarAus(const std::filesystem::path& proc,
                               const std::filesystem::path& cgroup,
                               std::optional<uint64_t> adressraumGrenze);

// "850 MB", "19.3 GB" (1 GB = 2^30 bytes; MB rounded up, GB to the nearest tenth; without
// aufrunden both rounded down, as memory that is available is told).
std::string SpeicherText(uint64_t bytes, bool aufrunden = true);
// "Not enough memory for <was>: about <bedarf> needed, <verfuegbar> available".
std::string SpeicherFehlerText(const std::string& was, uint64_t bedarf, uint64_t verfuegbar);

// Checks that bedarf bytes are available for was ("this series"), with a new reading; under
// an address-space limit 128 MB more, for the stacks of the threads a run starts besides its
// workers. A need let through is taken from the reading SpeicherReichtFuer keeps. False after
// the bold red line SpeicherFehlerText(was, the need, available).
bool SpeicherPruefen(uint64_t bedarf, const std::string& was);

// Test seam: sees every need SpeicherPruefen is asked about. An empty function removes it.
void SetSpeicherBedarfBeobachter(std::function<void(uint64_t bedarf)> beobachter);
