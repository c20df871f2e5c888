#include "workbench/Umbenennen.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <map>
#include <set>

#include "foundation/Laufuhr.h"
#include "imaging/io/BildMetadaten.h"
#include "imaging/io/DateiAtomar.h"
#include "workbench/SerienTestHilfe.h"
#include "workbench/UmbenennenJournal.h"

using namespace serien_test;

namespace {

// New file name (without folder) of each planned file, "" when none was formed.
std::vector<std::string> Namen(const std::vector<std::string>& alt, const UmbenennenRegel& r,
                               const std::map<std::string, std::string>& daten = {}) {
    std::vector<std::string> pfade;
    for (const auto& a : alt) pfade.push_back("/serie/" + a);
    const auto plaene = UmbenennenPlanen(pfade, r, [&](const std::string& p) {
        const auto it = daten.find(fs::path(p).filename().string());
        return it == daten.end() ? std::string() : it->second;
    });
    std::vector<std::string> out;
    for (const auto& p : plaene) {
        EXPECT_EQ(p.alt.substr(0, 7), "/serie/");
        out.push_back(p.neu.empty() ? "" : p.neu.substr(p.neu.rfind('/') + 1));
    }
    return out;
}

}  // namespace

TEST(Umbenennen, RulesFormTheNamesOfTheirExamples) {
    struct Fall {
        const char* was;
        UmbenennenRegel r;
        std::vector<std::string> alt, neu;
    };
    auto regel = [](int a) {
        UmbenennenRegel r;
        r.aktion = a;
        return r;
    };
    std::vector<Fall> faelle;
    {
        UmbenennenRegel r = regel(0);
        r.alt = "img";
        r.neu = "fly";
        faelle.push_back({"replace, any case, every occurrence",
                          r,
                          {"IMG_0042.JPG", "Img_img.jpg", "DSC1.jpg"},
                          {"fly_0042.JPG", "fly_fly.jpg", ""}});
        r.neu = "";
        faelle.push_back({"empty new phrase", r, {"IMG_0042.JPG"}, {""}});
    }
    {
        UmbenennenRegel r = regel(1);
        r.einfuegen = "_a";
        faelle.push_back({"append", r, {"IMG_0042.JPG"}, {"IMG_0042_a.JPG"}});
        r.anhaengen = false;
        r.einfuegen = "x";
        r.einfuegenStelle = 5;
        faelle.push_back({"insert before 5", r, {"IMG_0042.JPG"}, {"IMG_x0042.JPG"}});
        r.einfuegenStelle = 1;
        faelle.push_back({"insert at 1", r, {"IMG_0042.JPG"}, {"xIMG_0042.JPG"}});
        r.einfuegenStelle = 8;
        faelle.push_back({"position = length", r, {"IMG_0042.JPG"}, {""}});
        r.einfuegenStelle = 2;
        faelle.push_back({"characters, not bytes", r, {"Über.jpg"}, {"Üxber.jpg"}});
    }
    {
        UmbenennenRegel r = regel(2);
        r.loeschPos = 4;
        r.stellenZahl = 1;
        faelle.push_back({"delete", r, {"IMG_0042.JPG"}, {"IMG0042.JPG"}});
        r.stellenZahl = 50;
        faelle.push_back({"delete to the end", r, {"IMG_0042.JPG"}, {"IMG.JPG"}});
        r.stellenZahl = 0;
        faelle.push_back({"count 0", r, {"IMG_0042.JPG"}, {""}});
    }
    {
        UmbenennenRegel r = regel(3);
        r.anfangErsetzen = "Fly_";
        r.zahlStellenAnfang = 4;
        faelle.push_back({"replace left part", r, {"IMG_0042.JPG"}, {"Fly_0042.JPG"}});
        r.nameKomplett = true;
        faelle.push_back({"complete name", r, {"a.jpg", "b.tif"}, {"Fly_.jpg", "Fly_.tif"}});
    }
    {
        UmbenennenRegel r = regel(4);
        r.prefix = " pre ";
        r.suffix = "suf";
        r.nummStart = 1;
        r.nummSchrittweite = 1;
        r.nummStellen = 3;
        faelle.push_back({"numbered list",
                          r,
                          {"a.jpg", "b.jpg", "c.jpg"},
                          {"pre002suf.jpg", "pre003suf.jpg", "pre004suf.jpg"}});
        r.reverse = true;
        faelle.push_back({"reversed",
                          r,
                          {"a.jpg", "b.jpg", "c.jpg"},
                          {"pre003suf.jpg", "pre002suf.jpg", "pre001suf.jpg"}});
        r.reverse = false;
        r.nummStart = 998;
        faelle.push_back({"past 999", r, {"a.jpg", "b.jpg"}, {"pre999suf.jpg", "pre1000suf.jpg"}});
    }
    {
        UmbenennenRegel r = regel(5);
        r.prefix = "pre";
        r.suffix = "suf";
        faelle.push_back(
            {"date name", r, {"IMG_0042.JPG", "none.JPG"}, {"pre20221230_192015suf.JPG", ""}});
        faelle.push_back(
            {"appended date", regel(6), {"IMG_0042.JPG"}, {"IMG_0042_20221230_192015.JPG"}});
    }
    for (const Fall& f : faelle)
        EXPECT_EQ(Namen(f.alt, f.r, {{"IMG_0042.JPG", "20221230_192015"}}), f.neu) << f.was;
}

