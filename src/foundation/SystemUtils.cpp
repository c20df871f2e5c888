/*
 * Answers system questions from Linux sources. User folders come from HOME and the XDG user-dirs
 * file, and the version comes from the compiled-in BRIVEL_VERSION when the file asked about is the
 * running executable. Folder listings go through std::filesystem and SortiereDateiliste; the
 * filtered listing reuses the plain one. Priority is read from nice values and the scheduling
 * policy and mapped to named priority classes, memory from lines of /proc/self/status, and the
 * word size from uname. Failures give empty lists, zeros or the text "Fehler".
 */
#include "foundation/SystemUtils.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "foundation/BrivelGlobals.h"
#include "foundation/BrivelHost.h"
#include "foundation/StringUtils.h"

#ifndef BRIVEL_VERSION
#define BRIVEL_VERSION "0.0.0"
#endif

namespace fs = std::filesystem;

namespace {

bool isSep(char c) { return c == '/' || c == '\\'; }

std::string lowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string fileNameOf(const std::string& path) {
    // Only "/" counts here, unlike in downPath.
    size_t p = path.find_last_of("/");
    return p == std::string::npos ? path : path.substr(p + 1);
}

std::string extensionOf(const std::string& name) {
    const size_t p = name.rfind('.');
    // Keeps the dot and takes only the last one: "a.tar.gz" gives ".gz". A name without a dot
    // gives "".
    return p == std::string::npos ? "" : name.substr(p);
}

bool sameFile(const std::string& a, const fs::path& b) {
    std::error_code ec;
    // fs::equivalent compares the files themselves, so a relative path or a link to the executable
    // still matches. Any error or an empty a gives false.
    return !a.empty() && fs::equivalent(fs::path(a), b, ec) && !ec;
}

// Reads XDG_<key>_DIR from the user-dirs file; "" when absent.
std::string xdgUserDir(const std::string& key, const std::string& home) {
    const char* cfg = std::getenv("XDG_CONFIG_HOME");
    const fs::path file =
        (cfg && *cfg ? fs::path(cfg) : fs::path(home) / ".config") / "user-dirs.dirs";
    std::ifstream in(file);
    std::string line;
    const std::string prefix = "XDG_" + key + "_DIR=";
    while (std::getline(in, line)) {
        // The first line starting with the key wins. Quotes around the value are stripped and a
        // leading "$HOME" is replaced: "$HOME/Desk" becomes home + "/Desk".
        if (line.rfind(prefix, 0) != 0) continue;
        std::string v = line.substr(prefix.size());
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        if (v.rfind("$HOME", 0) == 0) v = home + v.substr(5);
        return v;
    }
    return "";
}

}  // namespace

std::string downPath(const std::string& path) {
    if (path.empty()) return "";
    std::string s = path;
    // One trailing separator is dropped before the search: "a/b/c/" gives "a/b", and "file" gives
    // "".
    if (isSep(s.back())) s.pop_back();
    size_t p = std::string::npos;
    for (size_t i = s.size(); i-- > 0;) {
        if (isSep(s[i])) {
            p = i;
            break;
        }
    }
    if (p == std::string::npos) return "";
    return s.substr(0, p);
}

std::string getVersion(const std::string& file, int& major, int& minor, int& release, int& build) {
    major = minor = release = build = 0;
    std::error_code ec;
    // /proc/self/exe links to the running executable; only when file is that same file is the
    // compiled-in version parsed.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && sameFile(file, self)) {
        int* parts[4] = {&major, &minor, &release, &build};
        std::istringstream in(BRIVEL_VERSION);
        std::string field;
        // Fields beyond the fourth are ignored and missing ones stay 0: "1.2.3" gives 1.2.3.0. A
        // non-numeric field reads as 0 through atoi.
        for (int i = 0; i < 4 && std::getline(in, field, '.'); ++i)
            *parts[i] = std::atoi(field.c_str());
    }
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(release) +
           "." + std::to_string(build);
}

