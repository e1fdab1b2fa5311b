// The module state that load creates and unload frees, followed through the
// program's allocator: a pointer that reads as null after unload proves nothing
// about the memory it held.
#include <gtest/gtest.h>

#include "AllocationSeam.h"
#include "Modules.h"
#include "client/Rt_Param.h"
#include "client/Rt_Util.h"

TEST(ModuleMemory, UnloadFreesWhatLoadAllocated) {
    allocseam::Recording Allocations;
    Modules::InitializeAll();
    const void* const List = Rt_Param::ParameterList;
    const void* const Buffer = Rt_Param::ParameterBuffer;
    const void* const WildCard = Rt_Util::WildCard;
    EXPECT_TRUE(Allocations.Live(List));
    EXPECT_EQ(Allocations.SizeOf(Buffer), Rt_Param::ParameterBufferSize);
    EXPECT_TRUE(Allocations.Live(WildCard));

    Modules::FinalizeAll();
    EXPECT_FALSE(Allocations.Live(List)) << "ParameterList";
    EXPECT_FALSE(Allocations.Live(Buffer)) << "ParameterBuffer";
    EXPECT_FALSE(Allocations.Live(WildCard)) << "WildCard";
    // Nor does anything else that load made stay behind.
    EXPECT_EQ(Allocations.LiveCount(), 0u);
    EXPECT_FALSE(Allocations.Overflowed());

    // A second load makes them afresh.
    Modules::InitializeAll();
    EXPECT_TRUE(Allocations.Live(Rt_Param::ParameterList));
    EXPECT_TRUE(Allocations.Live(Rt_Param::ParameterBuffer));
    EXPECT_TRUE(Allocations.Live(Rt_Util::WildCard));
    Modules::FinalizeAll();
    EXPECT_EQ(Allocations.LiveCount(), 0u);
}
