// Runs imports in-process against the editor stand-in: fixture files in a temp
// folder, a board opened under each file's name, Escape keys posted from the
// progress hook or at a chosen poll of the Escape check, and the stand-in's state
// as JSON.
#pragma once

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Modules.h"
#include "client/ConfirmBox.h"
#include "client/HostClient.h"
#include "importer/Load.h"
#include "tamsek/TamsekControl.h"

namespace importharness {

using nlohmann::json;

inline TamsekControl& Tamsek() {
    static TamsekControl control;
    return control;
}

inline void PostEscape() { PostThreadMessageA(GetCurrentThreadId(), WM_KEYDOWN, VK_ESCAPE, 0); }

// Progress update numbers after which an Escape key press is queued.
inline std::set<int>& EscapeAfter() {
    static std::set<int> at;
    return at;
}

inline void __cdecl PostEscapeHook(int updatesSoFar) {
    if (EscapeAfter().count(updatesSoFar)) PostEscape();
}

// Polls of the Escape check since the import began, and the polls at which an
// Escape key press is queued (seen by that very poll). The free pass makes no
// progress steps, so only polls reach into it.
inline int& Polls() {
    static int n = 0;
    return n;
}
inline std::set<int>& EscapeAtPoll() {
    static std::set<int> at;
    return at;
}
inline void CountPoll() {
    if (EscapeAtPoll().count(++Polls())) PostEscape();
}

inline void DrainMessages() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
}

// The stand-in is loaded before the plug-in's modules bind it, as the host does.
class Environment : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(Tamsek().loaded()) << "Tamsek.dll not found";
        MSG m;
        PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);  // the thread gets its queue
        Modules::InitializeAll();
        char tmp[MAX_PATH];
        GetTempPathA(MAX_PATH, tmp);
        Dir() = std::filesystem::path(tmp) / ("corvel_import_" + std::to_string(GetCurrentProcessId()));
        std::filesystem::create_directories(Dir());
    }
    void TearDown() override {
        Modules::FinalizeAll();
        std::error_code ec;
        std::filesystem::remove_all(Dir(), ec);
    }
    static std::filesystem::path& Dir() {
        static std::filesystem::path dir;
        return dir;
    }
};

// Writes a fixture file (bytes as given) and returns its full name.
inline std::string WriteFixture(const std::string& name, const std::string& content) {
    const std::filesystem::path p = Environment::Dir() / name;
    std::ofstream(p, std::ios::binary) << content;
    return p.string();
}

// Joins lines with LF and ends the last one.
inline std::string Lines(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

struct Result {
    bool ok = false;
    std::uint32_t board = 0;
    int polls = 0;  // of the Escape check
    json state;

    std::vector<json> Objects(const std::string& kind) const {
        std::vector<json> r;
        for (const auto& o : state["objects"])
            if (o["kind"] == kind) r.push_back(o);
        return r;
    }
    const json& Object(std::uint32_t handle) const {
        for (const auto& o : state["objects"])
            if (o["handle"] == handle) return o;
        static const json none;
        return none;
    }
    int Calls(const std::string& name) const {
        const auto& c = state["calls"];
        return c.contains(name) ? c[name].get<int>() : 0;
    }
    int Updates() const { return state["progress"]["updates"].get<int>(); }
    // Log entries of one entry point, in call order.
    std::vector<json> Log(const std::string& name) const {
        std::vector<json> r;
        if (state.contains("log"))
            for (const auto& e : state["log"])
                if (e["name"] == name) r.push_back(e);
        return r;
    }
};

inline json State(bool withLog) { return json::parse(Tamsek().stateJson(withLog)); }

// Imports a file into a board opened under its name.
inline Result ImportFile(const std::string& path, bool withLog = false) {
    Result r;
    r.board = Tamsek().OpenBoard(path.c_str());
    Polls() = 0;
    r.ok = Load::ImportFileIntoPcb(String255(path), String255());
    r.polls = Polls();
    r.state = State(withLog);
    return r;
}

inline Result Import(const std::string& content, bool withLog = false,
                     const std::string& name = "fixture.pcb") {
    return ImportFile(WriteFixture(name, content), withLog);
}

// The stand-in's defaults of a new object of a kind.
inline json Defaults(std::uint8_t kind) {
    const std::uint32_t h = Tamsek().NewObject(kind);
    return json::parse(Tamsek().objectJson(h))["fields"];
}

// Every test starts from a fresh stand-in and ends with no violation recorded.
class ImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        Tamsek().Reset();
        Tamsek().SetUpdateHook(PostEscapeHook);
        EscapeAfter().clear();
        EscapeAtPoll().clear();
        SetEscapePollObserver(CountPoll);
        hostclient::SetExistOverride(hostclient::ExistReal);
        DrainMessages();
    }
    void TearDown() override {
        const json v = State(false)["violations"];
        EXPECT_TRUE(v.empty()) << v.dump(1);
        Tamsek().SetUpdateHook(nullptr);
        SetEscapePollObserver(nullptr);
        EscapeAfter().clear();
        EscapeAtPoll().clear();
        DrainMessages();
    }
};

}  // namespace importharness
