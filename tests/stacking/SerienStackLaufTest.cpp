#include "stacking/SerienStackLauf.h"

#include <fstream>
#include <functional>

#include "SerienStackTestHilfen.h"
#include "stacking/Collage00.h"
#include "stacking/HDR00.h"
#include "stacking/Mitteln00.h"

using namespace serien_test;

namespace {

class SerienStackLaufTest : public SerienTest {};

// A later file of another size whose pixel data is damaged: the series stacks skip it on its
// header with the size line; a decode would have logged a loading error.
TEST_F(SerienStackLaufTest, AFileOfAnotherSizeIsSkippedOnItsHeader) {
    constexpr int W = 96, H = 64;
    Schreiben(dir / "a.png", Szene(W, H, 1));
    Schreiben(dir / "b.png", Szene(W, H, 2));
    const fs::path anders = dir / "anders.tif";
    Schreiben(anders, Szene(W + 8, H, 3));
    {
        // The strip follows the 8-byte header: damage its deflate data.
        std::fstream f(anders, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(8);
        f.write(std::string(24, '\xFF').data(), 24);
    }
    TIEBitmap geladen;
    std::string err;
    ASSERT_FALSE(LoadImageFile(anders, geladen, err));
    const std::vector<std::string> files = {pfad("a.png"), anders.string(), pfad("b.png")};

    struct Fall {
        const char* name;
        std::function<bool()> lauf;
    };
    const std::string ordner = dir.path().string();
    const Fall faelle[] = {
        {"average", [&] { return Mitteln00(files, ordner, false); }},
        {"collage", [&] { return Collage00(files, ordner, false); }},
        {"HDR", [&] { return HDR00(files, ordner, 49, 100, 1.0f, false); }},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        ProtokollRichEd().Clear();
        EXPECT_FALSE(f.lauf());
        const std::string l = log();
        EXPECT_NE(l.find(anders.string() + ": Image sizes differs"), std::string::npos) << l;
        EXPECT_EQ(l.find("Loading error"), std::string::npos) << l;
    }
}

// A file that cannot be loaded is named with the loader's cause; one that found no memory ends
// the run with one line, since the later files would find none either.
TEST_F(SerienStackLaufTest, ALoadFailureNamesItsCauseAndOneWithoutMemoryEndsTheRun) {
    const fs::path datei = dir / "b.jpg";
    struct Fall {
        const char* fehler;
        bool andereGroesse;
        bool ergebnis;
        std::vector<std::string> zeilen;  // the lines the run leaves, in order
    };
    const std::string d = datei.string();
    const Fall faelle[] = {
        {"Cannot load \"b.jpg\": the file is truncated", false, true,
         {d + ": Loading error", "Cannot load \"b.jpg\": the file is truncated"}},
        {"Cannot load \"b.jpg\": image is 10 x 10, not 20 x 20", true, true,
         {d + ": Image sizes differs"}},
        {"Cannot load \"b.jpg\": not enough memory for 2048 x 1536 pixels (9 MB)", false, false,
         {"Not enough memory for 2048 x 1536 pixels (9 MB)"}},
        {"Cannot load \"b.jpg\": not enough memory for the image (6000 x 4000: about 69 MB "
         "needed, 12 MB available)",
         false, false,
         {"Not enough memory for the image (6000 x 4000: about 69 MB needed, 12 MB available)"}},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.fehler);
        ProtokollRichEd().Clear();
        const bool ok = SerienStackLauf::MangelAbfangen([&] {
            SerienStackLauf::LadefehlerMelden(datei, f.fehler, f.andereGroesse);
            return true;
        });
        EXPECT_EQ(ok, f.ergebnis);
        std::string erwartet;
        for (const auto& z : f.zeilen) erwartet += z + "\n";
        std::string l = log();
        // Only the texts: each line begins with its time.
        std::string texte;
        for (size_t a = 0; a < l.size();) {
            size_t e = l.find('\n', a);
            if (e == std::string::npos) e = l.size();
            std::string zeile = l.substr(a, e - a);
            if (!zeile.empty() && zeile.back() == '\r') zeile.pop_back();
            const size_t t = zeile.find(" - ");
            if (!zeile.empty()) texte += (t == std::string::npos ? zeile : zeile.substr(t + 3)) + "\n";
            a = e + 1;
        }
        EXPECT_EQ(texte, erwartet);
    }
}

}  // namespace
