#pragma once
// The program's settings key ("TALVO", "Ostrafeld", group "Brivler") with typed access. A value
// that is missing, or not a number where a number is read, reads as nothing; a list reads as
// its items joined by ", ".
#include <QSettings>

#include <optional>
#include <string>

class Hauptschluessel {
public:
    Hauptschluessel();
    std::optional<int> leseInt(const std::string& name) const;
    std::optional<std::string> leseString(const std::string& name) const;
    void schreibeInt(const std::string& name, int value);
    void schreibeString(const std::string& name, const std::string& value);
    // Writes what is pending; false when the store reports an error.
    bool sync();

private:
    mutable QSettings s_;
};
