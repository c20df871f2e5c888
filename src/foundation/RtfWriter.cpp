#include "foundation/RtfWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "foundation/Farben.h"

namespace {

bool isFixedPitch(const std::string& name) {
    return name == "Courier New" || name == "Consolas" || name == "Courier" ||
           name == "Lucida Console";
}

std::string escapeName(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\\' || c == '{' || c == '}') out += '\\';
        // A semicolon would end the font table entry early, so it is dropped rather than escaped.
        if (c != ';') out += c;
    }
    return out;
}

// Decodes one UTF-8 code point at s[i]; advances i. Bad bytes give U+FFFD.
uint32_t nextCodePoint(const std::string& s, size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    int len = 1;
    uint32_t cp = b0;
    // The lead byte gives the length and its payload bits, e.g. C3 A9 gives (0x03 << 6) | 0x29 =
    // U+00E9. A stray continuation byte, or a lead byte of F8 or above, falls into the branch
    // below.
    if (b0 >= 0xF0 && b0 < 0xF8) {
        len = 4;
        cp = b0 & 0x07;
    } else if (b0 >= 0xE0 && b0 < 0xF0) {
        len = 3;
        cp = b0 & 0x0F;
    } else if (b0 >= 0xC0 && b0 < 0xE0) {
        len = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0x80) {
        ++i;
        return 0xFFFD;
    }
    // For a truncated sequence only the lead byte is skipped, so each byte after it is decoded
    // again on its own.
    if (i + static_cast<size_t>(len) > s.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
        // Only the lead byte is consumed, so the byte that broke the sequence starts the next code
        // point.
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    i += static_cast<size_t>(len);
    return cp;
}

void appendUnicode(std::string& out, uint32_t cp) {
    auto one = [&out](uint32_t unit) {
        const int v = unit > 32767 ? static_cast<int>(unit) - 65536 : static_cast<int>(unit);
        out += "\\u" + std::to_string(v) + "?";
    };
    if (cp > 0xFFFF) {
        cp -= 0x10000;
        one(0xD800 + (cp >> 10));
        one(0xDC00 + (cp & 0x3FF));
    } else {
        one(cp);
    }
}

void appendText(std::string& out, const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '\r') {
            out += "\\par\n";
            // CR LF makes one paragraph break, not two.
            i += (i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
        } else if (c == '\n') {
            out += "\\par\n";
            ++i;
        } else if (c == '\t') {
            // The trailing space ends the control word so that the following text is not read as
            // part of it.
            out += "\\tab ";
            ++i;
        } else if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += c;
            ++i;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            ++i;  // other control characters have no RTF form
        } else if (static_cast<unsigned char>(c) < 0x80) {
            out += c;
            ++i;
        } else {
            appendUnicode(out, nextCodePoint(text, i));
        }
    }
}

}  // namespace

int RtfHalfPoints(int height) {
    // A negative height is pixels at 96 dpi: points are px × 0.75, so half points are px × 1.5,
    // e.g. -16 gives 24 (12 pt). A positive height is points, so 10 gives 20.
    if (height < 0) return static_cast<int>(std::lround(-height * 1.5));
    return height * 2;
}

std::string RunsToRtf(const std::vector<LogRun>& runs) {
    std::vector<std::string> fonts;
    std::vector<unsigned> colors;
    for (const LogRun& r : runs) {
        const std::string f = r.fontName.empty() ? "Courier New" : r.fontName;
        if (std::find(fonts.begin(), fonts.end(), f) == fonts.end()) fonts.push_back(f);
        if (std::find(colors.begin(), colors.end(), r.color) == colors.end())
            colors.push_back(r.color);
    }
    // With no runs there is still one font, so \deff0 names an existing entry.
    if (fonts.empty()) fonts.push_back("Courier New");

    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
    for (size_t i = 0; i < fonts.size(); ++i) {
        out += "{\\f" + std::to_string(i) + (isFixedPitch(fonts[i]) ? "\\fmodern" : "\\fswiss") +
               "\\fcharset0 " + escapeName(fonts[i]) + ";}";
    }
    // The leading ";" is the empty auto colour entry at index 0, which is why run colour indices
    // below are offset by 1.
    out += "}\n{\\colortbl ;";
    for (unsigned c : colors) {
        out += "\\red" + std::to_string(FarbeRot(c)) + "\\green" + std::to_string(FarbeGruen(c)) +
               "\\blue" + std::to_string(FarbeBlau(c)) + ";";
    }
    out += "}\n\\viewkind4\\pard\\plain\n";
    for (const LogRun& r : runs) {
        const std::string f = r.fontName.empty() ? "Courier New" : r.fontName;
        // The search always succeeds, since the first pass added every run's font and colour.
        const size_t fi =
            static_cast<size_t>(std::find(fonts.begin(), fonts.end(), f) - fonts.begin());
        const size_t ci =
            static_cast<size_t>(std::find(colors.begin(), colors.end(), r.color) - colors.begin()) +
            1;
        out += "{\\f" + std::to_string(fi);
        // A height of 0 leaves the size at the reader's default.
        if (r.height != 0) out += "\\fs" + std::to_string(RtfHalfPoints(r.height));
        out += "\\cf" + std::to_string(ci);
        if (r.styles & fsBold) out += "\\b";
        if (r.styles & fsItalic) out += "\\i";
        if (r.styles & fsUnderline) out += "\\ul";
        // The space ends the last control word before the run text begins.
        out += ' ';
        appendText(out, r.text);
        out += "}\n";
    }
    out += "}\n";
    return out;
}
