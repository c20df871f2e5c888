/*
 * Turns a rich-text document into LogRuns in a single pass: Parser walks the bytes, pushing the
 * current State on '{' and restoring it on '}', and sends each character through textChar to the
 * destination the State names (text, font table, colour table or skipped). text() turns pieces of
 * text into runs, resolving font and colour indexes against the tables read so far and merging
 * equal formats. Nesting depth and run memory are limited; a breach throws Abgelehnt, which
 * RtfLesen turns into a reason string, and the other entry points are built on RtfLesen.
 */
#include "foundation/RtfReader.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <new>
#include <set>
#include <stdexcept>

#include "foundation/Farben.h"

namespace {

// Limits that real documents stay far below. A deeper nesting is refused; font and colour
// entries beyond the limits are ignored, and longer font names are cut.
constexpr size_t kTiefeMax = 1000;
// Caps the number of distinct font numbers kept.
constexpr size_t kTabelleMax = 4096;
// Longest font name kept, in UTF-8 bytes.
constexpr size_t kFontnameMax = 255;
// Memory of the runs, beyond the input's own size: at most this many bytes per input byte,
// plus a floor for small documents.
constexpr size_t kBytesJeEingabebyte = 16;
// Example: a 100-byte document may use 1 MiB plus 1600 bytes of run memory.
constexpr size_t kSpeicherSockel = size_t{1} << 20;
// Numbers are cut to this range (wider than RTF's 16-bit words, which \u and colours exceed).
constexpr long kZahlMax = 0x7FFFFFFF;

// Thrown only inside Parser and caught in RtfLesen, where grund becomes part of the reason.
struct Abgelehnt {
    std::string grund;
};

// Where the characters of the current group go.
enum class Dest { Text, Skip, FontTable, ColorTable };

struct State {
    Dest dest = Dest::Text;
    TFontStyles styles = 0;
    int font = -1;
    int color = 0;
    int fs = 24;
    int uc = 1;
};

// Standard UTF-8 encoding: 0xE9 becomes C3 A9 and 0x20AC becomes E2 82 AC; surrogates are handled
// in textChar and never reach here.
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Windows-1252 byte to code point.
uint32_t cp1252(unsigned char b) {
    static const uint16_t high[32] = {
        0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    // Only bytes 0x80 to 0x9F come from the table; all other bytes keep their value as the code
    // point.
    if (b >= 0x80 && b < 0xA0) return high[b - 0x80];
    return b;
}

// Destinations whose content never reaches the text; looked up in controlWord.
const std::set<std::string>& skippedDestinations() {
    static const std::set<std::string> s = {"stylesheet",
                                            "info",
                                            "pict",
                                            "header",
                                            "footer",
                                            "headerl",
                                            "headerr",
                                            "headerf",
                                            "footerl",
                                            "footerr",
                                            "footerf",
                                            "object",
                                            "listtable",
                                            "listoverridetable",
                                            "generator",
                                            "themedata",
                                            "colorschememapping",
                                            "latentstyles",
                                            "datastore",
                                            "rsidtbl",
                                            "xmlnstbl",
                                            "mmathPr",
                                            "filetbl",
                                            "revtbl",
                                            "fldinst",
                                            "pntxta",
                                            "pntxtb",
                                            "footnote",
                                            "annotation",
                                            "atnid",
                                            "atnauthor",
                                            "bkmkstart",
                                            "bkmkend",
                                            "author",
                                            "operator",
                                            "title",
                                            "subject",
                                            "keywords",
                                            "comment",
                                            "doccomm",
                                            "nonshppict",
                                            "shppict",
                                            "xe",
                                            "tc",
                                            "txe"};
    return s;
}

class Parser {
public:
    // The memory limit grows with the size of the input.
    explicit Parser(const std::string& rtf)
        : s_(rtf), speicherMax_(kSpeicherSockel + kBytesJeEingabebyte * rtf.size()) {}

    std::vector<LogRun> Run() {
        std::vector<State> stack;
        State st;
        // True right after '{' until the next token, so controlWord can tell whether a word opens
        // its group.
        bool groupStart = false;
        int pendingSkip = 0;  // characters still to skip after \uN
        size_t i = 0;
        while (i < s_.size()) {
            const char c = s_[i];
            if (c == '{') {
                // Checked before pushing, so the stack never holds more than kTiefeMax states.
                if (stack.size() >= kTiefeMax)
                    throw Abgelehnt{"groups are nested deeper than " + std::to_string(kTiefeMax) +
                                    " levels"};
                stack.push_back(st);
                groupStart = true;
                ++i;
                continue;
            }
            if (c == '}') {
                // A font entry whose group closes without a ';' is still stored.
                if (st.dest == Dest::FontTable && !fontName_.empty()) storeFont();
                // A '}' with nothing to close is ignored and leaves the state as it is.
                if (!stack.empty()) {
                    st = stack.back();
                    stack.pop_back();
                }
                groupStart = false;
                pendingSkip = 0;
                ++i;
                continue;
            }
            if (c == '\\') {
                ++i;
                // A backslash as the last byte ends the parse.
                if (i >= s_.size()) break;
                const char n = s_[i];
                if (std::isalpha(static_cast<unsigned char>(n))) {
                    std::string word;
                    while (i < s_.size() && std::isalpha(static_cast<unsigned char>(s_[i])))
                        word += s_[i++];
                    bool hasParam = false;
                    long param = 0;
                    if (i < s_.size() &&
                        (s_[i] == '-' || std::isdigit(static_cast<unsigned char>(s_[i])))) {
                        const bool negative = s_[i] == '-';
                        if (negative) ++i;
                        while (i < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i]))) {
                            // Digits stop adding once param reaches kZahlMax, and the next check
                            // cuts it to kZahlMax, so "\fs99999999999" gives kZahlMax.
                            if (param < kZahlMax) param = param * 10 + (s_[i] - '0');
                            ++i;
                        }
                        if (param > kZahlMax) param = kZahlMax;
                        if (negative) param = -param;
                        hasParam = true;
                    }
                    // One space after a control word only ends the word and is not text.
                    if (i < s_.size() && s_[i] == ' ') ++i;
                    const bool first = groupStart;
                    groupStart = false;
                    if (pendingSkip > 0 && st.dest == Dest::Text && isTextWord(word)) {
                        --pendingSkip;
                        continue;
                    }
                    controlWord(st, word, hasParam, param, first, pendingSkip);
                    continue;
                }
                groupStart = false;
                ++i;
                switch (n) {
                    case '*':
                        // \* marks an optional destination: the rest of the group is skipped until
                        // its '}' restores the state.
                        st.dest = Dest::Skip;
                        break;
                    case '\'': {
                        // \'hh needs two more characters; a shorter tail is dropped, and strtol
                        // reads only the hex digits present.
                        if (i + 2 <= s_.size()) {
                            const auto b = static_cast<unsigned char>(
                                std::strtol(s_.substr(i, 2).c_str(), nullptr, 16));
                            i += 2;
                            if (pendingSkip > 0) {
                                --pendingSkip;
                                break;
                            }
                            textChar(st, cp1252(b));
                        }
                        break;
                    }
                    case '\\':
                    case '{':
                    case '}':
                        if (pendingSkip > 0) {
                            --pendingSkip;
                            break;
                        }
                        textChar(st, static_cast<unsigned char>(n));
                        break;
                    case '~':
                        textChar(st, 0xA0);
                        break;
                    case '_':
                        textChar(st, '-');
                        break;
                    // A backslash before a line break in the source is a paragraph break.
                    case '\r':
                    case '\n':
                        text(st, "\r\n");
                        break;
                    default:
                        break;  // \- and other symbols carry no text
                }
                continue;
            }
            groupStart = false;
            ++i;
            // Line breaks in the source are not text; only \par and the like make line ends.
            if (c == '\r' || c == '\n') continue;
            if (pendingSkip > 0) {
                --pendingSkip;
                continue;
            }
            const auto b = static_cast<unsigned char>(c);
            // Raw bytes from 0x80 up are read as Windows-1252.
            if (b >= 0x80)
                textChar(st, cp1252(b));
            else
                textChar(st, b);
        }
        // A high surrogate still waiting at the end is dropped.
        flushSurrogate();
        return runs_;
    }

