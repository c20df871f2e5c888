#pragma once
// Reading the kernel's small text files: /proc and the cgroup trees. Every reader gives
// nullopt for a file that is missing or does not parse, never throws.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ProcDatei {

// The text of a small file.
std::optional<std::string> Text(const std::filesystem::path& datei);

// A whole unsigned decimal number with blanks around it; nullopt for anything else ("max",
// two numbers, a number beyond 64 bits).
std::optional<uint64_t> Zahl(std::string_view t);
std::optional<uint64_t> ZahlAus(const std::filesystem::path& datei);

// The value of "schluessel<sep> value[ kB]" in a key-value file (meminfo, status,
// memory.stat): the first number after the key, in bytes where it is given in kB.
std::optional<uint64_t> Eintrag(const std::string& text, std::string_view schluessel);
std::optional<uint64_t> EintragAus(const std::filesystem::path& datei,
                                   std::string_view schluessel);

// The process's cgroup paths from proc/self/cgroup: v2's ("0::/a/b") and that of the v1
// controller named v1Regler ("memory", "pids").
struct CgroupPfade {
    std::optional<std::string> v2, v1;
};
CgroupPfade CgroupPfadeLesen(const std::filesystem::path& proc, std::string_view v1Regler);

// Calls fn with the folder of the cgroup at pfad under wurzel, then with each one above it up
// to wurzel itself.
void CgroupAufwaerts(const std::filesystem::path& wurzel, const std::string& pfad,
                     const std::function<void(const std::filesystem::path&)>& fn);

}  // namespace ProcDatei
