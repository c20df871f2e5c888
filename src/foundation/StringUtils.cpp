/*
 * Implements the string helpers with byte loops and std::string searches, handing out and taking
 * 1-based byte positions. The extract functions build on firstIndexOf and lastIndexOf, and
 * getStringN builds on extractLeft and extractRight. Number formatting goes through std::to_chars,
 * which ignores the C locale, and adds its own separators; only ZahlTextLokal asks the locale. The
 * character filters walk UTF-8 one sequence at a time, so a multi-byte character is kept or
 * dropped whole.
 */
#include "foundation/StringUtils.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>

namespace {

// Strips bytes up to and including the space (0x20) from both ends, so tabs, newlines and other
// control bytes go too. Bytes above 0x7F stay, because the cast to unsigned char keeps them from
// comparing as negative.
std::string trimControl(const std::string& s) {
    size_t a = 0;
    size_t b = s.size();
    while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
    while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
    return s.substr(a, b - a);
}

// Trims first, so " 12\n" passes isInt, while an empty or all-blank string fails. With allowDot
// any number of points is accepted: "1.2.3" passes isNumber, and so does ".".
bool onlyChars(const std::string& s, bool allowDot) {
    const std::string t = trimControl(s);
    if (t.empty()) return false;
    for (char ch : t) {
        if (ch >= '0' && ch <= '9') continue;
        if (allowDot && ch == '.') continue;
        return false;
    }
    return true;
}

// Widths above 16 fall back to 12, not to 16: width 20 pads to 12 places. Widths up to 16 pass
// unchanged.
int clampWidth(int width) { return width > 16 ? 12 : width; }

// Only pads. A string already as wide or wider, or a width of 0 or less, comes back unchanged.
std::string padLeft(std::string s, char c, int width) {
    if (width > 0 && static_cast<int>(s.size()) < width)
        s.insert(0, static_cast<size_t>(width) - s.size(), c);
    return s;
}

// Writes the lowest bits digits of n, most significant bit first: binString(5, 8) gives
// "00000101". bits must stay at most 32 for the shift.
std::string binString(uint32_t n, int bits) {
    std::string s(static_cast<size_t>(bits), '0');
    for (int i = 0; i < bits; ++i)
        if (n & (1u << (bits - 1 - i))) s[static_cast<size_t>(i)] = '1';
    return s;
}

// Length of the UTF-8 sequence starting with byte b (1 for stray bytes).
size_t utf8Len(unsigned char b) {
    // Lead bytes 0xF0–0xF7 start four-byte sequences, 0xE0–0xEF three and 0xC0–0xDF two. 0xF8 and
    // above and the continuation bytes 0x80–0xBF count as single bytes, so a malformed run is
    // walked one byte at a time.
    if (b >= 0xF0 && b < 0xF8) return 4;
    if (b >= 0xE0) return b < 0xF0 ? 3 : 1;
    if (b >= 0xC0) return 2;
    return 1;
}

// Puts a point wherever the count of digits still to come is a multiple of three: "1234567" gives
// "1.234.567", and "123" stays as it is. Expects digits only, without a sign.
std::string groupThousands(const std::string& intDigits) {
    std::string out;
    const size_t n = intDigits.size();
    for (size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += '.';
        out += intDigits[i];
    }
    return out;
}

const std::string kBuchstaben =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F\xC3\x84"
    "\xC3\x96\xC3\x9C ";

}  // namespace

