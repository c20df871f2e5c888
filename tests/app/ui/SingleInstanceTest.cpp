/*
 * Starts the built program as child processes in a private environment and checks its
 * single-instance lock. A second start while the first holds the lock must print the refusal
 * message and exit with code 1. A lock file left behind by a killed process must be taken over by
 * the next start. SetUp points the runtime, home and config folders into a per-test temporary
 * folder, so no other session's lock is seen. start keeps every QProcess in the fixture so
 * TearDown can kill survivors, and waitForLockOwner polls the lock file for a child's PID.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <filesystem>

#include "support/TestSupport.h"

namespace {

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::filesystem::path runtime = dir / "runtime";
        std::filesystem::create_directory(runtime);
        ::chmod(runtime.c_str(), 0700);
        env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the GUI program run without a display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));
        env.insert("HOME", QString::fromStdString(dir.path().string()));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString((dir / "config").string()));
        // Both tests and waitForLockOwner read this path, so it must sit inside the
        // XDG_RUNTIME_DIR given to the children.
        lockFile = QString::fromStdString((runtime / "brivel_von_Talvo.lock").string());
    }
    void TearDown() override {
        for (auto& p : processes) {
            if (p->state() != QProcess::NotRunning) {
                // Survivors are killed and reaped here, before members such as the temporary
                // folder are destroyed.
                p->kill();
                p->waitForFinished(10000);
            }
        }
    }

    QProcess& start() {
        processes.push_back(std::make_unique<QProcess>());
        QProcess& p = *processes.back();
        p.setProcessEnvironment(env);
        p.start(BRIVEL_EXE, {});
        // gtest's ASSERT macros only work in functions returning void, so a failed start is
        // recorded as a non-fatal expectation.
        EXPECT_TRUE(p.waitForStarted(10000));
        return p;
    }

    // Waits until the lock file names the process as its owner.
    bool waitForLockOwner(const QProcess& p) {
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired()) {
            QFile f(lockFile);
            // A missing or half-written file fails this check and is retried after 50 ms. The
            // first line must parse to exactly the child's PID; a parse failure yields 0.
            if (f.open(QIODevice::ReadOnly) && f.readLine().trimmed().toLongLong() == p.processId())
                return true;
            // An exited child can never become the owner, so this returns at once instead of
            // waiting out the 30 s deadline.
            if (p.state() == QProcess::NotRunning) return false;
            QThread::msleep(50);
        }
        return false;
    }

    brivel_test::TempDir dir;
    QProcessEnvironment env;
    QString lockFile;
    std::vector<std::unique_ptr<QProcess>> processes;
};

TEST_F(SingleInstanceTest, SecondStartShowsTheMessageAndExitsWithOne) {
    QProcess& first = start();
    ASSERT_TRUE(waitForLockOwner(first)) << first.readAllStandardError().toStdString();

    QProcess& second = start();
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_TRUE(second.readAllStandardError().contains(
        "Program is already running! Only one session is allowed."));

    // The first one is untouched and still owns the lock.
    EXPECT_EQ(first.state(), QProcess::Running);
    // Polling again confirms that the refused start left the first child's PID in the file.
    EXPECT_TRUE(waitForLockOwner(first));
}

TEST_F(SingleInstanceTest, LockOfAVanishedProcessIsTakenOver) {
    QProcess& first = start();
    ASSERT_TRUE(waitForLockOwner(first));
    // On Unix kill sends SIGKILL, so the program gets no chance to remove its lock.
    first.kill();  // leaves its lock file behind
    ASSERT_TRUE(first.waitForFinished(10000));
    ASSERT_TRUE(QFile::exists(lockFile));

    QProcess& next = start();
    EXPECT_TRUE(waitForLockOwner(next)) << next.readAllStandardError().toStdString();
    EXPECT_EQ(next.state(), QProcess::Running);
}

}  // namespace
