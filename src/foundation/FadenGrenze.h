#pragma once
// The room for threads the system's limits leave, and why a thread could not be started, as
// far as the system tells: a limit on the number of threads, or an address-space limit.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

struct FadenGrenze {
    // The limit on threads that bound, "" when none is known:
    //   "the control group's limit of <n> tasks (pids.max)"        pids cgroup, v2 or v1
    //   "the user's limit of <n> processes and threads (RLIMIT_NPROC)"
    //   "the system's limit of <n> threads (kernel.threads-max)"
    // It is the limit with the least room (raum) when that room is below the span the reading
    // was given: the threads a run of the program starts. A run's threads have often ended
    // when its failure is read, so a limit it reached then is still the one closest to use.
    std::string erreicht;
    bool adressraumBegrenzt = false;  // RLIMIT_AS is set
    // Threads that can still be started: the least room of the limits read (each limit less
    // its use; 0 where the use is at or above it); nullopt when none could be read.
    std::optional<uint64_t> raum;
};

// Reads /proc, /sys/fs/cgroup and the process's limits:
//   RLIMIT_NPROC less the threads of the processes of the real user (not for root, whom it
//     does not bind)
//   pids.max less pids.current of the process's pids cgroup and of each one above it (v2,
//     v2 under "unified", v1 under "pids"; "max" is no limit)
//   kernel.threads-max less the system's threads (the total of /proc/loadavg)
// spanne: the threads a run starts (see erreicht).
FadenGrenze FadenGrenzeLesen(uint64_t spanne);

// The same from other roots, with the user's process limit (nullopt: none), the real user id
// and whether an address-space limit is set given, for tests.
FadenGrenze FadenGrenzeAus(const std::filesystem::path& proc, const std::filesystem::path& cgroup,
                           std::optional<uint64_t> prozessGrenze, unsigned uid,
                           bool adressraumBegrenzt, uint64_t spanne);
