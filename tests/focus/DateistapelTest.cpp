// Running stacks of a file list, on real files in a temporary folder.
#include "focus/Dateistapel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "foundation/Konstanten.h"
#include "imaging/io/BildDatei.h"
#include "support/HeadlessHost.h"
#include "support/TestSupport.h"

namespace {

using brivel_test::TempDir;

// An RGB image whose channel k at (x, y) is f(x, y, k) (k 0 = red).
TIEBitmap Bild(int w, int h, TIEPixelFormat format, const std::function<int(int, int, int)>& f) {
    TIEBitmap b(w, h, format);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k) {
                // ie48RGB keeps R, G, B word order, while the 8-bit format keeps B, G, R bytes;
                // channel k therefore goes to byte 2 - k.
                if (format == ie48RGB)
                    b.Row<uint16_t>(y)[3 * x + k] = static_cast<uint16_t>(f(x, y, k));
                else
                    b.Row<uint8_t>(y)[3 * x + 2 - k] = static_cast<uint8_t>(f(x, y, k));
            }
    return b;
}

// Reads a channel back with the same layout rule as Bild, so k 0 is always red.
int Kanal(const TIEBitmap& b, int x, int y, int k) {
    if (b.PixelFormat() == ie48RGB) return b.Row<uint16_t>(y)[3 * x + k];
    return b.Row<uint8_t>(y)[3 * x + 2 - k];
}

// A failed save is only an expectation failure, so the test carries on and fails at its checks.
std::string Speichern(const TempDir& dir, const std::string& name, const TIEBitmap& b) {
    const auto pfad = dir / name;
    std::string fehler;
    EXPECT_TRUE(SaveImageFile(pfad, b, fehler)) << fehler;
    return pfad.string();
}

// Every form that yields a plain mean, with its output.
struct Form {
    std::string name;
    std::function<int(const std::vector<std::string>&, TIEBitmap&)> lauf;
};

// The three view-based forms copy the output view's bitmap into out, so all four can be checked
// the same way.
std::vector<Form> Mittelformen() {
    return {
        {"BSMitteln00 bitmap", [](auto& f, TIEBitmap& out) { return BSMitteln00(f, out); }},
        {"BSMitteln00 view",
         [](auto& f, TIEBitmap& out) {
             BildAnsicht v;
             const int r = BSMitteln00(f, v);
             out.Assign(v.IEBitmap());
             return r;
         }},
        {"BSMitteln00 two views",
         [](auto& f, TIEBitmap& out) {
             BildAnsicht ein, aus;
             const int r = BSMitteln00(f, ein, aus);
             out.Assign(aus.IEBitmap());
             return r;
         }},
        {"BSMitteln30",
         [](auto& f, TIEBitmap& out) {
             BildAnsicht v;
             const int r = BSMitteln30(f, v);
             out.Assign(v.IEBitmap());
             return r;
         }},
    };
}

