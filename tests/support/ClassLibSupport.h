// Test support for code on the class library: its module state for the whole program,
// a shown form to place controls on, and a message pump.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include "classlib/ClassLib.h"
#include "support/UnmanagedWindows.h"

namespace testsupport {

using hostsupport::UnmanagedWindows;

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
