// A test program that ends badly in each of the ways the test harness must report as a
// failure: harness.sh runs its tests one at a time through tools/wine-exec. It is not a
// test of its own.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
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

void WriteToNull() { *reinterpret_cast<volatile int*>(gNowhere) = 1; }

DWORD WINAPI WriteToNullInThread(void*) {
    WriteToNull();
    return 0;
}

// Wine calls a window procedure back from the system's side of CreateWindow, and swallows
// what the procedure raises there.
LRESULT CALLBACK WriteToNullOnCreate(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_CREATE) WriteToNull();
    return DefWindowProcW(window, message, w, l);
}

HWND CreateProbeWindow(WNDPROC procedure) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"HarnessProbe";
    RegisterClassW(&wc);
    return CreateWindowW(L"HarnessProbe", L"", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr, wc.hInstance,
                         nullptr);
}

LRESULT CALLBACK CatchOnCreate(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_CREATE) {
        try {
            throw std::runtime_error("caught");
        } catch (const std::exception&) {
        }
    }
    return DefWindowProcW(window, message, w, l);
}

VOID CALLBACK WriteToNullOnTimer(HWND, UINT, UINT_PTR, DWORD) { WriteToNull(); }

LRESULT CALLBACK WriteToNullInHook(int code, WPARAM w, LPARAM l) {
    WriteToNull();
    return CallNextHookEx(nullptr, code, w, l);
}

// Handles the thread's messages for a while.
void PumpFor(DWORD milliseconds) {
    const DWORD start = GetTickCount();
    MSG msg;
    while (GetTickCount() - start < milliseconds) {
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        else Sleep(1);
    }
}

// Loads harness_probe_dll.dll, whose DllMain writes to address 0 at WHEN.
HMODULE LoadProbeDll(const char* when) {
    SetEnvironmentVariableA("HARNESS_PROBE_DLL_FAULT", when);
    return LoadLibraryA("harness_probe_dll.dll");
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

// What is handled on purpose is no crash: a C++ exception caught inside a window procedure
// (as the class library catches its own), and a fault that system code raises and handles
// itself.
TEST(Probe, PassesWhatIsHandled) {
    HWND window = CreateProbeWindow(&CatchOnCreate);
    EXPECT_NE(window, nullptr);
    DestroyWindow(window);
    // Reserved, not committed: the probe's write faults inside the system's code.
    void* reserved = VirtualAlloc(nullptr, 4096, MEM_RESERVE, PAGE_NOACCESS);
    EXPECT_TRUE(IsBadWritePtr(reserved, 4));
    VirtualFree(reserved, 0, MEM_RELEASE);
}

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

TEST(Probe, WritesToNullInAWorkerThread) { RunThread(&WriteToNullInThread); }

TEST(Probe, WritesToNullInAWindowProcedure) {
    HWND window = CreateProbeWindow(&WriteToNullOnCreate);
    if (window) DestroyWindow(window);
}

TEST(Probe, WritesToNullInATimerCallback) {
    const UINT_PTR timer = SetTimer(nullptr, 0, 1, &WriteToNullOnTimer);
    PumpFor(1000);
    KillTimer(nullptr, timer);
}

TEST(Probe, WritesToNullInAHook) {
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, &WriteToNullInHook, nullptr, GetCurrentThreadId());
    HWND window = CreateProbeWindow(&DefWindowProcW);
    if (window) DestroyWindow(window);
    UnhookWindowsHookEx(hook);
}

TEST(Probe, WritesToNullInADllsLoad) { EXPECT_NE(LoadProbeDll("load"), nullptr); }

TEST(Probe, WritesToNullInADllsUnload) { FreeLibrary(LoadProbeDll("unload")); }

// The test passes; the DLL's fault comes at the process's end, after the summary.
TEST(Probe, WritesToNullInADllsUnloadAtExit) { EXPECT_NE(LoadProbeDll("unload"), nullptr); }

// Both read at run time: the compiler turns 1 / x into a comparison.
TEST(Probe, DividesByZero) { std::printf("%d\n", static_cast<int>(gNowhere + 7) / static_cast<int>(gNowhere)); }

TEST(Probe, ExecutesAnIllegalInstruction) { __asm__ __volatile__("ud2"); }

TEST(Probe, ExecutesAPrivilegedInstruction) { __asm__ __volatile__("hlt"); }

TEST(Probe, CallsThroughANullPointer) { reinterpret_cast<void (*)()>(gNowhere)(); }

TEST(Probe, Aborts) { std::abort(); }

TEST(Probe, WritesToNullAfterAPartialLine) {
    std::fputs("half a line", stderr);
    std::fflush(stderr);
    WriteToNull();
}

// No fault: an exception of the program's own that nobody handles, which wine reports.
TEST(Probe, RaisesAnExceptionAfterAPartialLine) {
    std::fputs("half a line", stderr);
    std::fflush(stderr);
    RaiseException(0xE0000001, EXCEPTION_NONCONTINUABLE, 0, nullptr);
}

// What wine's stub of a function that it does not implement raises.
TEST(Probe, CallsAnUnimplementedFunction) {
    const ULONG_PTR where[] = {reinterpret_cast<ULONG_PTR>("probe.dll"), reinterpret_cast<ULONG_PTR>("Nothing")};
    RaiseException(0x80000100, EXCEPTION_NONCONTINUABLE, 2, where);
}

// A child of the same program prints a whole summary into this one's output; then this
// one ends without its own.
TEST(Probe, LeavesOnlyAChildsSummary) {
    wchar_t exe[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(nullptr, exe, MAX_PATH), 0u);
    std::wstring command = L"\"" + std::wstring(exe) + L"\" --gtest_filter=Probe.Passes";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    for (HANDLE h : {si.hStdOutput, si.hStdError}) SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    std::fflush(stdout);
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessW(exe, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi));
    WaitForSingleObject(pi.hProcess, INFINITE);
    ExitProcess(0);
}

// The summary says a test failed; something after main ends the process with 0.
TEST(Probe, FailsThenExitsWithZero) {
    std::atexit([] { ExitProcess(0); });
    EXPECT_EQ(1, 2);
}
