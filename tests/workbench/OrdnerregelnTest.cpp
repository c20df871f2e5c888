/*
 * Exercises the folder and file rules behind the file panes: naming a new folder, which folders
 * may be deleted, and the delete question's text. It also covers renaming without replacing,
 * whether a path lies inside a folder when links and ".." are involved, and which folder names may
 * be put into a command line.
 */
#include "workbench/Ordnerregeln.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

TEST(Ordnerregeln, NewFolderTakesTheFirstFreeName) {
    brivel_test::TempDir tmp;
    EXPECT_EQ(NeuerOrdnerName(tmp.path()), tmp / "New folder");
    fs::create_directory(tmp / "New folder");
    fs::create_directory(tmp / "New folder_N");
    // Each taken name gets "_N" appended once more, so with "New folder" and "New folder_N" taken
    // the next free one is "New folder_N_N".
    EXPECT_EQ(NeuerOrdnerName(tmp.path()), tmp / "New folder_N_N");
}

TEST(Ordnerregeln, DeleteGuards) {
    brivel_test::TempDir tmp;
    fs::create_directories(tmp / "home" / "sub");
    const fs::path home = tmp / "home";
    struct Fall {
        std::string t;
        bool erlaubt;
    };
    // Refused: empty, missing, root, and the home folder with or without a trailing slash; only a
    // subfolder of home is allowed. Every refusal must set reason.
    for (const Fall& f : std::vector<Fall>{{"", false},
                                           {(tmp / "missing").string(), false},
                                           {"/", false},
                                           {home.string(), false},
                                           {home.string() + "/", false},
                                           {(home / "sub").string(), true}}) {
        std::string reason;
        EXPECT_EQ(OrdnerLoeschenErlaubt(f.t, home, reason), f.erlaubt) << f.t;
        if (!f.erlaubt) {
            EXPECT_FALSE(reason.empty()) << f.t;
        }
    }
}

TEST(Ordnerregeln, RenameNeverReplaces) {
    brivel_test::TempDir tmp;
    std::ofstream(tmp / "a.jpg") << "a";
    std::ofstream(tmp / "b.jpg") << "b";
    std::string reason;
    // An existing name, an empty name, "." or "..", and a name with a slash are all refused, so
    // nothing is replaced or moved out of the folder.
    for (const char* bad : {"b.jpg", "", ".", "..", "x/y.jpg"})
        EXPECT_FALSE(DateiUmbenennenImOrdner(tmp / "a.jpg", bad, reason)) << bad;
    // Renaming to the same name succeeds and leaves the other file's content as it was.
    EXPECT_TRUE(DateiUmbenennenImOrdner(tmp / "a.jpg", "a.jpg", reason));
    std::ifstream b(tmp / "b.jpg");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(b), {}), "b");
    EXPECT_TRUE(DateiUmbenennenImOrdner(tmp / "a.jpg", "c.jpg", reason)) << reason;
    EXPECT_TRUE(fs::exists(tmp / "c.jpg"));
    EXPECT_FALSE(fs::exists(tmp / "a.jpg"));
}

TEST(Ordnerregeln, DeleteQuestionNamesTheFolder) {
    brivel_test::TempDir tmp;
    const fs::path t = tmp / "t";
    fs::create_directory(t);
    // An empty folder gets the plain question; once it has any entry, even a subfolder, the
    // warning text is used.
    EXPECT_EQ(OrdnerLoeschenFrage(t.string()), "Delete folder\r\n" + t.string() + "?");
    fs::create_directory(t / "sub");
    EXPECT_EQ(OrdnerLoeschenFrage(t.string()),
              "Folder\r\n" + t.string() + "\r\nmay contain files. Delete anyway?");
}

TEST(Ordnerregeln, InsideFolder) {
    brivel_test::TempDir tmp;
    fs::create_directories(tmp / "a" / "b" / "c");
    fs::create_directories(tmp / "a" / "bc");
    fs::create_directory_symlink(tmp / "a" / "b", tmp / "link");
    struct Fall {
        fs::path p, folder;
        bool inside;
    };
    // The folder counts as inside itself, a trailing slash on the folder is ignored, and bc is
    // outside b although b is a string prefix of it. A path through the link is resolved into b,
    // and b/../bc resolves to outside.
    for (const Fall& f : std::vector<Fall>{{tmp / "a" / "b", tmp / "a" / "b", true},
                                           {tmp / "a" / "b" / "c", tmp / "a" / "b/", true},
                                           {tmp / "a" / "bc", tmp / "a" / "b", false},
                                           {tmp / "a", tmp / "a" / "b", false},
                                           {tmp / "link" / "c", tmp / "a" / "b", true},
                                           {tmp / "a" / "b" / ".." / "bc", tmp / "a" / "b", false}})
        EXPECT_EQ(LiegtImOrdner(f.p, f.folder), f.inside) << f.p << " in " << f.folder;
}

TEST(Ordnerregeln, FolderInACommandLine) {
    // Spaces, braces, a backslash and non-ASCII pass; only the angle brackets, newline and
    // carriage return are refused below.
    EXPECT_TRUE(OrdnerFuerCommandZeile("/t/a b {x} \\ ä"));
    for (const char* bad : {"/t/a<b", "/t/a>b", "/t/a\nb", "/t/a\rb"})
        EXPECT_FALSE(OrdnerFuerCommandZeile(bad)) << bad;
}

}  // namespace
