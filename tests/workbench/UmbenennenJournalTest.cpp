// Recovery of killed rename runs from journals that someone else wrote, damaged, linked or
// still holds.
#include "workbench/UmbenennenJournal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <map>
#include <utility>

#include "workbench/SerienTestHilfe.h"
#include "workbench/Umbenennen.h"

using namespace serien_test;

namespace {

const char* const kJournal = ".brivel-rename.journal";

// Name -> content of every file in dir but the journal.
std::map<std::string, std::string> Dateien(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().filename() == kJournal) continue;
        const auto b = Bytes(e.path());
        out[e.path().filename().string()] = std::string(b.begin(), b.end());
    }
    return out;
}

bool RotHat(const std::string& text) {
    for (const std::string& z : RoteZeilen())
        if (z.find(text) != std::string::npos) return true;
    return false;
}

// The renumbering pre001 -> pre002, pre002 -> pre003: pre002's name must be freed first, so a
// run writes a journal.
UmbenennenRegel Weiterzaehlen() {
    UmbenennenRegel r;
    r.aktion = 4;
    r.prefix = "pre";
    r.nummStart = 1;
    return r;
}

}  // namespace

// Only entries whose temporary is the old name + "~rename" (and a number from 2) and exists
// are acted on; every other line is reported and its files stay. Intact entries of a journal
// with a damaged line and of one with CR LF line ends are recovered.
TEST(UmbenennenJournal, OnlyEntriesARunWritesAreRecovered) {
    struct Fall {
        const char* was;
        std::string journal;
        std::map<std::string, std::string> vorher, nachher;
        std::vector<std::string> rot;  // texts of red lines
        bool journalBleibt;
    };
    const std::string kopf = "brivel rename journal 1\n2\n";
    const Fall faelle[] = {
        {"a foreign entry renames no file of the user",
         kopf + "holiday.jpg\tx.jpg\tDSC_0001.jpg\n",
         {{"holiday.jpg", "h"}},
         {{"holiday.jpg", "h"}},
         {"line 3: holiday.jpg is not a temporary name of a rename run"},
         false},
        {"temporaries that are not the old name's",
         kopf + "b.jpg~rename\ta.jpg\tc.jpg\na.jpg~renameX\ta.jpg\tc.jpg\n" +
             "a.jpg~rename1\ta.jpg\tc.jpg\na.jpg~rename02\ta.jpg\tc.jpg\n",
         {{"b.jpg~rename", "b"},
          {"a.jpg~renameX", "x"},
          {"a.jpg~rename1", "1"},
          {"a.jpg~rename02", "2"}},
         {{"b.jpg~rename", "b"},
          {"a.jpg~renameX", "x"},
          {"a.jpg~rename1", "1"},
          {"a.jpg~rename02", "2"}},
         {"line 3: b.jpg~rename", "line 4: a.jpg~renameX", "line 5: a.jpg~rename1",
          "line 6: a.jpg~rename02"},
         false},
        {"CR LF line ends",
         "brivel rename journal 1\r\n2\r\na.jpg~rename\ta.jpg\tb.jpg\r\n"
         "c.jpg~rename12\tc.jpg\td.jpg\r\n",
         {{"a.jpg~rename", "a"}, {"c.jpg~rename12", "c"}},
         {{"b.jpg", "a"}, {"d.jpg", "c"}},
         {},
         false},
        {"a cut last entry and a damaged one",
         kopf + "a.jpg~rename\ta.jpg\tb.jpg\nc.jpg\\q~rename\tc.jpg\\q\td.jpg\n" +
             "e.jpg~rename2\te.jpg\tf.j",
         {{"a.jpg~rename", "a"}, {"e.jpg~rename2", "e"}},
         {{"b.jpg", "a"}, {"e.jpg~rename2", "e"}},
         {"line 4: damaged", "line 5: cut off"},
         false},
        {"a file that can take neither name keeps the journal",
         "brivel rename journal 1\n1\na.jpg~rename\ta.jpg\tb.jpg\n",
         {{"a.jpg~rename", "moved"}, {"a.jpg", "other a"}, {"b.jpg", "other b"}},
         {{"a.jpg~rename", "moved"}, {"a.jpg", "other a"}, {"b.jpg", "other b"}},
         {"keeps its temporary name"},
         true},
    };
    for (const Fall& f : faelle) {
        for (const bool beimStart : {false, true}) {
            SCOPED_TRACE(std::string(f.was) + (beimStart ? ", at the program start" : ""));
            SerienUmgebung u;
            for (const auto& [name, inhalt] : f.vorher) Schreiben(u / name, inhalt);
            Schreiben(u / kJournal, f.journal);
            if (beimStart)
                UmbenennenBeimStart({u.dir.path().string()});
            else
                EXPECT_EQ(UmbenennenWiederherstellen(u.dir.path()), !f.journalBleibt);
            EXPECT_EQ(Dateien(u.dir.path()), f.nachher);
            for (const std::string& r : f.rot) EXPECT_TRUE(RotHat(r)) << r;
            if (f.rot.empty()) {
                EXPECT_TRUE(RoteZeilen().empty());
            }
            EXPECT_EQ(fs::exists(u / kJournal), f.journalBleibt);
        }
    }
}

