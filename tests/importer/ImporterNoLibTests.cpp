// The import in a host without the PCB editor library: Tamsek.dll is never
// loaded, so every editor call is a missing entry point with its default.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Modules.h"
#include "client/ConfirmBox.h"
#include "client/HostClient.h"
#include "importer/Load.h"

namespace {

int gPolls = 0;
void CountPoll() { ++gPolls; }

class NoEditorEnvironment : public testing::Environment {
public:
    void SetUp() override { Modules::InitializeAll(); }
    void TearDown() override { Modules::FinalizeAll(); }
};
const auto* const Env = testing::AddGlobalTestEnvironment(new NoEditorEnvironment);

std::string WriteFixture(const std::string& content) {
    char dir[MAX_PATH], path[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    GetTempFileNameA(dir, "cnl", 0, path);
    FILE* f = std::fopen(path, "wb");
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
    return path;
}

TEST(NoEditorLibrary, AWholeDesignImportsToItsEndAndCreatesNothing) {
    ASSERT_EQ(GetModuleHandleA("Tamsek.dll"), nullptr);
    hostclient::SetExistOverride(hostclient::ExistReal);
    const std::string path = WriteFixture(
        "3\n"
        "30 0 10 0 0 1\n"      // a free track
        "11 5 5 5 1 129\n"     // an arc of the component
        "20 7 5 -3 3 13\n"     // a free pad
        "1\nTEXT\n1 0 0 7\n0 0 0 0 0\n"
        "1\nU1\nDIP8\nLM358\n0 0 0 0 2 1 0 0\n");
    SetEscapePollObserver(CountPoll);
    gPolls = 0;
    const bool imported = Load::ImportFileIntoPcb(String255(path), String255());
    SetEscapePollObserver(nullptr);
    DeleteFileA(path.c_str());
    EXPECT_TRUE(imported);
    // Every loop and every builder ran, each polling the Escape check: the three
    // records; the text's builder and the driver; the component's builder, its
    // member's builder and the driver; the free pass's builders for the track and
    // the pad, and the driver for all three records.
    EXPECT_EQ(gPolls, 3 + 2 + 3 + (2 + 3));
}

}  // namespace
