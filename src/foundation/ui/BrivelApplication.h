#pragma once
// The application object: shows an exception that escapes an event handler and goes on, and
// shows messages that must not wait for a user on a headless platform.
#include <QApplication>
#include <QString>

class BrivelApplication : public QApplication {
    Q_OBJECT
public:
    BrivelApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// The exception display: an error box with the message (written to stderr as well; on a
// headless platform only there).
void ShowExceptionMessage(const QString& message);
// A plain message box with OK; written to stderr as well, and only there when headless.
void ShowPlainMessage(const QString& message);
