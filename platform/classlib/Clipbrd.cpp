/*
 * Reads and writes the system clipboard as CF_TEXT, each operation under an OpenClipboardScope
 * that closes the clipboard on every way out, exceptions included.
 */
#include "classlib/Clipbrd.h"

#include <windows.h>

#include <cstring>

namespace classlib {

DEFINE_CLASS(TClipboard)

namespace {

// The clipboard, open for one operation on a message-only window of its own (the
// system gives clipboard data only to an owner window).
class OpenClipboardScope {
public:
    OpenClipboardScope() {
        Window = CreateWindowExA(0, "STATIC", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        if (!Window || !OpenClipboard(Window)) {
            // No destructor runs for an object whose constructor throws, so the window is freed
            // here.
            if (Window) DestroyWindow(Window);
            throw Exception("Cannot open clipboard");
        }
    }
    ~OpenClipboardScope() {
        CloseClipboard();
        DestroyWindow(Window);
    }
    OpenClipboardScope(const OpenClipboardScope&) = delete;
    OpenClipboardScope& operator=(const OpenClipboardScope&) = delete;

private:
    HWND Window;
};

}  // namespace

std::string TClipboard::AsText() {
    OpenClipboardScope open;
    HANDLE data = GetClipboardData(CF_TEXT);
    if (!data) return std::string();
    const char* text = static_cast<const char*>(GlobalLock(data));
    if (!text) return std::string();
    // The block may lack a terminating zero, so its size bounds the search for one.
    std::string result(text, strnlen(text, GlobalSize(data)));
    GlobalUnlock(data);
    return result;
}

void TClipboard::SetAsText(const std::string& Value) {
    OpenClipboardScope open;
    // EmptyClipboard also makes the open window the clipboard's owner, which SetClipboardData
    // needs.
    EmptyClipboard();
    HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, Value.size() + 1);
    if (!data) throw Exception("Out of memory for the clipboard");
    std::memcpy(GlobalLock(data), Value.c_str(), Value.size() + 1);
    GlobalUnlock(data);
    // On success the system owns the block; only after a failure is it still ours to free.
    if (!SetClipboardData(CF_TEXT, data)) {
        GlobalFree(data);
        throw Exception("Cannot write the clipboard");
    }
}

}  // namespace classlib
