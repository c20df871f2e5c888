/*
 * Exercises reading and writing the program settings through an in-memory store. It covers
 * first-start defaults derived from the screen size and folders, fallbacks for each field when a
 * stored value is missing or unparsable, and a full round trip with its write order. It also
 * checks the rule for a maximised window and the folder helpers that walk up to an existing
 * folder.
 */
#include "workbench/Einstellungen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <vector>

#include "support/TestSupport.h"

namespace {

// A store that keeps the written order and parses numbers strictly, like the real one.
class MapStore : public EinstellungenSpeicher {
public:
    // Every value is held as text; ints are written through to_string.
    std::map<std::string, std::string> werte;
    // The name of each write in call order, duplicates kept, to check what is written first.
    std::vector<std::string> reihenfolge;

    // Accepts a value only if stoi consumes the whole text. "12x" and "not a number" give nullopt,
    // and so does an out-of-range number, because stoi throws.
    std::optional<int> leseInt(const std::string& name) const override {
        auto it = werte.find(name);
        if (it == werte.end()) return std::nullopt;
        try {
            size_t pos = 0;
            int v = std::stoi(it->second, &pos);
            if (pos != it->second.size()) return std::nullopt;
            return v;
        } catch (...) {
            return std::nullopt;
        }
    }
    std::optional<std::string> leseString(const std::string& name) const override {
        auto it = werte.find(name);
        if (it == werte.end()) return std::nullopt;
        return it->second;
    }
    // Ints go through schreibeString so they are recorded in reihenfolge too.
    void schreibeInt(const std::string& name, int v) override {
        schreibeString(name, std::to_string(v));
    }
    void schreibeString(const std::string& name, const std::string& v) override {
        werte[name] = v;
        reihenfolge.push_back(name);
    }
};

// A 1920 x 1080 screen, an app folder with a trailing slash and a Pictures folder without one,
// both created on disk.
EinstellungenUmgebung umgebung(const brivel_test::TempDir& t) {
    EinstellungenUmgebung u;
    u.screenWidth = 1920;
    u.screenHeight = 1080;
    u.appOrdner = t.path().string() + "/app/";
    u.picturesOrdner = t.path().string() + "/Pictures";
    std::filesystem::create_directories(t.path() / "app");
    std::filesystem::create_directories(t.path() / "Pictures");
    return u;
}

}  // namespace

TEST(Einstellungen, FirstStartUsesDefaults) {
    brivel_test::TempDir t;
    auto u = umgebung(t);
    MapStore store;
    EinstellungenWerte w;
    leseEinstellungen(store, w, u);
    // Defaults are 10 % and 80 % of the screen: 1920 x 0.1 = 192, 1920 x 0.8 = 1536, 1080 x 0.8 =
    // 864.
    EXPECT_EQ(w.BasisFormX, 192);
    EXPECT_EQ(w.BasisFormY, 108);
    EXPECT_EQ(w.BasisFormBreite, 1536);
    EXPECT_EQ(w.BasisFormHoehe, 864);
    EXPECT_EQ(w.Fensterstatus, FensterNormal);
    EXPECT_EQ(w.PageControl_Werkzeuge, 1);
    EXPECT_EQ(w.ComboBox_DefaultCommand, "S2");
    // No "Samples" below the program folder: walked up to the program folder.
    EXPECT_EQ(w.gb_aktFolderLinks, u.appOrdner.substr(0, u.appOrdner.size() - 1));
    EXPECT_EQ(w.gb_aktFolderRechts, u.picturesOrdner);

    std::filesystem::create_directories(t.path() / "app" / "Samples");
    // The store is still empty, so the defaults are derived again, now finding the Samples folder.
    leseEinstellungen(store, w, u);
    EXPECT_EQ(w.gb_aktFolderLinks, u.appOrdner + "Samples/");
}

TEST(Einstellungen, RectangleDefaultsFollowTheStoredEdges) {
    brivel_test::TempDir t;
    MapStore store;
    store.werte["BasisFormX"] = "100";
    store.werte["BasisFormY"] = "not a number";
    EinstellungenWerte w;
    leseEinstellungen(store, w, umgebung(t));
    EXPECT_EQ(w.BasisFormX, 100);
    // The unparsable Y falls back to its default. Both sizes fit the screen size minus twice the
    // origin: 1920 - 2*100 = 1720 and 1080 - 2*108 = 864.
    EXPECT_EQ(w.BasisFormY, 108);
    EXPECT_EQ(w.BasisFormBreite, 1720);
    EXPECT_EQ(w.BasisFormHoehe, 864);
}

