// The skinning pack's screen-sized drawing buffer, shared between the modules of a
// process: a module borrows the host executable's buffer when the host exports
// GetGlobalBuffer, and allocates its own otherwise.
#pragma once

#include <cstdint>

struct TGlobalBufferDescriptor {
    std::int32_t Width;         // pixels
    std::int32_t Height;        // pixels
    std::int32_t BitsPerPixel;  // always 32
    void* Bits;                 // Width * Height * 4 bytes
};

namespace GlobalBuffer {

// Load step of the skinning pack: borrow the host's buffer or allocate one.
void InitializeGlobalBuffer();
// Releases the buffer when it is the module's own.
void FinalizeGlobalBuffer();

// The descriptor that GetGlobalBuffer hands out; null before initialization.
const TGlobalBufferDescriptor* Current();
// True when the descriptor was borrowed from the host executable.
bool Borrowed();

}  // namespace GlobalBuffer

// Signature of the GetGlobalBuffer export of the host executable and of the plug-in.
using GetGlobalBufferProc = const TGlobalBufferDescriptor*(__stdcall*)();
