/*
 * Tests CreateSubfolder, which copies each listed file into a brivelproject folder under the given
 * directory, whether or not that directory ends in a slash. Each run reports progress and logs
 * each copy, and a new run overwrites the copies of an earlier one. A failed copy keeps any
 * earlier file of that name, makes the result false and still lets the later files be copied. An
 * empty list succeeds without creating the folder, and a plain file at the folder's name makes the
 * run fail.
 */
#include "stacking/CreateSubfolder.h"

#include "SerienStackTestHilfen.h"

using namespace serien_test;

namespace {

class CreateSubfolderTest : public SerienTest {
protected:
    void Datei(const std::string& name, const std::string& inhalt) {
        std::ofstream(dir / name, std::ios::binary) << inhalt;
    }
};

TEST_F(CreateSubfolderTest, CopiesEveryFileAndOverwritesAnEarlierRun) {
    Datei("a.jpg", "AAA");
    Datei("b.tif", "");
    Datei("c.png", "CCCC");
    const std::vector<std::string> files = {pfad("a.jpg"), pfad("b.tif"), pfad("c.png")};
    ASSERT_TRUE(CreateSubfolder(files, dir.path().string() + "/"));
    // For three files, progress is reported as 0, 33 and 66 (integer percentages of 3) and then
    // reset to 0.
    EXPECT_EQ(host.fortschritt, (std::vector<int>{0, 33, 66, 0}));
    const fs::path ziel = dir / "brivelproject";
    EXPECT_EQ(Bytes(ziel / "a.jpg"), "AAA");
    EXPECT_EQ(Bytes(ziel / "b.tif"), "");
    EXPECT_EQ(Bytes(ziel / "c.png"), "CCCC");
    EXPECT_NE(log().find("Image 3 von 3  ==> " + (ziel / "c.png").string()), std::string::npos);

    Datei("a.jpg", "new");
    ASSERT_TRUE(CreateSubfolder(files, dir.path().string()));
    EXPECT_EQ(Bytes(ziel / "a.jpg"), "new");
    EXPECT_EQ(Bytes(dir / "a.jpg"), "new");
}

TEST_F(CreateSubfolderTest, AFailedCopyKeepsTheEarlierCopyAndTheRunGoesOn) {
    Datei("a.jpg", "AAA");
    Datei("c.png", "CCCC");
    fs::create_directories(dir / "brivelproject");
    // b.tif exists only in the target folder, so copying it from the source fails.
    std::ofstream(dir / "brivelproject" / "b.tif") << "earlier";
    EXPECT_FALSE(
        CreateSubfolder({pfad("a.jpg"), pfad("b.tif"), pfad("c.png")}, dir.path().string()));
    EXPECT_EQ(Bytes(dir / "brivelproject" / "b.tif"), "earlier");
    EXPECT_EQ(Bytes(dir / "brivelproject" / "c.png"), "CCCC");
    EXPECT_NE(log().find("b.tif !!!! Error. Copy failed"), std::string::npos);
}

TEST_F(CreateSubfolderTest, EmptyListOrUncreatableFolder) {
    EXPECT_TRUE(CreateSubfolder({}, dir.path().string()));
    EXPECT_FALSE(fs::exists(dir / "brivelproject"));
    std::ofstream(dir / "brivelproject") << "a file in the way";
    Datei("a.jpg", "AAA");
    EXPECT_FALSE(CreateSubfolder({pfad("a.jpg")}, dir.path().string()));
    EXPECT_NE(log().find("Error creating directory " + pfad("brivelproject") + "/"),
              std::string::npos);
}

}  // namespace
