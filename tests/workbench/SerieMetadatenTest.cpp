/*
 * Checks the metadata writers. MetaDataAppendPrependNeu appends, prepends or replaces text in one
 * of seven numbered fields. MetaDataReplaceOld replaces a part of a field's text, and
 * MetaDatenAusfuehren runs such a change over a list of files and logs the run. Each result is
 * read back through ReadMetadata, with line breaks, case-insensitive matching, keyword entries and
 * untouched JPEG scan data checked.
 */
#include "workbench/SerieMetadaten.h"

#include <gtest/gtest.h>

#include "imaging/io/BildMetadaten.h"
#include "workbench/SerienTestHilfe.h"

using namespace serien_test;

namespace {

BildMetadaten Lesen(const fs::path& p) {
    BildMetadaten md;
    std::string fehler;
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value; a
    // failed read returns default fields.
    EXPECT_TRUE(ReadMetadata(p, md, fehler)) << fehler;
    return md;
}

// The entropy-coded data of a JPEG: everything from its SOS marker on (segments are
// walked, so a thumbnail inside APP1 is not taken for it).
std::vector<uint8_t> Scan(const fs::path& p) {
    const std::vector<uint8_t> b = Bytes(p);
    // Starts after the 2-byte start-of-image marker.
    size_t i = 2;
    // Walks on while a segment starts with FF and its 4 header bytes fit; anything else gives an
    // empty result.
    while (i + 4 <= b.size() && b[i] == 0xFF) {
        if (b[i + 1] == 0xDA) return {b.begin() + i, b.end()};
        // The big-endian length counts itself but not the 2 marker bytes: an APP0 of length 16 at
        // i = 2 puts the next marker at 20.
        i += 2 + ((b[i + 2] << 8) | b[i + 3]);
    }
    return {};
}

}  // namespace

TEST(SerieMetadaten, ModesOnEveryField) {
    SerienUmgebung u;
    const fs::path p = u / "a.jpg";
    Speichern(p, Muster(16, 16));
    struct Fall {
        int field, mode;
        const char* text;
        const char* erwartet;
    };
    // Each field: append to empty, prepend, then replace all.
    for (int field = 0; field <= 6; ++field) {
        SCOPED_TRACE(field);
        std::string fehler;
        for (const Fall& f : {Fall{field, 0, "alt", "alt"}, Fall{field, 0, "+an", "alt+an"},
                              Fall{field, 1, "vor-", "vor-alt+an"}, Fall{field, 2, "neu", "neu"}}) {
            // Fields follow the order of werte below; mode 0 appends, 1 prepends and 2 replaces.
            ASSERT_EQ(MetaDataAppendPrependNeu(p.string(), f.field, f.mode, f.text, fehler),
                      MetaErgebnis::Geschrieben)
                << fehler;
            const BildMetadaten md = Lesen(p);
            // For field 4 the first keyword is compared, or empty when there is none.
            const std::string werte[] = {md.xpTitle,
                                         md.imageDescription,
                                         md.iptcTitle,
                                         md.iptcCaption,
                                         md.iptcKeywords.empty() ? "" : md.iptcKeywords[0],
                                         md.iptcAuthor,
                                         md.iptcCopyright};
            EXPECT_EQ(werte[field], f.erwartet);
        }
        // Replacing with empty text ends each field's round.
        ASSERT_EQ(MetaDataAppendPrependNeu(p.string(), field, 2, "", fehler),
                  MetaErgebnis::Geschrieben);
    }
}

