#pragma once
// Path, version, folder listing, priority and memory utilities.
#include <cstdint>
#include <string>
#include <vector>

// Parent folder: one trailing separator dropped, then everything from the last separator on;
// "" when no separator is left. Both "/" and "\" count as separators.
std::string downPath(const std::string& path);

// Version of the program file as "major.minor.release.build". Only the running program has a
// version (compiled in); any other file gives 0.0.0.0.
std::string getVersion(const std::string& file, int& major, int& minor, int& release, int& build);

// Known folders of the user. "Fehler" when the system cannot give one.
enum class SysOrdner { Heim, Desktop, Dokumente, Bilder };
std::string getPfadSys(SysOrdner folderId);
std::string getPfadDesktop();
std::string getPfad32BitProg();  // there is none here: "Fehler"

// Full paths of the files directly in folder, sorted by name (case-insensitive by code point).
// A missing folder gives an empty list. Returns the number of entries.
int getDateienausOrdner(std::vector<std::string>& list, const std::string& folder);
// The same, keeping only files whose extension (case-insensitive) is one of the ";"-separated
// extensions ("jpg;jpeg;tif").
int getDateienausOrdner(std::vector<std::string>& list, const std::string& folder,
                        const std::string& extensions);
// Sorts file paths the way folder listings are sorted: by file name, case-insensitively.
void SortiereDateiliste(std::vector<std::string>& list);

// Names the priority of the process and of the calling thread, shows the text in a message
// box (through the host) and returns it.
std::string getPrioString(int& priorityClass, int& threadPriority);

// A memory line of /proc/self/status in bytes ("VmRSS", "VmHWM", "VmSize", "VmPeak"); 0 when
// it cannot be read.
uint64_t ProzessStatusBytes(const char* schluessel);
// Memory the process uses (resident set) in bytes; 0 when it cannot be read.
int64_t getProcessMem();
// That number as text with "." between groups of three digits; it passes through single
// precision first, like every memory line of the log.
std::string getProcessMemString();
std::string getProcessMemString(uint64_t bytes);

// System word-size queries.
bool IsnotX64winA();  // true on a 32-bit system
bool IsnotX64winB();  // false
bool getBits(bool& is32, bool& is64, bool& isWow64, std::string& message);