private:
    static bool isTextWord(const std::string& w) {
        return w == "par" || w == "line" || w == "tab" || w == "u" || w == "emdash" ||
               w == "endash" || w == "bullet" || w == "lquote" || w == "rquote" ||
               w == "ldblquote" || w == "rdblquote";
    }

    void controlWord(State& st, const std::string& w, bool hasParam, long param, bool first,
                     int& pendingSkip) {
        // The font and colour tables switch the destination wherever they appear in a group.
        if (w == "fonttbl") {
            st.dest = Dest::FontTable;
            return;
        }
        if (w == "colortbl") {
            st.dest = Dest::ColorTable;
            return;
        }
        // A listed destination is skipped only when it opens its group; fldinst is skipped
        // wherever it appears in its group.
        if (skippedDestinations().count(w) && (first || w == "fldinst")) {
            st.dest = Dest::Skip;
            return;
        }
        // Inside the font table only \f matters: it stores any name collected so far and starts a
        // new entry under its number (0 without a number).
        if (st.dest == Dest::FontTable) {
            if (w == "f") {
                if (!fontName_.empty()) storeFont();
                fontNum_ = param;
            }
            return;
        }
        if (st.dest == Dest::ColorTable) {
            // Colour components are collected until the next ';' ends the entry in textChar.
            if (w == "red")
                red_ = static_cast<int>(param), haveColor_ = true;
            else if (w == "green")
                green_ = static_cast<int>(param), haveColor_ = true;
            else if (w == "blue")
                blue_ = static_cast<int>(param), haveColor_ = true;
            return;
        }
        if (st.dest == Dest::Skip) return;
        // A word without a number, or with one that is not 0, switches on: \b and \b1 set bold,
        // \b0 clears it.
        const bool on = !hasParam || param != 0;
        // Paragraph, line, page, section and row ends all become CR LF; tabs and table cells
        // become a tab.
        if (w == "par" || w == "line" || w == "page" || w == "sect" || w == "row")
            text(st, "\r\n");
        else if (w == "tab" || w == "cell")
            text(st, "\t");
        else if (w == "b")
            st.styles = on ? (st.styles | fsBold) : (st.styles & ~fsBold);
        else if (w == "i")
            st.styles = on ? (st.styles | fsItalic) : (st.styles & ~fsItalic);
        else if (w == "ul")
            st.styles = on ? (st.styles | fsUnderline) : (st.styles & ~fsUnderline);
        else if (w == "ulnone")
            st.styles &= ~fsUnderline;
        else if (w == "plain") {
            // \plain resets character formatting but keeps the destination and uc.
            st.styles = 0;
            st.font = -1;
            st.color = 0;
            st.fs = 24;
        } else if (w == "f")
            st.font = static_cast<int>(param);
        else if (w == "cf")
            st.color = static_cast<int>(param);
        else if (w == "fs")
            st.fs = static_cast<int>(param);
        else if (w == "uc")
            st.uc = static_cast<int>(param);
        else if (w == "u") {
            const long cp = param < 0 ? param + 65536 : param;
            textChar(st, cp >= 0 && cp <= 0x10FFFF ? static_cast<uint32_t>(cp) : 0xFFFD);
            // The next uc characters are the fallback for readers without Unicode and are skipped.
            pendingSkip = st.uc;
        } else if (w == "emdash")
            textChar(st, 0x2014);
        else if (w == "endash")
            textChar(st, 0x2013);
        else if (w == "bullet")
            textChar(st, 0x2022);
        else if (w == "lquote")
            textChar(st, 0x2018);
        else if (w == "rquote")
            textChar(st, 0x2019);
        else if (w == "ldblquote")
            textChar(st, 0x201C);
        else if (w == "rdblquote")
            textChar(st, 0x201D);
    }

    // Names are trimmed of spaces; a negative number is dropped, and once kTabelleMax numbers are
    // known only existing numbers are overwritten.
    void storeFont() {
        std::string name = fontName_;
        while (!name.empty() && name.back() == ' ') name.pop_back();
        while (!name.empty() && name.front() == ' ') name.erase(0, 1);
        if (fontNum_ >= 0 && (fonts_.size() < kTabelleMax || fonts_.count(fontNum_)))
            fonts_[fontNum_] = name;
        fontName_.clear();
    }

    void textChar(State& st, uint32_t cp) {
        // In the font table, characters build the current name and ';' ends the entry.
        if (st.dest == Dest::FontTable) {
            if (cp == ';')
                storeFont();
            else {
                std::string u;
                appendUtf8(u, cp);
                // A character that would pass kFontnameMax is dropped whole, so the name never
                // ends in a partial UTF-8 sequence.
                if (fontName_.size() + u.size() <= kFontnameMax) fontName_ += u;
            }
            return;
        }
        if (st.dest == Dest::ColorTable) {
            if (cp == ';') {
                // An entry with no components (often the first, ";" alone) becomes black, standing
                // for the automatic colour.
                colors_.push_back(haveColor_ ? RGBFarbe(static_cast<unsigned>(red_),
                                                        static_cast<unsigned>(green_),
                                                        static_cast<unsigned>(blue_))
                                             : clBlack);
                red_ = green_ = blue_ = 0;
                haveColor_ = false;
            }
            return;
        }
        if (st.dest != Dest::Text) return;
        // A high surrogate waits for its low half; a new high surrogate replaces an older one
        // still waiting.
        if (cp >= 0xD800 && cp < 0xDC00) {
            flushSurrogate();
            highSurrogate_ = cp;
            return;
        }
        // A low surrogate without a waiting high half is dropped.
        if (cp >= 0xDC00 && cp < 0xE000) {
            if (highSurrogate_) {
                // Example: D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                const uint32_t full = 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (cp - 0xDC00);
                highSurrogate_ = 0;
                std::string u;
                appendUtf8(u, full);
                text(st, u);
            }
            return;
        }
        std::string u;
        appendUtf8(u, cp);
        text(st, u);
    }

    void flushSurrogate() { highSurrogate_ = 0; }

    void text(const State& st, const std::string& t) {
        if (st.dest != Dest::Text || t.empty()) return;
        LogRun r;
        r.text = t;
        r.styles = st.styles;
        // Index 0, a negative index, or an index past the table gives black.
        r.color = st.color > 0 && static_cast<size_t>(st.color) < colors_.size()
                      ? colors_[static_cast<size_t>(st.color)]
                      : clBlack;
        // An index up to the highest entry names that entry (or no font when it is missing);
        // any other index names entry 0.
        if (!fonts_.empty()) {
            // Example with fonts 0 and 2: \f2 names font 2, \f1 names no font, and \f5 or \f-1
            // name font 0.
            const long nr = st.font >= 0 && st.font <= fonts_.rbegin()->first ? st.font : 0;
            const auto font = fonts_.find(nr);
            if (font != fonts_.end()) r.fontName = font->second;
        }
        // Half-points to a negative pixel height at two thirds: fs 24 gives -16, fs 20 gives -13.
        r.height = -static_cast<int>(std::lround(st.fs * 2.0 / 3.0));
        // Text added to an existing run is not counted against the memory limit.
        if (!runs_.empty() && runs_.back().SameFormat(r)) {
            runs_.back().text += t;
            return;
        }
        // A new run costs its struct and a font name longer than the short-string buffer.
        speicher_ += sizeof(LogRun) + (r.fontName.size() > 15 ? r.fontName.size() + 1 : 0);
        if (speicher_ > speicherMax_)
            throw Abgelehnt{"its formatting changes too often (more than " +
                            std::to_string(speicherMax_ >> 20) + " MB of text runs)"};
        runs_.push_back(std::move(r));
    }

    // A reference to the input, so a Parser must not outlive the string it was built from.
    const std::string& s_;
    std::vector<LogRun> runs_;
    const size_t speicherMax_;
    size_t speicher_ = 0;
    std::map<long, std::string> fonts_;
    std::vector<unsigned> colors_;  // colour table; entry 0 is the automatic colour
    std::string fontName_;
    long fontNum_ = -1;
    int red_ = 0, green_ = 0, blue_ = 0;
    bool haveColor_ = false;
    uint32_t highSurrogate_ = 0;
};

}  // namespace

