#pragma once
// Fixtures of the shift and scale tests: textured images with known shifts and noise.
#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "foundation/BrivelHost.h"
#include "imaging/bitmap/TIEBitmap.h"

namespace ausrichten_test {

// Smooth random texture (value noise on grids of 24 and 7 pixels) as ie24RGB, grey in all
// channels, so that structures survive a reduction to 1/16 and shifts stay exact.
inline TIEBitmap Textur(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> val(0, 255);
    auto grid = [&](int cell) {
        const int gw = w / cell + 2, gh = h / cell + 2;
        std::vector<int> g(static_cast<size_t>(gw) * gh);
        for (auto& v : g) v = val(rng);
        return std::make_pair(g, gw);
    };
    const auto [g1, gw1] = grid(24);
    const auto [g2, gw2] = grid(7);
    auto sample = [](const std::vector<int>& g, int gw, int cell, int x, int y) {
        const int cx = x / cell, cy = y / cell;
        const double fx = double(x % cell) / cell, fy = double(y % cell) / cell;
        auto at = [&](int i, int j) { return double(g[static_cast<size_t>(j) * gw + i]); };
        return (at(cx, cy) * (1 - fx) + at(cx + 1, cy) * fx) * (1 - fy) +
               (at(cx, cy + 1) * (1 - fx) + at(cx + 1, cy + 1) * fx) * fy;
    };
    TIEBitmap b(w, h, ie24RGB);
    for (int y = 0; y < h; ++y) {
        uint8_t* r = b.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            const double v = 0.7 * sample(g1, gw1, 24, x, y) + 0.3 * sample(g2, gw2, 7, x, y);
            r[3 * x] = r[3 * x + 1] = r[3 * x + 2] = static_cast<uint8_t>(v);
        }
    }
    return b;
}

// The w x h window of `big` at (x, y).
inline TIEBitmap Ausschnitt(const TIEBitmap& big, int x, int y, int w, int h) {
    TIEBitmap out(w, h, big.PixelFormat());
    big.CopyRectTo(out, x, y, 0, 0, w, h);
    return out;
}

// Adds uniform noise of +-amp to every byte sample.
inline void Rauschen(TIEBitmap& b, int amp, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(-amp, amp);
    const int bytes = b.Width() * BitsPerPixel(b.PixelFormat()) / 8;
    for (int y = 0; y < b.Height(); ++y) {
        uint8_t* r = b.ScanLine(y);
        for (int i = 0; i < bytes; ++i)
            r[i] = static_cast<uint8_t>(std::clamp(r[i] + d(rng), 0, 255));
    }
}

// Headless host that counts processMessages.
class ZaehlHost : public BrivelHost {
public:
    int messages = 0;
    void processMessages() override { ++messages; }
    void setInfoLinksText(const std::string&) override {}
    void setInfoLinksColor(unsigned) override {}
    bool messageBox(MessageKind, const std::string&, const std::string&, bool d) override {
        return d;
    }
};

// Installs a host for the scope of a test.
class HostScope {
public:
    explicit HostScope(BrivelHost* h) : old_(getBrivelHost()) { setBrivelHost(h); }
    ~HostScope() { setBrivelHost(old_); }

private:
    BrivelHost* old_;
};

}  // namespace ausrichten_test
