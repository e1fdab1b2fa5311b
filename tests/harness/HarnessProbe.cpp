// A test program that ends badly in each of the ways the test harness must report as a
// failure: harness.sh runs its tests one at a time through tools/wine-exec. It is not a
// test of its own.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace {

// Read at run time, so that the compiler sees neither a null pointer nor an endless
// recursion and leaves the faults in.
volatile std::uintptr_t gNowhere = 0;

// Wine reports an overflow in frames of a page as an unhandled exception; in smaller
// ones the thread runs out of room to raise it and ends with only an error message.
template <int FrameBytes>
__attribute__((noinline)) int Recurse(int depth) {
    volatile char frame[FrameBytes];
    frame[0] = static_cast<char>(depth);
    if (depth < 0 || gNowhere != 0) return 0;
    return Recurse<FrameBytes>(depth + 1) + frame[0];
}

template <int FrameBytes>
DWORD WINAPI OverflowStack(void*) {
    return static_cast<DWORD>(Recurse<FrameBytes>(1));
}

void RunThread(LPTHREAD_START_ROUTINE routine) {
    HANDLE thread = CreateThread(nullptr, 0, routine, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}

}  // namespace

TEST(Probe, Passes) { SUCCEED(); }

TEST(Probe, FailsAnExpectation) { EXPECT_EQ(1, 2); }

TEST(Probe, WritesToNull) { *reinterpret_cast<volatile int*>(gNowhere) = 1; }

TEST(Probe, ThrowsFromAThread) {
    std::thread([] { throw std::runtime_error("nobody catches this"); }).join();
}

TEST(Probe, OverflowsItsStackInSmallFrames) { Recurse<1024>(1); }

TEST(Probe, OverflowsItsStackInPageFrames) { Recurse<4096>(1); }

// Wine may end only the thread: the program goes on, and on x86_64 it hangs at its exit
// after the overflow in frames of a page.
TEST(Probe, OverflowsAWorkerStackInSmallFrames) { RunThread(&OverflowStack<1024>); }

TEST(Probe, OverflowsAWorkerStackInPageFrames) { RunThread(&OverflowStack<4096>); }

TEST(Probe, ExitsWithoutSummary) { std::exit(0); }
