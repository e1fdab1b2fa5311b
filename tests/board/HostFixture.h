// Test host: loads the editor stand-in before the binding runs, and checks after
// every test that the stand-in saw no misuse. A run filtered to the NoLibrary
// suite leaves the stand-in unloaded, so the binding finds no library.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "pcb/PCBProcs.h"
#include "tamsek/TamsekControl.h"

namespace testhost {

using nlohmann::json;

inline TamsekControl*& ControlSlot() {
    static TamsekControl* Control = nullptr;
    return Control;
}

inline TamsekControl& Tamsek() { return *ControlSlot(); }

inline bool LibraryLoaded() { return ControlSlot() && ControlSlot()->loaded(); }

class HostEnvironment : public testing::Environment {
public:
    void SetUp() override {
        const std::string Filter = GTEST_FLAG_GET(filter);
        if (Filter.rfind("NoLibrary", 0) != 0) ControlSlot() = new TamsekControl;
        PCBProcs::InitializePCBProcs();
    }
    void TearDown() override { PCBProcs::FinalizePCBProcs(); }
};

inline json State(bool WithLog = true) { return json::parse(Tamsek().stateJson(WithLog)); }

inline json Fields(PcbHandle Handle) { return json::parse(Tamsek().objectJson(Handle))["fields"]; }

// Names of the logged calls, in order.
inline std::vector<std::string> CallNames(const json& S) {
    std::vector<std::string> Names;
    for (const auto& Entry : S["log"]) Names.push_back(Entry["name"].get<std::string>());
    return Names;
}

inline int Calls(const json& S, const std::string& Name) {
    return S["calls"].contains(Name) ? S["calls"][Name].get<int>() : 0;
}

// Bytes as the stand-in shows opaque blocks: lower-case hex.
inline std::string Hex(const std::uint8_t* Bytes, std::size_t N) {
    static const char* Digits = "0123456789abcdef";
    std::string S;
    for (std::size_t I = 0; I < N; ++I) {
        S += Digits[Bytes[I] >> 4];
        S += Digits[Bytes[I] & 15];
    }
    return S;
}

inline void Set(PcbHandle Handle, const std::string& Path, const json& Value) {
    ASSERT_EQ(Tamsek().SetField(Handle, Path.c_str(), Value.dump().c_str()), 0)
        << "stand-in refused " << Path << " = " << Value.dump();
}

inline void ExpectNoViolations() {
    const json S = State(false);
    EXPECT_TRUE(S["violations"].empty()) << S["violations"].dump(1);
}

// Empties the call log (which also empties the violations, so those are checked first).
inline void ClearLog() {
    ExpectNoViolations();
    Tamsek().ClearLog();
}

// Starts the stand-in afresh (after checking what the last round did).
inline void Restart() {
    ExpectNoViolations();
    Tamsek().Reset();
}

// Every test starts from a fresh stand-in and ends without violations.
class HostTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(LibraryLoaded()) << "Tamsek.dll stand-in not loaded";
        Tamsek().Reset();
    }
    void TearDown() override {
        if (LibraryLoaded()) ExpectNoViolations();
    }
};

}  // namespace testhost
