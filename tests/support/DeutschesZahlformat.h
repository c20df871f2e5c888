#pragma once
// A German number format (decimal comma, point between thousands) for the C library and the
// C++ global locale while the object lives, as a GUI sets it when it adopts the user's locale.
// de_DE.UTF-8 comes from the system or is built once per process with localedef into a
// temporary folder; without either, only the C++ global locale gets a comma facet.
namespace brivel_test {

class DeutschesZahlformat {
public:
    DeutschesZahlformat();
    ~DeutschesZahlformat();
    DeutschesZahlformat(const DeutschesZahlformat&) = delete;
    DeutschesZahlformat& operator=(const DeutschesZahlformat&) = delete;
    // True when the C library writes numbers with the comma (printf("%g", 1.5) gives "1,5").
    bool cBibliothek() const { return cBibliothek_; }

private:
    bool cBibliothek_ = false;
};

}  // namespace brivel_test
