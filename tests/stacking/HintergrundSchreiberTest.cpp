// Background writes: a failure is logged on every way out, and a link at a file's name is
// replaced by the file.
#include "stacking/HintergrundSchreiber.h"

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "foundation/Protokoll.h"
#include "support/Laufzustand.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using brivel_test::TempDir;

namespace {

std::string Log() { return RichEd0Dokument().PlainText(); }

std::string Inhalt(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

}  // namespace

// A writer that goes before Warten (an exception in its owner) still reports a file that
// could not be written.
TEST(HintergrundSchreiber, AFailureIsLoggedWhenTheWriterGoesWithoutWarten) {
    brivel_test::LaufzustandZuruecksetzen();
    TempDir dir;
    fs::create_directory(dir / "map.tif");  // a folder in the file's place
    {
        HintergrundSchreiber s({}, 4, HintergrundSchreiber::Fehlerzeile::Dateiname);
        EXPECT_TRUE(s.Schreiben(TIEBitmap(8, 6, ie24RGB), dir / "map.tif"));
        EXPECT_TRUE(s.Schreiben(TIEBitmap(8, 6, ie24RGB), dir / "ok.tif"));
    }
    EXPECT_NE(Log().find("Error writing image map.tif to disk"), std::string::npos) << Log();
    EXPECT_TRUE(fs::is_regular_file(dir / "ok.tif"));
}

TEST(HintergrundSchreiber, ALinkAtTheNameIsReplacedNeverWrittenThrough) {
    brivel_test::LaufzustandZuruecksetzen();
    TempDir dir;
    const fs::path aussen = dir / "outside.tif";
    { std::ofstream(aussen) << "precious"; }
    fs::create_directory(dir / "brivel");
    const fs::path ziel = dir / "brivel" / "substack001.tif";
    fs::create_symlink(aussen, ziel);
    HintergrundSchreiber s;
    EXPECT_TRUE(s.Schreiben(TIEBitmap(8, 6, ie24RGB), ziel));
    EXPECT_TRUE(s.Warten()) << Log();
    EXPECT_EQ(Inhalt(aussen), "precious");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(ziel)));
}
