// The host stand-in as a plug-in sees it: exports found by name in the
// executable, and a client object reached only through its method table.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "StackMovement.h"
#include "client/ClientObject.h"
#include "client/HostClient.h"
#include "Variant.h"

namespace {

// In the order a plug-in binds them; spellings exact.
const char* const kClientApiNames[] = {
    "ClientApi_GetCurrentUserID", "ClientApi_QueryEntity", "ClientApi_QueryDocumentEntity",
    "ClientApi_GetDocumentEntityAbsoluteAddress", "ClientApi_GetDocumentOwnerBinder",
    "ClientApi_GetEditorKindByAddress", "ClientApi_CreateIterator", "ClientApi_DestroyIterator",
    "ClientApi_GetFirstEntity", "ClientApi_GetNextEntity", "ClientApi_OpenDocumentEntity",
    "ClientApi_SetAsCurrentDocument", "ClientApi_RunDocumentPropertiesDialog",
    "ClientApi_RepopulateDocumentEntity", "ClientApi_FindChildDocumentInBinder",
    "ClientApi_FindDocumentByNameInSameFolder", "ClientApi_FindDocumentInstanceAlreadyOpen",
    "ClientApi_FindBinderFromAnyDataHandle", "ClientApi_FindEntityByStorageName",
    "ClientApi_FindEntityByDataHandle", "ClientApi_PerformBackupSaveForDocumentEntity",
    "ClientApi_SendCommandToModule", "ClientApi_PerformSaveForDocumentEntity",
    "ClientApi_PerformLoadForDocumentEntity", "ClientAPI_CreateDocumentLoader",
    "ClientApi_DestroyDocumentLoader", "ClientApi_DestroyDocumentLoaderEx",
    "ClientApi_LoadDocument", "ClientApi_ShowDocument", "ClientAPI_AddKeyStrokeDontLaunch",
    "ClientAPI_LaunchCurrentHotkey", "ClientAPI_AddKeyStrokeAndLaunch",
    "ClientAPI_CheckProcessParameters", "ClientAPI_GetClientInterface",
    "ClientAPI_GetPrefAnimatedPanels", "ClientAPI_GetPrefSaveToolsLayout",
    "ClientAPI_GetPrefAutoTransparency", "ClientAPI_GetPrefDynamicAutoTransparency",
    "ClientAPI_GetPrefSuppressStartupScreen", "ClientAPI_GetPrefSuppressProductStartup",
    "ClientAPI_GetPrefTransparencyHighest", "ClientAPI_GetPrefTransparencyLowest",
    "ClientAPI_GetPrefTransparencyForce", "ClientAPI_SetPrefAnimatedPanels",
    "ClientAPI_SetPrefSaveToolsLayout", "ClientAPI_SetPrefAutoTransparency",
    "ClientAPI_SetPrefDynamicAutoTransparency", "ClientAPI_SetPrefSuppressStartupScreen",
    "ClientAPI_SetPrefSuppressProductStartup", "ClientAPI_SetPrefTransparencyHighest",
    "ClientAPI_SetPrefTransparencyLowest", "ClientAPI_SetPrefTransparencyForce",
    "ClientAPI_GetPrefPopupDelay", "ClientAPI_SetPrefPopupDelay", "ClientAPI_GetPrefHideDelay",
    "ClientAPI_SetPrefHideDelay", "ClientAPI_GetPrefAnimationSpeed",
    "ClientAPI_SetPrefAnimationSpeed", "ClientAPI_ShowProductStartup",
    "ClientAPI_HideProductStartup", "ClientAPI_ConvertFileNameToWildCard", "ClientAPI_EraseFile",
    "ClientAPI_ExistSpecific", "ClientAPI_ExtractFileDirFromPath",
    "ClientAPI_ExtractFileExtFromPath", "ClientAPI_ExtractFileNameFromPath",
    "ClientAPI_ExtractWholeFileNameFromPath", "ClientAPI_FilePathInShort",
    "ClientAPI_GetPCharFromFile", "ClientAPI_ForceFileNameExtension", "ClientAPI_GetFileSize",
    "ClientAPI_IsFileReadOnly", "ClientAPI_MakeNewBackUp", "ClientAPI_RemoveModuleFromMemory",
    "ClientAPI_SameFileName", "ClientAPI_SetFileFromPChar",
    "ClientAPI_ConvertFileNameToExeFileName",
};
// Guards the list against a lost comma: two neighbouring string literals would merge into one name
// without an error, and the count would drop to 76.
static_assert(sizeof(kClientApiNames) / sizeof(kClientApiNames[0]) == 77);

using GetClientInterfaceFn = void(__stdcall*)(void** out);
using ExistSpecificFn = BOOL(__stdcall*)(const char* fileName);
using StubFn = std::int32_t(__stdcall*)();

// Looks in the running executable, since a null module name means the program itself. A missing
// name gives null. The step through void* lets Fn be a function pointer type or plain void*.
template <class Fn>
Fn HostEntry(const char* name) {
    return reinterpret_cast<Fn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA(nullptr), name)));
}