TEST(Umbenennen, UnsafeNamesAreRefused) {
    UmbenennenRegel r;
    r.aktion = 3;
    r.nameKomplett = true;
    struct Fall {
        const char* datei;
        const char* phrase;
    };
    // A name with "/", or a file without extension renamed to "." or "..".
    for (const Fall& f : {Fall{"/serie/a.jpg", "../x"}, Fall{"/serie/a.jpg", "a/b"},
                          Fall{"/serie/ab", "."}, Fall{"/serie/ab", ".."}}) {
        r.anfangErsetzen = f.phrase;
        const auto plan = UmbenennenPlanen({f.datei}, r);
        ASSERT_EQ(plan.size(), 1u);
        EXPECT_FALSE(plan[0].fehler.empty()) << f.phrase;
    }
    r.aktion = 2;
    r.loeschPos = 1;
    r.stellenZahl = 9;
    EXPECT_FALSE(UmbenennenPlanen({"/serie/ab"}, r)[0].fehler.empty());  // an empty name
}

TEST(Umbenennen, RecordingDateOnlyInItsOwnForm) {
    SerienUmgebung u;
    struct Fall {
        const char* exif;
        const char* erwartet;
    };
    for (const Fall& f : {Fall{"2022:12:30 19:20:15", "20221230_192015"},
                          Fall{" 2022:12:30 19:20:15 ", "20221230_192015"}, Fall{"../../x", ""},
                          Fall{"2022:12:30", ""}}) {
        const fs::path p = u / "a.jpg";
        Speichern(p, Muster(8, 8));
        BildMetadaten md;
        md.dateTimeOriginal = f.exif;
        std::string fehler;
        ASSERT_TRUE(WriteMetadata(p, md, fehler)) << fehler;
        EXPECT_EQ(AufnahmeZeit(p.string()), f.erwartet) << f.exif;
    }
    Speichern(u / "b.jpg", Muster(8, 8));
    EXPECT_EQ(AufnahmeZeit((u / "b.jpg").string()), "");
}

