// Program entry: single-instance guard, the program's windows, the message loop.
#include <QDir>
#include <QLockFile>
#include <QStandardPaths>
#include <exception>
#include <memory>

#include "app/ProgramWindows.h"
#include "foundation/TThreadPool.h"
#include "foundation/ui/BrivelApplication.h"
#include "workbench/ui/BrivelBasis_Form.h"

namespace {

// Holds the per-user lock for the whole run; returns false when another live instance holds
// it. A lock left behind by a process that no longer runs is taken over.
bool AcquireSingleInstanceLock(std::unique_ptr<QLockFile>& lock) {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) return true;
    lock = std::make_unique<QLockFile>(QDir(dir).filePath("brivel_von_Talvo.lock"));
    lock->setStaleLockTime(0);  // stale only when its process is gone, never by age
    if (lock->tryLock(0)) return true;
    if (lock->error() == QLockFile::LockFailedError) return false;
    // The lock cannot be written at all (permissions, disk): run without the guard.
    lock.reset();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Before any thread exists, while the allocator still takes the bound.
    TParallel::AllokatorArenenBegrenzen();
    BrivelApplication app(argc, argv);

    std::unique_ptr<QLockFile> lock;
    if (!AcquireSingleInstanceLock(lock)) {
        ShowPlainMessage("Program is already running! Only one session is allowed.");
        return 1;
    }

    try {
        CreateProgramWindows();
        BrivelBasis_Form->show();
        app.exec();
    } catch (const std::exception& e) {
        ShowExceptionMessage(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowExceptionMessage(QString());
    }
    DestroyProgramWindows();
    return 0;
}
