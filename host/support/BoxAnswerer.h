// Answers every message box shown on the creating thread, without a user:
// records its owner, caption, text and style and chooses Yes or No, or makes
// it fail to open. An answered box is never shown on screen. Every dialog of the system
// dialog class ("#32770") counts as a box. Lives on one thread. Instances
// nest: an inner one answers until it is destroyed; destroy them in reverse
// order of creation.
#pragma once

#include <string>
#include <vector>

namespace hostsupport {

struct BoxRecord {
    std::string caption, text;
    bool yes;  // the answer given; false for a box that was refused
    // The owner window handed to the box (an HWND; null for none).
    void* owner = nullptr;
    // The MB_ style as the box shows it: its buttons (MB_OK .. MB_CANCELTRYCONTINUE),
    // its default button (MB_DEFBUTTON1 .. MB_DEFBUTTON3) and its icon (MB_ICONHAND ..
    // MB_ICONASTERISK). 0 for a box that was refused.
    unsigned style = 0;
};

class BoxAnswerer {
public:
    explicit BoxAnswerer(bool yes);
    ~BoxAnswerer();
    BoxAnswerer(const BoxAnswerer&) = delete;
    BoxAnswerer& operator=(const BoxAnswerer&) = delete;

    void setAnswer(bool yes);
    // While set, a box fails to open (its window is not created); it is still
    // recorded, with the caption and text left empty since it never had them.
    void setRefuse(bool refuse);
    const std::vector<BoxRecord>& records() const;
    void clear();

    // Called from the thread's hook: a box is being created (true: refuse
    // it), and a box has its caption and text (record and answer it).
    bool onCreate(void* owner);
    void onInit(void* dialogWindow, void* owner);

private:
    bool yes_;
    bool refuse_ = false;
    std::vector<BoxRecord> records_;
    void* cbtHook_ = nullptr;
    BoxAnswerer* previous_ = nullptr;
};

}  // namespace hostsupport
