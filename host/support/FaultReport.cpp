#include "FaultReport.h"

#include <windows.h>

#include <csignal>
#include <cstddef>
#include <cstdint>

namespace hostsupport {
namespace {

// The system's folder ("C:\windows"), read once at installation: the handler may run on
// the last bytes of a stack, so it calls as little as it can.
WCHAR SystemFolder[MAX_PATH];
std::size_t SystemFolderLength = 0;
volatile LONG Reporting = 0;

// Builds the line in a fixed buffer: no allocation, no C run-time lock (the fault may
// have struck while one was held).
class Line {
public:
    Line& Text(const char* s) {
        while (*s && used < sizeof buf - 1) buf[used++] = *s++;
        return *this;
    }
    Line& Text(const WCHAR* s) {  // module names: ASCII is enough for the report
        for (; *s && used < sizeof buf - 1; ++s) buf[used++] = *s < 0x80 ? static_cast<char>(*s) : '?';
        return *this;
    }
    // As wine writes addresses: every digit of the pointer's width.
    Line& Address(std::uintptr_t value) {
        for (int shift = static_cast<int>(sizeof value * 8) - 4; shift >= 0; shift -= 4)
            Char("0123456789ABCDEF"[(value >> shift) & 0xF]);
        return *this;
    }
    void Write() {
        buf[used++] = '\n';
        DWORD written = 0;
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), buf, used, &written, nullptr);
    }

private:
    void Char(char c) {
        if (used < sizeof buf - 1) buf[used++] = c;
    }
    char buf[200];
    DWORD used = 0;
};

const char* FaultName(DWORD code) {
    switch (code) {
        case EXCEPTION_ACCESS_VIOLATION: return "page fault";
        case EXCEPTION_IN_PAGE_ERROR: return "page fault";
        case EXCEPTION_STACK_OVERFLOW: return "stack overflow";
        case EXCEPTION_INT_DIVIDE_BY_ZERO: return "divide by zero";
        case EXCEPTION_INT_OVERFLOW: return "integer overflow";
        case EXCEPTION_ILLEGAL_INSTRUCTION: return "illegal instruction";
        case EXCEPTION_PRIV_INSTRUCTION: return "privileged instruction";
        case EXCEPTION_ARRAY_BOUNDS_EXCEEDED: return "array bounds exceeded";
        case EXCEPTION_DATATYPE_MISALIGNMENT: return "misaligned data access";
        case EXCEPTION_FLT_DIVIDE_BY_ZERO: return "floating point divide by zero";
        case EXCEPTION_FLT_INVALID_OPERATION: return "floating point invalid operation";
        case EXCEPTION_FLT_OVERFLOW: return "floating point overflow";
        case EXCEPTION_FLT_UNDERFLOW: return "floating point underflow";
        case EXCEPTION_FLT_INEXACT_RESULT: return "floating point inexact result";
        case EXCEPTION_FLT_DENORMAL_OPERAND: return "floating point denormal operand";
        case EXCEPTION_FLT_STACK_CHECK: return "floating point stack check";
        default: return nullptr;
    }
}

bool InSystemFolder(const WCHAR* path) {
    if (SystemFolderLength == 0) return false;
    for (std::size_t i = 0; i < SystemFolderLength; ++i) {
        WCHAR a = path[i], b = SystemFolder[i];
        if (a >= L'A' && a <= L'Z') a = static_cast<WCHAR>(a - L'A' + L'a');
        if (b >= L'A' && b <= L'Z') b = static_cast<WCHAR>(b - L'A' + L'a');
        if (a != b) return false;
    }
    return path[SystemFolderLength] == L'\\';
}

// The last part of a path.
const WCHAR* BaseName(const WCHAR* path) {
    const WCHAR* name = path;
    for (const WCHAR* p = path; *p; ++p)
        if (*p == L'\\' || *p == L'/') name = p + 1;
    return name;
}

[[noreturn]] void EndProcess(UINT status) {
    TerminateProcess(GetCurrentProcess(), status);
    for (;;) Sleep(INFINITE);
}

LONG CALLBACK OnException(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD* rec = info->ExceptionRecord;
    const char* name = FaultName(rec->ExceptionCode);
    if (!name) return EXCEPTION_CONTINUE_SEARCH;
    const auto at = reinterpret_cast<std::uintptr_t>(rec->ExceptionAddress);
    HMODULE module = nullptr;
    WCHAR path[MAX_PATH];
    path[0] = 0;
    // Wine takes a null address for the program's own module.
    if (at != 0 &&
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(rec->ExceptionAddress), &module)) {
        DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
        if (n == 0 || n >= MAX_PATH) path[0] = 0;
        if (InSystemFolder(path)) return EXCEPTION_CONTINUE_SEARCH;
    }
    // One report: a second thread's fault waits for the end.
    if (InterlockedExchange(&Reporting, 1) != 0) EndProcess(rec->ExceptionCode);

    Line line;
    line.Text("fault-report: ").Text(name);
    if (rec->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && rec->NumberParameters >= 2) {
        const ULONG_PTR kind = rec->ExceptionInformation[0];
        line.Text(kind == 1 ? " on write access to " : kind == 8 ? " on execute access to " : " on read access to ")
            .Address(rec->ExceptionInformation[1]);
    }
    line.Text(" at address ").Address(at);
    if (!module) line.Text(" outside any module");
    else line.Text(" in ").Text(path[0] ? BaseName(path) : L"an unnamed module");
    line.Write();
    EndProcess(rec->ExceptionCode);
}

void OnAbort(int) {
    if (InterlockedExchange(&Reporting, 1) == 0) Line().Text("fault-report: abort() called").Write();
    EndProcess(3);  // the status of the run-time's own abort
}

}  // namespace

void InstallFaultReport() {
    UINT n = GetSystemWindowsDirectoryW(SystemFolder, MAX_PATH);
    SystemFolderLength = (n > 0 && n < MAX_PATH) ? n : 0;
    while (SystemFolderLength > 0 && SystemFolder[SystemFolderLength - 1] == L'\\') --SystemFolderLength;
    AddVectoredExceptionHandler(1, &OnException);
    std::signal(SIGABRT, &OnAbort);
}

}  // namespace hostsupport
