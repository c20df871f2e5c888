#pragma once
// User settings of the Qt tests kept away from the user's own: the test entry point gives every
// test a fresh empty settings folder (QtGTestMain.cpp), so a test needs no set-up of its own;
// a test that wants empty settings again in the middle makes one of these.
#include <QSettings>
#include <QTemporaryDir>

namespace brivel_test {

// Points the user settings (native and INI format) at a fresh empty folder, removed with the
// object. QSettings objects made afterwards read and write there.
class TempSettings {
public:
    TempSettings() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir_.path());
    }
    TempSettings(const TempSettings&) = delete;
    TempSettings& operator=(const TempSettings&) = delete;

private:
    QTemporaryDir dir_;
};

}  // namespace brivel_test