// A journal kept for a file that could take neither name survives the next rename run in the
// folder, which leaves that folder alone; once a name is free the file gets it back.
TEST(UmbenennenJournal, AKeptJournalOutlivesTheNextRun) {
    SerienUmgebung u;
    Schreiben(u / "a.jpg~rename", "moved");
    Schreiben(u / "a.jpg", "other a");
    Schreiben(u / "b.jpg", "other b");
    Schreiben(u / "pre001.jpg", "1");
    Schreiben(u / "pre002.jpg", "2");
    Schreiben(u / kJournal, "brivel rename journal 1\n2\na.jpg~rename\ta.jpg\tb.jpg\n");
    ASSERT_TRUE(DateienUmbenennenAusfuehren(
        {(u / "pre001.jpg").string(), (u / "pre002.jpg").string()}, Weiterzaehlen()));
    const auto j = Bytes(u / kJournal);
    EXPECT_NE(std::string(j.begin(), j.end()).find("a.jpg~rename\ta.jpg\tb.jpg"),
              std::string::npos);
    EXPECT_EQ(Bytes(u / "pre001.jpg").size(), 1u);
    EXPECT_EQ(Bytes(u / "pre002.jpg").size(), 1u);
    EXPECT_TRUE(LogHat("an unfinished rename in this folder must be finished first"));

    // The run that finishes it renames nothing else in the folder; the next one does.
    fs::rename(u / "b.jpg", u / "b-kept.jpg");
    ASSERT_TRUE(DateienUmbenennenAusfuehren(
        {(u / "pre001.jpg").string(), (u / "pre002.jpg").string()}, Weiterzaehlen()));
    EXPECT_EQ(Dateien(u.dir.path()), (std::map<std::string, std::string>{{"a.jpg", "other a"},
                                                                         {"b.jpg", "moved"},
                                                                         {"b-kept.jpg", "other b"},
                                                                         {"pre001.jpg", "1"},
                                                                         {"pre002.jpg", "2"}}));
    EXPECT_FALSE(fs::exists(u / kJournal));
    EXPECT_TRUE(LogHat("Interrupted rename in " + u.dir.path().string() +
                       " finished: 1 file renamed; nothing else was renamed there."))
        << LogText();
    ASSERT_TRUE(DateienUmbenennenAusfuehren(
        {(u / "pre001.jpg").string(), (u / "pre002.jpg").string()}, Weiterzaehlen()));
    EXPECT_EQ(Dateien(u.dir.path()), (std::map<std::string, std::string>{{"a.jpg", "other a"},
                                                                         {"b.jpg", "moved"},
                                                                         {"b-kept.jpg", "other b"},
                                                                         {"pre002.jpg", "1"},
                                                                         {"pre003.jpg", "2"}}));
}

// While another process holds the journal (its run is live) neither a recovery nor a run
// acts on the folder; once that process is gone the journal is recovered.
TEST(UmbenennenJournal, ALockedJournalIsLeftAlone) {
    SerienUmgebung u;
    Schreiben(u / "a.jpg~rename", "a");
    Schreiben(u / kJournal, "brivel rename journal 1\n2\na.jpg~rename\ta.jpg\tb.jpg\n");
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t kind = ::fork();
    if (kind == 0) {
        const int fd = ::open((u / kJournal).c_str(), O_RDONLY);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(2);
        if (::write(fds[1], "x", 1) != 1) ::_exit(3);
        for (;;) ::pause();
    }
    ::close(fds[1]);
    char c;
    ASSERT_EQ(::read(fds[0], &c, 1), 1);
    ::close(fds[0]);
    EXPECT_FALSE(UmbenennenWiederherstellen(u.dir.path()));
    UmbenennenBeimStart({u.dir.path().string()});
    EXPECT_TRUE(fs::exists(u / "a.jpg~rename"));
    EXPECT_TRUE(fs::exists(u / kJournal));
    EXPECT_TRUE(RotHat("a rename run is working in this folder"));
    ::kill(kind, SIGKILL);
    ::waitpid(kind, nullptr, 0);
    EXPECT_TRUE(UmbenennenWiederherstellen(u.dir.path()));
    EXPECT_EQ(Dateien(u.dir.path()), (std::map<std::string, std::string>{{"b.jpg", "a"}}));
}

