#include "classlib/SystemCalls.h"

namespace classlib {

namespace {

HMODULE DialogLibrary = nullptr;

BOOL WINAPI GetOpenFileNameOnDemand(LPOPENFILENAMEA DialogData) {
    if (!DialogLibrary) DialogLibrary = LoadLibraryA("comdlg32.dll");
    auto function = DialogLibrary ? reinterpret_cast<decltype(&::GetOpenFileNameA)>(reinterpret_cast<void*>(
                                        GetProcAddress(DialogLibrary, "GetOpenFileNameA")))
                                  : nullptr;
    return function ? function(DialogData) : FALSE;
}

}  // namespace

void ReleaseSystemLibraries() {
    if (DialogLibrary) FreeLibrary(DialogLibrary);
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
    .GetModuleFileNameA = &::GetModuleFileNameA,
    .LoadLibraryA = &::LoadLibraryA,
    .GetProcAddress = &::GetProcAddress,
    .FreeLibrary = &::FreeLibrary,
    .GetOpenFileNameA = &GetOpenFileNameOnDemand,
    .HostFolder = nullptr,
};

TSystemCalls SystemCalls = DefaultSystemCalls;

std::string HostFolder() {
    if (SystemCalls.HostFolder) return SystemCalls.HostFolder;
    char name[MAX_PATH + 1] = {};
    DWORD n = SystemCalls.GetModuleFileNameA(nullptr, name, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return std::string();
    std::string path(name, n);
    std::size_t slash = path.find_last_of("\\:");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace classlib
