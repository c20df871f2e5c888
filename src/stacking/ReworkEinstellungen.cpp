/*
 * Loads and stores the rework window settings by key name through a ReworkSpeicher, and writes and
 * parses the short text of the slider values. FuerAlle is the single list of keys, each paired
 * with an accessor to its field. Reading and writing both go through it, so the two always use the
 * same keys. Reading clamps every value into its range after loading. FseLesen accepts what
 * FseText produces, and also tolerates spaces, CR line ends, upper-case keys and a leading '+'.
 */
#include "stacking/ReworkEinstellungen.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <fstream>
#include <map>

#include "foundation/Konstanten.h"
#include "imaging/io/DateiAtomar.h"

namespace {

// Clamps a slider value to 0 .. kReglerMax.
int Regler(int v) { return std::clamp(v, 0, kReglerMax); }

template <class Fn>
void FuerAlle(Fn&& fn) {
    // Each accessor returns a reference to its field, so one list serves both assigning on read
    // and reading on write.
    fn("BrivelFinish_FormTop", [](ReworkFensterWerte& w) -> int& { return w.Top; });
    fn("BrivelFinish_FormLeft", [](ReworkFensterWerte& w) -> int& { return w.Left; });
    fn("BrivelFinish_FormWidth", [](ReworkFensterWerte& w) -> int& { return w.Width; });
    fn("BrivelFinish_FormHeight", [](ReworkFensterWerte& w) -> int& { return w.Height; });
    fn("Radio_PaintType", [](ReworkFensterWerte& w) -> int& { return w.Radio_PaintType; });
    static const std::array<const char*, 7> baender{
        "Track_Finish0", "Track_Finish1", "Track_Finish2", "Track_Finish3",
        "Track_Finish4", "Track_Finish5", "Track_Finish6"};
    // i is captured by value, so each lambda keeps its own band index.
    for (size_t i = 0; i < 7; ++i)
        fn(baender[i], [i](ReworkFensterWerte& w) -> int& { return w.Regler.Band[i]; });
    fn("Track_FinishBrightness", [](ReworkFensterWerte& w) -> int& { return w.Regler.Helligkeit; });
    fn("Track_FinishKontrast", [](ReworkFensterWerte& w) -> int& { return w.Regler.Kontrast; });
    fn("Spin_BrivelFinish_gausskante",
       [](ReworkFensterWerte& w) -> int& { return w.Spin_gausskante; });
}

std::string Klein(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The whole string must be one decimal int. "+12" gives 12. "12a", "", "+" and values that
// overflow give nullopt.
std::optional<int> Ganzzahl(const std::string& s) {
    int v = 0;
    const char* b = s.data();
    const char* e = b + s.size();
    // from_chars does not accept '+', so a single one is skipped here. The b == e test below then
    // rejects a lone "+".
    if (b != e && *b == '+') ++b;
    const auto r = std::from_chars(b, e, v);
    if (b == e || r.ec != std::errc() || r.ptr != e) return std::nullopt;
    return v;
}

}  // namespace

void leseReworkEinstellungen(const ReworkSpeicher& store, ReworkFensterWerte& werte) {
    FuerAlle([&](const char* name, auto feld) {
        // A key missing from the store leaves the field as it was.
        if (const auto v = store.leseInt(name)) feld(werte) = *v;
    });
    // Clamping also applies to fields that were not loaded.
    for (int& p : werte.Regler.Band) p = Regler(p);
    werte.Regler.Helligkeit = Regler(werte.Regler.Helligkeit);
    werte.Regler.Kontrast = Regler(werte.Regler.Kontrast);
    // A paint type outside 0 .. 8 falls back to 0, and gausskante is held to 1 .. 17.
    if (werte.Radio_PaintType < 0 || werte.Radio_PaintType > 8) werte.Radio_PaintType = 0;
    werte.Spin_gausskante = std::clamp(werte.Spin_gausskante, 1, 17);
}

void schreibeReworkEinstellungen(ReworkSpeicher& store, const ReworkFensterWerte& werte) {
    // The accessors take a non-const reference, so they work on a copy.
    ReworkFensterWerte w = werte;
    FuerAlle([&](const char* name, auto feld) { store.schreibeInt(name, feld(w)); });
}

// One key=value line each for f0 .. f6, then b (Helligkeit) and c (Kontrast), each ended by
// ascii_NL.
std::string FseText(const ReworkRegler& regler) {
    std::string t;
    for (size_t i = 0; i < 7; ++i)
        t += "f" + std::to_string(i) + "=" + std::to_string(regler.Band[i]) + ascii_NL;
    t += "b=" + std::to_string(regler.Helligkeit) + ascii_NL;
    t += "c=" + std::to_string(regler.Kontrast) + ascii_NL;
    return t;
}

std::optional<ReworkRegler> FseLesen(const std::string& text) {
    std::string ohne;
    // Spaces are dropped everywhere, including inside values, so "1 2" reads as 12.
    for (char c : text)
        if (c != ' ') ohne += c;
    std::map<std::string, std::string> eintraege;
    size_t start = 0;
    // Using <= reads the text after the last newline as well, even when it is empty.
    while (start <= ohne.size()) {
        size_t ende = ohne.find('\n', start);
        if (ende == std::string::npos) ende = ohne.size();
        std::string zeile = ohne.substr(start, ende - start);
        if (!zeile.empty() && zeile.back() == '\r') zeile.pop_back();
        const size_t gleich = zeile.find('=');
        if (gleich != std::string::npos)
            eintraege.emplace(Klein(zeile.substr(0, gleich)), zeile.substr(gleich + 1));
        start = ende + 1;
    }
    auto wert = [&](const std::string& name) -> std::optional<int> {
        const auto it = eintraege.find(name);
        if (it == eintraege.end()) return std::nullopt;
        return Ganzzahl(it->second);
    };
    ReworkRegler r;
    for (size_t i = 0; i < 7; ++i) {
        const auto v = wert("f" + std::to_string(i));
        // If any of f0 .. f6, b or c is missing or not a number, the whole parse fails. Values
        // that parse are clamped.
        if (!v) return std::nullopt;
        r.Band[i] = Regler(*v);
    }
    const auto b = wert("b");
    const auto c = wert("c");
    if (!b || !c) return std::nullopt;
    r.Helligkeit = Regler(*b);
    r.Kontrast = Regler(*c);
    return r;
}

bool FseSchreiben(const std::filesystem::path& datei, const ReworkRegler& regler,
                  std::string& fehler) {
    const std::string text = FseText(regler);
    // The callback writes the text to the temporary path it is given and returns false with a
    // reason when that fails.
    return DateiAtomarSchreiben(
        datei,
        [&](const std::filesystem::path& temp, std::string& reason) {
            std::ofstream f(temp, std::ios::binary | std::ios::trunc);
            f.write(text.data(), static_cast<std::streamsize>(text.size()));
            f.close();
            // Testing the stream after close catches failures to open, write or flush.
            if (!f) {
                reason = "Cannot write " + temp.string();
                return false;
            }
            return true;
        },
        fehler);
}
