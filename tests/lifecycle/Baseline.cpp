// An empty plug-in: the same run-time as Corvel.dll (strings, exceptions and so the
// threads library), no module state.
#include <windows.h>

#include <stdexcept>
#include <string>

static std::string Text = "baseline";

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    try {
        if (Text.empty()) throw std::runtime_error(Text);
    } catch (const std::exception&) {
        return FALSE;
    }
    return TRUE;
}
