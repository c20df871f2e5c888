/*
 * Reads and writes Commander command files. Saving joins the lines into one rich-text run and
 * hands the bytes to the atomic writer. Loading reads the capped file, turns rich text or plain
 * text into text and splits it into lines. The append reader also strips a byte-order mark and
 * picks UTF-8 or a Windows-1252 conversion for content that is not rich text. Every reader goes
 * through lesen, so the size cap and the file name in front of a reason apply alike.
 */
#include "workbench/CommandDatei.h"

#include <cstdint>
#include <fstream>

#include "foundation/RtfReader.h"
#include "foundation/RtfWriter.h"
#include "imaging/io/DateiAtomar.h"
#include "imaging/io/DateiGemeinsam.h"

namespace {

// Opened by the image files' rules: regular files only, without blocking, up to the cap.
bool lesen(const std::filesystem::path& file, std::string& content, std::string& reason) {
    std::vector<uint8_t> bytes;
    // The reader's reason names no file, so the path is put in front of it; content is left
    // untouched on failure.
    if (!DateiLesenBis(file, kCommandDateiMaxBytes, bytes, reason)) {
        reason = file.string() + ": " + reason;
        return false;
    }
    content.assign(bytes.begin(), bytes.end());
    return true;
}

// The text of a file's content (RTF converted); false with the reader's reason.
bool alsText(const std::filesystem::path& file, const std::string& content, std::string& text,
             std::string& reason) {
    if (RtfOderTextZuText(content, text, reason)) return true;
    reason = file.string() + ": " + reason;
    return false;
}

// Splits on LF and drops one CR before it, so LF and CR LF files give the same lines. A final line
// break adds no empty line: "a\n\nb\n" gives "a", "", "b", and empty text gives no lines.
std::vector<std::string> zeilen(const std::string& text) {
    std::vector<std::string> out;
    size_t a = 0;
    while (a < text.size()) {
        size_t e = text.find('\n', a);
        if (e == std::string::npos) e = text.size();
        std::string l = text.substr(a, e - a);
        if (!l.empty() && l.back() == '\r') l.pop_back();
        out.push_back(l);
        a = e + 1;
    }
    return out;
}

// The lead byte decides the length: below 0x80 it stands alone, and 0xC2–0xDF, 0xE0–0xEF and
// 0xF0–0xF4 take one, two or three bytes of the form 10xxxxxx. Any other lead byte, or a sequence
// cut off by the end, fails. Bytes C3 A9 pass: n is 1, 0 + 1 < 2, and A9 masked with C0 is 80.
bool gueltigesUtf8(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t n = 0;
        if (c < 0x80)
            n = 0;
        else if (c >= 0xC2 && c <= 0xDF)
            n = 1;
        else if (c >= 0xE0 && c <= 0xEF)
            n = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            n = 3;
        else
            return false;
        if (i + n >= s.size()) return false;
        for (size_t k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n + 1;
    }
    return true;
}

std::string ausWindows1252(const std::string& s) {
    static const char16_t hoch[32] = {
        0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    std::string out;
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        // Bytes 0x80–0x9F take their code point from the table, and every other byte is its own
        // code point. Table values stay below 0x10000, so at most three bytes are written. Byte
        // 0xE9 gives 0xC0|3 = 0xC3 and 0x80|0x29 = 0xA9.
        const unsigned u = c >= 0x80 && c < 0xA0 ? hoch[c - 0x80] : c;
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x800) {
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}

}  // namespace

std::string CommandDateiRtf(const std::vector<std::string>& lines) {
    std::vector<LogRun> runs;
    LogRun r;
    r.fontName = "Consolas";
    r.height = -13;
    // All lines go into one run, each ended with CR LF; an empty list gives no run at all.
    for (const auto& l : lines) r.text += l + "\r\n";
    if (!r.text.empty()) runs.push_back(r);
    return RunsToRtf(runs);
}

bool CommandDateiSpeichern(const std::filesystem::path& file, const std::vector<std::string>& lines,
                           std::string& reason) {
    const std::string rtf = CommandDateiRtf(lines);
    return DateiAtomarSchreiben(
        file,
        [&](const std::filesystem::path& temp, std::string& why) {
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            out << rtf;
            // Flushing before the state check lets a failed write surface as "cannot write", so
            // the atomic writer gets false.
            out.flush();
            if (!out) {
                why = "cannot write";
                return false;
            }
            return true;
        },
        reason);
}

bool CommandDateiLaden(const std::filesystem::path& file, std::vector<std::string>& lines,
                       std::string& reason) {
    std::string c, text;
    // There is no byte-order mark or encoding step here; the rich-text reader decides the text,
    // and lines is only assigned after both steps succeed.
    if (!lesen(file, c, reason) || !alsText(file, c, text, reason)) return false;
    lines = zeilen(text);
    return true;
}

bool CommandDateiAnhaengenLesen(const std::filesystem::path& file, std::vector<std::string>& lines,
                                std::string& reason) {
    std::string c;
    if (!lesen(file, c, reason)) return false;
    // The mark is removed before the rich-text test and the UTF-8 check, so it never reaches the
    // first line.
    if (c.rfind("\xEF\xBB\xBF", 0) == 0) c.erase(0, 3);
    if (IsRtf(c)) {
        std::string text;
        if (!alsText(file, c, text, reason)) return false;
        lines = zeilen(text);
        return true;
    }
    // Valid UTF-8 is kept as it is; anything else is read as Windows-1252.
    lines = zeilen(gueltigesUtf8(c) ? c : ausWindows1252(c));
    return true;
}

std::string CommanderZeileAnfuegen(const std::string& text, const std::string& line) {
    std::string out = text;
    // Example: text "a" with line "b" gives "a\nb\n"; empty text gives "b\n".
    if (!out.empty() && out.back() != '\n') out += "\n";
    return out + line + "\n";
}
