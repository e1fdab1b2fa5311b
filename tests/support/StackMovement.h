// How far a call moves the stack pointer, for checking that a stdcall entry point
// removes exactly the arguments its callers push. A caller that keeps a frame
// pointer survives a callee that removes too few or too many bytes, so ordinary
// tests do not show the fault. Only i686 has callee-removed arguments: tests that
// measure are i686 only (CORVEL_I686_ONLY).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace stackcheck {

// Pushes args right to left, calls fn, and returns the stack pointer after the
// call minus the one before the pushes: 0 when the callee removed them all, and
// -4 per argument it left behind.
inline std::ptrdiff_t StackMovement(void* fn, const std::vector<std::uintptr_t>& args) {
#if defined(__i386__)
    struct Frame {
        void* fn;
        std::uintptr_t count;
        const std::uintptr_t* args;
    } frame{fn, args.size(), args.data()};
    std::int32_t moved = 0;
    __asm__ volatile(
        "movl %%esp, %%esi\n\t"
        "movl 4(%%edi), %%ecx\n\t"
        "movl 8(%%edi), %%edx\n\t"
        "1:\n\t"
        "testl %%ecx, %%ecx\n\t"
        "jz 2f\n\t"
        "pushl -4(%%edx,%%ecx,4)\n\t"
        "decl %%ecx\n\t"
        "jmp 1b\n\t"
        "2:\n\t"
        "call *(%%edi)\n\t"
        "movl %%esp, %%eax\n\t"
        "subl %%esi, %%eax\n\t"
        "movl %%esi, %%esp\n\t"
        : "=a"(moved)
        : "D"(&frame)
        : "esi", "ecx", "edx", "memory", "cc", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6",
          "xmm7");
    return moved;
#else
    (void)fn;
    (void)args;
    return 0;
#endif
}

}  // namespace stackcheck
