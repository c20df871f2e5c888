#pragma once
// Conversions between core values and Qt: colours (0x00BBGGRR), UTF-8 strings, fonts by name
// and height, and the headless check for message boxes.
#include <QColor>
#include <QFont>
#include <QString>
#include <string>

QColor ToQColor(unsigned color);
unsigned FromQColor(const QColor& color);
QString ToQString(const std::string& s);
std::string FromQString(const QString& s);

// A font requested by name with a fitting fallback; a negative height is a pixel size, a
// positive one a point size.
QFont MakeFont(const std::string& name, int height);

// True on a platform without a screen or user (offscreen, minimal): boxes must not wait there.
bool IsHeadlessPlatform();
