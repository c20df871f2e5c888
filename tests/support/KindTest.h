#pragma once
// Runs one test of this test program again in a child process: for cases that must run in a
// process of their own (an address-space limit, a peak memory reading of their own).
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace brivel_test {

struct KindAusgang {
    bool beendet = false;    // ended before the time-out (else killed then)
    bool vonSelbst = false;  // exited, not killed by a signal
    int code = -1;           // its exit code, or the signal
};

struct KindAuftrag {
    std::string test;                   // "Suite.Name", the only test the child runs
    std::vector<std::string> umgebung;  // "NAME=value" set for the child
    int adressraumMb = 0;               // RLIMIT_AS of the child in MB; 0: not limited
    std::filesystem::path ausgabe;      // the child's standard output; empty: this one's
    int prozessGrenze = 0;              // RLIMIT_NPROC of the child; 0: not limited
    unsigned nutzer = 0, gruppe = 0;    // the child's user and group; 0: this one's
    std::filesystem::path cgroup;       // a cgroup folder the child joins; empty: none
    std::chrono::seconds frist{120};    // killed after this
};

// The child gets this process's environment without GTEST_ variables and without those the
// order sets (they are set anew). Between fork and exec it only calls async-signal-safe
// functions: it opens its output, joins the cgroup, sets its limits and drops to its user
// (no supplementary groups then); a child that cannot do one of these exits with 125. One whose
// start the user's process limit refuses (execve's EAGAIN: the user's tasks, of any process of
// that user on the machine, are above RLIMIT_NPROC) exits with 126, any other failed start 127.
KindAusgang KindTestLaufen(const KindAuftrag& auftrag);

}  // namespace brivel_test