// Accepts an optional UTF-8 byte-order mark and spaces, tabs and line ends before "{\rtf".
bool IsRtf(const std::string& content) {
    size_t i = 0;
    if (content.compare(0, 3, "\xEF\xBB\xBF") == 0) i = 3;
    while (i < content.size() &&
           (content[i] == ' ' || content[i] == '\r' || content[i] == '\n' || content[i] == '\t'))
        ++i;
    return content.compare(i, 5, "{\\rtf") == 0;
}

bool RtfLesen(const std::string& rtf, std::vector<LogRun>& runs, std::string& reason) {
    try {
        // runs is assigned only on success; on refusal it keeps what the caller passed in.
        runs = Parser(rtf).Run();
        return true;
    } catch (const Abgelehnt& a) {
        reason = "the rich-text document is refused: " + a.grund;
    } catch (const std::bad_alloc&) {
        reason = "not enough memory to read the rich-text document";
    }
    return false;
}

bool RtfTextLesen(const std::string& rtf, std::string& text, std::string& reason) {
    std::vector<LogRun> runs;
    if (!RtfLesen(rtf, runs, reason)) return false;
    text.clear();
    for (const LogRun& r : runs) text += r.text;
    return true;
}

bool RtfOderTextZuText(const std::string& content, std::string& text, std::string& reason) {
    // Content that is not rich text is returned unchanged as the text.
    if (IsRtf(content)) return RtfTextLesen(content, text, reason);
    text = content;
    return true;
}

std::vector<LogRun> RtfToRuns(const std::string& rtf) {
    std::vector<LogRun> runs;
    std::string reason;
    // Throwing variant of RtfLesen, with the same reason as message.
    if (!RtfLesen(rtf, runs, reason)) throw std::runtime_error(reason);
    return runs;
}

std::string RtfToPlainText(const std::string& rtf) {
    std::string text, reason;
    // Like RtfTextLesen, but a refusal throws with the reason as message.
    if (!RtfTextLesen(rtf, text, reason)) throw std::runtime_error(reason);
    return text;
}
