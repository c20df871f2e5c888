/*
 * Checks the date and time texts, the parent-path trimming, the folder listing with its extension
 * filter and sort order, the grouped memory text, reading the program version and the bitness
 * queries. Fixed TDateTime values and a temporary folder give exact expected strings. Calls that
 * read the current clock or the running process are checked only for length, sign or agreement
 * with each other.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "foundation/DatumZeit.h"
#include "foundation/SystemUtils.h"
#include "support/TestSupport.h"

namespace {

// Sets each field by hand, so the texts below get fixed inputs instead of the clock.
TDateTime zeit(int y, int mo, int d, int h, int mi, int s, int ms) {
    TDateTime t;
    t.year = y;
    t.month = mo;
    t.day = d;
    t.hour = h;
    t.minute = mi;
    t.second = s;
    t.millisecond = ms;
    return t;
}

TEST(DatumZeit, Texts) {
    // Milliseconds appear as two digits of hundredths, truncated: 378 gives 37 and 9 gives 00.
    EXPECT_EQ(getaktDatumString(zeit(2023, 1, 5, 3, 4, 5, 9)), "20230105_03040500");
    EXPECT_EQ(getaktDatumString(zeit(2023, 4, 2, 14, 5, 9, 378)), "20230402_14050937");
    // The EXIF text is 20 characters long, with a trailing NUL included, so the expected string is
    // built with an explicit length.
    EXPECT_EQ(getaktDatumStringEXIF(zeit(2023, 1, 5, 3, 4, 5, 9)),
              std::string("2023:01:05 03:04:05\0", 20));
    // The log stamp pads milliseconds to three digits; TimeToStr leaves them out.
    EXPECT_EQ(ProtokollZeitstempel(zeit(2023, 1, 5, 9, 5, 3, 42)), "09:05:03.042");
    EXPECT_EQ(TimeToStr(zeit(2023, 1, 5, 9, 5, 3, 42)), "09:05:03");
    // The overloads without an argument use the current time, so only their lengths are checked.
    EXPECT_EQ(getaktDatumString().size(), 17u);
    EXPECT_EQ(getaktDatumStringEXIF().size(), 20u);
}

TEST(SystemUtils, DownPath) {
    // Both separator styles are handled and a trailing separator is ignored; a path with a single
    // part gives an empty string.
    const std::pair<const char*, const char*> faelle[] = {
        {"C:\\a\\b\\", "C:\\a"},
        {"C:\\a\\b", "C:\\a"},
        {"C:\\", ""},
        {"name", ""},
        {"", ""},
        {"/home/u/pics/", "/home/u"},
        {"/home/u/pics", "/home/u"},
        {"/home", ""},
    };
    for (const auto& [in, out] : faelle) EXPECT_EQ(downPath(in), out) << in;
}

TEST(SystemUtils, FolderListingFiltersAndSorts) {
    brivel_test::TempDir dir;
    for (const char* n : {"b.jpeg", "c.txt", "d", "a.JPG", "B2.png", "x.tiff.bak"})
        std::ofstream(dir / n) << "x";
    // A directory whose name looks like an image must not be listed.
    std::filesystem::create_directory(dir / "sub.jpg");

    // The stale entry shows that the call replaces the list instead of appending to it.
    std::vector<std::string> list{"stale"};
    const std::string folder = dir.path().string();
    // The filter ignores case (a.JPG matches) and sees only the last extension, so x.tiff.bak is
    // dropped; b.jpeg sorts before B2.png, so the sort ignores case too.
    EXPECT_EQ(getDateienausOrdner(list, folder, "jpg;jpeg;tif;tiff;bmp;png"), 3);
    const std::vector<std::string> expected = {(dir / "a.JPG").string(), (dir / "b.jpeg").string(),
                                               (dir / "B2.png").string()};
    EXPECT_EQ(list, expected);

    EXPECT_EQ(getDateienausOrdner(list, folder), 6);  // files only, the folder is not listed
    EXPECT_EQ(list.front(), (dir / "a.JPG").string());
    EXPECT_EQ(list.back(), (dir / "x.tiff.bak").string());

    // A missing folder gives 0 and an empty list.
    EXPECT_EQ(getDateienausOrdner(list, (dir / "missing").string(), "jpg"), 0);
    EXPECT_TRUE(list.empty());
}

TEST(SystemUtils, MemoryText) {
    // The value passes through single precision.
    EXPECT_EQ(getProcessMemString(123456789u), "123.456.792");
    EXPECT_EQ(getProcessMemString(999u), "999");
    EXPECT_EQ(getProcessMemString(0u), "0");
    // Above 4 GiB nothing is cut off.
    EXPECT_EQ(getProcessMemString(6442450944u), "6.442.450.944");
    EXPECT_GT(getProcessMem(), 0);
}

TEST(SystemUtils, VersionOfProgramFileOnly) {
    int a = -1, b = -1, c = -1, d = -1;
    // Reads the test's own executable, whose version must start with BRIVEL_VERSION.
    const std::string v = getVersion("/proc/self/exe", a, b, c, d);
    EXPECT_EQ(v, std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c) + "." +
                     std::to_string(d));
    EXPECT_EQ(v.rfind(BRIVEL_VERSION, 0), 0u);
    EXPECT_EQ(getVersion("/no/such/file", a, b, c, d), "0.0.0.0");
    EXPECT_EQ(a + b + c + d, 0);
}

TEST(SystemUtils, Bits) {
    // The outputs start as true and "x", so the call must overwrite them.
    bool is32 = true, is64 = true, wow = true;
    std::string msg = "x";
    ASSERT_TRUE(getBits(is32, is64, wow, msg));
    EXPECT_NE(is32, is64);
    EXPECT_EQ(msg, "");
    if (sizeof(void*) == 8) {
        EXPECT_TRUE(is64);
        EXPECT_FALSE(wow);
        EXPECT_FALSE(IsnotX64winA());
    }
    EXPECT_FALSE(IsnotX64winB());
}

}  // namespace
