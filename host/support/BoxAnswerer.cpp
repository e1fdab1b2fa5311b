#include "BoxAnswerer.h"

#include <windows.h>

#include <cstring>

namespace hostsupport {
namespace {

thread_local BoxAnswerer* tActive = nullptr;

const wchar_t kStateProp[] = L"CorvelBoxAnswerer";

// Per box: the window procedure we stand in front of, and whether the box is
// already answered (then it must never be shown: under X without a window
// manager, hiding a shown window costs a two-second wait).
struct BoxState {
    WNDPROC original;
    bool answered;
    HWND owner;  // as handed to the box's creation
};

// Message boxes are dialogs of the system dialog class.
bool IsDialogClass(HWND hwnd) {
    char name[16] = {};
    return GetClassNameA(hwnd, name, sizeof name) > 0 && std::strcmp(name, "#32770") == 0;
}

std::string WindowText(HWND hwnd) {
    int n = GetWindowTextLengthA(hwnd);
    if (n <= 0) return {};
    std::string s(static_cast<std::size_t>(n) + 1, '\0');
    int got = GetWindowTextA(hwnd, s.data(), n + 1);
    s.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return s;
}

// The message text is the box's static control that is not the icon.
BOOL CALLBACK FindText(HWND child, LPARAM out) {
    char cls[16] = {};
    if (GetClassNameA(child, cls, sizeof cls) == 0 || lstrcmpiA(cls, "Static") != 0) return TRUE;
    if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) return TRUE;
    *reinterpret_cast<std::string*>(out) = WindowText(child);
    return FALSE;
}

LRESULT CALLBACK BoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = static_cast<BoxState*>(GetPropW(hwnd, kStateProp));
    if (!state) return DefWindowProcW(hwnd, message, wParam, lParam);  // not reached
    WNDPROC original = state->original;
    if (message == WM_WINDOWPOSCHANGING && state->answered)
        reinterpret_cast<WINDOWPOS*>(lParam)->flags &= ~static_cast<UINT>(SWP_SHOWWINDOW);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
        RemovePropW(hwnd, kStateProp);
        delete state;
        return CallWindowProcW(original, hwnd, message, wParam, lParam);
    }
    LRESULT result = CallWindowProcW(original, hwnd, message, wParam, lParam);
    // Answered once caption and text are set and before the box's modal loop
    // runs, so the thread's queued messages stay queued.
    if (message == WM_INITDIALOG && !state->answered && tActive) {
        state->answered = true;
        tActive->onInit(hwnd, state->owner);
    }
    return result;
}

LRESULT CALLBACK CbtProc(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND && tActive) {
        HWND hwnd = reinterpret_cast<HWND>(wParam);
        if (IsDialogClass(hwnd) && !GetPropW(hwnd, kStateProp)) {
            const auto* create = reinterpret_cast<const CBT_CREATEWNDA*>(lParam);
            HWND owner = create && create->lpcs ? create->lpcs->hwndParent : nullptr;
            if (tActive->onCreate(owner)) return 1;  // not created: the box fails to open
            auto* state = new BoxState{nullptr, false, owner};
            if (SetPropW(hwnd, kStateProp, state)) {
                state->original = reinterpret_cast<WNDPROC>(
                    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(BoxProc)));
            } else {
                delete state;
            }
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// A child control that the box shows (the box itself is not shown yet).
HWND ShownItem(HWND box, int id) {
    HWND item = GetDlgItem(box, id);
    return item && (GetWindowLongA(item, GWL_STYLE) & WS_VISIBLE) ? item : nullptr;
}

BOOL CALLBACK FindIcon(HWND child, LPARAM out) {
    char cls[16] = {};
    if (GetClassNameA(child, cls, sizeof cls) == 0 || lstrcmpiA(cls, "Static") != 0) return TRUE;
    if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON) return TRUE;
    *reinterpret_cast<HICON*>(out) = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
    return FALSE;
}

