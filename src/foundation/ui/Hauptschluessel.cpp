/*
 * Reads and writes int and string values in one settings group. A missing value, or one that does
 * not convert, is read as an empty optional.
 */
#include "foundation/ui/Hauptschluessel.h"

#include <QStringList>
#include <QVariant>

#include "foundation/ui/UiConvert.h"

// The group begun here is never ended, so every key lies in it.
Hauptschluessel::Hauptschluessel() : s_("TALVO", "Ostrafeld") { s_.beginGroup("Brivler"); }

std::optional<int> Hauptschluessel::leseInt(const std::string& name) const {
    const QVariant v = s_.value(ToQString(name));
    if (!v.isValid()) return std::nullopt;
    bool ok = false;
    const int i = v.toInt(&ok);
    if (!ok) return std::nullopt;
    return i;
}

std::optional<std::string> Hauptschluessel::leseString(const std::string& name) const {
    const QVariant v = s_.value(ToQString(name));
    if (!v.isValid()) return std::nullopt;
    // A list value is read as its items joined, so {"a", "b"} gives "a, b".
    if (v.typeId() == QMetaType::QStringList) return FromQString(v.toStringList().join(", "));
    return FromQString(v.toString());
}

void Hauptschluessel::schreibeInt(const std::string& name, int value) {
    s_.setValue(ToQString(name), value);
}

void Hauptschluessel::schreibeString(const std::string& name, const std::string& value) {
    s_.setValue(ToQString(name), ToQString(value));
}

bool Hauptschluessel::sync() {
    s_.sync();
    // False when the store reported an access or format error.
    return s_.status() == QSettings::NoError;
}
