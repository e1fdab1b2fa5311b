// Loading and unloading Corvel.dll in a host process, over and over: every load
// initializes the modules and every unload frees what they made.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>

#include "HostClient.h"
#include "tamsek/TamsekControl.h"

namespace {

// Committed private memory of the process, summed over its address space (the
// memory counters of the process API are not filled in everywhere).
SIZE_T PrivateBytes() {
    SIZE_T total = 0;
    MEMORY_BASIC_INFORMATION mbi;
    for (char* p = nullptr; VirtualQuery(p, &mbi, sizeof(mbi)) == sizeof(mbi);) {
        if (mbi.State == MEM_COMMIT && mbi.Type == MEM_PRIVATE) total += mbi.RegionSize;
        char* next = static_cast<char*>(mbi.BaseAddress) + mbi.RegionSize;
        if (next <= p) break;
        p = next;
    }
    return total;
}

// Growth of committed memory per load and unload of the DLL, after a warm-up. Every
// load has msimg32.dll in the process (the gradient helpers hold it) when
// withMsimg32, and every unload lets it go again.
double GrowthPerLoad(const char* dll, bool withMsimg32) {
    constexpr int Loads = 100;
    auto cycle = [dll, withMsimg32] {
        EXPECT_EQ(GetModuleHandleA("msimg32.dll"), nullptr);
        HMODULE m = LoadLibraryA(dll);
        EXPECT_NE(m, nullptr) << dll;
        EXPECT_EQ(GetModuleHandleA("msimg32.dll") != nullptr, withMsimg32) << dll;
        EXPECT_TRUE(FreeLibrary(m));
        EXPECT_EQ(GetModuleHandleA(dll), nullptr) << dll;
    };
    for (int i = 0; i < 5; ++i) cycle();
    const SIZE_T before = PrivateBytes();
    for (int i = 0; i < Loads; ++i) cycle();
    return (static_cast<double>(PrivateBytes()) - static_cast<double>(before)) / Loads;
}

}  // namespace

TEST(Lifecycle, RepeatedLoadsLeaveNoModuleStateBehind) {
    TamsekControl tamsek;  // the editor library is in the process, as in the host
    ASSERT_TRUE(tamsek.loaded());
    const long refs = hostclient::RefCount();

    // The static run-time leaves a little behind on every unload whatever the DLL does;
    // the plug-in's own state (a 64000-byte buffer, a screen-sized drawing buffer, lists,
    // tables and mirrors) must add nothing to that.
    ASSERT_EQ(GetModuleHandleA("msimg32.dll"), nullptr) << "something else holds msimg32 in this process";
    const double baseline = GrowthPerLoad("lifecycle_baseline.dll", false);
    const double plugin = GrowthPerLoad("Corvel.dll", true);
    EXPECT_LT(plugin, baseline + 16 * 1024) << "baseline " << baseline << " bytes per load, plug-in " << plugin;
    // The client object is borrowed, never kept with a reference.
    EXPECT_EQ(hostclient::RefCount(), refs);
}