TEST(Dateistapel, PlainMeans) {
    TempDir dir;
    // At most 212 per channel, so the pattern fits in 8 bits, and averaging two identical copies
    // must return it exactly.
    auto muster = [](int x, int y, int k) { return 20 * x + 3 * y + 50 * k; };
    const TIEBitmap m = Bild(6, 5, ie24RGB, muster);
    const std::string a = Speichern(dir, "a.png", m), b = Speichern(dir, "b.png", m);
    const std::string r10 = Speichern(
        dir, "r10.png", Bild(6, 5, ie24RGB, [](int, int, int k) { return k == 0 ? 10 : 0; }));
    const std::string r13 = Speichern(
        dir, "r13.png", Bild(6, 5, ie24RGB, [](int, int, int k) { return k == 0 ? 13 : 200; }));
    const std::string w1000 =
        Speichern(dir, "w1000.png", Bild(4, 3, ie48RGB, [](int, int, int) { return 1000; }));
    const std::string w3001 =
        Speichern(dir, "w3001.png", Bild(4, 3, ie48RGB, [](int, int, int) { return 3001; }));

    for (const auto& form : Mittelformen()) {
        SCOPED_TRACE(form.name);
        TIEBitmap out;
        ASSERT_EQ(form.lauf({a, b}, out), 0);
        ASSERT_EQ(out.PixelFormat(), ie24RGB);
        ASSERT_EQ(out.Width(), 6);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x)
                for (int k = 0; k < 3; ++k) EXPECT_EQ(Kanal(out, x, y, k), muster(x, y, k));

        ASSERT_EQ(form.lauf({r10, r13}, out), 0);
        // Red 10 and 13 average to 11.5 and come back as 11, so the mean is truncated; blue 0 and
        // 200 give 100.
        EXPECT_EQ(Kanal(out, 2, 3, 0), 11);
        EXPECT_EQ(Kanal(out, 2, 3, 2), 100);

        ASSERT_EQ(form.lauf({w1000, w3001, w3001}, out), 0);
        // Three 48-bit files keep the 48-bit format.
        ASSERT_EQ(out.PixelFormat(), ie48RGB);
        EXPECT_EQ(Kanal(out, 3, 2, 1), 2334);  // 7003 / 3 = 2334.33
    }
}

TEST(Dateistapel, SharpnessWeightedStack) {
    TempDir dir;
    // A white pixel on black (sharp there, flat far from it) against flat grey.
    const std::string scharf = Speichern(dir, "s.png", Bild(9, 9, ie24RGB, [](int x, int y, int) {
                                             return x == 4 && y == 4 ? 255 : 0;
                                         }));
    const std::string flach =
        Speichern(dir, "f.png", Bild(9, 9, ie24RGB, [](int, int, int) { return 100; }));
    // Bitmap, single-view and in/out-view forms of the weighted stack; each is checked against the
    // same pixels.
    const std::vector<std::function<int(TIEBitmap&)>> formen = {
        [&](TIEBitmap& out) {
            return BSGewichten00({scharf, flach}, out);
        },
        [&](TIEBitmap& out) {
            BildAnsicht v;
            const int r = BSGewichten00({scharf, flach}, v);
            out.Assign(v.IEBitmap());
            return r;
        },
        [&](TIEBitmap& out) {
            BildAnsicht ein, aus;
            const int r = BSGewichten00({scharf, flach}, ein, aus);
            out.Assign(aus.IEBitmap());
            return r;
        },
    };
    for (size_t i = 0; i < formen.size(); ++i) {
        SCOPED_TRACE(i);
        TIEBitmap out;
        ASSERT_EQ(formen[i](out), 0);
        // (255 x 6120 + 100 x 0.01) / 6120.01
        EXPECT_EQ(Kanal(out, 4, 4, 0), 254);
        // Flat in both: the plain mean.
        EXPECT_EQ(Kanal(out, 0, 8, 1), 50);
        // A neighbour of the white pixel: 3 x 255 against 0.01, black wins nearly all.
        EXPECT_EQ(Kanal(out, 3, 4, 2), 0);
    }
}

