// The client-API binding, the client object holder and the module state of the
// client interface, in a test program that is itself the host process.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "HostClient.h"
#include "Modules.h"
#include "client/ClientApi.h"
#include "client/ClientMessageBox.h"
#include "client/RT_ClientServerInterface.h"
#include "client/Rt_Param.h"
#include "client/Rt_Util.h"
#include "skin/GlobalBuffer.h"

namespace {

// The plug-in's modules run once for the whole program, as in the host.
class ClientEnvironment : public testing::Environment {
public:
    // The count is taken before the modules load, so later tests can tell whether loading kept a
    // reference to the client.
    void SetUp() override {
        refsBeforeLoad = hostclient::RefCount();
        Modules::InitializeAll();
    }
    void TearDown() override { Modules::FinalizeAll(); }
    static long refsBeforeLoad;
};
long ClientEnvironment::refsBeforeLoad = 0;

// Runs during static initialisation, so the environment is registered before main starts the
// tests. GoogleTest takes ownership of the object and deletes it.
const auto* const Env = testing::AddGlobalTestEnvironment(new ClientEnvironment);

// Restores one bound entry when it leaves scope.
class EntrySwap {
public:
    // The old entry is saved in the initialiser list, before the body overwrites it. A null
    // replacement makes the entry look unbound.
    EntrySwap(std::size_t index, void* replacement) : index_(index), saved_(ClientApi::ClientApiEntries[index]) {
        ClientApi::ClientApiEntries[index] = replacement;
    }
    ~EntrySwap() { ClientApi::ClientApiEntries[index_] = saved_; }

private:
    std::size_t index_;
    void* saved_;
};

// Position of ClientAPI_ExistSpecific in the name table; NamesKeepTheirMixedPrefixes checks the
// same index.
constexpr std::size_t ExistSpecificIndex = 62;

// What the probe was handed, copied during the call: the text belongs to the caller
// and is gone once the call has returned.
bool ProbeGotNull = false;
// Starts as "unset" so that a probe that was not called can be told from one that received an
// empty text.
std::string ProbeText = "unset";
int ProbeCalls = 0;
// Put in place of the host's export to see the raw argument. Its answer, 0x1100, is non-zero as an
// int but has a low byte of 0, so a caller that tests the whole int would wrongly read True.
int __stdcall ExistProbe(const char* name) {
    ++ProbeCalls;
    ProbeGotNull = name == nullptr;
    ProbeText = name ? name : "";
    return 0x1100;  // only the low byte counts: False
}

}  // namespace

// Names and entries run in parallel: entry i must be the address the host exports under name i.
// The test program plays the host, so the exports are looked up in the executable itself.
TEST(ClientApiBinding, EveryEntryIsTheHostsExportOfItsName) {
    HMODULE host = GetModuleHandleA(nullptr);
    ASSERT_EQ(ClientApi::ClientApiModule, static_cast<void*>(host));
    // The null check stands apart because two failed lookups would also compare equal.
    for (std::size_t i = 0; i < ClientApi::ClientApiNameCount; ++i) {
        void* exported = reinterpret_cast<void*>(GetProcAddress(host, ClientApi::ClientApiNames[i]));
        EXPECT_NE(exported, nullptr) << ClientApi::ClientApiNames[i];
        EXPECT_EQ(ClientApi::ClientApiEntries[i], exported) << ClientApi::ClientApiNames[i];
    }
    // A repeated bind stores the same values.
    ClientApi::BindClientApi();
    for (std::size_t i = 0; i < ClientApi::ClientApiNameCount; ++i)
        EXPECT_EQ(ClientApi::ClientApiEntries[i],
                  reinterpret_cast<void*>(GetProcAddress(host, ClientApi::ClientApiNames[i])));
}

