#pragma once
// Why a thread could not be started, as far as the system tells: a limit on the number of
// threads that is reached, or an address-space limit.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

struct FadenGrenze {
    // The limit on threads that is reached, "" when none is known:
    //   "the control group's limit of <n> tasks (pids.max)"        pids cgroup, v2 or v1
    //   "the user's limit of <n> processes and threads (RLIMIT_NPROC)"
    //   "the system's limit of <n> threads (kernel.threads-max)"
    std::string erreicht;
    bool adressraumBegrenzt = false;  // RLIMIT_AS is set
};

// Reads /proc, /sys/fs/cgroup and the process's limits.
FadenGrenze FadenGrenzeLesen();

// The same from other roots, with the user's process limit (nullopt: none), the real user id
// and whether an address-space limit is set given, for tests.
FadenGrenze FadenGrenzeAus(const std::filesystem::path& proc, const std::filesystem::path& cgroup,
                           std::optional<uint64_t> prozessGrenze, unsigned uid,
                           bool adressraumBegrenzt);
