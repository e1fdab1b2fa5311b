// Writing code bytes: the jump, the saved bytes, page protection, and calling the original
// routine from its replacement, also when the patch cannot be lifted.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "FailingCodeWrites.h"
#include "dialogs/Rt_formsPatches.h"

using Rt_forms::TCodePatch;

namespace {

// Routines to patch: out of line, never folded or inlined, and longer than the jump.
extern "C" __attribute__((noinline, noipa)) int PatchTarget(int x) {
    // volatile makes the routine load and multiply at run time. For 5 the result is 5 * 3 + 1 =
    // 16, while the replacement gives -5, so one call shows which code ran.
    volatile int k = 3;
    return x * k + 1;
}
__attribute__((noinline, noipa)) int PatchReplacement(int x) { return -x; }

// Calls always go through the routine's first bytes.
int (*volatile CallTarget)(int) = PatchTarget;

void* Code(int (*fn)(int)) { return reinterpret_cast<void*>(fn); }

// Windows keeps protection by page, so this is the protection of the whole page that holds p.
DWORD ProtectionOf(const void* p) {
    MEMORY_BASIC_INFORMATION info{};
    VirtualQuery(p, &info, sizeof info);
    return info.Protect;
}

// Patches real code of the test program, so the first PatchSize bytes are saved before each test
// and written back after it. A test that stops half-way thus doesn't leave a jump for the next
// one.
class CodePatchTest : public testing::Test {
protected:
    void SetUp() override { std::memcpy(original, Code(PatchTarget), sizeof original); }
    void TearDown() override {
        // Leave the routine as it was whatever a test did.
        Rt_forms::WriteCode(Code(PatchTarget), original, sizeof original);
    }
    std::uint8_t original[Rt_forms::PatchSize]{};
};

// The processor adds the displacement to the address after the five-byte jump, so it is to - (from
// + 5). From 0x1000 to 0x2000 that is 0x2000 - 0x1005 = 0xFFB; backwards it is 0x1000 - 0x2005 =
// -0x1005. A jump to itself is -5.
TEST(JumpDisplacement, IsTheDistanceFromTheEndOfTheJump) {
    struct Case {
        std::uintptr_t from, to;
        std::int32_t displacement;
    };
    const Case cases[] = {
        {0x1000, 0x2000, 0xFFB},
        {0x2000, 0x1000, -0x1005},
        {0x1000, 0x1005, 0},
        {0x1000, 0x1000, -5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rt_forms::JumpDisplacement(reinterpret_cast<void*>(c.from),
                                             reinterpret_cast<void*>(c.to)),
                  c.displacement)
            << std::hex << c.from << " -> " << c.to;
}

// Follows one patch through its life: original result, jump in place, replacement result, bytes
// put back. The page protection is compared after both writes, since writing code needs it changed
// for a moment.
TEST_F(CodePatchTest, InstallSendsCallsToTheReplacementAndRestorePutsTheBytesBack) {
    ASSERT_EQ(CallTarget(5), 16);
    DWORD protection = ProtectionOf(Code(PatchTarget));
    TCodePatch patch;
    Rt_forms::InstallCodePatch(Code(PatchTarget), Code(PatchReplacement), patch);
    ASSERT_EQ(patch.Address, Code(PatchTarget));
    EXPECT_EQ(0, std::memcmp(patch.SavedBytes, original, sizeof original));

    const std::uint8_t* bytes = static_cast<const std::uint8_t*>(Code(PatchTarget));
    // 0xE9 is the opcode of the near relative jump; the four bytes after it are the signed
    // displacement.
    EXPECT_EQ(bytes[0], 0xE9);
    std::int32_t displacement;
    // Copied with memcpy because the displacement starts at an odd offset in the code and isn't an
    // aligned integer object.
    std::memcpy(&displacement, bytes + 1, sizeof displacement);
    EXPECT_EQ(displacement, Rt_forms::JumpDisplacement(Code(PatchTarget), Code(PatchReplacement)));
    EXPECT_EQ(CallTarget(5), -5);
    EXPECT_EQ(ProtectionOf(Code(PatchTarget)), protection);

    EXPECT_TRUE(Rt_forms::RestoreCodePatch(patch));
    EXPECT_EQ(patch.Address, Code(PatchTarget));  // the record keeps its address
    EXPECT_EQ(0, std::memcmp(Code(PatchTarget), original, sizeof original));
    EXPECT_EQ(CallTarget(5), 16);
    EXPECT_EQ(ProtectionOf(Code(PatchTarget)), protection);
}

TEST_F(CodePatchTest, RestoreOfAnEmptyRecordWritesNothing) {
    TCodePatch empty;
    // Filled with a recognisable value, so that these bytes would stand out if they were written
    // over the routine.
    std::memset(empty.SavedBytes, 0xCC, sizeof empty.SavedBytes);
    EXPECT_FALSE(Rt_forms::RestoreCodePatch(empty));
    EXPECT_EQ(0, std::memcmp(Code(PatchTarget), original, sizeof original));
}

// The seven bytes start at offset 4089 and end at 4095, the last byte of the page. A write that
// touched one byte more would run into memory this test did not allocate.
TEST(WriteCode, WritesAReadOnlyPageAndRestoresItsProtection) {
    void* page = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READONLY);
    ASSERT_NE(page, nullptr);
    const std::uint8_t data[] = {1, 2, 3, 4, 5, 6, 7};
    std::uint8_t* end = static_cast<std::uint8_t*>(page) + 4096 - sizeof data;  // up to the page's end
    EXPECT_TRUE(Rt_forms::WriteCode(end, data, sizeof data));
    EXPECT_EQ(0, std::memcmp(end, data, sizeof data));
    EXPECT_EQ(ProtectionOf(page), static_cast<DWORD>(PAGE_READONLY));
    VirtualFree(page, 0, MEM_RELEASE);
}

TEST(WriteCode, FailsOnMemoryThatIsNotThere) {
    // One byte past the committed page is not there either.
    void* page = VirtualAlloc(nullptr, 8192, MEM_RESERVE, PAGE_NOACCESS);
    // Two pages are reserved but only the first is committed. Two bytes from offset 4095 therefore
    // need byte 4096, which has no memory behind it, and the whole write has to report failure.
    ASSERT_NE(page, nullptr);
    ASSERT_NE(VirtualAlloc(page, 4096, MEM_COMMIT, PAGE_READWRITE), nullptr);
    const std::uint8_t two[2] = {7, 7};
    EXPECT_FALSE(Rt_forms::WriteCode(static_cast<std::uint8_t*>(page) + 4095, two, sizeof two));
    VirtualFree(page, 0, MEM_RELEASE);

    void* reserved = VirtualAlloc(nullptr, 4096, MEM_RESERVE, PAGE_NOACCESS);
    ASSERT_NE(reserved, nullptr);
    const std::uint8_t data[5] = {0xE9, 0, 0, 0, 0};
    // Address space that is only reserved, and a null address, have to give false and not a fault.
    EXPECT_FALSE(Rt_forms::WriteCode(reserved, data, sizeof data));
    EXPECT_FALSE(Rt_forms::WriteCode(nullptr, data, sizeof data));
    VirtualFree(reserved, 0, MEM_RELEASE);
}

// The displacement is a signed 32-bit number, which reaches about 2 GiB either way. In a 32-bit
// process address arithmetic wraps, so every target can be reached and the case can't arise.
TEST(InstallCodePatch, RefusesAJumpThatDoesNotReach) {
    if (sizeof(void*) == 4) GTEST_SKIP() << "every address is in reach of a 32-bit jump";
    auto* page = static_cast<std::uint8_t*>(
        VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
    ASSERT_NE(page, nullptr);
    // A known filler, so the loop at the end can see whether any byte was written.
    std::memset(page, 0x90, 16);
    const void* distant = page + 0x180000000LL;  // 6 GiB away: never jumped to
    EXPECT_FALSE(Rt_forms::JumpReaches(page, distant));
    TCodePatch patch;
    // Set beforehand so that the null found afterwards is the work of InstallCodePatch: a refused
    // patch must leave a record that is marked as not installed.
    patch.Address = page;
    Rt_forms::InstallCodePatch(page, distant, patch);
    EXPECT_EQ(patch.Address, nullptr);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(page[i], 0x90) << i;
    VirtualFree(page, 0, MEM_RELEASE);
}

// A replacement that calls what it replaces, through the patch.
TCodePatch ThroughPatch;
// Makes the replacement throw after the original has run and while the patch is still lifted, the
// moment when forgetting to put it back would go unnoticed.
bool ThrowInReplacement = false;
// CallThroughPatch lifts the patch, runs the lambda and puts the patch back. The lambda calls
// PatchTarget by its usual address, which works only because the jump is gone for that time. The
// added 1000 shows that the result passed through here.
__attribute__((noinline, noipa)) int CallingReplacement(int x) {
    return Rt_forms::CallThroughPatch(ThroughPatch, Code(CallingReplacement), [&] {
        // While the patch is lifted, the routine runs unpatched.
        int r = CallTarget(x);
        if (ThrowInReplacement) throw std::runtime_error("from the original");
        return r + 1000;
    });
}

TEST_F(CodePatchTest, CallingThroughThePatchLiftsItAndPutsItBack) {
    Rt_forms::InstallCodePatch(Code(PatchTarget), Code(CallingReplacement), ThroughPatch);
    ASSERT_EQ(ThroughPatch.Address, Code(PatchTarget));
    std::uint8_t patched[Rt_forms::PatchSize];
    // The patched bytes are kept to check that the very same jump is back after each call.
    std::memcpy(patched, Code(PatchTarget), sizeof patched);

    ThrowInReplacement = false;
    // 5 gives 16 in the original, and the replacement makes it 1016.
    EXPECT_EQ(CallTarget(5), 1016);
    EXPECT_EQ(0, std::memcmp(Code(PatchTarget), patched, sizeof patched));
    EXPECT_EQ(ThroughPatch.Address, Code(PatchTarget));

    ThrowInReplacement = true;
    // The exception has to pass through to the caller, and the patch has to be back in place all
    // the same. The call with 2 proves it: 2 * 3 + 1 = 7, plus 1000.
    EXPECT_THROW(CallTarget(5), std::runtime_error);
    ThrowInReplacement = false;
    EXPECT_EQ(0, std::memcmp(Code(PatchTarget), patched, sizeof patched));
    EXPECT_EQ(CallTarget(2), 1007);

    Rt_forms::RestoreCodePatch(ThroughPatch);
    EXPECT_EQ(0, std::memcmp(Code(PatchTarget), original, sizeof original));
}

// If the jump can't be taken out, calling the original would land in the replacement again and
// recurse until the stack is used up. CallThroughPatch has to skip the lambda and return the
// default value of its result type.
TEST_F(CodePatchTest, AReplacementThatCannotLiftThePatchDoesNotCallItself) {
    Rt_forms::InstallCodePatch(Code(PatchTarget), Code(CallingReplacement), ThroughPatch);
    ASSERT_EQ(ThroughPatch.Address, Code(PatchTarget));
    std::uint8_t patched[Rt_forms::PatchSize];
    std::memcpy(patched, Code(PatchTarget), sizeof patched);
    {
        // Code writes fail while this object lives; the inner block ends it before the checks that
        // need writing to work again.
        testsupport::FailingCodeWrites failing;
        EXPECT_FALSE(Rt_forms::RestoreCodePatch(ThroughPatch));
        // The routine would only jump back into the replacement: not called, the empty result.
        EXPECT_EQ(CallTarget(5), 0);
        EXPECT_EQ(ThroughPatch.Address, Code(PatchTarget));
        EXPECT_EQ(0, std::memcmp(Code(PatchTarget), patched, sizeof patched));
    }
    EXPECT_EQ(CallTarget(5), 1016) << "called through once writes work";
    EXPECT_TRUE(Rt_forms::RestoreCodePatch(ThroughPatch));
    EXPECT_EQ(0, std::memcmp(Code(PatchTarget), original, sizeof original));
}

}  // namespace
