// Binding of the host application's client API, bound by name from the host executable.
#pragma once

#include <cstddef>
#include <string_view>

#include "client/RT_ClientServerInterface.h"

namespace ClientApi {

constexpr std::size_t ClientApiNameCount = 77;

// Export names in binding order; the prefix spelling differs between names on purpose.
extern const char* const ClientApiNames[ClientApiNameCount];

// Module handle of the host executable; 0 until the first bind.
extern void* ClientApiModule;

// The bound entries, one per name of ClientApiNames; empty when missing.
extern void* ClientApiEntries[ClientApiNameCount];

using GetClientInterfaceProc = void(__stdcall*)(IClient** Client);
using ExistSpecificProc = int(__stdcall*)(const char* FileName);

GetClientInterfaceProc ClientAPI_GetClientInterface();
ExistSpecificProc ClientAPI_ExistSpecific();

void BindClientApi();
void BindClientProc(void*& Entry, const char* Name);
void* GetClientProc(const char* Name);

// Fills an empty client variable with the host's client object, when the host offers it.
void GetClientInterface(IClientRef& Client);

// The host's file-exists test; False when the host lacks the entry.
bool ClientFileExists(std::string_view FileName);

// Module initializations that bind the API.
void InitializeClientApiUser();
void InitializeClientApi();

}  // namespace ClientApi

namespace HostMainWindow {

// The host main window through the client object; 0 without one.
HWND GetHostMainWindow();

}  // namespace HostMainWindow
