// The class-library routines inside Corvel.dll, found through the DLL's link map: every
// load patches them with jumps into the DLL's own replacements, the mapped file holds
// them unpatched, and no load or unload touches the same routines of the host process.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "classlib/Controls.h"
#include "classlib/Dialogs.h"
#include "classlib/Forms.h"

namespace {

std::string ProgramFolder() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s = path;
    return s.substr(0, s.find_last_of('\\') + 1);
}

// A routine of the DLL by the parts of its name as the map writes it, mangled (names
// with a register calling convention stay so) or demangled.
struct Symbol {
    const char* mangled;
    const char* demangled;
};

struct Patch {
    const char* name;
    Symbol target, replacement;
};

const Patch Patches[] = {
    {"InsertControl", {"TWinControl13InsertControl", "TWinControl::InsertControl("},
     {"Rt_forms19SkinInsertedControl", "Rt_forms::SkinInsertedControl("}},
    {"CMShowingChanged", {"TCustomForm16CMShowingChanged", "TCustomForm::CMShowingChanged("},
     {"Rt_forms19CenterMessageDialog", "Rt_forms::CenterMessageDialog("}},
    {"OpenDialogHookProc", {"classlib18OpenDialogHookProc", "classlib::OpenDialogHookProc("},
     {"Rt_forms25OpenDialogHookReplacement", "Rt_forms::OpenDialogHookReplacement("}},
    {"DoExecute", {"TOpenDialog9DoExecute", "TOpenDialog::DoExecute("},
     {"Rt_forms21RememberDialogMonitor", "Rt_forms::RememberDialogMonitor("}},
};

// Offsets from the image base of the symbols of the map.
class LinkMap {
public:
    explicit LinkMap(const std::string& file) {
        std::ifstream in(file);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::string address, name;
            if (!(words >> address) || address.rfind("0x", 0) != 0) continue;
            std::getline(words >> std::ws, name);
            if (name.rfind("__image_base__ = ", 0) == 0) {
                base_ = std::stoull(address, nullptr, 16);
                continue;
            }
            if (name.find(".refptr") != std::string::npos) continue;
            lines_.emplace_back(std::stoull(address, nullptr, 16), name);
        }
    }
    bool Loaded() const { return base_ != 0 && !lines_.empty(); }
    // The offset of the one symbol that matches, 0 when none or several do.
    std::uintptr_t Offset(const Symbol& s) const {
        std::uintptr_t found = 0;
        int matches = 0;
        for (const auto& [address, name] : lines_)
            if (name.find(s.mangled) != std::string::npos || name.find(s.demangled) != std::string::npos) {
                found = static_cast<std::uintptr_t>(address - base_);
                ++matches;
            }
        return matches == 1 ? found : 0;
    }

private:
    unsigned long long base_ = 0;
    std::vector<std::pair<unsigned long long, std::string>> lines_;
};

const std::uint8_t* At(HMODULE m, std::uintptr_t offset) { return reinterpret_cast<const std::uint8_t*>(m) + offset; }

const std::uint8_t* JumpTarget(const std::uint8_t* code) {
    std::int32_t d;
    std::memcpy(&d, code + 1, sizeof d);
    return code + 5 + d;
}

TEST(LoadedPatches, EveryLoadPatchesTheDllsRoutinesAndLeavesTheHostsAlone) {
    const std::string dll = ProgramFolder() + "Corvel.dll";
    LinkMap map(ProgramFolder() + "Corvel.map");
    ASSERT_TRUE(map.Loaded()) << "no link map beside " << dll;
    std::vector<std::uintptr_t> targets, replacements;
    for (const Patch& p : Patches) {
        targets.push_back(map.Offset(p.target));
        replacements.push_back(map.Offset(p.replacement));
        ASSERT_NE(targets.back(), 0u) << p.name;
        ASSERT_NE(replacements.back(), 0u) << p.name;
    }

    // The routines as the file holds them: mapped without running the DLL's start-up.
    std::vector<std::vector<std::uint8_t>> unpatched;
    {
        HMODULE image = LoadLibraryExA(dll.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
        ASSERT_NE(image, nullptr);
        for (std::uintptr_t t : targets) unpatched.emplace_back(At(image, t), At(image, t) + 5);
        FreeLibrary(image);
        ASSERT_EQ(GetModuleHandleA("Corvel.dll"), nullptr);
    }
    for (std::size_t i = 0; i < targets.size(); ++i) EXPECT_NE(unpatched[i][0], 0xE9) << Patches[i].name;

    // The same routines of this process, which the DLL's copies must not touch.
    const void* own[] = {reinterpret_cast<const void*>(&classlib::TWinControl::InsertControl),
                         reinterpret_cast<const void*>(classlib::TCustomForm::ClassRecord.FindOwnHandler(
                             classlib::CM_SHOWINGCHANGED)),
                         reinterpret_cast<const void*>(&classlib::OpenDialogHookProc),
                         reinterpret_cast<const void*>(&classlib::TOpenDialog::DoExecute)};
    std::uint8_t ownBefore[4][5];
    for (int i = 0; i < 4; ++i) std::memcpy(ownBefore[i], own[i], 5);

    for (int load = 0; load < 20; ++load) {
        HMODULE m = LoadLibraryA(dll.c_str());
        ASSERT_NE(m, nullptr);
        for (std::size_t i = 0; i < targets.size(); ++i) {
            const std::uint8_t* code = At(m, targets[i]);
            ASSERT_EQ(code[0], 0xE9) << Patches[i].name << " load " << load;
            EXPECT_EQ(JumpTarget(code), At(m, replacements[i])) << Patches[i].name << " load " << load;
        }
        EXPECT_TRUE(FreeLibrary(m));
        ASSERT_EQ(GetModuleHandleA("Corvel.dll"), nullptr);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(0, std::memcmp(own[i], ownBefore[i], 5)) << Patches[i].name;
    }
}

}  // namespace
