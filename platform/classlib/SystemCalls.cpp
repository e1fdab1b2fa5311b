/*
 * Routes system functions through a table whose entries can be replaced, and finds the folder of
 * the running program. SystemCalls starts as a copy of DefaultSystemCalls, which stays constant
 * and can restore it. Most entries point straight at the system; the open dialog instead loads its
 * library at first use and keeps it until ReleaseSystemLibraries.
 */
#include "classlib/SystemCalls.h"

#include <algorithm>

namespace classlib {

namespace {

HMODULE DialogLibrary = nullptr;

BOOL WINAPI GetOpenFileNameOnDemand(LPOPENFILENAMEA DialogData) {
    if (!DialogLibrary) DialogLibrary = LoadLibraryA("comdlg32.dll");
    auto function = DialogLibrary ? reinterpret_cast<decltype(&::GetOpenFileNameA)>(reinterpret_cast<void*>(
                                        GetProcAddress(DialogLibrary, "GetOpenFileNameA")))
                                  : nullptr;
    // Without the library or the function the result is FALSE, the same as when no file was
    // chosen.
    return function ? function(DialogData) : FALSE;
}

}  // namespace

void ReleaseSystemLibraries() {
    if (DialogLibrary) FreeLibrary(DialogLibrary);
    // Clearing the handle makes a second release harmless and lets a later dialog load the library
    // again.
    DialogLibrary = nullptr;
}

const TSystemCalls DefaultSystemCalls = {
    .WinHelpA = &::WinHelpA,
    .MonitorFromWindow = &::MonitorFromWindow,
    .MonitorFromPoint = &::MonitorFromPoint,
    .GetMonitorInfoA = &::GetMonitorInfoA,
    .GetActiveWindow = &::GetActiveWindow,
    .GetAsyncKeyState = &::GetAsyncKeyState,
    .GetKeyState = &::GetKeyState,
    .GetCursorPos = &::GetCursorPos,
    .SetPixel = &::SetPixel,
    .BitBlt = &::BitBlt,
    .GetTextExtentExPointA = &::GetTextExtentExPointA,
    .ExtTextOutA = &::ExtTextOutA,
    .GetWindowRect = &::GetWindowRect,
    .GetDC = &::GetDC,
    .ReleaseDC = &::ReleaseDC,
    .CreateRectRgnIndirect = &::CreateRectRgnIndirect,
    .DeleteObject = &::DeleteObject,
    .CreateCaret = &::CreateCaret,
    .ShowCaret = &::ShowCaret,
    .HideCaret = &::HideCaret,
    .DestroyCaret = &::DestroyCaret,
    .GetModuleFileNameA = &::GetModuleFileNameA,
    .LoadLibraryA = &::LoadLibraryA,
    .GetProcAddress = &::GetProcAddress,
    .FreeLibrary = &::FreeLibrary,
    .WriteProcessMemory = &::WriteProcessMemory,
    .GetOpenFileNameA = &GetOpenFileNameOnDemand,
    .HostFolder = nullptr,
};

TSystemCalls SystemCalls = DefaultSystemCalls;

std::string ModuleFileName(HMODULE Module) {
    // Paths may pass MAX_PATH; the system truncates silently, so grow until the name fits.
    std::string name(MAX_PATH + 1, '\0');
    for (;;) {
        const DWORD n = SystemCalls.GetModuleFileNameA(Module, name.data(), static_cast<DWORD>(name.size()));
        if (n == 0) return std::string();
        // A truncated name fills the buffer. With 261 bytes, a 300-character path returns 261, so
        // the buffer doubles to 522 and the path fits. Growth stops once the size reaches 32768.
        if (n < name.size() - 1 || name.size() >= 32768) {
            name.resize(std::min<std::size_t>(n, name.size() - 1));
            return name;
        }
        name.resize(name.size() * 2);
    }
}

std::string HostFolder() {
    if (SystemCalls.HostFolder) return SystemCalls.HostFolder;
    const std::string path = ModuleFileName(nullptr);
    // "C:\Tools\app.exe" gives "C:\Tools\", with the separator kept; the colon covers a path such
    // as "C:app.exe". An empty path gives an empty folder.
    const std::size_t slash = path.find_last_of("\\:");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace classlib