// A run holds its journal locked from its first write until it is gone.
TEST(UmbenennenJournal, ARunHoldsItsJournalWhileItRuns) {
    SerienUmgebung u;
    Schreiben(u / "pre001.jpg", "1");
    Schreiben(u / "pre002.jpg", "2");
    int gesperrt = -1;
    SetUmbenennenPhasenHook([&] {
        const int fd = ::open((u / kJournal).c_str(), O_RDONLY);
        gesperrt = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        if (fd >= 0) ::close(fd);
    });
    ASSERT_TRUE(DateienUmbenennenAusfuehren(
        {(u / "pre001.jpg").string(), (u / "pre002.jpg").string()}, Weiterzaehlen()));
    SetUmbenennenPhasenHook(nullptr);
    EXPECT_EQ(gesperrt, 1);
    EXPECT_EQ(Dateien(u.dir.path()),
              (std::map<std::string, std::string>{{"pre002.jpg", "1"}, {"pre003.jpg", "2"}}));
}

// A journal that is a link (a shared folder, an unpacked archive) is neither read nor written
// through: the file it points to stays, and the run leaves the folder alone.
TEST(UmbenennenJournal, ALinkedJournalIsNeverWrittenThrough) {
    SerienUmgebung u;
    fs::create_directory(u / "serie");
    Schreiben(u / "precious.txt", "precious");
    fs::create_symlink(u / "precious.txt", u / "serie" / kJournal);
    Schreiben(u / "serie" / "pre001.jpg", "1");
    Schreiben(u / "serie" / "pre002.jpg", "2");
    ASSERT_TRUE(DateienUmbenennenAusfuehren(
        {(u / "serie" / "pre001.jpg").string(), (u / "serie" / "pre002.jpg").string()},
        Weiterzaehlen()));
    const auto b = Bytes(u / "precious.txt");
    EXPECT_EQ(std::string(b.begin(), b.end()), "precious");
    EXPECT_TRUE(fs::is_symlink(u / "serie" / kJournal));
    EXPECT_TRUE(RotHat("rename journal not read (not a regular file)"));
    EXPECT_EQ(Dateien(u / "serie"),
              (std::map<std::string, std::string>{{"pre001.jpg", "1"}, {"pre002.jpg", "2"}}));
}

