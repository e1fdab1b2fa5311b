// The host's client API and client object, as a host process offers them to a
// plug-in. Only the entries and methods the plug-in calls do any work.
#include "HostClient.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "ClientApiNames.h"
#include "ClientObject.h"

namespace hostclient {
namespace {

// Answers a plug-in's calls into its host and records them, so that a test program can steer the
// answers and read back what was asked. A plug-in enters through the exported C functions, gets a
// counted pointer to the one client object, and from it reaches the alias table, the windows and
// the help-popup handler. The setters and getters in the middle work on the same file-level state
// as those methods. Flags and counters are atomics, while the recorded names and the alias table
// are guarded by gNameLock.
std::atomic<bool> gHasClient{true};
std::atomic<int> gExistMode{ExistReal};
std::atomic<int> gExistCalls{0};
std::atomic<int> gHelpPopupCalls{0};
std::mutex gNameLock;

// Returns a reference to shared text, so callers hold gNameLock for as long as they use it.
std::string& LastName() {
    static std::string name;
    return name;
}

// Aliases the host resolves into the module file whose help holds them. Tests may
// replace the table; the texts handed out stay valid until the next change.
struct AliasEntry {
    std::string alias;
    std::string module;
};
std::vector<AliasEntry> DefaultAliases() {
    return {{"PCB", "PCB.dll"}, {"Shared:Colours", "System\\Shared.dll"}};
}
// Starts as a copy of the defaults on first use. Callers hold gNameLock while they search or
// change it.
std::vector<AliasEntry>& Aliases() {
    static std::vector<AliasEntry> aliases = DefaultAliases();
    return aliases;
}
std::atomic<bool> gHasPopupHandler{true};
std::atomic<int> gAliasCalls{0};
std::atomic<int> gPopupHandlerIndex{0};
std::string& LastPopupHandlerName() {
    static std::string name;
    return name;
}

// A byte comparison is enough because a GUID is 16 bytes with no padding between its fields.
bool SameGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

constexpr GUID kIIDUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

HWND CreateHiddenWindow(const char* title) {
    static const char* const kClass = "HostClientHiddenWindow";
    static std::once_flag registered;
    // Both hidden windows share this class, and it must be registered before the first of them is
    // created.
    std::call_once(registered, [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = kClass;
        RegisterClassA(&wc);
    });
    // Without WS_VISIBLE the window stays hidden. It belongs to the thread that gets here first,
    // and that thread has to handle its messages.
    return CreateWindowExA(0, kClass, title, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                           400, 300, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

// Reference counting of the host's long-lived objects: they live as long as the
// process, so Release only counts. OwnIid is the object's own interface, if any.
template <typename Interface, const GUID* OwnIid = nullptr>
class LongLived : public Interface {
public:
    HRESULT __stdcall QueryInterface(const GUID& iid, void** out) override {
        if (!out) return E_POINTER;
        // With no OwnIid the second test is skipped, so such an object answers for IUnknown only,
        // as HelpPopupHandler does.
        if (SameGuid(iid, kIIDUnknown) || (OwnIid && SameGuid(iid, *OwnIid))) {
            // The reference handed out is counted before the caller sees the pointer, and the
            // caller owes one Release for it.
            AddRef();
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        // The caller's pointer was nulled first, so a refused request never leaves an old value in
        // it.
        return E_NOINTERFACE;
    }
    ULONG __stdcall AddRef() override { return static_cast<ULONG>(++refs); }
    ULONG __stdcall Release() override { return static_cast<ULONG>(--refs); }
    std::atomic<long> refs{1};  // the host's own reference
};

class HelpPopupHandler final : public LongLived<IHelpPopupHandler> {
public:
    int32_t __stdcall Op3() override { return 0; }
    int32_t __stdcall Op4() override { return 0; }
    int32_t __stdcall Op5() override { return 0; }
    int32_t __stdcall Op6() override { return 0; }
    int32_t __stdcall Op7() override { return 0; }
    int32_t __stdcall Op8() override { return 0; }
    int32_t __stdcall Op9() override { return 0; }
    int32_t __stdcall Op10() override { return 0; }
    int32_t __stdcall Op11() override { return 0; }
    int32_t __stdcall HandleHelpPopup() override {
        ++gHelpPopupCalls;
        return 0;
    }
};

class Client final : public LongLived<IClient, &IID_IClient> {
public:
    int32_t __stdcall Op3() override { return 0; }
    int32_t __stdcall Op4() override { return 0; }
    int32_t __stdcall Op5() override { return 0; }
    int32_t __stdcall Op6() override { return 0; }
    int32_t __stdcall Op7() override { return 0; }
    int32_t __stdcall Op8() override { return 0; }
    HWND __stdcall GetHelpOwnerWindow() override { return hostclient::HelpOwnerWindow(); }
    int32_t __stdcall Op10() override { return 0; }
    int32_t __stdcall Op11() override { return 0; }
    int32_t __stdcall Op12() override { return 0; }
    int32_t __stdcall Op13() override { return 0; }
    int32_t __stdcall Op14() override { return 0; }
    HWND __stdcall GetMainWindow() override { return hostclient::MainWindow(); }
    int32_t __stdcall Op16() override { return 0; }
    void __stdcall GetHelpPopupHandler(int32_t index, const char* name,
                                       IHelpPopupHandler** result) override {
        // The arguments are recorded before any early return, so a test sees them even when no
        // handler is handed out.
        gPopupHandlerIndex = index;
        {
            std::lock_guard<std::mutex> lock(gNameLock);
            LastPopupHandlerName() = name ? name : "(null)";
        }
        if (!result) return;
        // Releasing first keeps the count right when the variable is reused: with one reference
        // out the count is 2, falls to 1 here, and is 2 again after the AddRef below.
        if (*result) (*result)->Release();
        *result = nullptr;
        // The variable is already null here, which is how the caller learns that there is no
        // handler.
        if (!gHasPopupHandler) return;
        popup.AddRef();
        *result = &popup;
    }
    int32_t __stdcall Op18() override { return 0; }
    int32_t __stdcall Op19() override { return 0; }
    int32_t __stdcall Op20() override { return 0; }
    int32_t __stdcall Op21() override { return 0; }
    int32_t __stdcall Op22() override { return 0; }
    int32_t __stdcall Op23() override { return 0; }
    int32_t __stdcall Op24() override { return 0; }
    int32_t __stdcall Op25() override { return 0; }
    int32_t __stdcall Op26() override { return 0; }
    int32_t __stdcall Op27() override { return 0; }
    int32_t __stdcall Op28() override { return 0; }
    int32_t __stdcall Op29() override { return 0; }
    int32_t __stdcall Op30() override { return 0; }
    int32_t __stdcall Op31() override { return 0; }
    int32_t __stdcall Op32() override { return 0; }
    int32_t __stdcall Op33() override { return 0; }
    int32_t __stdcall Op34() override { return 0; }
    int32_t __stdcall Op35() override { return 0; }
    int32_t __stdcall Op36() override { return 0; }
    int32_t __stdcall Op37() override { return 0; }
    int32_t __stdcall Op38() override { return 0; }
    const char* __stdcall GetHelpAliasModule(const char* alias) override {
        ++gAliasCalls;
        if (alias) {
            // The lock covers the search only. The returned pointer refers to text inside the
            // table, so a caller that needs it beyond the next table change must copy it.
            std::lock_guard<std::mutex> lock(gNameLock);
            for (const AliasEntry& e : Aliases())
                if (lstrcmpiA(e.alias.c_str(), alias) == 0) return e.module.c_str();
        }
        // An unknown alias and a null one both give an empty string, never null, and both have
        // been counted.
        return "";
    }
    int32_t __stdcall Op40() override { return 0; }
    int32_t __stdcall Op41() override { return 0; }

    // Lives inside the client object but keeps its own reference count, separate from the
    // client's.
    HelpPopupHandler popup;
};

// Function-local, so it exists whenever a plug-in's initialization first asks.
Client& TheClient() {
    static Client client;
    return client;
}

}  // namespace

void SetHasClient(bool hasClient) { gHasClient = hasClient; }
void SetExistOverride(int mode) { gExistMode = mode; }
int ExistCalls() { return gExistCalls; }
std::string LastExistName() {
    std::lock_guard<std::mutex> lock(gNameLock);
    return LastName();
}
// Clears only what was recorded. The switches, the alias table and the reference counts stay as
// they are, so a test resets those separately.
void ResetCounters() {
    gExistCalls = 0;
    gHelpPopupCalls = 0;
    gAliasCalls = 0;
    gPopupHandlerIndex = 0;
    std::lock_guard<std::mutex> lock(gNameLock);
    LastName().clear();
    LastPopupHandlerName().clear();
}
void SetHelpAlias(const std::string& alias, const std::string& module) {
    // Held over both search and insertion, so two callers cannot add the same alias twice.
    std::lock_guard<std::mutex> lock(gNameLock);
    for (AliasEntry& e : Aliases())
        if (lstrcmpiA(e.alias.c_str(), alias.c_str()) == 0) {
            // Only the module changes and the stored spelling stays: setting "pcb" to "X.dll"
            // turns the default entry into "PCB" with "X.dll".
            e.module = module;
            return;
        }
    Aliases().push_back({alias, module});
}
void ResetHelpAliases() {
    std::lock_guard<std::mutex> lock(gNameLock);
    Aliases() = DefaultAliases();
}
int HelpAliasCalls() { return gAliasCalls; }
void SetHasHelpPopupHandler(bool has) { gHasPopupHandler = has; }
int LastHelpPopupHandlerIndex() { return gPopupHandlerIndex; }
std::string LastHelpPopupHandlerName() {
    std::lock_guard<std::mutex> lock(gNameLock);
    return LastPopupHandlerName();
}
// The cast to IClient comes before the loss of type, so the raw pointer is the one whose method
// table a plug-in expects. No reference is added.
void* ClientObject() { return static_cast<IClient*>(&TheClient()); }
long RefCount() { return TheClient().refs; }
long HelpPopupHandlerRefCount() { return TheClient().popup.refs; }
int HelpPopupCalls() { return gHelpPopupCalls; }
HWND MainWindow() {
    static HWND wnd = CreateHiddenWindow("Host");
    return wnd;
}
HWND HelpOwnerWindow() {
    static HWND wnd = CreateHiddenWindow("Host help owner");
    return wnd;
}

}  // namespace hostclient

extern "C" {

__stdcall void ClientAPI_GetClientInterface(hostclient::IClient** out) {
    // On refusal the caller's variable is left untouched, so it must be null beforehand for the
    // caller to notice.
    if (!out || !hostclient::gHasClient) return;
    hostclient::IClient* client = &hostclient::TheClient();
    // The caller owns this reference: after a first call RefCount gives 2, and 1 again once it is
    // released.
    client->AddRef();
    *out = client;
}

__stdcall BOOL ClientAPI_ExistSpecific(const char* fileName) {
    using namespace hostclient;
    // Counting and recording come before the mode is looked at, so forced answers and null names
    // are seen by tests too.
    ++gExistCalls;
    {
        std::lock_guard<std::mutex> lock(gNameLock);
        LastName() = fileName ? fileName : "";
    }
    switch (gExistMode.load()) {
        case ExistNever:
            return FALSE;
        case ExistAlways:
            return TRUE;
        // Any mode other than the two forced ones asks the file system.
        default: {
            if (!fileName) return FALSE;
            DWORD attr = GetFileAttributesA(fileName);
            // A directory of that name does not count as an existing file.
            return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
        }
    }
}

// Each listed name becomes an export without parameters. Under 32-bit stdcall the callee removes
// its arguments, so an entry that is called with some needs a definition of its own.
#define HOSTCLIENT_DEFINE_STUB(name) __stdcall int32_t name() { return 0; }
HOSTCLIENT_STUB_NAMES(HOSTCLIENT_DEFINE_STUB)
#undef HOSTCLIENT_DEFINE_STUB

}  // extern "C"