// Calls method `slot` of a COM-style object the way foreign code does: through
// the raw table, stdcall, object first.
template <class R, class... A>
R CallSlot(void* object, int slot, A... args) {
    using Fn = R(__stdcall*)(void*, A...);
    // The first word of the object points to its method table, and the slot counts from 0. Neither
    // the slot nor the types are checked: R and A must match the method exactly, or on 32-bit x86
    // the callee removes the wrong number of bytes.
    Fn fn = (*static_cast<Fn**>(object))[slot];
    return fn(object, args...);
}

// The settings and counters in hostclient are global to the process, so each test starts by
// putting them back to known values.
class HostClientTest : public testing::Test {
protected:
    void SetUp() override {
        hostclient::SetHasClient(true);
        hostclient::SetExistOverride(hostclient::ExistReal);
        hostclient::SetHasHelpPopupHandler(true);
        hostclient::ResetHelpAliases();
        hostclient::ResetCounters();
    }
    // Repeats the reset after the test, so a setting left behind by a failed ASSERT does not reach
    // tests outside this fixture.
    void TearDown() override { SetUp(); }
};

TEST_F(HostClientTest, ExportsEveryClientApiNameUndecorated) {
    for (const char* name : kClientApiNames)
        EXPECT_NE(HostEntry<FARPROC>(name), nullptr) << name;
    // A wrongly cased spelling is not what a plug-in asks for.
    EXPECT_EQ(HostEntry<FARPROC>("ClientAPI_GetCurrentUserID"), nullptr);
    // Stubs answer 0.
    EXPECT_EQ(HostEntry<StubFn>("ClientApi_GetCurrentUserID")(), 0);
    EXPECT_EQ(HostEntry<StubFn>("ClientAPI_ConvertFileNameToExeFileName")(), 0);
}

// The entries that take an argument remove it, as a plug-in's stdcall call expects;
// the stubs take none.
TEST_F(HostClientTest, EntriesRemoveTheArgumentsTheyTake) {
    CORVEL_I686_ONLY("x86_64 has no callee-removed arguments");
    static const char kNoFile[] = "";
    void* client = nullptr;
    const struct {
        const char* name;
        std::vector<std::uintptr_t> args;
        // Bytes by which the stack pointer is off after the call. 0 means the callee removed
        // exactly what was pushed; one 4-byte argument left behind gives -4.
        std::ptrdiff_t movement;
    } cases[] = {
        {"ClientAPI_ExistSpecific", {reinterpret_cast<std::uintptr_t>(kNoFile)}, 0},
        {"ClientAPI_GetClientInterface", {reinterpret_cast<std::uintptr_t>(&client)}, 0},
        {"ClientApi_GetCurrentUserID", {}, 0},
        // The measure itself: a stub handed one argument leaves it behind.
        {"ClientAPI_ConvertFileNameToExeFileName", {reinterpret_cast<std::uintptr_t>(kNoFile)}, -4},
    };
    // The entries are really called here, so the GetClientInterface row also fills client and
    // takes a reference.
    for (const auto& c : cases)
        EXPECT_EQ(stackcheck::StackMovement(HostEntry<void*>(c.name), c.args), c.movement) << c.name;
    ASSERT_NE(client, nullptr);
    // Without this the client would keep one reference too many for the rest of the process.
    CallSlot<ULONG>(client, 2);  // Release the reference the call handed out
}

TEST_F(HostClientTest, ExportsNoStdcallDecoratedName) {
    CORVEL_I686_ONLY("x86_64 has no stdcall name decoration");
    // On 32-bit x86 a stdcall name carries the size of its arguments; one pointer is 4 bytes,
    // hence the @4.
    EXPECT_EQ(HostEntry<FARPROC>("ClientAPI_ExistSpecific@4"), nullptr);
}

