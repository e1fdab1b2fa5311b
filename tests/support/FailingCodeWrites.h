// Writes of code bytes that fail: while a FailingCodeWrites lives, every write made
// through classlib::SystemCalls.WriteProcessMemory fails and writes nothing.
#pragma once

#include <windows.h>

#include "classlib/SystemCalls.h"

namespace testsupport {

class FailingCodeWrites {
public:
    FailingCodeWrites() { classlib::SystemCalls.WriteProcessMemory = &Fail; }

private:
    static BOOL WINAPI Fail(HANDLE, LPVOID, LPCVOID, SIZE_T, SIZE_T* Written) {
        if (Written) *Written = 0;
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    classlib::TSystemCallsScope scope_;  // restores the table
};

}  // namespace testsupport