TEST(Umbenennen, RenumberingOverOwnNumbersAndClashes) {
    SerienUmgebung u;
    for (const char* n : {"pre002suf.jpg", "pre003suf.jpg", "fremd004.jpg"}) Schreiben(u / n, n);
    UmbenennenRegel r;
    r.aktion = 4;
    r.prefix = "pre";
    r.suffix = "suf";
    r.nummStart = 2;
    r.nummSchrittweite = 1;
    const std::vector<std::string> files = {(u / "pre002suf.jpg").string(),
                                            (u / "pre003suf.jpg").string()};
    ASSERT_TRUE(DateienUmbenennenAusfuehren(files, r));
    // pre003suf's name was freed first: both renames succeed, no content is lost.
    const auto va = Bytes(u / "pre003suf.jpg");
    const std::string a(va.begin(), va.end());
    EXPECT_EQ(a, "pre002suf.jpg");
    const auto b = Bytes(u / "pre004suf.jpg");
    EXPECT_EQ(std::string(b.begin(), b.end()), "pre003suf.jpg");
    EXPECT_FALSE(fs::exists(u / "pre002suf.jpg"));
    EXPECT_TRUE(RoteZeilen().empty());

    // Repeated with the same settings over its own result: every name is already right.
    ProtokollRichEd().Clear();
    r.nummStart = 2;
    ASSERT_TRUE(DateienUmbenennenAusfuehren(
        {(u / "pre003suf.jpg").string(), (u / "pre004suf.jpg").string()}, r));
    EXPECT_TRUE(LogHat("File already has the correct name."));

    // A name held by a file outside the run fails; of two files aimed at one name the first wins.
    ProtokollRichEd().Clear();
    Schreiben(u / "x.jpg", "x");
    Schreiben(u / "y.jpg", "y");
    UmbenennenRegel k;
    k.aktion = 3;
    k.nameKomplett = true;
    k.anfangErsetzen = "fremd004";
    ASSERT_TRUE(DateienUmbenennenAusfuehren({(u / "x.jpg").string()}, k));
    EXPECT_EQ(Bytes(u / "fremd004.jpg").size(), std::string("fremd004.jpg").size());
    EXPECT_TRUE(fs::exists(u / "x.jpg"));
    ASSERT_EQ(RoteZeilen().size(), 1u);
    EXPECT_NE(RoteZeilen()[0].find("Error - renaming impossible!!!"), std::string::npos);

    ProtokollRichEd().Clear();
    k.anfangErsetzen = "ziel";
    ASSERT_TRUE(DateienUmbenennenAusfuehren({(u / "x.jpg").string(), (u / "y.jpg").string()}, k));
    const auto z = Bytes(u / "ziel.jpg");
    EXPECT_EQ(std::string(z.begin(), z.end()), "x");
    EXPECT_TRUE(fs::exists(u / "y.jpg"));
    EXPECT_EQ(RoteZeilen().size(), 1u);
    EXPECT_TRUE(LogHat("Old name: \t" + (u / "x.jpg").string()));
    EXPECT_TRUE(LogHat("New name: \t" + (u / "ziel.jpg").string()));
    EXPECT_TRUE(LogHat("---> File has been renamed"));
}

TEST(Umbenennen, NoRenameReplacesAFile) {
    brivel_test::TempDir dir;
    Schreiben(dir / "a", "a");
    Schreiben(dir / "b", "b");
    std::string grund;
    EXPECT_FALSE(DateiUmbenennenOhneErsetzen(dir / "a", dir / "b", grund));
    EXPECT_FALSE(grund.empty());
    EXPECT_EQ(Bytes(dir / "b").size(), 1u);
    EXPECT_TRUE(fs::exists(dir / "a"));
    EXPECT_TRUE(DateiUmbenennenOhneErsetzen(dir / "a", dir / "c", grund));
}

// Killed between the two phases: every file is still there, under its old or a readable
// temporary name.
TEST(Umbenennen, KilledBetweenPhasesLosesNoFile) {
    SerienUmgebung u;
    for (const char* n : {"pre002suf.jpg", "pre003suf.jpg"}) Schreiben(u / n, n);
    UmbenennenRegel r;
    r.aktion = 4;
    r.prefix = "pre";
    r.suffix = "suf";
    r.nummStart = 2;
    const pid_t kind = fork();
    if (kind == 0) {
        SetUmbenennenPhasenHook([] { raise(SIGKILL); });
        DateienUmbenennenAusfuehren(
            {(u / "pre002suf.jpg").string(), (u / "pre003suf.jpg").string()}, r);
        _exit(0);
    }
    int status = 0;
    waitpid(kind, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    std::vector<std::string> inhalte;
    for (const auto& e : fs::directory_iterator(u.dir.path())) {
        if (e.path().filename() == ".brivel-rename.journal") continue;
        const auto b = Bytes(e.path());
        inhalte.emplace_back(b.begin(), b.end());
        EXPECT_NE(e.path().filename().string().find("pre00"), std::string::npos);
    }
    std::sort(inhalte.begin(), inhalte.end());
    EXPECT_EQ(inhalte, (std::vector<std::string>{"pre002suf.jpg", "pre003suf.jpg"}));
}

namespace {

// Name -> content of every file in dir.
std::map<std::string, std::string> Ordnerinhalt(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        const auto b = Bytes(e.path());
        out[e.path().filename().string()] = std::string(b.begin(), b.end());
    }
    return out;
}

// Runs the rename in a child process that is killed before its change number `schritt`;
// true when it was killed (false when it ran to its end first).
bool GetoetetBei(const std::vector<std::string>& files, const UmbenennenRegel& r, int schritt) {
    const pid_t kind = fork();
    if (kind == 0) {
        SetUmbenennenSchrittHook([schritt](int k) {
            if (k == schritt) ::kill(::getpid(), SIGKILL);
        });
        DateienUmbenennenAusfuehren(files, r);
        _exit(0);
    }
    int status = 0;
    waitpid(kind, &status, 0);
    return WIFSIGNALED(status);
}

}  // namespace

