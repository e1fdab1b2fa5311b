// The host's client object as the stand-in lays it out: a COM-style object whose
// methods are stdcall with the object as hidden first argument. Slot numbers are
// the positions in the method table; the host's other operations are
// placeholders that answer 0 and take no arguments.
#pragma once

#include <windows.h>
#include <cstdint>

namespace hostclient {

// {4C11EF71-6297-4E2B-90D1-7F5F1A9E2ADE}
inline constexpr GUID IID_IClient = {
    0x4C11EF71, 0x6297, 0x4E2B, {0x90, 0xD1, 0x7F, 0x5F, 0x1A, 0x9E, 0x2A, 0xDE}};

// Handed out by IClient::GetHelpPopupHandler; slot 12 shows a what's-this popup.
struct IHelpPopupHandler {
    virtual HRESULT __stdcall QueryInterface(const GUID& iid, void** out) = 0;  // 0
    virtual ULONG __stdcall AddRef() = 0;                                       // 1
    virtual ULONG __stdcall Release() = 0;                                      // 2
    virtual int32_t __stdcall Op3() = 0;
    virtual int32_t __stdcall Op4() = 0;
    virtual int32_t __stdcall Op5() = 0;
    virtual int32_t __stdcall Op6() = 0;
    virtual int32_t __stdcall Op7() = 0;
    virtual int32_t __stdcall Op8() = 0;
    virtual int32_t __stdcall Op9() = 0;
    virtual int32_t __stdcall Op10() = 0;
    virtual int32_t __stdcall Op11() = 0;
    virtual int32_t __stdcall HandleHelpPopup() = 0;  // 12
};

struct IClient {
    virtual HRESULT __stdcall QueryInterface(const GUID& iid, void** out) = 0;  // 0
    virtual ULONG __stdcall AddRef() = 0;                                       // 1
    virtual ULONG __stdcall Release() = 0;                                      // 2
    virtual int32_t __stdcall Op3() = 0;
    virtual int32_t __stdcall Op4() = 0;
    virtual int32_t __stdcall Op5() = 0;
    virtual int32_t __stdcall Op6() = 0;
    virtual int32_t __stdcall Op7() = 0;
    virtual int32_t __stdcall Op8() = 0;
    virtual HWND __stdcall GetHelpOwnerWindow() = 0;  // 9
    virtual int32_t __stdcall Op10() = 0;
    virtual int32_t __stdcall Op11() = 0;
    virtual int32_t __stdcall Op12() = 0;
    virtual int32_t __stdcall Op13() = 0;
    virtual int32_t __stdcall Op14() = 0;
    virtual HWND __stdcall GetMainWindow() = 0;  // 15
    virtual int32_t __stdcall Op16() = 0;
    // 17: a counted reference that the caller releases, returned the way the host's compiler
    // returns interface results: through a hidden last parameter naming the caller's variable.
    // A reference already in that variable is released first.
    virtual void __stdcall GetHelpPopupHandler(int32_t index, const char* name,
                                               IHelpPopupHandler** result) = 0;
    virtual int32_t __stdcall Op18() = 0;
    virtual int32_t __stdcall Op19() = 0;
    virtual int32_t __stdcall Op20() = 0;
    virtual int32_t __stdcall Op21() = 0;
    virtual int32_t __stdcall Op22() = 0;
    virtual int32_t __stdcall Op23() = 0;
    virtual int32_t __stdcall Op24() = 0;
    virtual int32_t __stdcall Op25() = 0;
    virtual int32_t __stdcall Op26() = 0;
    virtual int32_t __stdcall Op27() = 0;
    virtual int32_t __stdcall Op28() = 0;
    virtual int32_t __stdcall Op29() = 0;
    virtual int32_t __stdcall Op30() = 0;
    virtual int32_t __stdcall Op31() = 0;
    virtual int32_t __stdcall Op32() = 0;
    virtual int32_t __stdcall Op33() = 0;
    virtual int32_t __stdcall Op34() = 0;
    virtual int32_t __stdcall Op35() = 0;
    virtual int32_t __stdcall Op36() = 0;
    virtual int32_t __stdcall Op37() = 0;
    virtual int32_t __stdcall Op38() = 0;
    // 39: module file name whose help holds the alias, or "" (never freed by callers).
    virtual const char* __stdcall GetHelpAliasModule(const char* alias) = 0;
    virtual int32_t __stdcall Op40() = 0;
    virtual int32_t __stdcall Op41() = 0;
};

}  // namespace hostclient