TEST(SerieMetadaten, LineBreaksAndReplacingOld) {
    SerienUmgebung u;
    const fs::path p = u / "a.tif";
    Speichern(p, Muster(16, 16));
    std::string fehler;
    // The caption takes CRLF and reads back with LF; the description takes LF and reads back with
    // CRLF.
    ASSERT_EQ(MetaDataAppendPrependNeu(p.string(), 3, 2, "eins\r\nzwei", fehler),
              MetaErgebnis::Geschrieben);
    ASSERT_EQ(MetaDataAppendPrependNeu(p.string(), 1, 2, "eins\nzwei", fehler),
              MetaErgebnis::Geschrieben);
    EXPECT_EQ(Lesen(p).iptcCaption, "eins\nzwei");
    EXPECT_EQ(Lesen(p).imageDescription, "eins\r\nzwei");

    ASSERT_EQ(MetaDataAppendPrependNeu(p.string(), 2, 2, "abc ABC Abc", fehler),
              MetaErgebnis::Geschrieben);
    // Matching ignores case: abc, ABC and Abc all become x.
    ASSERT_EQ(MetaDataReplaceOld(p.string(), 2, "abc", "x", fehler), MetaErgebnis::Geschrieben);
    EXPECT_EQ(Lesen(p).iptcTitle, "x x x");
    // The search text's CRLF matches the caption's stored LF, and the replacement's CRLF is stored
    // as LF, leaving 1, LF, 2wei.
    ASSERT_EQ(MetaDataReplaceOld(p.string(), 3, "EINS\r\nZ", "1\r\n2", fehler),
              MetaErgebnis::Geschrieben);
    EXPECT_EQ(Lesen(p).iptcCaption, "1\n2wei");
    ASSERT_EQ(MetaDataReplaceOld(p.string(), 1, "zwei", "drei", fehler), MetaErgebnis::Geschrieben);
    EXPECT_EQ(Lesen(p).imageDescription, "eins\r\ndrei");
}

// A memo text of several lines, empty ones included, is one keyword entry with LF breaks.
TEST(SerieMetadaten, KeywordsTextIsOneEntry) {
    SerienUmgebung u;
    for (const char* name : {"a.jpg", "a.tif"}) {
        SCOPED_TRACE(name);
        const fs::path p = u / name;
        Speichern(p, Muster(16, 16));
        std::string fehler;
        ASSERT_EQ(MetaDataAppendPrependNeu(p.string(), 4, 2, "makro\r\n\r\nfliege", fehler),
                  MetaErgebnis::Geschrieben)
            << fehler;
        EXPECT_EQ(Lesen(p).iptcKeywords, std::vector<std::string>{"makro\n\nfliege"});
        // Appending with a leading CRLF adds a line to the same entry, not a second keyword.
        ASSERT_EQ(MetaDataAppendPrependNeu(p.string(), 4, 0, "\r\nkaefer", fehler),
                  MetaErgebnis::Geschrieben);
        EXPECT_EQ(Lesen(p).iptcKeywords, std::vector<std::string>{"makro\n\nfliege\nkaefer"});
    }
}

TEST(SerieMetadaten, JpegScanUntouchedAndFailuresReported) {
    SerienUmgebung u;
    const fs::path j = u / "a.jpg", bmp = u / "b.bmp", kaputt = u / "c.jpg";
    Kopieren(brivel_test::dataDir() / "pcb" / "pcb_002.jpg", j);
    Speichern(bmp, Muster(8, 8));
    Schreiben(kaputt, "not an image");
    const auto scan = Scan(j);
    const auto vBmp = Bytes(bmp);
    ASSERT_FALSE(scan.empty());
    // The unreadable file ends the run false, although the other two are handled.
    EXPECT_FALSE(
        MetaDatenAusfuehren({j.string(), bmp.string(), kaputt.string()}, 0, 3, "Beschreibung", ""));
    EXPECT_EQ(Scan(j), scan);
    EXPECT_EQ(Lesen(j).iptcCaption, "Beschreibung");
    EXPECT_EQ(Bytes(bmp), vBmp);  // cannot hold IPTC: skipped without a line
    const auto rot = RoteZeilen();
    ASSERT_EQ(rot.size(), 1u);
    EXPECT_NE(rot[0].find(kaputt.string()), std::string::npos);
    EXPECT_TRUE(LogHat("change metadata completed at"));
    EXPECT_TRUE(LogHat("Aktion beendet"));
    // The end of the run also shows in the host's left info text.
    EXPECT_NE(u.host.infoLinks.find("Operation completed"), std::string::npos);
}