// A run killed before any of its changes on disk leaves each file under its old name, its
// new name or a temporary name its journal lists; the recovery (the next run in the folder,
// or the program start) leaves each under its old or new name, content intact, and no
// temporary name or journal behind.
TEST(Umbenennen, KilledAtAnyStepEveryFileKeepsItsOldOrNewName) {
    UmbenennenRegel weiter;  // pre001 .. pre006 -> pre002 .. pre007: a chain
    weiter.aktion = 4;
    weiter.prefix = "pre";
    weiter.nummStart = 1;
    UmbenennenRegel umgekehrt = weiter;  // pre001 <-> pre006, ...: cycles
    umgekehrt.reverse = true;
    struct Fall {
        const char* name;
        const UmbenennenRegel& r;
        int versatz;  // new number = f(old number)
    };
    const std::string journal = ".brivel-rename.journal";
    for (const Fall& f : {Fall{"chain", weiter, 1}, Fall{"cycle", umgekehrt, -1}}) {
        bool zwischendrin = false;  // some kill left files under temporary names
        for (int schritt = 0;; ++schritt) {
            SCOPED_TRACE(std::string(f.name) + " killed at change " + std::to_string(schritt));
            SerienUmgebung u;
            const std::string log = (u / "log").string() + "/";
            fs::create_directory(u / "log");
            fs::create_directory(u / "serie");
            const fs::path dir = u / "serie";
            std::vector<std::string> files;
            std::map<std::string, std::pair<std::string, std::string>>
                namen;  // content -> old, new
            for (int i = 1; i <= 6; ++i) {
                const std::string alt = "pre00" + std::to_string(i) + ".jpg";
                const int n = f.versatz > 0 ? i + 1 : 7 - i;
                const std::string neu = "pre00" + std::to_string(n) + ".jpg";
                Schreiben(dir / alt, "content " + std::to_string(i));
                files.push_back((dir / alt).string());
                namen["content " + std::to_string(i)] = {alt, neu};
            }
            gb_ProtokollOrdner = log;
            const bool getoetet = GetoetetBei(files, f.r, schritt);

            // Before any recovery: old, new, or a temporary name in the journal.
            const auto vorher = Ordnerinhalt(dir);
            const std::string journalText = vorher.count(journal) ? vorher.at(journal) : "";
            for (const auto& [name, inhalt] : vorher) {
                if (name == journal) continue;
                ASSERT_TRUE(namen.count(inhalt)) << name;
                const auto& [alt, neu] = namen[inhalt];
                if (name != alt && name != neu) {
                    zwischendrin = true;
                    EXPECT_NE(journalText.find(name + "\t" + alt + "\t" + neu), std::string::npos)
                        << name;
                }
            }
            // Recovery: at the program start through the note in the log folder, else by the
            // next rename run in the folder.
            if (schritt % 2 == 0) {
                UmbenennenBeimStart({});
            } else {
                UmbenennenRegel nichts;  // a run that renames nothing
                nichts.aktion = 0;
                ASSERT_TRUE(DateienUmbenennenAusfuehren({(dir / "pre001.jpg").string()}, nichts));
            }
            const auto nachher = Ordnerinhalt(dir);
            EXPECT_EQ(nachher.size(), 6u);
            std::set<std::string> gefunden;
            for (const auto& [name, inhalt] : nachher) {
                ASSERT_TRUE(namen.count(inhalt)) << name;
                EXPECT_TRUE(name == namen[inhalt].first || name == namen[inhalt].second) << name;
                gefunden.insert(inhalt);
            }
            EXPECT_EQ(gefunden.size(), 6u);
            EXPECT_TRUE(!fs::exists(u / "log" / "rename-journals") ||
                        fs::is_empty(u / "log" / "rename-journals"));
            gb_ProtokollOrdner.clear();
            if (!getoetet) {
                // The run's end: every file under its new name.
                for (const auto& [inhalt, an] : namen) EXPECT_EQ(nachher.at(an.second), inhalt);
                break;
            }
        }
        EXPECT_TRUE(zwischendrin);
    }
}

