// Monitors of the tests' choosing in place of the system's (wine under Xvfb has one):
// while a FakeMonitors lives, the class library's monitor lookup and the system monitor
// calls made through classlib::SystemCalls see these rectangles, the first one primary.
// A window or point belongs to the monitor it overlaps most, else as the flags say.
// Each work area leaves out a bar along the left and one along the bottom edge, so that
// code that takes the work area for the whole monitor is seen.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "classlib/SystemCalls.h"

namespace testsupport {

class FakeMonitors {
public:
    explicit FakeMonitors(std::vector<RECT> monitors) : monitors_(std::move(monitors)) {
        active_ = this;
        classlib::SystemCalls.MonitorFromWindow = &FromWindow;
        classlib::SystemCalls.MonitorFromPoint = &FromPoint;
        classlib::SystemCalls.GetMonitorInfoA = &Info;
    }
    ~FakeMonitors() { active_ = nullptr; }
    FakeMonitors(const FakeMonitors&) = delete;
    FakeMonitors& operator=(const FakeMonitors&) = delete;

    HMONITOR Handle(std::size_t index) const { return reinterpret_cast<HMONITOR>(static_cast<std::uintptr_t>(0x7A00 + index)); }
    int WindowCalls() const { return windowCalls_; }
    DWORD LastFlags() const { return lastFlags_; }

private:
    static RECT WorkArea(const RECT& m) { return RECT{m.left + 64, m.top, m.right, m.bottom - 40}; }
    static HMONITOR WINAPI FromWindow(HWND window, DWORD flags) {
        ++active_->windowCalls_;
        RECT r{};
        if (!::GetWindowRect(window, &r)) return flags == MONITOR_DEFAULTTONULL ? nullptr : active_->Handle(0);
        return active_->FromRect(r, flags);
    }
    static HMONITOR WINAPI FromPoint(POINT p, DWORD flags) { return active_->FromRect(RECT{p.x, p.y, p.x + 1, p.y + 1}, flags); }
    static BOOL WINAPI Info(HMONITOR monitor, LPMONITORINFO info) {
        for (std::size_t i = 0; i < active_->monitors_.size(); ++i) {
            if (active_->Handle(i) != monitor) continue;
            if (!info || info->cbSize < sizeof(MONITORINFO)) return FALSE;
            info->rcMonitor = active_->monitors_[i];
            info->rcWork = WorkArea(active_->monitors_[i]);
            info->dwFlags = i == 0 ? MONITORINFOF_PRIMARY : 0;
            if (info->cbSize >= sizeof(MONITORINFOEXA))
                std::strcpy(reinterpret_cast<MONITORINFOEXA*>(info)->szDevice, "\\\\.\\FAKE");
            return TRUE;
        }
        return FALSE;
    }

    HMONITOR FromRect(const RECT& r, DWORD flags) {
        lastFlags_ = flags;
        long long bestArea = 0, bestDistance = -1;
        std::size_t best = 0, nearest = 0;
        for (std::size_t i = 0; i < monitors_.size(); ++i) {
            const RECT& m = monitors_[i];
            long long w = std::min(r.right, m.right) - std::max(r.left, m.left);
            long long h = std::min(r.bottom, m.bottom) - std::max(r.top, m.top);
            if (w > 0 && h > 0 && w * h > bestArea) {
                bestArea = w * h;
                best = i;
            }
            long long dx = std::max({0L, m.left - r.right, r.left - m.right});
            long long dy = std::max({0L, m.top - r.bottom, r.top - m.bottom});
            if (bestDistance < 0 || dx * dx + dy * dy < bestDistance) {
                bestDistance = dx * dx + dy * dy;
                nearest = i;
            }
        }
        if (bestArea > 0) return Handle(best);
        if (flags == MONITOR_DEFAULTTONULL) return nullptr;
        return Handle(flags == MONITOR_DEFAULTTOPRIMARY ? 0 : nearest);
    }

    classlib::TSystemCallsScope scope_;
    std::vector<RECT> monitors_;
    int windowCalls_ = 0;
    DWORD lastFlags_ = 0;
    static inline FakeMonitors* active_ = nullptr;
};

}  // namespace testsupport
