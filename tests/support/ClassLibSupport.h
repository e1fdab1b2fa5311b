// Test support for code on the class library: its module state for the whole program,
// a shown form to place controls on, and a message pump.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "classlib/ClassLib.h"

namespace testsupport {

// Wine without a window manager waits two seconds whenever a top-level window that it
// hands to the window manager is hidden or destroyed. The windows of this program are
// its own: wine is told (for this program only, before its display driver starts) not
// to hand them over, and the setting goes again at the end.
class UnmanagedWindows {
public:
    UnmanagedWindows() {
        char exe[MAX_PATH] = {};
        GetModuleFileNameA(nullptr, exe, MAX_PATH);
        const char* name = std::strrchr(exe, '\\');
        app_ = std::string("Software\\Wine\\AppDefaults\\") + (name ? name + 1 : exe);
        HKEY key;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, (app_ + "\\X11 Driver").c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                            &key, nullptr) != ERROR_SUCCESS)
            return;
        RegSetValueExA(key, "Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>("N"), 2);
        RegCloseKey(key);
    }
    ~UnmanagedWindows() {
        RegDeleteKeyA(HKEY_CURRENT_USER, (app_ + "\\X11 Driver").c_str());
        RegDeleteKeyA(HKEY_CURRENT_USER, app_.c_str());
    }

private:
    std::string app_;
};

// The class library's initialization and finalization around all tests of a program.
class ClassLibEnvironment : public testing::Environment {
public:
    void SetUp() override { classlib::InitializeClassLib(); }
    void TearDown() override { classlib::FinalizeClassLib(); }

private:
    UnmanagedWindows unmanaged_;
};

// Hands the thread's pending messages to their windows.
inline void PumpMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// A form made with CreateNew, shown at a fixed place, freed after the test.
class ShownForm : public testing::Test {
protected:
    void SetUp() override {
        Form = classlib::Create<classlib::TForm>(nullptr, 0);
        Form->SetBounds(40, 40, 400, 300);
        Form->Show();
        PumpMessages();
    }
    void TearDown() override {
        delete Form;
        PumpMessages();
    }
    classlib::TForm* Form = nullptr;
};

}  // namespace testsupport
