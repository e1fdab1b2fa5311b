// The main of every test program. Faults are reported at once (FaultReport.h), and the
// run's result goes to the file that tools/wine-exec names in CORVEL_GTEST_RESULT: the
// summary on standard output may be a child's, and the exit status may be changed after
// main (an ExitProcess at unload), so wine-exec believes only this file.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "FaultReport.h"

namespace {

// The file's name, taken out of the environment so that no child process writes it.
std::wstring TakeResultFileName() {
    const wchar_t* const Variable = L"CORVEL_GTEST_RESULT";
    wchar_t buf[MAX_PATH];
    DWORD n = GetEnvironmentVariableW(Variable, buf, MAX_PATH);
    SetEnvironmentVariableW(Variable, nullptr);
    return (n > 0 && n < MAX_PATH) ? std::wstring(buf, n) : std::wstring();
}

void WriteResult(const std::wstring& file, int status) {
    if (file.empty()) return;
    const testing::UnitTest& run = *testing::UnitTest::GetInstance();
    char line[160];
    int n = std::snprintf(line, sizeof line, "status %d selected %d failed %d skipped %d\n", status,
                          run.test_to_run_count(), run.failed_test_count(), run.skipped_test_count());
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(h, line, static_cast<DWORD>(n), &written, nullptr);
    CloseHandle(h);
}

}  // namespace

int main(int argc, char** argv) {
    hostsupport::InstallFaultReport();
    const std::wstring resultFile = TakeResultFileName();
    testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    WriteResult(resultFile, status);
    return status;
}
