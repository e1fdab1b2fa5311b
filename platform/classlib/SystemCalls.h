// The system calls that the class library and the plug-in's dialog code make where a
// test must observe or steer them (help viewer, monitors, key state, drawing, module
// and library lookups). Every such call goes through SystemCalls; tests replace
// entries for the length of a TSystemCallsScope.
#pragma once

#include <windows.h>
#include <commdlg.h>

// The class library's calling convention. Patched routines and their replacements are
// declared with it, so that a replacement has exactly the signature of its target.
#if defined(__i386__)
#define CLASSLIB_CALL __fastcall
#else
#define CLASSLIB_CALL
#endif

// Routines that other code may overwrite with a jump: out of line, never inlined,
// cloned or folded with another function, so that every call runs their first bytes.
#define CLASSLIB_PATCHABLE __attribute__((noinline, noipa, used))

namespace classlib {

struct TSystemCalls {
    decltype(&::WinHelpA) WinHelpA;
    decltype(&::MonitorFromWindow) MonitorFromWindow;
    decltype(&::MonitorFromPoint) MonitorFromPoint;
    decltype(&::GetMonitorInfoA) GetMonitorInfoA;
    decltype(&::GetActiveWindow) GetActiveWindow;
    decltype(&::GetAsyncKeyState) GetAsyncKeyState;
    decltype(&::GetKeyState) GetKeyState;
    decltype(&::GetCursorPos) GetCursorPos;
    decltype(&::SetPixel) SetPixel;
    decltype(&::BitBlt) BitBlt;
    decltype(&::GetTextExtentExPointA) GetTextExtentExPointA;
    decltype(&::ExtTextOutA) ExtTextOutA;
    decltype(&::GetWindowRect) GetWindowRect;
    // The device contexts and clip regions that the XP edit takes and gives back, and
    // its caret, shown and hidden in pairs.
    decltype(&::GetDC) GetDC;
    decltype(&::ReleaseDC) ReleaseDC;
    decltype(&::CreateRectRgnIndirect) CreateRectRgnIndirect;
    decltype(&::DeleteObject) DeleteObject;
    decltype(&::CreateCaret) CreateCaret;
    decltype(&::ShowCaret) ShowCaret;
    decltype(&::HideCaret) HideCaret;
    decltype(&::DestroyCaret) DestroyCaret;
    decltype(&::GetModuleFileNameA) GetModuleFileNameA;
    decltype(&::LoadLibraryA) LoadLibraryA;
    decltype(&::GetProcAddress) GetProcAddress;
    decltype(&::FreeLibrary) FreeLibrary;
    // The writes of code bytes, which a test makes fail.
    decltype(&::WriteProcessMemory) WriteProcessMemory;
    // comdlg32's, through a stand-in that loads the library on its first call: the
    // library is not imported, so loading the plug-in starts no more of the system.
    decltype(&::GetOpenFileNameA) GetOpenFileNameA;
    // Folder that stands for the host executable's folder, with its trailing "\";
    // null means the folder of the process's executable.
    const char* HostFolder;
};

// The real functions.
extern const TSystemCalls DefaultSystemCalls;
// What the code calls; starts as DefaultSystemCalls.
extern TSystemCalls SystemCalls;

// Restores the whole table when it leaves scope.
class TSystemCallsScope {
public:
    TSystemCallsScope() : Saved(SystemCalls) {}
    ~TSystemCallsScope() { SystemCalls = Saved; }
    TSystemCallsScope(const TSystemCallsScope&) = delete;
    TSystemCallsScope& operator=(const TSystemCallsScope&) = delete;

private:
    TSystemCalls Saved;
};

}  // namespace classlib

#include <string>

namespace classlib {

// Lets go of the libraries that the default entries loaded (the class library's
// finalization).
void ReleaseSystemLibraries();

// The full file name of a module (null: the process's executable), of any length;
// empty when the system gives no name.
std::string ModuleFileName(HMODULE Module);

// SystemCalls.HostFolder when set, else the folder of the process's executable file,
// with its trailing "\" (empty when the system gives no name).
std::string HostFolder();

}  // namespace classlib