TEST(Einstellungen, RoundTripAndWriteOrder) {
    brivel_test::TempDir t;
    auto u = umgebung(t);
    std::filesystem::create_directories(t.path() / "series" / "a");
    EinstellungenWerte w;
    w.BasisFormX = 11;
    w.BasisFormY = 12;
    w.BasisFormBreite = 800;
    w.BasisFormHoehe = 600;
    w.Panel_ViewLinksBreite = 333;
    w.gb_aktFolderLinks = (t.path() / "series" / "a").string();
    w.gb_aktFolderRechts = (t.path() / "series").string();
    w.Spin_PHaerte = 70;
    w.Check_FocusScaleSI = true;
    w.Check_AutomaticBackup = false;
    w.Spin_KontrastHelligkeit2 = -40;
    w.ComboBox_DefaultCommand = "P1SH";
    w.OptionenAutor = "Ünïcode Autor";
    w.Check_HistoGrau = true;

    MapStore store;
    schreibeEinstellungen(store, w);
    ASSERT_FALSE(store.reihenfolge.empty());
    // Fensterstatus is written first; the maximised test below depends on its value.
    EXPECT_EQ(store.reihenfolge.front(), "Fensterstatus");
    // A field never set is still written, with its default 0.
    EXPECT_EQ(store.werte["StackPinselradius"], "0");
    EXPECT_EQ(store.werte["Panel_ViewLinksBreite"], "333");
    // The left panel width is written under two names with the same value.
    EXPECT_EQ(store.werte["PanelLinksViewBreite"], "333");
    EXPECT_EQ(store.werte["Check_FocusScaleSI"], "1");

    EinstellungenWerte r;
    // The folders read back unchanged only because series/a exists; a missing folder would be
    // walked up.
    leseEinstellungen(store, r, u);
    EXPECT_EQ(r.BasisFormX, 11);
    EXPECT_EQ(r.BasisFormHoehe, 600);
    EXPECT_EQ(r.Panel_ViewLinksBreite, 333);
    EXPECT_EQ(r.gb_aktFolderLinks, w.gb_aktFolderLinks);
    EXPECT_EQ(r.gb_aktFolderRechts, w.gb_aktFolderRechts);
    EXPECT_EQ(r.Spin_PHaerte, 70);
    EXPECT_TRUE(r.Check_FocusScaleSI);
    EXPECT_FALSE(r.Check_AutomaticBackup);
    EXPECT_EQ(r.Spin_KontrastHelligkeit2, -40);
    EXPECT_EQ(r.ComboBox_DefaultCommand, "P1SH");
    EXPECT_EQ(r.OptionenAutor, "Ünïcode Autor");
    EXPECT_TRUE(r.Check_HistoGrau);

    // Any number but 0 reads as true.
    store.werte["Check_FocusShift"] = "7";
    leseEinstellungen(store, r, u);
    EXPECT_TRUE(r.Check_FocusShift);
}

// While maximised, the rectangle is not written, so the stored X of 5 survives the X of 0 in
// memory; maximised is stored as 2.
TEST(Einstellungen, MaximisedWindowKeepsTheLastNormalRectangle) {
    MapStore store;
    store.werte["BasisFormX"] = "5";
    EinstellungenWerte w;
    w.Fensterstatus = FensterMaximiert;
    w.BasisFormX = 0;
    schreibeEinstellungen(store, w);
    EXPECT_EQ(store.werte["BasisFormX"], "5");
    EXPECT_EQ(store.werte["Fensterstatus"], "2");
}

TEST(Einstellungen, VanishedFolderWalksUp) {
    brivel_test::TempDir t;
    std::filesystem::create_directories(t.path() / "a");
    const std::string pics = (t.path() / "Pictures").string();
    // A missing path is walked up to its nearest existing parent; an existing path keeps its
    // trailing slash. An empty or relative path falls back to the pictures folder.
    EXPECT_EQ(existierenderOrdner((t.path() / "a" / "gone" / "deeper").string(), pics),
              (t.path() / "a").string());
    EXPECT_EQ(existierenderOrdner((t.path() / "a").string() + "/", pics),
              (t.path() / "a").string() + "/");
    EXPECT_EQ(existierenderOrdner("", pics), pics);
    EXPECT_EQ(existierenderOrdner("relative/gone", pics), pics);

    // ordnerHoch drops a trailing slash, then the last component. "/x" goes up to "/", while "/"
    // and a name without a slash give an empty string.
    EXPECT_EQ(ordnerHoch("/x/y/"), "/x");
    EXPECT_EQ(ordnerHoch("/x"), "/");
    EXPECT_EQ(ordnerHoch("/"), "");
    EXPECT_EQ(ordnerHoch("abc"), "");
}
