/*
 * Tests DateiInhaltKopieren, which copies a source file's bytes and permissions to a target and,
 * on failure, returns false with a reason in its out-string. One test copies a multi-megabyte file
 * over an existing target. The other checks the exact reason text for four failing cases.
 */
#include "imaging/io/DateiKopie.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "support/TestSupport.h"

namespace fs = std::filesystem;
using brivel_test::TempDir;

namespace {

std::string Lesen(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

TEST(DateiInhaltKopieren, CopiesBytesAndPermissions) {
    TempDir d;
    std::string inhalt(3 * (1 << 20) + 17, '\0');  // more than one buffer
    // The pattern repeats every 251 bytes, which no power-of-two buffer size divides, so a block
    // written at the wrong offset would not match.
    for (size_t i = 0; i < inhalt.size(); ++i) inhalt[i] = static_cast<char>(i * 7 % 251);
    std::ofstream(d / "quelle", std::ios::binary) << inhalt;
    // The source gets a non-default read-only mode, so the permission check proves the mode was
    // copied.
    fs::permissions(d / "quelle", fs::perms::owner_read | fs::perms::group_read);
    // The target already exists, so the copy must replace existing content.
    std::ofstream(d / "ziel") << "an older, longer content than nothing";
    std::string grund;
    ASSERT_TRUE(DateiInhaltKopieren(d / "quelle", d / "ziel", grund)) << grund;
    EXPECT_TRUE(Lesen(d / "ziel") == inhalt);
    EXPECT_EQ(fs::status(d / "ziel").permissions(), fs::status(d / "quelle").permissions());
}

TEST(DateiInhaltKopieren, NamesTheRealCause) {
    TempDir d;
    std::ofstream(d / "quelle") << "some bytes";
    const std::string q = (d / "quelle").string();
    struct Fall {
        fs::path quelle, ziel;
        std::string grund;
    };
    // For target failures the reason names the target's parent folder, such as /dev for /dev/full.
    for (const Fall& f : {
             // A full disk, not the "Input/output error" of a short copy.
             Fall{d / "quelle", "/dev/full", "cannot copy " + q + " to /dev: disk full"},
             Fall{
                 d / "quelle", d / "fehlt" / "ziel",
                 "cannot copy " + q + " to " + (d / "fehlt").string() + ": no such file or folder"},
             Fall{d / "nichtda", d / "ziel",
                  "cannot read " + (d / "nichtda").string() + ": no such file or folder"},
             Fall{d.path(), d / "ziel",
                  "cannot read " + d.path().string() + ": not a regular file"},
         }) {
        // Each failure report is labelled with the case's expected reason.
        SCOPED_TRACE(f.grund);
        std::string grund;
        EXPECT_FALSE(DateiInhaltKopieren(f.quelle, f.ziel, grund));
        EXPECT_EQ(grund, f.grund);
    }
}

}  // namespace