// Positions count characters, not bytes, and names stay UTF-8 on disk.
TEST(Umbenennen, NamesStayUtf8) {
    UmbenennenRegel einfuegen;
    einfuegen.aktion = 1;
    einfuegen.einfuegen = "X";
    einfuegen.einfuegenStelle = 4;
    einfuegen.anhaengen = false;
    UmbenennenRegel loeschen;
    loeschen.aktion = 2;
    loeschen.loeschPos = 3;
    loeschen.stellenZahl = 1;
    UmbenennenRegel ersetzen;
    ersetzen.aktion = 0;
    ersetzen.alt = "ü";
    ersetzen.neu = "ue";
    struct Fall {
        const UmbenennenRegel& r;
        const char* neu;
    };
    for (const Fall& f :
         {Fall{einfuegen, "BlüXte.jpg"}, Fall{loeschen, "Blte.jpg"}, Fall{ersetzen, "Bluete.jpg"}})
        EXPECT_EQ(Namen({"Blüte.jpg"}, f.r), std::vector<std::string>{f.neu});

    SerienUmgebung u;
    Schreiben(u / "Käfer.jpg", "k");
    UmbenennenRegel nummern;
    nummern.aktion = 4;
    nummern.prefix = "Blüte_";
    nummern.nummStart = 1;
    ASSERT_TRUE(DateienUmbenennenAusfuehren({(u / "Käfer.jpg").string()}, nummern));
    EXPECT_EQ(Bytes(u / "Blüte_002.jpg").size(), 1u);
    EXPECT_FALSE(fs::exists(u / "Käfer.jpg"));
    EXPECT_TRUE(LogHat("New name: \t" + (u / "Blüte_002.jpg").string()));
}

namespace {

// pre001 .. pre006 numbered backwards: every target is held by another file of the run.
UmbenennenRegel Rueckwaerts() {
    UmbenennenRegel r;
    r.aktion = 4;
    r.prefix = "pre";
    r.nummStart = 1;
    r.reverse = true;
    return r;
}

// Six files pre001 .. pre006 in dir ("content N" in preN): their paths, and content -> the
// old and the new name of the backwards numbering.
std::vector<std::string> SechsDateien(
    const fs::path& dir, std::map<std::string, std::pair<std::string, std::string>>& namen) {
    std::vector<std::string> files;
    for (int i = 1; i <= 6; ++i) {
        const std::string inhalt = "content " + std::to_string(i);
        Schreiben(dir / ("pre00" + std::to_string(i) + ".jpg"), inhalt);
        files.push_back((dir / ("pre00" + std::to_string(i) + ".jpg")).string());
        namen[inhalt] = {"pre00" + std::to_string(i) + ".jpg",
                         "pre00" + std::to_string(7 - i) + ".jpg"};
    }
    return files;
}

// The files of dir that the file list shows: neither temporaries nor the hidden journal.
std::vector<std::string> Gezeigt(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& [name, inhalt] : Ordnerinhalt(dir))
        if (name.find("~rename") == std::string::npos && name[0] != '.')
            out.push_back((dir / name).string());
    return out;
}

size_t Temporaere(const fs::path& dir) {
    size_t n = 0;
    for (const auto& [name, inhalt] : Ordnerinhalt(dir)) n += name.find("~rename") != name.npos;
    return n;
}

}  // namespace