// The program start reads only the notes it writes: a note folder that is a link is not
// followed (one red line), and in its own note folder anything but a note of its form stays.
TEST(UmbenennenJournal, TheStartRemovesOnlyItsOwnNotes) {
    SerienUmgebung u;
    fs::create_directories(u / "log");
    fs::create_directories(u / "fremd" / "leer");
    fs::create_directories(u / "serie");
    Schreiben(u / "fremd" / "keep.txt", "someone's file");
    Schreiben(u / "fremd" / "0123456789abcdef.txt", (u / "weg").string());
    Schreiben(u / "precious.txt", "precious");
    gb_ProtokollOrdner = (u / "log").string() + "/";
    const fs::path notizen = u / "log" / "rename-journals";

    // A link in the note folder's place.
    fs::create_directory_symlink(u / "fremd", notizen);
    EXPECT_FALSE(UmbenennenBeimStart({}));
    EXPECT_EQ(Bytes(u / "fremd" / "keep.txt").size(), 14u);
    EXPECT_TRUE(fs::exists(u / "fremd" / "0123456789abcdef.txt"));
    EXPECT_TRUE(fs::is_directory(u / "fremd" / "leer"));
    EXPECT_EQ(RoteZeilen().size(), 1u);
    // The line says what to do.
    EXPECT_EQ(u.host.infoLinks,
              " Notes of unfinished renames: " + notizen.string() + " is a link; remove the link");
    EXPECT_TRUE(RotHat(notizen.string() + " is a link; remove the link"));
    // Nor does a rename run write its note through it.
    Schreiben(u / "serie" / "pre001.jpg", "1");
    Schreiben(u / "serie" / "pre002.jpg", "2");
    ASSERT_TRUE(DateienUmbenennenAusfuehren(
        {(u / "serie" / "pre001.jpg").string(), (u / "serie" / "pre002.jpg").string()},
        Weiterzaehlen()));
    size_t inFremd = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(u / "fremd")) ++inFremd;
    EXPECT_EQ(inFremd, 3u);

    // Its own note folder: notes of gone folders go (logged), finished ones go, the rest stays.
    fs::remove(notizen);
    fs::create_directory(notizen);
    fs::create_directory(notizen / "leer");
    Schreiben(notizen / "readme.txt", "not a note");
    Schreiben(notizen / "0123456789ABCDEF.txt.bak", "not a note");
    Schreiben(notizen / "1111111111111111.txt", (u / "weg").string());
    Schreiben(notizen / "2222222222222222.txt", (u / "serie").string());
    fs::create_symlink(u / "precious.txt", notizen / "3333333333333333.txt");
    EXPECT_TRUE(UmbenennenBeimStart({}));
    EXPECT_FALSE(fs::exists(notizen / "1111111111111111.txt"));
    EXPECT_FALSE(fs::exists(notizen / "2222222222222222.txt"));
    EXPECT_TRUE(LogHat("1111111111111111.txt: note of an unfinished rename removed"));
    EXPECT_FALSE(LogHat("2222222222222222.txt: note"));
    EXPECT_TRUE(fs::exists(notizen / "readme.txt"));
    EXPECT_TRUE(fs::exists(notizen / "0123456789ABCDEF.txt.bak"));
    EXPECT_TRUE(fs::is_directory(notizen / "leer"));
    EXPECT_TRUE(fs::is_symlink(notizen / "3333333333333333.txt"));
    EXPECT_EQ(Bytes(u / "precious.txt").size(), 8u);
    gb_ProtokollOrdner.clear();
}