// GetProcAddress compares names with their case, so "ClientApi_" and "ClientAPI_" are different
// exports and evening out the spelling would leave entries unbound. The indexes checked here are
// also the ones other tests use to swap an entry.
TEST(ClientApiBinding, NamesKeepTheirMixedPrefixes) {
    EXPECT_STREQ(ClientApi::ClientApiNames[0], "ClientApi_GetCurrentUserID");
    EXPECT_STREQ(ClientApi::ClientApiNames[24], "ClientAPI_CreateDocumentLoader");
    EXPECT_STREQ(ClientApi::ClientApiNames[33], "ClientAPI_GetClientInterface");
    EXPECT_STREQ(ClientApi::ClientApiNames[62], "ClientAPI_ExistSpecific");
    EXPECT_STREQ(ClientApi::ClientApiNames[76], "ClientAPI_ConvertFileNameToExeFileName");
}

TEST(ClientApiBinding, HostModuleIsTheExecutable) {
    EXPECT_EQ(Rt_Util::GetHostModuleHandle(), static_cast<void*>(GetModuleHandleA(nullptr)));
}

// The same name is asked about twice with opposite forced answers, so the result has to come from
// the host and not from the disk.
TEST(ClientFileExists, AsksTheHostWithTheName) {
    hostclient::ResetCounters();
    hostclient::SetExistOverride(hostclient::ExistAlways);
    EXPECT_TRUE(ClientApi::ClientFileExists("C:\\boards\\a.pcb"));
    EXPECT_EQ(hostclient::ExistCalls(), 1);
    EXPECT_EQ(hostclient::LastExistName(), "C:\\boards\\a.pcb");
    hostclient::SetExistOverride(hostclient::ExistNever);
    EXPECT_FALSE(ClientApi::ClientFileExists("C:\\boards\\a.pcb"));
    // The override belongs to the host side and outlives the test, so the real lookup is put back
    // for the tests that follow.
    hostclient::SetExistOverride(hostclient::ExistReal);
}

// An empty string might reach the host as a null pointer; the probe tells the two apart.
TEST(ClientFileExists, EmptyNameIsAnEmptyTextNotANullPointer) {
    EntrySwap swap(ExistSpecificIndex, reinterpret_cast<void*>(&ExistProbe));
    ProbeCalls = 0;
    EXPECT_FALSE(ClientApi::ClientFileExists(""));
    // Checked first and fatally, because the two values below mean something only if the probe ran
    // in this test.
    ASSERT_EQ(ProbeCalls, 1);
    EXPECT_FALSE(ProbeGotNull);
    EXPECT_EQ(ProbeText, "");
}

TEST(ClientFileExists, OnlyTheLowByteOfTheAnswerCounts) {
    EntrySwap swap(ExistSpecificIndex, reinterpret_cast<void*>(&ExistProbe));
    EXPECT_FALSE(ClientApi::ClientFileExists("x"));
}

// The override would answer True if the host were asked, so False together with a call count of
// zero shows that the null entry was noticed before any call.
TEST(ClientFileExists, MissingEntryAnswersFalseWithoutACall) {
    EntrySwap swap(ExistSpecificIndex, nullptr);
    hostclient::ResetCounters();
    hostclient::SetExistOverride(hostclient::ExistAlways);
    EXPECT_FALSE(ClientApi::ClientFileExists("C:\\boards\\a.pcb"));
    EXPECT_EQ(hostclient::ExistCalls(), 0);
    hostclient::SetExistOverride(hostclient::ExistReal);
}

// ClientObject is a plain pointer: after loading, the count equals the one taken before it. Code
// that keeps the client for itself has to go through GetClient, which counts.
TEST(ClientObject, HeldWithoutAReferenceOfItsOwn) {
    ASSERT_EQ(static_cast<void*>(RT_ClientServerInterface::ClientObject), hostclient::ClientObject());
    EXPECT_EQ(hostclient::RefCount(), ClientEnvironment::refsBeforeLoad);
}