TEST_F(HostClientTest, ExistSpecificAsksTheFileSystemUnlessOverridden) {
    char dir[MAX_PATH], file[MAX_PATH];
    ASSERT_NE(GetTempPathA(MAX_PATH, dir), 0u);
    ASSERT_NE(GetTempFileNameA(dir, "hc", 0, file), 0u);  // creates the file
    // Derived from the file name just created, so the folder exists and only the file itself is
    // absent.
    std::string missing = std::string(file) + ".missing";
    auto exist = HostEntry<ExistSpecificFn>("ClientAPI_ExistSpecific");
    ASSERT_NE(exist, nullptr);

    // The name pointers refer to the local buffers above, which must stay unchanged while the
    // table is in use.
    struct Case {
        int mode;
        const char* name;
        bool expected;
    };
    // The overrides are paired with the opposite truth: Never with a file that exists, Always with
    // one that does not. An override that was ignored would give the wrong answer.
    const Case cases[] = {
        {hostclient::ExistReal, file, true},
        {hostclient::ExistReal, missing.c_str(), false},
        {hostclient::ExistReal, dir, false},  // a folder is not a file
        {hostclient::ExistReal, "", false},
        {hostclient::ExistNever, file, false},
        {hostclient::ExistAlways, missing.c_str(), true},
    };
    int calls = 0;
    for (const Case& c : cases) {
        hostclient::SetExistOverride(c.mode);
        // Compared with FALSE because any non-zero BOOL counts as true.
        EXPECT_EQ(exist(c.name) != FALSE, c.expected) << c.mode << " " << c.name;
        // Overridden calls are counted and their names recorded too, so the override replaces only
        // the answer.
        EXPECT_EQ(hostclient::ExistCalls(), ++calls);
        EXPECT_EQ(hostclient::LastExistName(), c.name);
    }
    // Reached even when a row fails, as the loop uses EXPECT only.
    DeleteFileA(file);
}

TEST_F(HostClientTest, GetClientInterfaceHandsOutACountedReference) {
    auto get = HostEntry<GetClientInterfaceFn>("ClientAPI_GetClientInterface");
    ASSERT_NE(get, nullptr);
    long before = hostclient::RefCount();
    void* client = nullptr;
    get(&client);
    EXPECT_EQ(client, hostclient::ClientObject());
    EXPECT_EQ(hostclient::RefCount(), before + 1);
    // Release returns the count that is left, so the reference handed out brings it back to the
    // starting value.
    EXPECT_EQ(CallSlot<ULONG>(client, 2), static_cast<ULONG>(before));  // Release
    EXPECT_EQ(hostclient::RefCount(), before);

    hostclient::SetHasClient(false);
    // A recognisable marker. With no client the export must not write to the variable at all, not
    // even a null, so callers have to initialise it themselves.
    void* untouched = reinterpret_cast<void*>(0x1234);
    get(&untouched);
    EXPECT_EQ(untouched, reinterpret_cast<void*>(0x1234));
    EXPECT_EQ(hostclient::RefCount(), before);
}

