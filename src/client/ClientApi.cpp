/*
 * Looks up 77 export names in the host executable and keeps the addresses in one table, with typed
 * access to the two entries that are called: the one that hands out the client object and the
 * file-exists test. A bind stores the module handle first, because the lookups read it, and then
 * fills the slot at each name's own index. A missing export leaves its slot null, and callers here
 * test for that before calling. The main window is reached another way, through the client object
 * that RT_ClientServerInterface holds, so it is available only after that module's initialization.
 */
#include "client/ClientApi.h"

#include <windows.h>

#include <string>

#include "client/Rt_Util.h"

namespace ClientApi {

// A name's position is also its slot in ClientApiEntries, and two positions are hard-coded below,
// so inserting, removing or moving a name would make those calls reach the wrong function.
// GetProcAddress is case-sensitive, so both prefix spellings must stay exactly as written.
const char* const ClientApiNames[ClientApiNameCount] = {
    "ClientApi_GetCurrentUserID",
    "ClientApi_QueryEntity",
    "ClientApi_QueryDocumentEntity",
    "ClientApi_GetDocumentEntityAbsoluteAddress",
    "ClientApi_GetDocumentOwnerBinder",
    "ClientApi_GetEditorKindByAddress",
    "ClientApi_CreateIterator",
    "ClientApi_DestroyIterator",
    "ClientApi_GetFirstEntity",
    "ClientApi_GetNextEntity",
    "ClientApi_OpenDocumentEntity",
    "ClientApi_SetAsCurrentDocument",
    "ClientApi_RunDocumentPropertiesDialog",
    "ClientApi_RepopulateDocumentEntity",
    "ClientApi_FindChildDocumentInBinder",
    "ClientApi_FindDocumentByNameInSameFolder",
    "ClientApi_FindDocumentInstanceAlreadyOpen",
    "ClientApi_FindBinderFromAnyDataHandle",
    "ClientApi_FindEntityByStorageName",
    "ClientApi_FindEntityByDataHandle",
    "ClientApi_PerformBackupSaveForDocumentEntity",
    "ClientApi_SendCommandToModule",
    "ClientApi_PerformSaveForDocumentEntity",
    "ClientApi_PerformLoadForDocumentEntity",
    "ClientAPI_CreateDocumentLoader",
    "ClientApi_DestroyDocumentLoader",
    "ClientApi_DestroyDocumentLoaderEx",
    "ClientApi_LoadDocument",
    "ClientApi_ShowDocument",
    "ClientAPI_AddKeyStrokeDontLaunch",
    "ClientAPI_LaunchCurrentHotkey",
    "ClientAPI_AddKeyStrokeAndLaunch",
    "ClientAPI_CheckProcessParameters",
    "ClientAPI_GetClientInterface",
    "ClientAPI_GetPrefAnimatedPanels",
    "ClientAPI_GetPrefSaveToolsLayout",
    "ClientAPI_GetPrefAutoTransparency",
    "ClientAPI_GetPrefDynamicAutoTransparency",
    "ClientAPI_GetPrefSuppressStartupScreen",
    "ClientAPI_GetPrefSuppressProductStartup",
    "ClientAPI_GetPrefTransparencyHighest",
    "ClientAPI_GetPrefTransparencyLowest",
    "ClientAPI_GetPrefTransparencyForce",
    "ClientAPI_SetPrefAnimatedPanels",
    "ClientAPI_SetPrefSaveToolsLayout",
    "ClientAPI_SetPrefAutoTransparency",
    "ClientAPI_SetPrefDynamicAutoTransparency",
    "ClientAPI_SetPrefSuppressStartupScreen",
    "ClientAPI_SetPrefSuppressProductStartup",
    "ClientAPI_SetPrefTransparencyHighest",
    "ClientAPI_SetPrefTransparencyLowest",
    "ClientAPI_SetPrefTransparencyForce",
    "ClientAPI_GetPrefPopupDelay",
    "ClientAPI_SetPrefPopupDelay",
    "ClientAPI_GetPrefHideDelay",
    "ClientAPI_SetPrefHideDelay",
    "ClientAPI_GetPrefAnimationSpeed",
    "ClientAPI_SetPrefAnimationSpeed",
    "ClientAPI_ShowProductStartup",
    "ClientAPI_HideProductStartup",
    "ClientAPI_ConvertFileNameToWildCard",
    "ClientAPI_EraseFile",
    "ClientAPI_ExistSpecific",
    "ClientAPI_ExtractFileDirFromPath",
    "ClientAPI_ExtractFileExtFromPath",
    "ClientAPI_ExtractFileNameFromPath",
    "ClientAPI_ExtractWholeFileNameFromPath",
    "ClientAPI_FilePathInShort",
    "ClientAPI_GetPCharFromFile",
    "ClientAPI_ForceFileNameExtension",
    "ClientAPI_GetFileSize",
    "ClientAPI_IsFileReadOnly",
    "ClientAPI_MakeNewBackUp",
    "ClientAPI_RemoveModuleFromMemory",
    "ClientAPI_SameFileName",
    "ClientAPI_SetFileFromPChar",
    "ClientAPI_ConvertFileNameToExeFileName",
};

namespace {

// Positions in the list above of the two entries that are called.
constexpr std::size_t GetClientInterfaceIndex = 33;  // no. 34
constexpr std::size_t ExistSpecificIndex = 62;       // no. 63
// Names 1..60 are bound through BindClientProc, 61..77 through GetClientProc.
constexpr std::size_t FirstGetClientProcIndex = 60;

}  // namespace

void* ClientApiModule = nullptr;
void* ClientApiEntries[ClientApiNameCount] = {};

// Null before the first bind or when the host lacks the export. The cast is unchecked: the
// signature in the header must match the host's function.
GetClientInterfaceProc ClientAPI_GetClientInterface() {
    return reinterpret_cast<GetClientInterfaceProc>(ClientApiEntries[GetClientInterfaceIndex]);
}

ExistSpecificProc ClientAPI_ExistSpecific() {
    return reinterpret_cast<ExistSpecificProc>(ClientApiEntries[ExistSpecificIndex]);
}

// Null both before a bind has set the module handle and for a name the host does not export.
void* GetClientProc(const char* Name) {
    if (!ClientApiModule) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(ClientApiModule), Name));
}

