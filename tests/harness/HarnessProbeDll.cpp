// A DLL whose DllMain writes to address 0 when HARNESS_PROBE_DLL_FAULT asks for it:
// "load" at its load, "unload" at its unload (by FreeLibrary, or at the process's end).
#include <windows.h>

#include <cstdint>
#include <cstring>

namespace {

volatile std::uintptr_t gNowhere = 0;

bool Asked(const char* when) {
    char buf[16];
    DWORD n = GetEnvironmentVariableA("HARNESS_PROBE_DLL_FAULT", buf, sizeof buf);
    return n > 0 && n < sizeof buf && std::strcmp(buf, when) == 0;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if ((reason == DLL_PROCESS_ATTACH && Asked("load")) || (reason == DLL_PROCESS_DETACH && Asked("unload")))
        *reinterpret_cast<volatile int*>(gNowhere) = 1;
    return TRUE;
}
