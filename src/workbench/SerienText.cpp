/*
 * Converts between UTF-8 and code points, and replaces text with letter case ignored. It works on
 * code points so that a multi-byte letter counts as one character; the UTF-8 overload of
 * ErsetzenOhneFall decodes, replaces and encodes again. ZeilenLF and ZeilenCRLF unify line breaks,
 * the latter through the former.
 */
#include "workbench/SerienText.h"

#include <cwctype>

namespace {
// towlower follows the current C locale, so which letters fold depends on that locale.
char32_t klein(char32_t c) { return static_cast<char32_t>(std::towlower(static_cast<wint_t>(c))); }
}  // namespace

// UTF-8 <-> code points (invalid bytes are kept as themselves).
std::u32string Utf8ZuU32(const std::string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = s[i];
        // The lead byte alone sets the length: 110xxxxx means two bytes, 1110xxxx three and
        // 11110xxx four. A stray continuation byte, or a sequence that would run past the end, is
        // kept as its own value one byte at a time.
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) {
            out.push_back(c);
            ++i;
            continue;
        }
        // 0x7F >> n keeps the payload bits of the lead byte: 0x1F, 0x0F and 0x07 for n = 2, 3 and
        // 4. E.g. C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        char32_t cp = n == 1 ? c : c & (0x7F >> n);
        for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += n;
    }
    return out;
}

std::string U32ZuUtf8(const std::u32string& s) {
    std::string out;
    for (char32_t cp : s) {
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::u32string ErsetzenOhneFall(const std::u32string& s, const std::u32string& alt,
                                const std::u32string& neu) {
    if (alt.empty()) return s;
    std::u32string out;
    size_t i = 0;
    // Matches do not overlap, and inserted text is not searched again. E.g. s "aAa", alt "aa" and
    // neu "b" give "ba".
    while (i < s.size()) {
        bool treffer = i + alt.size() <= s.size();
        for (size_t k = 0; treffer && k < alt.size(); ++k)
            treffer = klein(s[i + k]) == klein(alt[k]);
        if (treffer) {
            out += neu;
            i += alt.size();
        } else {
            out.push_back(s[i++]);
        }
    }
    return out;
}

std::string ErsetzenOhneFall(const std::string& s, const std::string& alt, const std::string& neu) {
    return U32ZuUtf8(ErsetzenOhneFall(Utf8ZuU32(s), Utf8ZuU32(alt), Utf8ZuU32(neu)));
}

std::string ZeilenLF(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r') {
            out.push_back('\n');
            // A CR directly followed by LF becomes one LF, and a lone CR becomes LF: "a\r\nb\rc"
            // gives "a\nb\nc".
            if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

std::string ZeilenCRLF(const std::string& s) {
    std::string out;
    // Going through ZeilenLF first means an existing CR LF stays one CR LF instead of becoming CR
    // CR LF.
    for (char c : ZeilenLF(s)) {
        if (c == '\n') out.push_back('\r');
        out.push_back(c);
    }
    return out;
}
