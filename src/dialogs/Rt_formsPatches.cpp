#include "dialogs/Rt_formsPatches.h"

#include <windows.h>

#include <cstring>

namespace Rt_forms {

bool WriteCode(void* Address, const void* Buffer, std::size_t Size) {
    if (!Address || !Buffer || Size == 0) return false;
    DWORD oldProtect = 0;
    if (!VirtualProtect(Address, Size, PAGE_EXECUTE_READWRITE, &oldProtect)) return false;
    SIZE_T written = 0;
    BOOL ok = WriteProcessMemory(GetCurrentProcess(), Address, Buffer, Size, &written);
    DWORD ignored = 0;
    VirtualProtect(Address, Size, oldProtect, &ignored);
    FlushInstructionCache(GetCurrentProcess(), Address, Size);
    return ok && written == Size;
}

std::int32_t JumpDisplacement(const void* From, const void* To) {
    // Unsigned arithmetic wraps exactly as the processor's address addition does.
    std::uintptr_t d = reinterpret_cast<std::uintptr_t>(To) -
                       (reinterpret_cast<std::uintptr_t>(From) + PatchSize);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(d));
}

bool JumpReaches(const void* From, const void* To) {
    std::int64_t d = static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(To)) -
                     static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(From) + PatchSize);
    if constexpr (sizeof(void*) == 4) return true;
    return d >= INT32_MIN && d <= INT32_MAX;
}

void InstallCodePatch(void* Target, const void* Replacement, TCodePatch& Patch) {
    Patch.Address = nullptr;
    if (!Target) return;
    std::memcpy(Patch.SavedBytes, Target, PatchSize);
    if (!JumpReaches(Target, Replacement)) return;
    std::uint8_t jump[PatchSize];
    jump[0] = 0xE9;
    std::int32_t displacement = JumpDisplacement(Target, Replacement);
    std::memcpy(jump + 1, &displacement, sizeof displacement);  // little-endian on x86
    if (WriteCode(Target, jump, PatchSize)) Patch.Address = Target;
}

void RestoreCodePatch(const TCodePatch& Patch) {
    if (Patch.Address) WriteCode(Patch.Address, Patch.SavedBytes, PatchSize);
}

}  // namespace Rt_forms