std::string getPfadSys(SysOrdner folderId) {
    const char* h = std::getenv("HOME");
    // Without HOME every folder, the home folder included, is "Fehler".
    if (!h || !*h) return "Fehler";
    const std::string home = h;
    std::string key;
    std::string fallback;
    switch (folderId) {
        case SysOrdner::Heim:
            return home;
        case SysOrdner::Desktop:
            key = "DESKTOP";
            fallback = "Desktop";
            break;
        case SysOrdner::Dokumente:
            key = "DOCUMENTS";
            fallback = "Documents";
            break;
        case SysOrdner::Bilder:
            key = "PICTURES";
            fallback = "Pictures";
            break;
    }
    const std::string v = xdgUserDir(key, home);
    // Falls back to the English folder name under home when the user-dirs file lacks the key.
    return v.empty() ? (fs::path(home) / fallback).string() : v;
}

std::string getPfadDesktop() { return getPfadSys(SysOrdner::Desktop); }
std::string getPfad32BitProg() { return "Fehler"; }

void SortiereDateiliste(std::vector<std::string>& list) {
    // stable_sort compares lowercase file names first. Names differing only in case then sort by
    // raw bytes ("A.jpg" before "a.jpg"), and fully equal names from different folders keep their
    // order.
    std::stable_sort(list.begin(), list.end(), [](const std::string& a, const std::string& b) {
        const std::string la = lowerAscii(fileNameOf(a));
        const std::string lb = lowerAscii(fileNameOf(b));
        if (la != lb) return la < lb;
        return fileNameOf(a) < fileNameOf(b);
    });
}

int getDateienausOrdner(std::vector<std::string>& list, const std::string& folder) {
    list.clear();
    std::error_code ec;
    // An error opening the folder or advancing ends the loop, keeping what was already found.
    // is_regular_file follows links, so links to files are listed too.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ec2;
        if (it->is_regular_file(ec2))
            list.push_back((fs::path(folder) / it->path().filename()).string());
    }
    SortiereDateiliste(list);
    return static_cast<int>(list.size());
}

int getDateienausOrdner(std::vector<std::string>& list, const std::string& folder,
                        const std::string& extensions) {
    std::vector<std::string> wanted;
    const int k = anzahlZeichen(extensions, ';');
    for (int i = 1; i <= k + 1; ++i)
        wanted.push_back("." + lowerAscii(getStringN(extensions, ';', static_cast<uint16_t>(i))));
    std::vector<std::string> all;
    getDateienausOrdner(all, folder);
    list.clear();
    for (const std::string& f : all) {
        const std::string ext = lowerAscii(extensionOf(fileNameOf(f)));
        if (std::find(wanted.begin(), wanted.end(), ext) != wanted.end()) list.push_back(f);
    }
    return static_cast<int>(list.size());
}

