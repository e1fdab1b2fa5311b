// The library face's own failure paths, in-process: an import that throws, and a load
// whose module initialization throws, each at every allocation it makes in turn.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "AllocationSeam.h"
#include "HostClient.h"
#include "classlib/Controls.h"
#include "classlib/Dialogs.h"
#include "classlib/Forms.h"
#include "client/Rt_Param.h"
#include "client/Rt_Util.h"
#include "dialogs/Rt_formsPatches.h"

// The exports and the entry point of the DLL's main module, linked into this program.
extern "C" {
std::uint8_t __stdcall ImportFileIntoPcb(const std::uint8_t* FileName, const std::uint8_t* Reserved);
BOOL WINAPI DllMain(HINSTANCE Instance, DWORD Reason, LPVOID Reserved);
}

namespace {

HINSTANCE Self() { return GetModuleHandleA(nullptr); }
BOOL Attach() { return DllMain(Self(), DLL_PROCESS_ATTACH, nullptr); }
void Detach() { DllMain(Self(), DLL_PROCESS_DETACH, nullptr); }

// Loaded for a scope, as a host holds the library; unloaded also when a test stops early.
class Loaded {
public:
    Loaded() : loaded_(Attach() != FALSE) {}
    ~Loaded() {
        if (loaded_) Detach();
    }
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;
    bool ok() const { return loaded_; }

private:
    bool loaded_;
};

std::vector<std::uint8_t> Counted(const std::string& s) {
    std::vector<std::uint8_t> v(s.size() + 1);
    v[0] = static_cast<std::uint8_t>(s.size());
    std::memcpy(v.data() + 1, s.data(), s.size());
    return v;
}

// A design with a record for every pass of the import: primitives, a free text, a component.
std::string WriteDesign() {
    char dir[MAX_PATH], path[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    GetTempFileNameA(dir, "clf", 0, path);
    const std::string content =
        "3\n"
        "30 0 10 0 0 1\n"
        "11 5 5 5 1 129\n"
        "20 7 5 -3 3 13\n"
        "1\nTEXT\n1 0 0 7\n0 0 0 0 0\n"
        "1\nU1\nDIP8\nLM358\n0 0 0 0 2 1 0 0\n";
    FILE* f = std::fopen(path, "wb");
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
    return path;
}

// The design in a file of its own, imported through the export.
class ImportFile {
public:
    ImportFile() : path_(WriteDesign()), name_(Counted(path_)), reserved_(Counted("")) {}
    ~ImportFile() { DeleteFileA(path_.c_str()); }
    ImportFile(const ImportFile&) = delete;
    ImportFile& operator=(const ImportFile&) = delete;
    std::uint8_t operator()() const { return ImportFileIntoPcb(name_.data(), reserved_.data()); }

private:
    std::string path_;
    std::vector<std::uint8_t> name_, reserved_;
};

// Runs Call with allocation n of it made to fail, for n = 1, 2, ... until a call makes
// fewer than n allocations: the failure has then struck each allocation of it once.
// Check(n, struck, result, allocations) looks at every call, the last one (not struck)
// included. Returns how many calls it struck.
template <class Call, class Check>
std::size_t ForEveryAllocation(Call call, Check check) {
    for (std::size_t n = 1;; ++n) {
        allocseam::Recording allocations;
        allocations.FailAllocation(n);
        const auto result = call();
        const bool struck = allocations.Allocations() >= n;
        allocations.FailAllocation(0);
        check(n, struck, result, allocations);
        if (!struck) return n - 1;
    }
}

// No editor library is loaded: every editor call answers its default and the import runs to
// its end, as in a host without one.
TEST(LibraryFace, AnImportThatThrowsAnswersFalseAndTheNextImportWorks) {
    hostclient::SetExistOverride(hostclient::ExistReal);
    const Loaded library;
    ASSERT_TRUE(library.ok());
    const ImportFile import;
    auto call = [&] { return import(); };
    auto check = [&](std::size_t n, bool struck, std::uint8_t answer, allocseam::Recording& allocations) {
        const std::size_t left = allocations.LiveCount();  // before the text below is made
        const std::string when = "allocation " + std::to_string(n) + (struck ? " failed" : " not reached");
        EXPECT_EQ(answer, struck ? 0 : 1) << when;
        if (!struck) return;
        // The import has cleaned up by the time it answers, and the next one runs.
        EXPECT_EQ(left, 0u) << when;
        EXPECT_EQ(import(), 1) << "after " << when;
    };
    EXPECT_GT(ForEveryAllocation(call, check), 0u);
}

// The routines that the dialog module patches, and their first bytes before any load.
struct Routine {
    const char* name;
    const void* address;
    std::uint8_t before[Rt_forms::PatchSize];
};

std::vector<Routine>& Routines() {
    static std::vector<Routine> routines;
    return routines;
}

class RoutinesEnvironment : public testing::Environment {
public:
    void SetUp() override {
        using namespace classlib;
        Routines() = {
            {"InsertControl", reinterpret_cast<const void*>(&TWinControl::InsertControl), {}},
            {"CMShowingChanged",
             reinterpret_cast<const void*>(TCustomForm::ClassRecord.FindOwnHandler(CM_SHOWINGCHANGED)), {}},
            {"OpenDialogHookProc", reinterpret_cast<const void*>(&OpenDialogHookProc), {}},
            {"DoExecute", reinterpret_cast<const void*>(&TOpenDialog::DoExecute), {}},
        };
        for (Routine& r : Routines()) std::memcpy(r.before, r.address, Rt_forms::PatchSize);
    }
};
const auto* const Env = testing::AddGlobalTestEnvironment(new RoutinesEnvironment);

TEST(LibraryFace, ALoadThatFailsWhileTheModulesInitializeUndoesWhatItMade) {
    auto unpatched = [&](const char* when) {
        EXPECT_FALSE(Rt_forms::PatchesInstalled) << when;
        for (const Routine& r : Routines())
            EXPECT_EQ(std::memcmp(r.address, r.before, Rt_forms::PatchSize), 0) << r.name << " " << when;
    };
    auto check = [&](std::size_t n, bool struck, BOOL loaded, allocseam::Recording& allocations) {
        const std::size_t left = allocations.LiveCount();  // before the text below is made
        const bool list = allocations.Live(Rt_Param::ParameterList);
        const bool buffer = allocations.Live(Rt_Param::ParameterBuffer);
        const bool wildCard = allocations.Live(Rt_Util::WildCard);
        const std::string when = "allocation " + std::to_string(n) + (struck ? " failed" : " not reached");
        if (!struck) {
            EXPECT_TRUE(loaded) << when;
            if (loaded) Detach();
            return;
        }
        EXPECT_FALSE(loaded) << when;
        EXPECT_FALSE(list) << "ParameterList, " << when;
        EXPECT_FALSE(buffer) << "ParameterBuffer, " << when;
        EXPECT_FALSE(wildCard) << "WildCard, " << when;
        EXPECT_EQ(left, 0u) << when;
        unpatched(when.c_str());
        if (loaded) Detach();
    };
    EXPECT_GT(ForEveryAllocation(Attach, check), 0u);

    // Afterwards a load and an unload work as ever.
    allocseam::Recording allocations;
    ASSERT_TRUE(Attach());
    EXPECT_TRUE(allocations.Live(Rt_Param::ParameterList));
    EXPECT_EQ(allocations.SizeOf(Rt_Param::ParameterBuffer), Rt_Param::ParameterBufferSize);
    EXPECT_TRUE(allocations.Live(Rt_Util::WildCard));
    EXPECT_TRUE(Rt_forms::PatchesInstalled);
    Detach();
    EXPECT_EQ(allocations.LiveCount(), 0u);
    unpatched("after the unload");
}

}  // namespace
