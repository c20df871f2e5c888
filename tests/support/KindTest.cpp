/*
 * Forks and execs this same test binary with a gtest filter naming a single test. Everything the
 * child needs is prepared before the fork. The parent then polls the child until it ends or the
 * deadline passes, and reports how it ended.
 */
#include "support/KindTest.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace brivel_test {

KindAusgang KindTestLaufen(const KindAuftrag& auftrag) {
    // Everything the child needs is made before the fork.
    std::vector<std::string> umgebung;
    // Matches by name including the '=': the entry "LANG=C" matches "LANG=en_US.UTF-8", because
    // both start with "LANG=".
    const auto gesetzt = [&](const std::string& v) {
        for (const std::string& n : auftrag.umgebung)
            if (v.compare(0, n.find('=') + 1, n, 0, n.find('=') + 1) == 0) return true;
        return false;
    };
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        // gtest settings of this run are not passed on, so the only test selection the child gets
        // is --gtest_filter.
        if (v.rfind("GTEST_", 0) != 0 && !gesetzt(v)) umgebung.push_back(v);
    }
    // Appended after the filtering, so each of the order's names is defined exactly once, with the
    // order's value.
    umgebung.insert(umgebung.end(), auftrag.umgebung.begin(), auftrag.umgebung.end());
    std::vector<char*> envp;
    for (auto& v : umgebung) envp.push_back(v.data());
    envp.push_back(nullptr);
    // A child that drops to another user may no longer read its /proc/self/exe.
    std::error_code ec;
    const std::filesystem::path selbst = std::filesystem::read_symlink("/proc/self/exe", ec);
    // A failed read_symlink falls back to /proc/self/exe.
    std::string exe = auftrag.nutzer != 0 && !ec ? selbst.string() : "/proc/self/exe", filter = "--gtest_filter=" + auftrag.test;
    char* argv[] = {exe.data(), filter.data(), nullptr};
    // Megabytes to bytes: 512 << 20 = 536870912.
    const rlim_t grenze = static_cast<rlim_t>(auftrag.adressraumMb) << 20;
    const rlimit r{grenze, grenze};
    const std::string ausgabe = auftrag.ausgabe.string();
    const std::string cgroupProcs =
        auftrag.cgroup.empty() ? "" : (auftrag.cgroup / "cgroup.procs").string();
    const rlimit nproc{static_cast<rlim_t>(auftrag.prozessGrenze),
                       static_cast<rlim_t>(auftrag.prozessGrenze)};

    KindAusgang a;
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!ausgabe.empty()) {
            const int aus = ::open(ausgabe.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            // If the file cannot be opened, the child keeps this process's standard output.
            if (aus >= 0) ::dup2(aus, 1);
        }
        if (auftrag.adressraumMb > 0) ::setrlimit(RLIMIT_AS, &r);
        // The cgroup is joined and the limits are set while the child still has the parent's
        // rights. setgroups and setgid come before setuid, because after setuid the child can no
        // longer change its groups.
        if (!cgroupProcs.empty()) {
            // "0" moves the writer.
            const int procs = ::open(cgroupProcs.c_str(), O_WRONLY);
            if (procs < 0 || ::write(procs, "0", 1) != 1) ::_exit(125);
            ::close(procs);
        }
        if (auftrag.prozessGrenze > 0 && ::setrlimit(RLIMIT_NPROC, &nproc) != 0) ::_exit(125);
        if (auftrag.gruppe != 0 && (::setgroups(0, nullptr) != 0 || ::setgid(auftrag.gruppe) != 0))
            ::_exit(125);
        if (auftrag.nutzer != 0 && ::setuid(auftrag.nutzer) != 0) ::_exit(125);
        ::execve(exe.c_str(), argv, envp.data());
        ::_exit(errno == EAGAIN ? 126 : 127);
    }
    // A failed fork returns the defaults: beendet false, code -1.
    if (pid < 0) return a;
    int status = 0;
    a.beendet = true;
    const auto bis = std::chrono::steady_clock::now() + auftrag.frist;
    // Polls every 20 ms. On timeout the child is killed and then reaped, so it does not linger as
    // a zombie.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > bis) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            a.beendet = false;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    a.vonSelbst = WIFEXITED(status);
    // A child killed at the time-out has vonSelbst false and code SIGKILL (9).
    a.code = a.vonSelbst ? WEXITSTATUS(status) : WTERMSIG(status);
    return a;
}

}  // namespace brivel_test
