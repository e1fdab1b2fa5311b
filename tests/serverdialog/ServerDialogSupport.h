// Server dialogs made from a stored definition of the test's choosing, a seam for the
// active window, and the plug-in's modules loaded for the whole program as in a host.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>

#include "ClassLibSupport.h"
#include "Modules.h"
#include "client/Rt_Util.h"
#include "classlib/ClassLib.h"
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
    ~ActiveWindowSeam() { classlib::SystemCalls = saved_; }

private:
    static HWND WINAPI Get() { return Active; }
    classlib::TSystemCalls saved_ = classlib::SystemCalls;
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

}  // namespace serverdialog