bool endsWith(const std::string& s, const std::string& t) {
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

bool startsWith(const std::string& s, const std::string& t) {
    // The compare clips its count at the end of s, so a t longer than s already fails there.
    return !s.empty() && !t.empty() && s.compare(0, t.size(), t) == 0 && s.size() >= t.size();
}

bool isInt(const std::string& s) { return onlyChars(s, false); }
bool isNumber(const std::string& s) { return onlyChars(s, true); }

// 1-based position of the first t: s "abcab" and t "b" give 2. Absent gives 0, and so does an
// empty t.
int firstIndexOf(const std::string& s, const std::string& t) {
    if (t.empty()) return 0;
    const size_t p = s.find(t);
    return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
}

// 1-based position of the last t: "abcab" and "b" give 5.
int lastIndexOf(const std::string& s, const std::string& t) {
    if (s.empty() || t.empty() || t.size() > s.size()) return 0;
    const size_t p = s.rfind(t);
    return p == std::string::npos ? -1 : static_cast<int>(p) + 1;
}

int anzahlZeichen(const std::string& s, char c) {
    int n = 0;
    for (char ch : s)
        if (ch == c) ++n;
    return n;
}

// For negatives the minus stands before the zeros and counts toward the width: -5 with width 4
// gives "-005".
std::string intoString_form0(int64_t n, int width) {
    const int w = clampWidth(width);
    std::string s = std::to_string(n);
    if (n < 0) return "-" + padLeft(s.substr(1), '0', w - 1);
    return padLeft(s, '0', w);
}

std::string intoString_form1(int64_t n, int width) {
    return padLeft(std::to_string(n), ' ', clampWidth(width));
}

// Rounds to precision significant digits (clamped to 1..17), then shows the result with digits
// decimals (clamped to 0..18) in fixed form. When the integer part has more digits than are
// significant, it uses a scientific form instead.
std::string intofloatString_form1(double x, int precision, int digits) {
    if (std::isnan(x)) return "NAN";
    if (std::isinf(x)) return x < 0 ? "-INF" : "INF";
    if (precision < 1) precision = 1;
    if (precision > 17) precision = 17;
    if (digits < 0) digits = 0;
    if (digits > 18) digits = 18;

    // Round to the significant digits first. std::to_chars and std::from_chars keep the
    // point whatever the C locale says.
    char buf[64];
    // Scientific text with precision-1 decimals holds exactly precision significant digits:
    // 1234.5678 with precision 6 gives "1.23457e+03", which reads back as 1234.57.
    const char* bufEnde =
        std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, precision - 1).ptr;
    double r = 0.0;
    std::from_chars(buf, bufEnde, r);
    // The exponent is taken after rounding, so 9.99 rounded to 2 digits (10) counts as exponent 1
    // and stays in fixed form.
    const int exponent = r == 0.0 ? 0 : static_cast<int>(std::floor(std::log10(std::fabs(r))));
    // Example: 1234567 with precision 3 rounds to "1.23e+06". Exponent 6 is at least 3, so the
    // result is "1,23E+6": a comma replaces the point, and atoi drops the exponent's sign and
    // leading zero.
    if (exponent >= precision) {
        // More integer digits than significant ones: scientific form.
        const std::string m(buf, static_cast<size_t>(bufEnde - buf));
        const size_t e = m.find('e');
        std::string mant = m.substr(0, e);
        for (char& ch : mant)
            if (ch == '.') ch = ',';
        const int ex = std::atoi(m.c_str() + e + 1);
        return mant + "E+" + std::to_string(ex);
    }

    // Formats the rounded value r, not x: 1234.57 with 2 decimals gives "1234.57", and then
    // "1.234,57".
    char fixedBuf[400];
    std::string fixed(fixedBuf, std::to_chars(fixedBuf, fixedBuf + sizeof fixedBuf, r,
                                              std::chars_format::fixed, digits)
                                    .ptr);
    bool negative = false;
    if (!fixed.empty() && fixed[0] == '-') {
        negative = true;
        fixed.erase(0, 1);
    }
    const size_t dot = fixed.find('.');
    std::string intPart = fixed.substr(0, dot);
    std::string frac = dot == std::string::npos ? "" : fixed.substr(dot + 1);
    std::string out = groupThousands(intPart);
    if (!frac.empty()) out += "," + frac;
    // The sign comes back only if a nonzero digit is left: -0.001 with 2 decimals reads "-0.00"
    // and comes out as "0,00".
    if (negative && out.find_first_not_of("0.,") != std::string::npos) out.insert(0, "-");
    return out;
}

