/*
 * Sets up one screen-sized pixel buffer per module, either the host executable's or one allocated
 * here. CurrentDescriptor is null until InitializeGlobalBuffer runs, and IsBorrowed records who
 * owns the bits, which decides whether FinalizeGlobalBuffer frees them.
 */
#include "skin/GlobalBuffer.h"

#include <windows.h>

#include <cstdlib>

namespace GlobalBuffer {
namespace {

TGlobalBufferDescriptor OwnDescriptor{};
const TGlobalBufferDescriptor* CurrentDescriptor = nullptr;
bool IsBorrowed = false;

}  // namespace

void InitializeGlobalBuffer() {
    if (CurrentDescriptor) return;
    auto hostProc = reinterpret_cast<GetGlobalBufferProc>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA(nullptr), "GetGlobalBuffer")));
    // A host whose export returns null is treated like one without the export.
    if (hostProc) {
        if (const TGlobalBufferDescriptor* host = hostProc()) {
            CurrentDescriptor = host;
            IsBorrowed = true;
            return;
        }
    }
    int w = GetSystemMetrics(SM_CXSCREEN);
    int h = GetSystemMetrics(SM_CYSCREEN);
    if (w <= 0 || h <= 0) w = h = 0;
    OwnDescriptor.Width = w;
    OwnDescriptor.Height = h;
    OwnDescriptor.BitsPerPixel = 32;
    // Widening before the multiplication keeps the size out of int arithmetic; 1920 by 1080 takes
    // 8,294,400 zeroed bytes.
    OwnDescriptor.Bits = (w && h) ? std::calloc(static_cast<std::size_t>(w) * h, 4) : nullptr;
    // After a failed allocation the descriptor is still handed out, but with size 0.
    if (!OwnDescriptor.Bits) OwnDescriptor.Width = OwnDescriptor.Height = 0;
    CurrentDescriptor = &OwnDescriptor;
    IsBorrowed = false;
}

void FinalizeGlobalBuffer() {
    if (!IsBorrowed && OwnDescriptor.Bits) std::free(OwnDescriptor.Bits);
    OwnDescriptor = TGlobalBufferDescriptor{};
    CurrentDescriptor = nullptr;
    IsBorrowed = false;
}

const TGlobalBufferDescriptor* Current() { return CurrentDescriptor; }
bool Borrowed() { return IsBorrowed; }

}  // namespace GlobalBuffer
