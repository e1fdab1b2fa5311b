// Control of the host's client API stand-in, for test programs and pcbhost.
// Linking host_client makes a program a host process: it exports the 77
// client-API names and owns one long-lived client object.
#pragma once

#include <windows.h>
#include <string>

namespace hostclient {

// Whether ClientAPI_GetClientInterface hands out the client object (default
// true). Takes effect for a plug-in only when set before it initializes.
void SetHasClient(bool hasClient);

// ClientAPI_ExistSpecific: 0 asks the file system, 1 says every file is
// missing, 2 says every file exists.
enum ExistMode { ExistReal = 0, ExistNever = 1, ExistAlways = 2 };
void SetExistOverride(int mode);

int ExistCalls();
std::string LastExistName();  // bytes of the last name asked for ("" for a null pointer)
void ResetCounters();         // exist calls, last names, help-popup and alias calls

// IClient.GetHelpAliasModule answers from a table (alias compared without regard to case).
// SetHelpAlias adds or replaces an entry; ResetHelpAliases restores the default table
// ("PCB" -> "PCB.dll", "Shared:Colours" -> "System\\Shared.dll").
void SetHelpAlias(const std::string& alias, const std::string& module);
void ResetHelpAliases();
int HelpAliasCalls();

// Whether IClient.GetHelpPopupHandler hands out its handler (default true), and the
// arguments of its last call ("(null)" for a null name).
void SetHasHelpPopupHandler(bool has);
int LastHelpPopupHandlerIndex();
std::string LastHelpPopupHandlerName();

void* ClientObject();  // the raw IClient pointer (also when SetHasClient(false))
long RefCount();       // references held on the client object (1 = the host's own)
long HelpPopupHandlerRefCount();  // references held on the help-popup handler
int HelpPopupCalls();             // calls of HandleHelpPopup
HWND MainWindow();                // hidden top-level window, created on first use
HWND HelpOwnerWindow();

}  // namespace hostclient
