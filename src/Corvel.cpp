// Corvel.dll: the export list, the description text and the module lifecycle.
#include <windows.h>

#include <cstdint>

#include "CountedString.h"
#include "Modules.h"
#include "importer/Load.h"
#include "skin/GlobalBuffer.h"

// Placed by the link script at the very start of the read-only data section.
extern "C" __attribute__((section(".rdata$00description"), used))
const char ModuleDescription[29] = "||DOS PCB 3 files (*.PCB)|||";

namespace {

const char FilterText[] = "DOS PCB 3 files (*.PCB)";

// Value parameter: the length byte and that many characters, copied on entry.
String255 CopyCountedString(const std::uint8_t* s) {
    String255 copy;
    if (s) {
        copy.Len = s[0];
        std::memcpy(copy.Chars, s + 1, copy.Len);
    }
    return copy;
}

}  // namespace

extern "C" {

const TGlobalBufferDescriptor* __stdcall GetGlobalBuffer() { return GlobalBuffer::Current(); }

// A C++ exception (memory exhausted, say) must not unwind into the host's frames:
// the import has cleaned up by then, and the host is told False.
std::uint8_t __stdcall RecognisedPCBFile(const std::uint8_t* FileName) {
    try {
        return Load::RecognisedPCBFile(CopyCountedString(FileName)) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

std::uint8_t __stdcall ImportFileIntoPcb(const std::uint8_t* FileName, const std::uint8_t* Reserved) {
    try {
        String255 name = CopyCountedString(FileName);
        String255 reserved = CopyCountedString(Reserved);
        return Load::ImportFileIntoPcb(name, reserved) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

const char* __stdcall GetPcbImporterDescription() { return FilterText; }

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    switch (reason) {
        case DLL_PROCESS_ATTACH:
            // Memory exhausted while the modules initialize: undo what was made and
            // fail the load, rather than let the exception out of the loader's call.
            try {
                Modules::InitializeAll();
            } catch (...) {
                Modules::FinalizeAll();
                return FALSE;
            }
            break;
        case DLL_PROCESS_DETACH:
            Modules::FinalizeAll();
            break;
        default:
            break;
    }
    return TRUE;
}

}  // extern "C"
