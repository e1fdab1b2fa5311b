/*
 * Holds the Windows version read at start-up, the host's module handle lookup and one wild-card
 * object created and freed with the module.
 */
#include "client/Rt_Util.h"

#include <windows.h>

namespace Rt_Util {
namespace {

std::uint32_t WinMajor = 0;
std::uint32_t WinMinor = 0;

}  // namespace

void InitializeSystemVersion() {
    // The low byte is the major version, the next one the minor: 0x0105 gives 5.1.
    DWORD v = GetVersion();
    WinMajor = LOBYTE(LOWORD(v));
    WinMinor = HIBYTE(LOWORD(v));
}

void SetWindowsVersion(std::uint32_t Major, std::uint32_t Minor) {
    WinMajor = Major;
    WinMinor = Minor;
}

TWildCard* WildCard = nullptr;

void* GetHostModuleHandle() { return GetModuleHandleA(nullptr); }

bool IsVersionXPOrLater(std::uint32_t Major, std::uint32_t Minor) {
    // 5.0 fails; 5.1 and 6.0 pass.
    return Major > 5 || (Major == 5 && Minor > 0);
}

bool IsWinXPOrLater() {
    return IsVersionXPOrLater(WinMajor, WinMinor);
}

void InitializeRtUtil() {
    if (!WildCard) WildCard = new TWildCard();
}

void FinalizeRtUtil() {
    delete WildCard;
    WildCard = nullptr;
}

}  // namespace Rt_Util