void BindClientProc(void*& Entry, const char* Name) { Entry = GetClientProc(Name); }

// May be run again: each run overwrites every slot with a fresh lookup. Three entries of the
// module list do so at start-up.
void BindClientApi() {
    // Must come before the loops: GetClientProc returns null while the handle is unset.
    ClientApiModule = Rt_Util::GetHostModuleHandle();
    for (std::size_t i = 0; i < FirstGetClientProcIndex; ++i)
        BindClientProc(ClientApiEntries[i], ClientApiNames[i]);
    for (std::size_t i = FirstGetClientProcIndex; i < ClientApiNameCount; ++i)
        ClientApiEntries[i] = GetClientProc(ClientApiNames[i]);
}

// The host writes straight into the reference's pointer, which put() does not release first, so
// Client must come in empty. Without the export it stays empty.
void GetClientInterface(IClientRef& Client) {
    if (auto proc = ClientAPI_GetClientInterface()) proc(Client.put());
}

bool ClientFileExists(std::string_view FileName) {
    auto proc = ClientAPI_ExistSpecific();
    if (!proc) return false;
    std::string text(FileName);  // zero-terminated, also when empty
    // Only the low byte decides: a return of 0x100 counts as False, 0x101 as True.
    return (proc(text.c_str()) & 0xFF) != 0;
}

void InitializeClientApiUser() { BindClientApi(); }
void InitializeClientApi() { BindClientApi(); }

}  // namespace ClientApi

namespace HostMainWindow {

// The second reference needs no test, since both are taken from the same ClientObject; both are
// released on return, after the window has been fetched.
HWND GetHostMainWindow() {
    IClientRef first = RT_ClientServerInterface::GetClient();
    if (!first) return nullptr;
    IClientRef second = RT_ClientServerInterface::GetClient();
    return second->GetMainWindow();
}

}  // namespace HostMainWindow
