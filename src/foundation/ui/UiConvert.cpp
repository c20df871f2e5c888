/*
 * Converts colours through FarbeRot, FarbeGruen, FarbeBlau and RGBFarbe, strings as UTF-8, and
 * builds fonts by name and height.
 */
#include "foundation/ui/UiConvert.h"

#include <QGuiApplication>

#include "foundation/Farben.h"

QColor ToQColor(unsigned color) {
    return QColor(static_cast<int>(FarbeRot(color)), static_cast<int>(FarbeGruen(color)),
                  static_cast<int>(FarbeBlau(color)));
}

unsigned FromQColor(const QColor& color) {
    return RGBFarbe(static_cast<unsigned>(color.red()), static_cast<unsigned>(color.green()),
                    static_cast<unsigned>(color.blue()));
}

QString ToQString(const std::string& s) {
    // The explicit size keeps embedded NUL bytes.
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

std::string FromQString(const QString& s) { return s.toUtf8().toStdString(); }

QFont MakeFont(const std::string& name, int height) {
    QFont f(ToQString(name));
    // Only these four names get a monospace hint and fixed pitch; any other name gets a sans-serif
    // hint.
    const bool fixed = name == "Courier New" || name == "Consolas" || name == "Courier" ||
                       name == "Lucida Console";
    f.setStyleHint(fixed ? QFont::Monospace : QFont::SansSerif);
    if (fixed) f.setFixedPitch(true);
    // -13 gives 13 pixels, 10 gives 10 points, and 0 keeps the default size.
    if (height < 0)
        f.setPixelSize(-height);
    else if (height > 0)
        f.setPointSize(height);
    return f;
}

bool IsHeadlessPlatform() {
    const QString p = QGuiApplication::platformName();
    if (p == "offscreen" || p == "minimal") return true;
    // Catches an offscreen platform requested with arguments, e.g. "offscreen:...".
    return qEnvironmentVariable("QT_QPA_PLATFORM").startsWith("offscreen");
}
