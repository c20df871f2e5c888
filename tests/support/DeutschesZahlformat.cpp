/*
 * Switches the whole process to a German number format for as long as the object lives, and on
 * destruction sets both the C++ global locale and the C library back to the classic "C" locale.
 * deutschBereit first tries the system's de_DE.UTF-8, then builds it with localedef and points
 * LOCPATH at it. Its result is cached in a function-local static, so the attempt runs once per
 * process.
 */
#include "support/DeutschesZahlformat.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <memory>
#include <string>

#include "support/TestSupport.h"

namespace brivel_test {

namespace {

constexpr const char* kName = "de_DE.UTF-8";

struct Komma : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // "\3" groups digits in threes, so 1234567 is written 1.234.567.
    std::string do_grouping() const override { return "\3"; }
};

// Finds de_DE.UTF-8, building it when the system lacks it; false when neither works.
bool deutschBereit() {
    static const bool bereit = [] {
        if (std::setlocale(LC_ALL, kName)) return true;
        // Static, so the built locale folder outlives this call and LOCPATH stays valid for later
        // setlocale and std::locale lookups.
        static TempDir ordner;
        const std::string befehl = "localedef -i de_DE -f UTF-8 '" +
                                   (ordner.path() / kName).string() + "' >/dev/null 2>&1";
        if (std::system(befehl.c_str()) != 0) return false;
        ::setenv("LOCPATH", ordner.path().c_str(), 1);
        if (std::setlocale(LC_ALL, kName)) return true;
        ::unsetenv("LOCPATH");
        return false;
    }();
    return bereit;
}

}  // namespace

DeutschesZahlformat::DeutschesZahlformat() {
    if (deutschBereit()) {
        std::locale::global(std::locale(kName));  // also the C library's
        char buf[16];
        std::snprintf(buf, sizeof buf, "%g", 1.5);
        cBibliothek_ = std::string(buf) == "1,5";
    } else {
        std::locale::global(std::locale(std::locale::classic(), new Komma));
    }
}

DeutschesZahlformat::~DeutschesZahlformat() {
    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, "C");
}

}  // namespace brivel_test
