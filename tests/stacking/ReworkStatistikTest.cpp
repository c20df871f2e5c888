/*
 * Checks the text that StatistikUDIff reports for a 48-bit map. Bericht installs a headless host
 * for one call, expects exactly one message and returns its text: per-channel maximum, minimum and
 * span, plus the overall span.
 */
#include "stacking/ReworkStatistik.h"

#include <gtest/gtest.h>

#include "imaging/point/Punktoperationen.h"
#include "support/HeadlessHost.h"

namespace {

std::string Bericht(const TIEBitmap& map) {
    HeadlessHost host;
    setBrivelHost(&host);
    StatistikUDIff(&map, "Titel");
    setBrivelHost(nullptr);
    EXPECT_EQ(host.meldungen.size(), 1u);
    return host.meldungen.empty() ? "" : host.meldungen[0].text;
}

}  // namespace

TEST(StatistikUDIff, ReportsTheRangeOfEveryChannel) {
    TIEBitmap flach(4, 3, ie48RGB);
    BitmapFill48RGB(flach, 0x7FFF, 0x7FFF, 0x7FFF);
    EXPECT_EQ(Bericht(flach),
              "Titel\r\nMaximum rot: 32767\r\nMinimum rot: 32767\r\nMaximum grün: 32767\r\n"
              "Minimum grün: 32767\r\nMaximum blau: 32767\r\nMinimum blau: 32767\r\n"
              "Spanne rot: 0\r\nSpanne grün: 0\r\nSpanne blau: 0\r\nSpanne gesamt: 0\r\n");

    TIEBitmap rot;
    rot.Assign(flach);
    // Samples 0 and 9 are both red channels, of pixels 0 and 3, so only red spreads, from 30000 to
    // 35000.
    rot.Row<uint16_t>(0)[0] = 30000;
    rot.Row<uint16_t>(2)[9] = 35000;
    const std::string t = Bericht(rot);
    EXPECT_NE(t.find("Spanne rot: 5000\r\n"), std::string::npos) << t;
    EXPECT_NE(t.find("Spanne grün: 0\r\n"), std::string::npos);
    EXPECT_NE(t.find("Spanne gesamt: 5000\r\n"), std::string::npos);

    // An ie24RGB map leaves the extremes at 0 and 65535, so each span reads -65535.
    const std::string anders = Bericht(TIEBitmap(2, 2, ie24RGB));
    EXPECT_NE(anders.find("Maximum blau: 0\r\nMinimum blau: 65535\r\n"), std::string::npos);
    EXPECT_NE(anders.find("Spanne rot: -65535\r\n"), std::string::npos);
    EXPECT_NE(anders.find("Spanne gesamt: -65535\r\n"), std::string::npos);
}
