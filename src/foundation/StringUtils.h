#pragma once
// String utilities over UTF-8 strings. Positions are 1-based and count bytes; the separator
// and filter characters the callers pass are ASCII, so they match single bytes.
#include <cstdint>
#include <string>

// Tests and searches.
bool endsWith(const std::string& s, const std::string& t);     // true for an empty t
bool startsWith(const std::string& s, const std::string& t);   // false for an empty s or t
bool isInt(const std::string& s);                              // trimmed, digits only
bool isNumber(const std::string& s);                           // trimmed, digits and "." only
int firstIndexOf(const std::string& s, const std::string& t);  // Pos(t, s), 0 when absent
// 0 when s or t is empty or t is longer than s; -1 when t does not occur.
int lastIndexOf(const std::string& s, const std::string& t);
int anzahlZeichen(const std::string& s, char c);

// Number formatting, independent of the locale.
std::string intoString_form0(int64_t n, int width);  // zero-padded
std::string intoString_form1(int64_t n, int width);  // blank-padded
// Grouped number: "." between groups of three digits, "," before the decimals.
std::string intofloatString_form1(double x, int precision, int digits);
// A float as the logs write it: up to 15 significant digits, trailing zeros dropped, a point
// before the decimals, exponent as "e+20" ("%.15g" in the C locale).
std::string GleitText(double v);
// Shortest text that reads back as v, with the decimal separator of the C library's current
// locale (the user's, once the GUI has set it).
std::string ZahlTextLokal(double v);
std::string intoBIN32String(uint32_t n);
std::string intoBIN16String(uint32_t n);
std::string intoBIN08String(uint32_t n);
std::string boolString(bool b);

// Character filters and edits.
std::string reduziere(const std::string& s, const std::string& set);  // keeps characters in set
std::string reduziereAufBuchstaben(const std::string& s);
std::string reduziereAufZiffern(const std::string& s);
std::string reduziereAufZiffernPunkt(const std::string& s);
std::string reduziereAufBuchstabenZiffernGleichheit(const std::string& s);
std::string removeAll(const std::string& s, char c);
std::string erweitere(const std::string& s, char c1, char c2);
std::string delBereich(const std::string& s, char c1, char c2);
std::string trimLC(const std::string& s, const std::string& t);
std::string trimRC(const std::string& s, const std::string& t);
std::string trimRLC(const std::string& s, const std::string& t);
std::string insertZR(const std::string& s, char c, int width);
std::string insertZL(const std::string& s, char c, int width);

// Separators and fields.
std::string getTillSepChar(const std::string& s, int start, char c);
std::string getAfterSepChar(const std::string& s, char c);
std::string getZwischenSepChars(const std::string& s, char c1, char c2);
std::string getStringN(const std::string& s, char sep, uint16_t n);
std::string extractLeft(const std::string& s, const std::string& t);
std::string extractLeftKomp(const std::string& s, const std::string& t);
std::string extractRight(const std::string& s, const std::string& t);
std::string extractRightKomp(const std::string& s, const std::string& t);
