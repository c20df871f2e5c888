#pragma once
// The one QApplication of a Qt benchmark, offscreen unless a platform is set, with settings kept
// out of the user's own.
#include <QApplication>
#include <QSettings>
#include <QString>

#include <filesystem>
#include <memory>

inline QApplication& benchApp() {
    static int argc = 1;
    static char name[] = "brivel_bench";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QApplication> a = [] {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString(std::filesystem::temp_directory_path().string()) +
                               "/brivel_bench_settings");
        return std::make_unique<QApplication>(argc, argv);
    }();
    return *a;
}
