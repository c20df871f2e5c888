/*
 * Tests for TextWriter. CreateNew must refuse any path that is not a regular file, and must leave
 * that path and anything a link points at untouched. It must empty an existing regular file, and
 * it must throw when it cannot create one. Once the writer is open, every Write and WriteLine
 * reaches the disk at once. The first failing write closes the writer and leaves its cause in
 * Fehler, and later calls return false. Write failures come either from a small real disk or from
 * a hook set on the class with SchreibfehlerEinspeisen.
 */
#include "foundation/TextWriter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>

#include "support/KleineDisk.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

std::string lesen(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    // Reads the whole file byte for byte, so CR LF line ends stay visible to the checks.
    return {std::istreambuf_iterator<char>(in), {}};
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before the test goes on.
void schreiben(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

// Anything but a regular file at the log's path is refused and left as it was; nothing is
// written through a link.
TEST(TextWriter, RefusesEverythingButARegularFileAndNeverFollowsALink) {
    struct Fall {
        const char* name;
        std::function<void(const fs::path& log, const fs::path& fremd)> anlegen;
    };
    const Fall faelle[] = {
        {"link to a file",
         [](auto& log, auto& fremd) {
             schreiben(fremd, "the user's text");
             fs::create_symlink(fremd, log);
         }},
        {"dangling link", [](auto& log, auto& fremd) { fs::create_symlink(fremd, log); }},
        {"folder", [](auto& log, auto&) { fs::create_directory(log); }},
        {"pipe", [](auto& log, auto&) { ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0); }},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        brivel_test::TempDir dir;
        const fs::path log = dir / "log.txt", fremd = dir / "elsewhere.txt";
        f.anlegen(log, fremd);
        // symlink_status does not follow links, so afterwards the type of the link, folder or pipe
        // itself is compared.
        const fs::file_status vorher = fs::symlink_status(log);
        // Only the first case creates the target. For the dangling link this stays false, which
        // catches a writer that created the file through the link.
        const bool fremdDa = fs::exists(fremd);
        try {
            TextWriter::CreateNew(log);
            ADD_FAILURE() << "created";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Cannot create file " + log.string() + " (not a regular file)");
        }
        EXPECT_EQ(fs::symlink_status(log).type(), vorher.type());
        EXPECT_EQ(fs::exists(fremd), fremdDa);
        if (fremdDa) {
            EXPECT_EQ(lesen(fremd), "the user's text");
        }
    }
}

TEST(TextWriter, ReplacesItsOwnOldFileAndFlushesEveryWrite) {
    brivel_test::TempDir dir;
    const fs::path log = dir / "log.txt";
    schreiben(log, "an old run");
    auto w = TextWriter::CreateNew(log);
    // CreateNew cuts the old content away at once.
    EXPECT_EQ(lesen(log), "");
    EXPECT_TRUE(w->WriteLine("a"));
    EXPECT_TRUE(w->Write("b"));
    // WriteLine ends its line with CR LF. Seeing both strings on disk before Close shows that each
    // write is flushed.
    EXPECT_EQ(lesen(log), "a\r\nb");  // readable while open
    EXPECT_TRUE(w->Close());
    EXPECT_FALSE(w->Write("c"));
    // A normal Close leaves no error, so the refused write after it is not reported as one.
    EXPECT_EQ(w->Fehler(), "");
    EXPECT_THROW(TextWriter::CreateNew(dir / "missing" / "log.txt"), std::runtime_error);
}

// A failed write closes the file and says why; it never throws, and later writes do nothing.
TEST(TextWriter, AWriteOnAFullDiskFailsWithItsCause) {
    brivel_test::KleineDisk disk(64 * 1024);
    // The test is skipped rather than failed where the small disk cannot be set up.
    if (!disk.ok()) GTEST_SKIP() << disk.grund();
    auto w = TextWriter::CreateNew(disk / "log.txt");
    disk.Fuellen();
    const std::string zeile(8192, 'x');
    // The disk was filled before this write, so the write must fail.
    EXPECT_FALSE(w->Write(zeile));
    EXPECT_EQ(w->Fehler(), "disk full");
    EXPECT_FALSE(w->IsOpen());
    EXPECT_FALSE(w->Write("later"));
    // Close on a writer that the failure already closed returns false.
    EXPECT_FALSE(w->Close());
}

TEST(TextWriter, AnInjectedFaultFailsTheWriteAsTheSystemWould) {
    brivel_test::TempDir dir;
    auto w = TextWriter::CreateNew(dir / "log.txt");
    EXPECT_TRUE(w->Write("kept"));
    TextWriter::SchreibfehlerEinspeisen(
        [](const fs::path& p) { return p.filename() == "log.txt" ? ENOSPC : 0; });
    EXPECT_FALSE(w->Write("lost"));
    // The hook belongs to the class, not to w, so it is removed right after the failing write and
    // before the checks, which keeps it from other writers.
    TextWriter::SchreibfehlerEinspeisen({});
    EXPECT_EQ(w->Fehler(), "disk full");
    EXPECT_FALSE(w->Write("after"));
    // Only the write made before the fault is on disk.
    EXPECT_EQ(lesen(dir / "log.txt"), "kept");
}

}  // namespace
