#include <gtest/gtest.h>

#include <unistd.h>
#include <fstream>
#include <sstream>

#include "foundation/Farben.h"
#include "foundation/LogDocument.h"
#include "foundation/RtfReader.h"
#include "foundation/RtfWriter.h"
#include "support/TestSupport.h"

void PrintTo(const LogRun& r, std::ostream* os) {
    *os << "{\"" << r.text << "\" styles " << r.styles << " color " << r.color << " " << r.fontName
        << " " << r.height << "}";
}

namespace {

LogDocument beispiel() {
    LogDocument doc;
    doc.Append("09:05:03.042 - \tStart {x} C:\\a\\b\r\n", 0, "Courier New", clBlack, -13);
    doc.Append(
        "Fehler: Gr\xC3\xB6\xC3\x9F"
        "e \xE2\x82\xAC \xF0\x9F\x93\xB7\r\n",
        fsBold, "Courier New", clRed, -13);
    doc.Append("\r\n", 0, "Courier New", clBlack, -13);
    doc.Append("navy 16px\r\n", 0, "Consolas", clNavy, -16);
    doc.Append("1 digit after par", fsBold, "Courier New", clPurple, -13);
    return doc;
}

TEST(Rtf, FileReadsBackAsSameTextAndFormats) {
    brivel_test::TempDir dir;
    const LogDocument doc = beispiel();
    doc.SaveToRtf(dir / "log.rtf");

    std::ifstream in(dir / "log.rtf", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string rtf = ss.str();
    ASSERT_TRUE(IsRtf(rtf));
    for (char c : rtf) ASSERT_LT(static_cast<unsigned char>(c), 0x80u) << "RTF is 7-bit text";
    EXPECT_EQ(RtfToPlainText(rtf), doc.PlainText());

    LogDocument back;
    back.LoadFromFile(dir / "log.rtf");
    EXPECT_EQ(back.Runs(), doc.Runs());
    EXPECT_FALSE(std::filesystem::exists(dir / ("log.rtf.tmp" + std::to_string(::getpid()))));
}

TEST(Rtf, EmptyDocumentIsValid) {
    const std::string rtf = LogDocument().ToRtf();
    EXPECT_TRUE(IsRtf(rtf));
    EXPECT_EQ(RtfToPlainText(rtf), "");
}

TEST(Rtf, ReadsWordProcessorDocuments) {
    // Shaped like the output of a word processor: tables, ignorable groups, 8-bit escapes,
    // \u with a fallback character, and a field whose instruction is not text.
    const std::string rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Calibri;}{\\f1 "
        "Consolas{\\*\\falt X};}}\r\n"
        "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue128;}\r\n"
        "{\\*\\generator Riched20 10.0;}{\\info{\\title T}}\\viewkind4\\uc1 \r\n"
        "\\pard\\sa200\\f0\\fs22 s1 <C:\\\\Bilder\\\\Serie>\\par\r\n"
        "{\\b\\cf1 fett}\\cf2  M\\'fcller \\u8364?\\tab x\\line\r\n"
        "{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}}\\par\r\n"
        "// Kommentar\\par\r\n}";
    EXPECT_EQ(
        RtfToPlainText(rtf),
        "s1 <C:\\Bilder\\Serie>\r\nfett M\xC3\xBCller \xE2\x82\xAC\tx\r\nlink\r\n// Kommentar\r\n");
    const auto runs = RtfToRuns(rtf);
    ASSERT_GE(runs.size(), 3u);
    EXPECT_EQ(runs[1].text, "fett");
    EXPECT_EQ(runs[1].styles, fsBold);
    EXPECT_EQ(runs[1].color, clRed);
    EXPECT_EQ(runs[1].fontName, "Calibri");
    EXPECT_EQ(runs[2].color, clNavy);
}

TEST(Rtf, PlainTextPassesThrough) {
    EXPECT_EQ(RtfOderTextZuText("s1 <a>\r\n// x"), "s1 <a>\r\n// x");
    EXPECT_FALSE(IsRtf("rtf1"));
    EXPECT_TRUE(IsRtf("\xEF\xBB\xBF{\\rtf1 x}"));
}

TEST(LogDocument, LastLineAndDelete) {
    LogDocument doc;
    int deletes = 0;
    std::string appended;
    doc.AddListener([&](LogDocument::Change c, const LogRun* r) {
        if (c == LogDocument::Change::LastLineDeleted) ++deletes;
        if (c == LogDocument::Change::Appended) appended += r->text;
    });
    EXPECT_EQ(doc.LastLine(), "");
    EXPECT_FALSE(doc.DeleteLastLine());
    doc.Append("one\r\n", 0, "F", clBlack, -13);
    doc.Append("tw", fsBold, "F", clRed, -13);
    doc.Append("o\r\n\r\n", 0, "F", clBlack, -13);
    EXPECT_EQ(appended, "one\r\ntwo\r\n\r\n");
    EXPECT_EQ(doc.LastLine(), "two");
    ASSERT_TRUE(doc.DeleteLastLine());
    EXPECT_EQ(deletes, 1);
    EXPECT_EQ(doc.PlainText(), "one\r\n\r\n");
    // The runs that remain are merged again.
    ASSERT_EQ(doc.Runs().size(), 1u);
    ASSERT_TRUE(doc.DeleteLastLine());
    EXPECT_EQ(doc.PlainText(), "\r\n");
}

TEST(LogDocument, SaveFailureIsReported) {
    brivel_test::TempDir dir;
    EXPECT_THROW(beispiel().SaveToRtf(dir / "missing" / "log.rtf"), std::runtime_error);
    LogDocument d;
    EXPECT_THROW(d.LoadFromFile(dir / "none.rtf"), std::runtime_error);
}

}  // namespace
