/*
 * Every event delivery passes through notify. An exception escaping a handler is caught there,
 * shown, and the event loop goes on. Both message functions write to stderr first and show a modal
 * box only when the platform is not headless.
 */
#include "foundation/ui/BrivelApplication.h"

#include <QMessageBox>
#include <cstdio>
#include <exception>

#include "foundation/ui/UiConvert.h"

BrivelApplication::BrivelApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool BrivelApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowExceptionMessage(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowExceptionMessage(QString());
    }
    // After a caught exception the event counts as not handled.
    return false;
}

void ShowExceptionMessage(const QString& message) {
    std::fprintf(stderr, "%s\n", message.toUtf8().constData());
    std::fflush(stderr);
    // On a headless platform, stderr is the only output.
    if (IsHeadlessPlatform()) return;
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), message,
                    QMessageBox::Ok);
    box.exec();
}

void ShowPlainMessage(const QString& message) {
    std::fprintf(stderr, "%s\n", message.toUtf8().constData());
    std::fflush(stderr);
    if (IsHeadlessPlatform()) return;
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), message,
                    QMessageBox::Ok);
    box.exec();
}