// 0.1 gives "0.1" and 1e20 gives "1e+20".
std::string GleitText(double v) {
    char buf[64];
    return std::string(buf,
                       std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15).ptr);
}

// to_chars gives the shortest round-trip text with a point; only then is the point swapped for the
// locale's separator. Text without a point ("3", "1e+20") comes back unchanged, and so does any
// text when the locale gives no separator.
std::string ZahlTextLokal(double v) {
    char buf[64];
    const std::string t(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
    const size_t punkt = t.find('.');
    const char* trenner = std::localeconv()->decimal_point;
    if (punkt == std::string::npos || !trenner || !*trenner) return t;
    return t.substr(0, punkt) + trenner + t.substr(punkt + 1);
}

std::string intoBIN32String(uint32_t n) { return binString(n, 32); }
std::string intoBIN16String(uint32_t n) { return binString(n & 0xFFFFu, 16); }
std::string intoBIN08String(uint32_t n) { return binString(n & 0xFFu, 8); }
std::string boolString(bool b) { return b ? "true" : "false"; }

// Keeps a sequence when it occurs in set as a substring, so a multi-byte character must appear
// whole in set. A sequence cut off by the end of s is taken one byte at a time.
std::string reduziere(const std::string& s, const std::string& set) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        size_t len = utf8Len(static_cast<unsigned char>(s[i]));
        if (i + len > s.size()) len = 1;
        const std::string seq = s.substr(i, len);
        if (set.find(seq) != std::string::npos) out += seq;
        i += len;
    }
    return out;
}

std::string reduziereAufBuchstaben(const std::string& s) { return reduziere(s, kBuchstaben); }
std::string reduziereAufZiffern(const std::string& s) { return reduziere(s, "0123456789"); }
std::string reduziereAufZiffernPunkt(const std::string& s) { return reduziere(s, "0123456789."); }
std::string reduziereAufBuchstabenZiffernGleichheit(const std::string& s) {
    return reduziere(s, "0123456789=" + kBuchstaben);
}

std::string removeAll(const std::string& s, char c) {
    std::string out;
    for (char ch : s)
        if (ch != c) out += ch;
    return out;
}

// erweitere("a%b", '%', '%') gives "a%%b".
std::string erweitere(const std::string& s, char c1, char c2) {
    std::string out;
    for (char ch : s) {
        out += ch;
        if (ch == c1) out += c2;
    }
    return out;
}

// Drops each range from c1 up to and including the next c2: "a(b)c" with '(' and ')' gives "ac".
// An unclosed range drops the rest of s. When c1 and c2 are the same character, only that
// character goes, not the text between its occurrences.
std::string delBereich(const std::string& s, char c1, char c2) {
    if (c1 == c2) return removeAll(s, c1);
    std::string out;
    bool inside = false;
    for (char ch : s) {
        if (inside) {
            if (ch == c2) inside = false;
        } else if (ch == c1) {
            inside = true;
        } else {
            out += ch;
        }
    }
    return out;
}

// Drops repeated copies of t from the front only: trimLC("--a--", "-") gives "a--".
std::string trimLC(const std::string& s, const std::string& t) {
    if (s.empty() || t.empty()) return s;
    size_t a = 0;
    while (s.compare(a, t.size(), t) == 0 && a + t.size() <= s.size()) a += t.size();
    return s.substr(a);
}

std::string trimRC(const std::string& s, const std::string& t) {
    if (s.empty() || t.empty()) return s;
    std::string r = s;
    while (endsWith(r, t) && !r.empty()) r.resize(r.size() - t.size());
    return r;
}

std::string trimRLC(const std::string& s, const std::string& t) { return trimRC(trimLC(s, t), t); }

// Pads on the right with c, or cuts to exactly width bytes; a width of 0 or less counts as 1.
// insertZR("abcd", ' ', 2) gives "ab".
std::string insertZR(const std::string& s, char c, int width) {
    const size_t w = width <= 0 ? 1 : static_cast<size_t>(width);
    if (s.size() >= w) return s.substr(0, w);
    return s + std::string(w - s.size(), c);
}

