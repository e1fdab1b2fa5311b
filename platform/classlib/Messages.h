// The class library's own message numbers: notifications between its controls (CM_*)
// and the base of the control notifications it reflects back to child windows (CN_*).
#pragma once

#include <windows.h>

namespace classlib {

constexpr UINT CM_BASE = 0xB000;
constexpr UINT CM_ACTIVATE = CM_BASE + 0;
constexpr UINT CM_DEACTIVATE = CM_BASE + 1;
constexpr UINT CM_PARENTFONTCHANGED = CM_BASE + 8;
constexpr UINT CM_PARENTCOLORCHANGED = CM_BASE + 9;
constexpr UINT CM_VISIBLECHANGED = CM_BASE + 11;
constexpr UINT CM_ENABLEDCHANGED = CM_BASE + 12;
constexpr UINT CM_COLORCHANGED = CM_BASE + 13;
constexpr UINT CM_FONTCHANGED = CM_BASE + 14;
constexpr UINT CM_TEXTCHANGED = CM_BASE + 18;
constexpr UINT CM_MOUSEENTER = CM_BASE + 19;
constexpr UINT CM_MOUSELEAVE = CM_BASE + 20;
constexpr UINT CM_SHOWINGCHANGED = CM_BASE + 25;  // $B019
constexpr UINT CM_ENTER = CM_BASE + 26;
constexpr UINT CM_EXIT = CM_BASE + 27;
// WParam: the control; LParam: 1 while it is inserted, 0 once it is removed. Sent to the
// parent and passed on up to the top of the parent chain.
constexpr UINT CM_CONTROLLISTCHANGE = CM_BASE + 44;
// WParam: the virtual key; LParam: the control that got the key. Sent to that control
// and passed on up its parent chain; a result other than 0 consumes the key.
constexpr UINT CM_CHILDKEY = CM_BASE + 46;

// Notifications that a parent reflects to the child control that sent them:
// CN_BASE + WM_COMMAND, CN_BASE + WM_NOTIFY.
constexpr UINT CN_BASE = 0xBC00;
constexpr UINT CN_COMMAND = CN_BASE + WM_COMMAND;
constexpr UINT CN_NOTIFY = CN_BASE + WM_NOTIFY;

}  // namespace classlib