std::string getPrioString(int& priorityClass, int& threadPriority) {
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, 0);
    // Nice 15..19 maps to idle, 1..14 to below normal, 0 to normal, -1..-9 to above normal,
    // -10..-19 to high, and -20 to realtime.
    if (nice >= 15)
        priorityClass = 0x40;
    else if (nice > 0)
        priorityClass = 0x4000;
    else if (nice == 0)
        priorityClass = 0x20;
    else if (nice > -10)
        priorityClass = 0x8000;
    else if (nice > -20)
        priorityClass = 0x80;
    else
        priorityClass = 0x100;

    const int policy = sched_getscheduler(0);
    if (policy == SCHED_IDLE)
        threadPriority = -15;
    else if (policy == SCHED_FIFO || policy == SCHED_RR)
        threadPriority = 15;
    else {
        // The thread's own nice, read by its thread id, is compared with the process's. The
        // difference is clamped to -2..2: process 0 and thread 5 give -5, clamped to -2 (lowest).
        const int threadNice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
        const int delta = nice - threadNice;  // positive: the thread runs above its process
        threadPriority = delta >= 2 ? 2 : delta <= -2 ? -2 : delta;
    }

    std::string klasse;
    switch (priorityClass) {
        case 0x20:
            klasse = "NORMAL_PRIORITY";
            break;
        case 0x40:
            klasse = "IDLE_PRIORITY";
            break;
        case 0x80:
            klasse = "HIGH_PRIORITY";
            break;
        case 0x100:
            klasse = "REALTIME_PRIORITY";
            break;
        case 0x4000:
            klasse = "BELOW_NORMAL_PRIORITY";
            break;
        case 0x8000:
            klasse = "ABOVE_NORMAL_PRIORITY";
            break;
        default:
            break;
    }
    std::string thread;
    switch (threadPriority) {
        case -15:
            thread = "THREAD_PRIORITY_IDLE";
            break;
        case -2:
            thread = "THREAD_PRIORITY_LOWEST";
            break;
        case -1:
            thread = "THREAD_PRIORITY_BELOW_NORMAL";
            break;
        case 0:
            thread = "THREAD_PRIORITY_NORMAL";
            break;
        case 1:
            thread = "THREAD_PRIORITY_ABOVE_NORMAL";
            break;
        case 2:
            thread = "THREAD_PRIORITY_HIGHEST";
            break;
        case 15:
            thread = "THREAD_PRIORITY_TIME_CRITICAL";
            break;
        default:
            break;
    }
    const std::string text = "PrioKlasse: " + klasse + ";   Thread-Priorit\xC3\xA4t: " + thread;
    // The message box is shown only when a host is registered; the text is returned either way.
    if (BrivelHost* host = getBrivelHost())
        host->messageBox(BrivelHost::MessageKind::Information, "", text, true);
    return text;
}

uint64_t ProzessStatusBytes(const char* schluessel) {
    const std::string kopf = std::string(schluessel) + ":";
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(kopf, 0) != 0) continue;
        // The kopf includes the colon so a key cannot match a longer one. Values are in kB:
        // "VmRSS:   1234 kB" gives 1234 * 1024 bytes, because strtoull skips the blanks and stops
        // at the unit.
        return std::strtoull(line.c_str() + kopf.size(), nullptr, 10) * 1024;
    }
    return 0;
}

int64_t getProcessMem() { return static_cast<int64_t>(ProzessStatusBytes("VmRSS")); }

std::string getProcessMemString(uint64_t bytes) {
    // The float keeps 24 bits of mantissa, so values above 2^24 bytes are rounded; 17 significant
    // digits and 0 decimals then print that rounded integer, grouped.
    const float f = static_cast<float>(bytes);
    return intofloatString_form1(static_cast<double>(f), 17, 0);
}

std::string getProcessMemString() {
    return getProcessMemString(static_cast<uint64_t>(getProcessMem()));
}

bool IsnotX64winA() {
    bool is32 = false, is64 = false, wow = false;
    std::string msg;
    // When the word size cannot be read, the answer is false.
    if (!getBits(is32, is64, wow, msg)) return false;
    return is32;
}

bool IsnotX64winB() { return false; }

bool getBits(bool& is32, bool& is64, bool& isWow64, std::string& message) {
    is32 = false;
    is64 = false;
    utsname u{};
    if (uname(&u) != 0) {
        message = "IsWOW64Process2 returned FALSE (failed). GetLastError returned: " +
                  std::to_string(static_cast<unsigned>(errno));
        return false;
    }
    const std::string m = u.machine;
    // Any other machine name, such as i686 or armv7l, counts as 32-bit.
    const bool native64 = m == "x86_64" || m == "aarch64" || m == "ia64" || m == "arm64" ||
                          m == "ppc64le" || m == "s390x" || m == "riscv64";
    if (native64)
        is64 = true;
    else
        is32 = true;
    // Set only for a 32-bit build running on a 64-bit machine.
    isWow64 = native64 && sizeof(void*) == 4;
    message = "";
    return true;
}
