// Pixels of a window as the screen shows them: by default the window (and all it
// contains) is painted at once first; AsShown reads what earlier paints left, so that a
// part that nothing invalidated shows its old picture. The client area is copied into a
// bitmap that tests read.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "support/DcPixels.h"

namespace testsupport {

class WindowPixels {
public:
    enum Reading { RepaintedFirst, AsShown };

    explicit WindowPixels(HWND window, Reading reading = RepaintedFirst) {
        if (reading == RepaintedFirst)
            RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        RECT r{};
        GetClientRect(window, &r);
        width_ = r.right;
        height_ = r.bottom;
        HDC screen = GetDC(window);
        pixels_ = hostsupport::ReadPixels(screen, width_, height_);
        ReleaseDC(window, screen);
        if (pixels_.empty()) width_ = height_ = 0;
    }

    int Width() const { return width_; }
    int Height() const { return height_; }
    // How many pixels differ from other's; every pixel when the sizes differ.
    int Differences(const WindowPixels& other) const {
        if (other.width_ != width_ || other.height_ != height_) return std::max(width_ * height_, 1);
        int n = 0;
        for (std::size_t i = 0; i < pixels_.size(); ++i) n += pixels_[i] != other.pixels_[i];
        return n;
    }

    // The colour at a client point as a COLORREF (red in the low byte); CLR_INVALID
    // outside the client area.
    COLORREF At(int x, int y) const {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) return CLR_INVALID;
        std::uint32_t bgr = pixels_[static_cast<std::size_t>(y) * width_ + x];
        return RGB((bgr >> 16) & 0xFF, (bgr >> 8) & 0xFF, bgr & 0xFF);
    }

private:
    int width_ = 0, height_ = 0;
    std::vector<std::uint32_t> pixels_;
};

}  // namespace testsupport
