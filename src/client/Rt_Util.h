// Small utilities of the client interface: the host's module handle, the Windows
// version test, and the module's wild-card object.
#pragma once

#include <cstdint>
#include <string>

namespace Rt_Util {

// Module handle of the process's executable (the host), never the plug-in's own.
void* GetHostModuleHandle();

// True from Windows 5.1 (XP) on, by the version read when the module was loaded.
bool IsWinXPOrLater();
// Replaces the version read at load (for tests of version-dependent behaviour).
void SetWindowsVersion(std::uint32_t Major, std::uint32_t Minor);
// The version test itself, for any major/minor pair.
bool IsVersionXPOrLater(std::uint32_t Major, std::uint32_t Minor);

class TWildCard {
public:
    bool Flag = false;
    std::string Pattern = "*";
    std::string Text;
    std::int32_t Value = 0;
    std::string Parts[20];
};

extern TWildCard* WildCard;

// Run-time start-up: reads the Windows version once, before any other module.
void InitializeSystemVersion();

void InitializeRtUtil();
void FinalizeRtUtil();

}  // namespace Rt_Util
