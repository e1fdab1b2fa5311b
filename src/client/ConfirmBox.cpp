#include "client/ConfirmBox.h"

#include <windows.h>

#include <cstring>

bool ConfirmBox(const String255& Message) {
    const String255 copy = Message;  // the caller's string may change while the box is open
    char text[256];
    std::size_t n = copy.size();
    std::memcpy(text, copy.Chars, n);
    text[n] = '\0';
    return MessageBoxA(GetDesktopWindow(), text, "Confirm", MB_YESNO) == IDYES;
}

namespace {
void (*PollObserver)() = nullptr;
}

void SetEscapePollObserver(void (*Observer)()) { PollObserver = Observer; }

void CheckEscapeAbort(bool& Flag) {
    if (Flag) return;
    if (PollObserver) PollObserver();
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if ((msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) && msg.wParam == VK_ESCAPE) {
            // The key press is consumed whatever the answer.
            if (ConfirmBox(String255("Confirm Abort Process"))) Flag = true;
        } else if (msg.hwnd) {
            // Not translated: no character messages. A thread message has no
            // window to go to and is dropped.
            SendMessageA(msg.hwnd, msg.message, msg.wParam, msg.lParam);
        }
    }
}