// Following the red line after a kill: the user selects the files the list shows and renames
// again with the same rule. The run finishes the interrupted rename (first phase: undone;
// second phase: every file under its new name) and renames nothing else in that folder, so no
// name of the list that is gone or taken meanwhile fails; one line says so. A folder of the
// same run without a journal is renamed as before.
TEST(Umbenennen, RenamingAgainAfterAKillRenamesNothingElseInThatFolder) {
    struct Fall {
        const char* was;
        int schritt;        // the change the first run is killed at (0: the first journal)
        char phase;         // of the journal it leaves
        std::string zeile;  // <folder>, <n>: the temporaries the kill left
    };
    const Fall faelle[] = {
        {"killed while freeing names", 3, '1',
         "An interrupted rename in <folder> was undone: <n> files have their old names"},
        {"killed while renaming", 10, '2',
         "Interrupted rename in <folder> finished: <n> files renamed"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        SerienUmgebung u;
        fs::create_directory(u / "serie");
        fs::create_directory(u / "andere");
        const fs::path dir = u / "serie";
        std::map<std::string, std::pair<std::string, std::string>> namen;
        ASSERT_TRUE(GetoetetBei(SechsDateien(dir, namen), Rueckwaerts(), f.schritt));
        const auto journal = Ordnerinhalt(dir)[".brivel-rename.journal"];
        ASSERT_EQ(journal.substr(0, 26), std::string("brivel rename journal 1\n") + f.phase + "\n");
        const size_t temporaere = Temporaere(dir);
        ASSERT_GT(temporaere, 1u);
        ASSERT_LT(temporaere, 6u);

        Schreiben(u / "andere" / "x.jpg", "x");
        Schreiben(u / "andere" / "y.jpg", "y");
        std::vector<std::string> liste = {(u / "andere" / "x.jpg").string(),
                                          (u / "andere" / "y.jpg").string()};
        for (const std::string& g : Gezeigt(dir)) liste.push_back(g);
        const auto plaene = UmbenennenPlanen(liste, Rueckwaerts());
        ProtokollRichEd().Clear();
        ASSERT_TRUE(DateienUmbenennenAusfuehren(liste, Rueckwaerts()));

        EXPECT_TRUE(RoteZeilen().empty()) << LogText();
        const auto nachher = Ordnerinhalt(dir);
        ASSERT_EQ(nachher.size(), 6u);
        for (const auto& [inhalt, an] : namen) {
            const std::string& name = f.phase == '1' ? an.first : an.second;
            EXPECT_EQ(nachher.count(name) ? nachher.at(name) : "", inhalt) << name;
        }
        std::string zeile = f.zeile;
        zeile.replace(zeile.find("<folder>"), 8, dir.string());
        zeile.replace(zeile.find("<n>"), 3, std::to_string(temporaere));
        EXPECT_TRUE(LogHat(zeile +
                           "; nothing else was renamed there. Select the files again to rename "
                           "them."))
            << LogText();
        EXPECT_FALSE(LogHat("Old name: \t" + dir.string())) << LogText();
        // The other folder: renamed as planned for the whole list.
        EXPECT_EQ(Ordnerinhalt(u / "andere"),
                  (std::map<std::string, std::string>{
                      {fs::path(plaene[0].neu).filename().string(), "x"},
                      {fs::path(plaene[1].neu).filename().string(), "y"}}));
    }
}

// The windows get their events while a long rename or recovery works, not only before and
// after it (here every file is a tenth of a second on the run clock).
TEST(Umbenennen, TheWindowsRepaintDuringARenameAndItsRecovery) {
    SerienUmgebung u;
    const fs::path dir = u / "serie";
    fs::create_directory(dir);
    std::map<std::string, std::pair<std::string, std::string>> namen;
    const std::vector<std::string> files = SechsDateien(dir, namen);
    ASSERT_TRUE(GetoetetBei(files, Rueckwaerts(), 10));
    auto uhr = std::chrono::steady_clock::now();
    setLaufuhrLeser([&] { return uhr += std::chrono::milliseconds(100); });
    // What the folder held at each pump: temporaries, and whether the journal was there.
    std::vector<std::pair<size_t, bool>> gesehen;
    u.host.beimPumpen = [&](int) {
        gesehen.push_back({Temporaere(dir), fs::exists(dir / ".brivel-rename.journal")});
    };
    const size_t temporaere = Temporaere(dir);
    ASSERT_GT(temporaere, 1u);
    ASSERT_TRUE(UmbenennenWiederherstellen(dir));
    bool zwischen = false;  // a pump while some but not all files were back
    for (const auto& [t, j] : gesehen) zwischen = zwischen || (t > 0 && t < temporaere);
    EXPECT_TRUE(zwischen);

    gesehen.clear();
    std::vector<std::string> alle;
    for (int i = 1; i <= 6; ++i)
        alle.push_back((dir / ("pre00" + std::to_string(i) + ".jpg")).string());
    ASSERT_TRUE(DateienUmbenennenAusfuehren(alle, Rueckwaerts()));
    bool waehrend = false;  // a pump while the run's journal was there
    for (const auto& [t, j] : gesehen) waehrend = waehrend || j;
    EXPECT_TRUE(waehrend);
    setLaufuhrLeser({});
    u.host.beimPumpen = nullptr;
}