TEST(ClientObject, EachCopyHoldsOneReference) {
    long before = hostclient::RefCount();
    {
        // Both holders live in this inner block, so their references are given back before the
        // last check.
        IClientRef a = RT_ClientServerInterface::GetClient();
        EXPECT_EQ(hostclient::RefCount(), before + 1);
        IClientRef b = RT_ClientServerInterface::GetClient();
        EXPECT_EQ(hostclient::RefCount(), before + 2);
    }
    EXPECT_EQ(hostclient::RefCount(), before);
}

// The count is compared before and after, so a reference taken to ask for the window has to be
// released again before the call returns.
TEST(ClientObject, HostMainWindowComesFromTheClient) {
    long before = hostclient::RefCount();
    HWND w = HostMainWindow::GetHostMainWindow();
    EXPECT_NE(w, nullptr);
    EXPECT_EQ(w, hostclient::MainWindow());
    EXPECT_EQ(hostclient::RefCount(), before);
}

// Takes the client away for a moment. The checks in between are EXPECTs, which don't leave the
// test, so the client is put back even when one of them fails.
TEST(ClientObject, WithoutAClientEverythingFallsBack) {
    IClient* saved = RT_ClientServerInterface::ClientObject;
    long before = hostclient::RefCount();
    RT_ClientServerInterface::SetClient(nullptr);
    EXPECT_FALSE(RT_ClientServerInterface::GetClient());
    EXPECT_EQ(HostMainWindow::GetHostMainWindow(), nullptr);
    RT_ClientServerInterface::SetClient(saved);
    // Neither clearing nor setting the pointer may change the count, in line with a holder that
    // owns no reference.
    EXPECT_EQ(hostclient::RefCount(), before);
}

// The plug-in's declaration of the help operations must meet the host's slots and the way
// the host hands back an interface result.
TEST(ClientObject, HelpPopupHandlerArrivesCountedInTheResultVariable) {
    long before = hostclient::HelpPopupHandlerRefCount();
    int popups = hostclient::HelpPopupCalls();
    {
        IClientRef client = RT_ClientServerInterface::GetClient();
        ASSERT_TRUE(client);
        IHelpPopupHandlerRef handler;
        // put() gives the call a place to store the interface. The handler arrives with one
        // reference already counted for the receiver, hence before + 1 below; counting it again on
        // arrival would leave it one too high at the end.
        client->GetHelpPopupHandler(-1, "", handler.put());
        ASSERT_TRUE(handler);
        EXPECT_EQ(hostclient::LastHelpPopupHandlerIndex(), -1);
        EXPECT_EQ(hostclient::LastHelpPopupHandlerName(), "");
        EXPECT_EQ(hostclient::HelpPopupHandlerRefCount(), before + 1);
        handler->HandleHelpPopup();
        EXPECT_EQ(hostclient::HelpPopupCalls(), popups + 1);
    }
    // Leaving the block destroys the handler first and the client second, the reverse of their
    // declaration.
    EXPECT_EQ(hostclient::HelpPopupHandlerRefCount(), before);
}

// The host answers with a C string. An unknown name gives an empty text, not a null pointer, so
// callers can read the result without a check.
TEST(ClientObject, HelpAliasModuleIsTheHostsText) {
    IClientRef client = RT_ClientServerInterface::GetClient();
    ASSERT_TRUE(client);
    EXPECT_STREQ(client->GetHelpAliasModule("Shared:Colours"), "System\\Shared.dll");
    EXPECT_STREQ(client->GetHelpAliasModule("nothing"), "");
}

// Index 33 is ClientAPI_GetClientInterface. With the entry null the call must return without
// touching the variable, which therefore stays empty.
TEST(ClientObject, GetClientInterfaceLeavesTheVariableWhenUnbound) {
    EntrySwap swap(33, nullptr);
    IClientRef client;
    ClientApi::GetClientInterface(client);
    EXPECT_FALSE(client);
}