// Pads on the left: insertZL("7", '0', 3) gives "007". A longer s still keeps its first bytes.
std::string insertZL(const std::string& s, char c, int width) {
    const size_t w = width <= 0 ? 1 : static_cast<size_t>(width);
    if (s.size() >= w) return s.substr(0, w);
    return std::string(w - s.size(), c) + s;
}

// start is 1-based and clamped to 1. A start at or past the last byte gives "".
std::string getTillSepChar(const std::string& s, int start, char c) {
    if (start < 1) start = 1;
    const size_t len = s.size();
    if (len == 0 || static_cast<size_t>(start) >= len) return "";
    std::string out;
    for (size_t i = static_cast<size_t>(start) - 1; i + 1 < len; ++i) {
        if (s[i] == c) break;
        out += s[i];
    }
    return out;
}

std::string getAfterSepChar(const std::string& s, char c) {
    const size_t p = s.find(c);
    if (p == std::string::npos || p + 1 >= s.size()) return "";
    return s.substr(p + 1);
}

// Needs at least two bytes after c1, else gives "". With no c2 after c1, the rest of s is
// returned: "[ab]" and "[ab" both give "ab", and "[a" gives "".
std::string getZwischenSepChars(const std::string& s, char c1, char c2) {
    const size_t p = s.find(c1);
    if (p == std::string::npos || s.size() - p - 1 < 2) return "";
    const size_t q = s.find(c2, p + 1);
    if (q == std::string::npos) return s.substr(p + 1);
    return s.substr(p + 1, q - p - 1);
}

// Gives the n-th field (1-based) between sep characters. For "a;b;c", field 2 runs from past the
// first ';' (index 2) to the next one (index 3), giving "b". Field 3 goes through extractRight and
// field 1 through extractLeft. An n of 0 or beyond the field count gives "".
std::string getStringN(const std::string& s, char sep, uint16_t n) {
    if (n == 0) return "";
    const int k = anzahlZeichen(s, sep);
    const std::string t(1, sep);
    if (n > k + 1) return "";
    if (n == k + 1) return extractRight(s, t);
    if (n == 1) return extractLeft(s, t);
    // Text between separator n-1 and separator n.
    size_t from = 0;
    for (int i = 0; i < n - 1; ++i) from = s.find(sep, from) + 1;
    const size_t to = s.find(sep, from);
    return s.substr(from, to - from);
}

// Text before the first t; "" when t is absent or starts s.
std::string extractLeft(const std::string& s, const std::string& t) {
    if (s.empty() || t.empty()) return s;
    const int p = firstIndexOf(s, t);
    if (p <= 1) return "";
    return s.substr(0, static_cast<size_t>(p) - 1);
}

// Keeps t: "key=val" with "=" gives "key=".
std::string extractLeftKomp(const std::string& s, const std::string& t) {
    if (s.empty() || t.empty()) return s;
    const int p = firstIndexOf(s, t);
    if (p == 0) return "";
    return s.substr(0, static_cast<size_t>(p) - 1 + t.size());
}

// Text after the last t: "a/b/c" with "/" gives "c"; without any t, s itself.
std::string extractRight(const std::string& s, const std::string& t) {
    if (s.empty() || t.empty()) return s;
    if (t.size() > s.size()) return "";
    const int p = lastIndexOf(s, t);
    if (p < 1) return s;
    return s.substr(static_cast<size_t>(p) - 1 + t.size());
}

// Keeps t: "a/b/c" with "/" gives "/c".
std::string extractRightKomp(const std::string& s, const std::string& t) {
    if (s.empty() || t.empty()) return s;
    if (t.size() > s.size()) return "";
    const int p = lastIndexOf(s, t);
    if (p < 1) return s;
    return s.substr(static_cast<size_t>(p) - 1);
}
