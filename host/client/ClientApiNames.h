// The host's client API, in the order the plug-in binds it. Every name is
// exported undecorated from a host process (clientapi.def lists the same names).
// The two working entries (ClientAPI_GetClientInterface, ClientAPI_ExistSpecific)
// are defined by hand; these are the 75 stubs.
#pragma once

// Expands to X(name) once per stub, in list order, so one list can drive several pieces of code
// that must agree on names and order. The user passes a macro taking one name; nothing stands
// between the expansions, so that macro must supply its own comma or semicolon: with #n followed
// by a comma as its body, the list begins "ClientApi_GetCurrentUserID", "ClientApi_QueryEntity".
// Only names are carried, no return types or parameters. The prefix is spelled both ClientApi_ and
// ClientAPI_, and export lookup is case-sensitive, so keep each spelling exactly. Each line but
// the last needs its closing backslash, and a // comment inside would swallow the names after it.
#define HOSTCLIENT_STUB_NAMES(X)                                                   \
    X(ClientApi_GetCurrentUserID) X(ClientApi_QueryEntity)                          \
    X(ClientApi_QueryDocumentEntity) X(ClientApi_GetDocumentEntityAbsoluteAddress)  \
    X(ClientApi_GetDocumentOwnerBinder) X(ClientApi_GetEditorKindByAddress)         \
    X(ClientApi_CreateIterator) X(ClientApi_DestroyIterator)                        \
    X(ClientApi_GetFirstEntity) X(ClientApi_GetNextEntity)                          \
    X(ClientApi_OpenDocumentEntity) X(ClientApi_SetAsCurrentDocument)               \
    X(ClientApi_RunDocumentPropertiesDialog) X(ClientApi_RepopulateDocumentEntity)  \
    X(ClientApi_FindChildDocumentInBinder) X(ClientApi_FindDocumentByNameInSameFolder) \
    X(ClientApi_FindDocumentInstanceAlreadyOpen) X(ClientApi_FindBinderFromAnyDataHandle) \
    X(ClientApi_FindEntityByStorageName) X(ClientApi_FindEntityByDataHandle)        \
    X(ClientApi_PerformBackupSaveForDocumentEntity) X(ClientApi_SendCommandToModule) \
    X(ClientApi_PerformSaveForDocumentEntity) X(ClientApi_PerformLoadForDocumentEntity) \
    X(ClientAPI_CreateDocumentLoader) X(ClientApi_DestroyDocumentLoader)            \
    X(ClientApi_DestroyDocumentLoaderEx) X(ClientApi_LoadDocument)                  \
    X(ClientApi_ShowDocument) X(ClientAPI_AddKeyStrokeDontLaunch)                   \
    X(ClientAPI_LaunchCurrentHotkey) X(ClientAPI_AddKeyStrokeAndLaunch)             \
    X(ClientAPI_CheckProcessParameters)                                             \
    X(ClientAPI_GetPrefAnimatedPanels) X(ClientAPI_GetPrefSaveToolsLayout)          \
    X(ClientAPI_GetPrefAutoTransparency) X(ClientAPI_GetPrefDynamicAutoTransparency) \
    X(ClientAPI_GetPrefSuppressStartupScreen) X(ClientAPI_GetPrefSuppressProductStartup) \
    X(ClientAPI_GetPrefTransparencyHighest) X(ClientAPI_GetPrefTransparencyLowest)  \
    X(ClientAPI_GetPrefTransparencyForce) X(ClientAPI_SetPrefAnimatedPanels)        \
    X(ClientAPI_SetPrefSaveToolsLayout) X(ClientAPI_SetPrefAutoTransparency)        \
    X(ClientAPI_SetPrefDynamicAutoTransparency) X(ClientAPI_SetPrefSuppressStartupScreen) \
    X(ClientAPI_SetPrefSuppressProductStartup) X(ClientAPI_SetPrefTransparencyHighest) \
    X(ClientAPI_SetPrefTransparencyLowest) X(ClientAPI_SetPrefTransparencyForce)    \
    X(ClientAPI_GetPrefPopupDelay) X(ClientAPI_SetPrefPopupDelay)                   \
    X(ClientAPI_GetPrefHideDelay) X(ClientAPI_SetPrefHideDelay)                     \
    X(ClientAPI_GetPrefAnimationSpeed) X(ClientAPI_SetPrefAnimationSpeed)           \
    X(ClientAPI_ShowProductStartup) X(ClientAPI_HideProductStartup)                 \
    X(ClientAPI_ConvertFileNameToWildCard) X(ClientAPI_EraseFile)                   \
    X(ClientAPI_ExtractFileDirFromPath) X(ClientAPI_ExtractFileExtFromPath)         \
    X(ClientAPI_ExtractFileNameFromPath) X(ClientAPI_ExtractWholeFileNameFromPath)  \
    X(ClientAPI_FilePathInShort) X(ClientAPI_GetPCharFromFile)                      \
    X(ClientAPI_ForceFileNameExtension) X(ClientAPI_GetFileSize)                    \
    X(ClientAPI_IsFileReadOnly) X(ClientAPI_MakeNewBackUp)                          \
    X(ClientAPI_RemoveModuleFromMemory) X(ClientAPI_SameFileName)                   \
    X(ClientAPI_SetFileFromPChar) X(ClientAPI_ConvertFileNameToExeFileName)