// The style the box was asked for, as far as the box shows it: buttons, default
// button and icon (window placement flags such as MB_TOPMOST do not show yet).
unsigned BoxStyle(HWND box) {
    // Buttons in the order the box lays them out, per button type.
    struct ButtonSet {
        unsigned type;
        int ids[3];
    };
    static const ButtonSet kSets[] = {
        {MB_OK, {IDOK, 0, 0}},
        {MB_OKCANCEL, {IDOK, IDCANCEL, 0}},
        {MB_ABORTRETRYIGNORE, {IDABORT, IDRETRY, IDIGNORE}},
        {MB_YESNOCANCEL, {IDYES, IDNO, IDCANCEL}},
        {MB_YESNO, {IDYES, IDNO, 0}},
        {MB_RETRYCANCEL, {IDRETRY, IDCANCEL, 0}},
        {MB_CANCELTRYCONTINUE, {IDCANCEL, IDTRYAGAIN, IDCONTINUE}},
    };
    static const int kAllIds[] = {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO, IDTRYAGAIN, IDCONTINUE};
    unsigned style = 0;
    int def = 0;
    for (int id : kAllIds)
        if (HWND b = ShownItem(box, id); b && (GetWindowLongA(b, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            def = id;
    for (const ButtonSet& set : kSets) {
        int shown = 0, inSet = 0;
        for (int id : kAllIds) shown += ShownItem(box, id) ? 1 : 0;
        for (int id : set.ids) inSet += id && ShownItem(box, id) ? 1 : 0;
        int size = 0;
        for (int id : set.ids) size += id ? 1 : 0;
        if (inSet != size || shown != size) continue;
        style |= set.type;
        for (int i = 0; i < size; ++i)
            if (set.ids[i] == def) style |= static_cast<unsigned>(i) * MB_DEFBUTTON2;
        break;
    }
    HICON icon = nullptr;
    EnumChildWindows(box, FindIcon, reinterpret_cast<LPARAM>(&icon));
    const struct {
        LPCSTR id;
        unsigned style;
    } kIcons[] = {{IDI_HAND, MB_ICONHAND}, {IDI_QUESTION, MB_ICONQUESTION},
                  {IDI_EXCLAMATION, MB_ICONEXCLAMATION}, {IDI_ASTERISK, MB_ICONASTERISK}};
    if (icon)
        for (const auto& k : kIcons)
            if (icon == LoadIconA(nullptr, k.id)) style |= k.style;
    return style;
}

}  // namespace

BoxAnswerer::BoxAnswerer(bool yes) : yes_(yes), previous_(tActive) {
    // One hook per thread: an inner answerer takes over the outer one's hook.
    if (!previous_) cbtHook_ = SetWindowsHookExA(WH_CBT, CbtProc, nullptr, GetCurrentThreadId());
    tActive = this;
}

BoxAnswerer::~BoxAnswerer() {
    if (cbtHook_) UnhookWindowsHookEx(static_cast<HHOOK>(cbtHook_));
    if (tActive == this) tActive = previous_;
}

void BoxAnswerer::setAnswer(bool yes) { yes_ = yes; }
void BoxAnswerer::setRefuse(bool refuse) { refuse_ = refuse; }
const std::vector<BoxRecord>& BoxAnswerer::records() const { return records_; }
void BoxAnswerer::clear() { records_.clear(); }

bool BoxAnswerer::onCreate(void* owner) {
    if (!refuse_) return false;
    records_.push_back(BoxRecord{{}, {}, false, owner, 0});
    return true;
}

void BoxAnswerer::onInit(void* dialogWindow, void* owner) {
    HWND box = static_cast<HWND>(dialogWindow);
    BoxRecord rec{WindowText(box), {}, yes_, owner, BoxStyle(box)};
    EnumChildWindows(box, FindText, reinterpret_cast<LPARAM>(&rec.text));
    records_.push_back(rec);

    // Press the button as a user would; a box without it ends with that id anyway.
    int id = yes_ ? IDYES : IDNO;
    if (!GetDlgItem(box, id)) {
        int alt = yes_ ? IDOK : IDCANCEL;
        if (GetDlgItem(box, alt)) id = alt;
    }
    if (HWND button = GetDlgItem(box, id))
        SendMessageA(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    else
        EndDialog(box, id);
}

}  // namespace hostsupport
