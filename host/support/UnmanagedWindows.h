// Wine without a window manager waits two seconds whenever a top-level window that it
// hands to the window manager is hidden or destroyed. The windows of this program are
// its own: wine is told (for this program only, before its display driver starts) not
// to hand them over, and the setting goes again at the end. Unmanaged, wine also draws
// the windows' frames itself, as the program's own drawing shows them.
#pragma once

#include <windows.h>

#include <cstring>
#include <string>

namespace hostsupport {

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
    UnmanagedWindows(const UnmanagedWindows&) = delete;
    UnmanagedWindows& operator=(const UnmanagedWindows&) = delete;

private:
    std::string app_;
};

}  // namespace hostsupport
