#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QSlider>
#include <QTextEdit>

#include <fstream>
#include <iterator>

#include "BasisFormFixture.h"
#include "foundation/Protokoll.h"
#include "foundation/TextWriter.h"

namespace {

class CommanderTest : public BasisFormTest {
protected:
    void click(const char* name) {
        auto* b = form->findChild<QAbstractButton*>(name);
        ASSERT_NE(b, nullptr);
        b->click();
    }
    static std::string lesen(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

TEST_F(CommanderTest, ProcessRunsS1OnTwoSeriesAndReportsTheBadLines) {
    const fs::path pcb = brivel_test::dataDir() / "pcb";
    if (!fs::exists(pcb / "pcb_001.jpg")) GTEST_SKIP();
    start();
    optionen->Check_DateTimeFiles->setChecked(false);
    form->PageControl_Werkzeuge->setCurrentIndex(1);
    for (const char* s : {"A", "B"}) {
        fs::create_directories(tmp / s);
        for (const auto& e : fs::directory_iterator(pcb)) {
            fs::copy_file(e.path(), tmp / s / e.path().filename());
            fs::permissions(tmp / s / e.path().filename(), fs::perms::owner_write,
                            fs::perm_options::add);
        }
    }
    fs::create_directories(tmp / "empty");
    const std::string t = tmp.path().string();
    const QString lines =
        QString::fromStdString("// two series\n\nsharpness <70>\ns1 <" + t + "/A>\ns1 <" + t +
                               "/B>\ns1 <" + t + "/empty>\nbogus <" + t + "/A>");
    form->Commander->setPlainText(lines);
    const int schaerfe = form->Track_StackSchaerfe->value();
    ASSERT_NE(gb_CommandLogDatei, nullptr);
    const fs::path cmdlog = gb_CommandLogDatei->Path();
    const std::string logVorher = ProtokollRichEd().PlainText();

    click("Button_CheckAllCommands");
    EXPECT_FALSE(fs::exists(tmp / "A" / "brivel" / "Simple1.TIF"));
    EXPECT_EQ(form->Track_StackSchaerfe->value(), schaerfe);
    EXPECT_EQ(form->letzteMeldung,
              "Errors occured\r\nYou can find details in the log\r\nOpen logfile?");

    click("Button_ProcessAllCommands");
    EXPECT_TRUE(fs::exists(tmp / "A" / "brivel" / "Simple1.TIF"));
    EXPECT_TRUE(fs::exists(tmp / "B" / "brivel" / "Simple1.TIF"));
    EXPECT_EQ(form->Track_StackSchaerfe->value(), 70);
    EXPECT_EQ(form->letzteMeldung,
              "Errors occured\r\nYou can find details in the log\r\nOpen logfile?");
    const std::string log = ProtokollRichEd().PlainText().substr(logVorher.size());
    EXPECT_NE(log.find("Processing s1 <" + t + "/B>          (5 of 7 Lines)"), std::string::npos);
    EXPECT_NE(log.find("Folder: " + t + "/empty: No images found"), std::string::npos);
    EXPECT_NE(log.find("Line: bogus <" + t + "/A>  -  Error: bogus ist not a valid command"),
              std::string::npos);
    const std::string cl = lesen(cmdlog);
    EXPECT_NE(cl.find("Processing 7 command lines\r\n"), std::string::npos);
    EXPECT_NE(cl.find(std::string(71, '=')), std::string::npos);
    EXPECT_EQ(cl.find("Error"), std::string::npos);
    EXPECT_FALSE(gflag_aktion);
    EXPECT_FALSE(flagb_commander);
    EXPECT_TRUE(form->Panel_CommanderLinks->isEnabled());
    EXPECT_TRUE(form->Label_Commanderinfo->text().isEmpty());
}

}  // namespace