// The refusal of a rename in a folder whose journal stays names the journal and the files it
// still holds (three, then how many more), or why it cannot be read.
TEST(UmbenennenJournal, TheRefusalNamesTheJournalAndItsStuckFiles) {
    struct Fall {
        const char* was;
        std::vector<std::string> haengend;  // stuck under their temporary names
        bool link;
        std::string text;
    };
    const Fall faelle[] = {
        {"one file", {"a"}, false, " still holds a.jpg~rename)"},
        {"five files",
         {"a", "b", "c", "d", "e"},
         false,
         " still holds a.jpg~rename, b.jpg~rename, c.jpg~rename and 2 more)"},
        {"a linked journal", {}, true, ": it cannot be read (not a regular file))"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        SerienUmgebung u;
        std::string journal = "brivel rename journal 1\n2\n";
        for (const std::string& k : f.haengend) {
            Schreiben(u / (k + ".jpg~rename"), "moved");
            Schreiben(u / (k + ".jpg"), "other");
            Schreiben(u / (k + "-new.jpg"), "other");
            journal += k + ".jpg~rename\t" + k + ".jpg\t" + k + "-new.jpg\n";
        }
        if (f.link) {
            Schreiben(u / "elsewhere.txt", journal);
            fs::create_symlink(u / "elsewhere.txt", u / kJournal);
        } else {
            Schreiben(u / kJournal, journal);
        }
        Schreiben(u / "pre001.jpg", "1");
        Schreiben(u / "pre002.jpg", "2");
        ASSERT_TRUE(DateienUmbenennenAusfuehren(
            {(u / "pre001.jpg").string(), (u / "pre002.jpg").string()}, Weiterzaehlen()));
        const std::string erwartet =
            "an unfinished rename in this folder must be finished first "
            "(journal " +
            (u / kJournal).string() + f.text;
        EXPECT_TRUE(LogHat(erwartet)) << LogText();
        EXPECT_EQ(Bytes(u / "pre001.jpg").size(), 1u);
    }
}

// The head line of a recovery says whether it could finish the run; when it could not, its
// last line (the one on the status label) says what the user can do.
TEST(UmbenennenJournal, TheRecoverySaysWhatHappenedAndWhatToDo) {
    const std::string lang(300, 'n');  // a name no file system takes
    struct Fall {
        const char* was;
        std::string journal;
        std::map<std::string, std::string> vorher;
        std::string kopf;  // after "Interrupted rename in <folder>"
        bool rot;
        std::string tun;  // the status label's text, <folder> for the folder ("" when finished)
    };
    const std::string kopf = "brivel rename journal 1\n2\n";
    const Fall faelle[] = {
        {"finished",
         kopf + "a.jpg~rename\ta.jpg\tb.jpg\n",
         {{"a.jpg~rename", "moved"}},
         " finished:",
         false,
         ""},
        {"both names taken",
         kopf + "a.jpg~rename\ta.jpg\tb.jpg\n",
         {{"a.jpg~rename", "moved"}, {"a.jpg", "other a"}, {"b.jpg", "other b"}},
         " could not be finished: 1 file keeps its temporary name",
         true,
         "Move b.jpg out of <folder>, then rename again to finish the interrupted rename"},
        {"one new name cannot be made",
         kopf + "a.jpg~rename\ta.jpg\tb.jpg\nc.jpg~rename\tc.jpg\t" + lang + ".jpg\n",
         {{"a.jpg~rename", "moved"},
          {"a.jpg", "other a"},
          {"b.jpg", "other b"},
          {"c.jpg~rename", "moved c"},
          {"c.jpg", "other c"}},
         " could not be finished: 2 files keep their temporary names",
         true,
         "Mend the cause named above, then rename again to finish the interrupted rename in "
         "<folder>"},
    };
    for (const Fall& f : faelle) {
        for (const bool beimStart : {false, true}) {
            SCOPED_TRACE(std::string(f.was) + (beimStart ? ", at the program start" : ""));
            SerienUmgebung u;
            for (const auto& [name, inhalt] : f.vorher) Schreiben(u / name, inhalt);
            Schreiben(u / kJournal, f.journal);
            // The window hands its folders over with a trailing separator.
            const bool fertig = beimStart ? UmbenennenBeimStart({u.dir.path().string() + "/"})
                                          : UmbenennenWiederherstellen(u.dir.path());
            EXPECT_EQ(fertig, f.tun.empty());
            const std::string ordner = u.dir.path().string();
            EXPECT_TRUE(LogHat("Interrupted rename in " + ordner + f.kopf)) << LogText();
            EXPECT_EQ(LogHat("Interrupted rename in " + ordner + " finished:"), !f.rot);
            EXPECT_EQ(RotHat("Interrupted rename in " + ordner + f.kopf), f.rot);
            if (!f.tun.empty()) {
                std::string tun = f.tun;
                tun.replace(tun.find("<folder>"), 8, ordner);
                EXPECT_EQ(u.host.infoLinks, " " + tun);
                EXPECT_TRUE(RotHat(tun));
            }
        }
    }
}

namespace {

// A host that acts when a given text reaches the status label.
struct HandelnderHost : HeadlessHost {
    std::string bei;
    std::function<void()> tun;
    void setInfoLinksText(const std::string& text) override {
        HeadlessHost::setInfoLinksText(text);
        if (tun && text.find(bei) != std::string::npos) std::exchange(tun, nullptr)();
    }
};

}  // namespace

// A journal held by another run that finishes it while this run is refused: the refusal says
// so and asks to try again, instead of naming a journal that is gone.
TEST(UmbenennenJournal, ARenameFinishedMeanwhileAsksToTryAgain) {
    SerienUmgebung u;
    HandelnderHost host;
    setBrivelHost(&host);
    Schreiben(u / "a.jpg~rename", "a");
    Schreiben(u / "pre001.jpg", "1");
    Schreiben(u / "pre002.jpg", "2");
    Schreiben(u / kJournal, "brivel rename journal 1\n2\na.jpg~rename\ta.jpg\tb.jpg\n");
    // The other run: its own lock on the journal, then its finish.
    int fd = ::open((u / kJournal).c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    host.bei = "a rename run is working in this folder";
    host.tun = [&] {
        fs::rename(u / "a.jpg~rename", u / "b.jpg");
        fs::remove(u / kJournal);
        ::close(fd);
        fd = -1;
    };
    ASSERT_TRUE(DateienUmbenennenAusfuehren(
        {(u / "pre001.jpg").string(), (u / "pre002.jpg").string()}, Weiterzaehlen()));
    if (fd >= 0) ::close(fd);
    EXPECT_TRUE(LogHat("an unfinished rename in this folder was finished meanwhile; try again"))
        << LogText();
    EXPECT_FALSE(LogHat("is gone"));
    EXPECT_FALSE(LogHat("must be finished first"));
    EXPECT_EQ(Dateien(u.dir.path()),
              (std::map<std::string, std::string>{
                  {"b.jpg", "a"}, {"pre001.jpg", "1"}, {"pre002.jpg", "2"}}));
}
