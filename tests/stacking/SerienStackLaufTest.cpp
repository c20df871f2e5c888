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

}  // namespace
