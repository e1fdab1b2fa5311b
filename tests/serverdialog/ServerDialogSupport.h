// Server dialogs made from a stored definition of the test's choosing, a seam for the
// active window, two monitors, and the class-library patches removed for a while.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <optional>

#include "ClassLibSupport.h"
#include "FakeMonitors.h"
#include "Modules.h"
#include "client/Rt_Util.h"
#include "classlib/ClassLib.h"
#include "dialogs/Rt_formsPatches.h"
#include "dialogs/Rt_formsServer.h"

namespace serverdialog {

// The definition the next TTestDialog reads, consumed by it.
inline std::function<void(TServerDialog*)> NextDefinition;

class TTestDialog : public TServerDialog {
    CLASSLIB_CLASS(TTestDialog, TServerDialog)
    using TServerDialog::TServerDialog;

protected:
    void StoredDefinition() override {
        auto definition = std::move(NextDefinition);
        NextDefinition = nullptr;
        if (definition) definition(this);
    }
};

// Makes a dialog through Create with Definition as its stored definition.
inline TTestDialog* MakeDialog(std::function<void(TServerDialog*)> Definition) {
    NextDefinition = std::move(Definition);
    return classlib::Create<TTestDialog>(nullptr);
}

// While it lives, the system's active window (as the dialog code asks for it) is Window.
class ActiveWindowSeam {
public:
    explicit ActiveWindowSeam(HWND Window) {
        Active = Window;
        classlib::SystemCalls.GetActiveWindow = &Get;
    }

private:
    static HWND WINAPI Get() { return Active; }
    classlib::TSystemCallsScope scope_;  // restores the table
    static inline HWND Active = nullptr;
};

// Windows version as the plug-in read it at load, restored afterwards.
class WindowsVersion {
public:
    WindowsVersion(unsigned Major, unsigned Minor) {
        Rt_Util::SetWindowsVersion(Major, Minor);
    }
    ~WindowsVersion() { Rt_Util::InitializeSystemVersion(); }
};

// While it lives, the class-library patches are removed, as in a process where they are
// never installed; they are installed again afterwards.
class PatchesRemoved {
public:
    PatchesRemoved() { Rt_forms::RemoveCodePatches(); }
    ~PatchesRemoved() { Rt_forms::InstallCodePatches(); }
    PatchesRemoved(const PatchesRemoved&) = delete;
    PatchesRemoved& operator=(const PatchesRemoved&) = delete;
};

// Where the active window lies: on the second monitor, or off every monitor with the
// second one the nearest (the primary one is then the wrong answer).
struct ActivePlace {
    const char* name;
    int x, y;
};
inline constexpr ActivePlace ActivePlaces[] = {{"OnTheSecond", 2000, 300}, {"BeyondTheSecond", 3300, 300}};

// Two monitors, the active window at one of the ActivePlaces; instantiated once for the
// program, with the dialog tests.
class SecondMonitor : public testing::TestWithParam<ActivePlace> {
protected:
    void SetUp() override {
        anchor = CreateWindowExA(0, "STATIC", "anchor", WS_POPUP, GetParam().x, GetParam().y, 50, 50, nullptr,
                                 nullptr, nullptr, nullptr);
        active.emplace(anchor);
    }
    void TearDown() override {
        active.reset();
        DestroyWindow(anchor);
    }
    static constexpr RECT Second{1280, 0, 3200, 1080};
    testsupport::FakeMonitors monitors{{RECT{0, 0, 1280, 1024}, Second}};
    HWND anchor = nullptr;
    std::optional<ActiveWindowSeam> active;
};

}  // namespace serverdialog