TEST_F(HostClientTest, QueryInterfaceAnswersOnlyItsTwoIdentifiers) {
    void* client = hostclient::ClientObject();
    long before = hostclient::RefCount();
    // This is the standard identifier of COM's IUnknown, which every COM object must answer. The
    // next one is made up and must be refused.
    const GUID unknown = {0, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
    const GUID other = {0x12345678, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
    for (const GUID* iid : {&unknown, &hostclient::IID_IClient}) {
        void* out = nullptr;
        EXPECT_EQ(CallSlot<HRESULT>(client, 0, iid, &out), S_OK);
        EXPECT_EQ(out, client);
        EXPECT_EQ(hostclient::RefCount(), before + 1);
        // Gives back the reference from the successful query, so the second pass starts from the
        // same count.
        CallSlot<ULONG>(client, 2);
    }
    // Starts non-null to prove that a refused query sets the result to null.
    void* out = client;
    EXPECT_EQ(CallSlot<HRESULT>(client, 0, &other, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(hostclient::RefCount(), before);
}

TEST_F(HostClientTest, WindowsAreHiddenTopLevelWindowsAtTheirSlots) {
    void* client = hostclient::ClientObject();
    HWND main = CallSlot<HWND>(client, 15);
    HWND helpOwner = CallSlot<HWND>(client, 9);
    for (HWND w : {main, helpOwner}) {
        ASSERT_TRUE(IsWindow(w));
        EXPECT_FALSE(IsWindowVisible(w));
        // GA_PARENT gives the desktop for a top-level window, whereas a child window would give
        // its real parent.
        EXPECT_EQ(GetAncestor(w, GA_PARENT), GetDesktopWindow());
    }
    EXPECT_EQ(main, hostclient::MainWindow());
    EXPECT_EQ(helpOwner, hostclient::HelpOwnerWindow());
    EXPECT_NE(main, helpOwner);  // so a call at the wrong slot shows
}

TEST_F(HostClientTest, HelpPopupHandlerComesBackThroughTheResultVariable) {
    void* client = hostclient::ClientObject();
    long before = hostclient::HelpPopupHandlerRefCount();
    void* handler = nullptr;
    // The index is passed as std::int32_t because CallSlot builds the method's signature from the
    // argument types. The handler returns through the address of the variable, not as a return
    // value.
    CallSlot<void>(client, 17, std::int32_t{-1}, "", &handler);
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(hostclient::LastHelpPopupHandlerIndex(), -1);
    EXPECT_EQ(hostclient::LastHelpPopupHandlerName(), "");
    EXPECT_EQ(hostclient::HelpPopupHandlerRefCount(), before + 1);
    // The handler is an object with its own method table; two calls let the counter show that each
    // one arrives.
    CallSlot<std::int32_t>(handler, 12);
    CallSlot<std::int32_t>(handler, 12);
    EXPECT_EQ(hostclient::HelpPopupCalls(), 2);

    // A reference already in the variable is released before it is overwritten.
    CallSlot<void>(client, 17, std::int32_t{-1}, "", &handler);
    // Still one above the start: the old reference was dropped and a new one taken. Overwriting
    // without a release would give before + 2.
    EXPECT_EQ(hostclient::HelpPopupHandlerRefCount(), before + 1);
    CallSlot<ULONG>(handler, 2);
    EXPECT_EQ(hostclient::HelpPopupHandlerRefCount(), before);
}

TEST_F(HostClientTest, WithoutAPopupHandlerTheResultVariableStaysEmpty) {
    void* client = hostclient::ClientObject();
    hostclient::SetHasHelpPopupHandler(false);
    // Must be null before the call, because the method releases whatever reference it finds in the
    // variable.
    void* handler = nullptr;
    CallSlot<void>(client, 17, std::int32_t{-1}, "", &handler);
    hostclient::SetHasHelpPopupHandler(true);
    EXPECT_EQ(handler, nullptr);
}

TEST_F(HostClientTest, HelpAliasModuleLooksUpTheAliasTable) {
    void* client = hostclient::ClientObject();
    struct Case {
        const char* alias;
        const char* module;
    };
    // The first two rows show that case is ignored. An unknown or empty alias gives an empty
    // string and not null, so a caller can read the result without a check.
    const Case cases[] = {
        {"PCB", "PCB.dll"},
        {"pcb", "PCB.dll"},
        {"Shared:Colours", "System\\Shared.dll"},
        {"Unknown", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        const char* m = CallSlot<const char*>(client, 39, c.alias);
        ASSERT_NE(m, nullptr) << c.alias;
        EXPECT_STREQ(m, c.module) << c.alias;
    }
    // The cast gives the argument the type const char*; a bare nullptr would make CallSlot deduce
    // a different parameter type.
    EXPECT_STREQ(CallSlot<const char*>(client, 39, static_cast<const char*>(nullptr)), "");
}

TEST_F(HostClientTest, HelpAliasTableCanBeChangedAndReset) {
    void* client = hostclient::ClientObject();
    hostclient::SetHelpAlias("Srv:Topic", "Plugins\\Srv.dll");
    // Differs only in case from the built-in "PCB", so it must replace that entry instead of
    // adding a second one.
    hostclient::SetHelpAlias("pcb", "Other.dll");
    EXPECT_STREQ(CallSlot<const char*>(client, 39, "srv:topic"), "Plugins\\Srv.dll");
    EXPECT_STREQ(CallSlot<const char*>(client, 39, "PCB"), "Other.dll");
    hostclient::ResetHelpAliases();
    // The reset removes added entries as well as restoring changed ones.
    EXPECT_STREQ(CallSlot<const char*>(client, 39, "Srv:Topic"), "");
    EXPECT_STREQ(CallSlot<const char*>(client, 39, "PCB"), "PCB.dll");
    // Counts the four lookups above; changing or resetting the table neither adds to the counter
    // nor clears it.
    EXPECT_EQ(hostclient::HelpAliasCalls(), 4);
}

}  // namespace