TEST(Dateistapel, BadFilesAreSkipped) {
    TempDir dir;
    const std::string r10 = Speichern(
        dir, "r10.png", Bild(4, 4, ie24RGB, [](int, int, int k) { return k == 0 ? 10 : 0; }));
    const std::string r13 = Speichern(
        dir, "r13.png", Bild(4, 4, ie24RGB, [](int, int, int k) { return k == 0 ? 13 : 0; }));
    const std::string gross =
        Speichern(dir, "gross.png", Bild(5, 4, ie24RGB, [](int, int, int) { return 250; }));
    const std::string tief =
        Speichern(dir, "tief.png", Bild(4, 4, ie48RGB, [](int, int, int) { return 60000; }));
    const std::string kaputt = (dir / "kaputt.png").string();
    // A text file under an image name, which must fail to load.
    std::ofstream(kaputt) << "not an image";
    // Never created, so loading it fails.
    const std::string fehlt = (dir / "fehlt.png").string();

    for (const auto& form : Mittelformen()) {
        SCOPED_TRACE(form.name);
        TIEBitmap out;
        // Skipped files neither count nor repeat the image before them.
        EXPECT_EQ(form.lauf({r10, kaputt, gross, tief, fehlt, r13}, out), ERR_DIMENSIONENDIFFERENT);
        ASSERT_EQ(out.Width(), 4);
        ASSERT_EQ(out.PixelFormat(), ie24RGB);
        EXPECT_EQ(Kanal(out, 3, 3, 0), 11);
        EXPECT_EQ(Kanal(out, 3, 3, 1), 0);
    }

    // An unreadable first file or a one-file list touches nothing.
    for (const auto& liste :
         {std::vector<std::string>{kaputt, r10}, std::vector<std::string>{r10}}) {
        // A 2 x 2 ie8g image with a marker sample, so any write to out would show.
        TIEBitmap out(2, 2, ie8g);
        out.Row<uint8_t>(1)[1] = 77;
        // A single file returns 0 and an unreadable first file returns the error; neither changes
        // out.
        EXPECT_EQ(BSMitteln00(liste, out), liste.size() < 2 ? 0 : ERR_DIMENSIONENDIFFERENT);
        EXPECT_EQ(out.Width(), 2);
        EXPECT_EQ(out.PixelFormat(), ie8g);
        EXPECT_EQ(out.Row<uint8_t>(1)[1], 77);
    }
}

TEST(Dateistapel, ViewsAreRedrawnAfterEveryFile) {
    TempDir dir;
    std::vector<std::string> files;
    for (int i = 0; i < 3; ++i)
        files.push_back(Speichern(dir, "f" + std::to_string(i) + ".png",
                                  Bild(3, 3, ie24RGB, [i](int, int, int) { return 30 * i; })));
    HeadlessHost host;
    // The host records each redraw and each message pass. It is unset at the end, so later code
    // does not reach this local object after it is destroyed.
    setBrivelHost(&host);
    BildAnsicht ein, aus, einzeln;
    EXPECT_EQ(BSMitteln00(files, ein, aus), 0);
    // Three files times two views give six redraws, alternating input view and output view.
    ASSERT_EQ(host.neuGezeichnet.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(host.neuGezeichnet[i].view, i % 2 == 0 ? &ein : &aus) << i;
        // Messages were processed after each redraw.
        EXPECT_EQ(host.neuGezeichnet[i].pumpen, static_cast<int>(i)) << i;
        if (i >= 2) {
            // Each view's version must grow from one file to the next.
            EXPECT_GT(host.neuGezeichnet[i].version, host.neuGezeichnet[i - 2].version);
        }
    }
    EXPECT_EQ(host.pumpen, 6);
    // The input view holds the last file read, 30 x 2; the output holds the mean (0 + 30 + 60) / 3
    // = 30.
    EXPECT_EQ(Kanal(ein.IEBitmap(), 1, 1, 0), 60);  // the last file read
    EXPECT_EQ(Kanal(aus.IEBitmap(), 1, 1, 0), 30);

    host.neuGezeichnet.clear();
    EXPECT_EQ(BSGewichten00(files, einzeln), 0);
    ASSERT_EQ(host.neuGezeichnet.size(), 3u);
    for (const auto& z : host.neuGezeichnet) EXPECT_EQ(z.view, &einzeln);

    // The bitmap form processes messages after every file without drawing.
    host.neuGezeichnet.clear();
    host.pumpen = 0;
    TIEBitmap out;
    EXPECT_EQ(BSMitteln00(files, out), 0);
    EXPECT_TRUE(host.neuGezeichnet.empty());
    EXPECT_EQ(host.pumpen, 3);
    setBrivelHost(nullptr);
}

}  // namespace