// Windows XP is version 5.1. The rows 6.0 and 10.0 catch a test that compares the minor number
// alone, and 5.0 and 4.10 one that looks only at part of the version.
TEST(ModuleUtilities, WindowsVersionTest) {
    struct Case {
        unsigned major, minor;
        bool xp;
    };
    const Case cases[] = {{4, 10, false}, {5, 0, false}, {5, 1, true}, {5, 2, true}, {6, 0, true}, {10, 0, true}};
    for (const Case& c : cases)
        EXPECT_EQ(Rt_Util::IsVersionXPOrLater(c.major, c.minor), c.xp) << c.major << "." << c.minor;
}

// These objects are created by the modules' initialisation and are null after unloading, so the
// pointers are checked fatally before they are followed.
TEST(ModuleUtilities, StateExistsWhileLoaded) {
    ASSERT_NE(Rt_Param::ParameterList, nullptr);
    EXPECT_EQ(Rt_Param::ParameterList->Count(), 0u);
    EXPECT_NE(Rt_Param::ParameterBuffer, nullptr);
    ASSERT_NE(Rt_Util::WildCard, nullptr);
    EXPECT_FALSE(Rt_Util::WildCard->Flag);
    EXPECT_EQ(Rt_Util::WildCard->Pattern, "*");
    EXPECT_EQ(Rt_Util::WildCard->Value, 0);
    EXPECT_EQ(ClientMessageBox::ButtonNames[0], "Yes");
    EXPECT_EQ(ClientMessageBox::ButtonCaptions[0], "&Yes");
    EXPECT_EQ(ClientMessageBox::ButtonNames[10], "Help");
    EXPECT_EQ(ClientMessageBox::ButtonCaptions[10], "&Help");
    // Captions 0 and 10 differ from their names by an ampersand, the mark of an access key;
    // caption 8 has none.
    EXPECT_EQ(ClientMessageBox::ButtonCaptions[8], "NoToAll");
}

// The list owns what is added to it: two items go in and both destructors run when the list leaves
// its block.
TEST(ModuleUtilities, ParameterListFreesItsItems) {
    // Static because a local class can't use the function's automatic variables. It is set to zero
    // again below, so a repeated run starts afresh.
    static int freed = 0;
    struct Item : Rt_Param::TParameterItem {
        ~Item() override { ++freed; }
    };
    freed = 0;
    {
        Rt_Param::TParameterList list;
        list.Add(new Item);
        list.Add(new Item);
    }
    EXPECT_EQ(freed, 2);
}

// Unloads and reloads in the middle of the program. The reload is also needed by the tests that
// follow and by the environment's TearDown, which expect loaded modules.
TEST(ModuleLifecycle, UnloadLeavesNoModuleStateAndReloadRestoresIt) {
    Modules::FinalizeAll();
    EXPECT_EQ(Rt_Param::ParameterList, nullptr);
    EXPECT_EQ(Rt_Param::ParameterBuffer, nullptr);
    EXPECT_EQ(Rt_Util::WildCard, nullptr);
    EXPECT_TRUE(ClientMessageBox::ButtonNames[0].empty());
    EXPECT_EQ(GlobalBuffer::Current(), nullptr);
    Modules::InitializeAll();
    EXPECT_NE(Rt_Param::ParameterList, nullptr);
    EXPECT_NE(Rt_Util::WildCard, nullptr);
    // A reference taken on each load and not given back would show here, after the second load.
    EXPECT_EQ(hostclient::RefCount(), ClientEnvironment::refsBeforeLoad);
}

// With no buffer from the host, the module makes its own, as large as the primary screen and 32
// bits deep. Borrowed() tells the two cases apart.
TEST(GlobalBufferTest, OwnScreenSizedBufferWhenTheHostHasNone) {
    const TGlobalBufferDescriptor* d = GlobalBuffer::Current();
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(GlobalBuffer::Borrowed());
    EXPECT_EQ(d->Width, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(d->Height, GetSystemMetrics(SM_CYSCREEN));
    EXPECT_EQ(d->BitsPerPixel, 32);
    EXPECT_NE(d->Bits, nullptr);
}
