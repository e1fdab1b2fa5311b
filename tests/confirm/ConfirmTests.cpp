/*
 * Checks how CheckEscapeAbort empties the calling thread's message queue and turns an Escape
 * key-down into a yes/no question, and how ConfirmBox shows such a question. A BoxAnswerer on the
 * stack answers the boxes and records them, so the tests run without a user. Recording windows
 * write the watched messages they are handed to gReceived; a posted one that is missing there was
 * consumed, dropped or left in the queue. Queue and record are shared by the tests, so the fixture
 * clears both before and after each of its tests. The last tests check the answerer itself.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "BoxAnswerer.h"
#include "client/ConfirmBox.h"

using hostsupport::BoxAnswerer;

namespace {

// What a test compares for a delivered message; lParam is not kept.
struct Received {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
};

// Global because the window procedure has no other way to reach the running test. Entries stand in
// order of delivery.
std::vector<Received> gReceived;
// Points at an answerer on a test's stack while that test wants kFlipAnswer to work, and is null
// otherwise.
BoxAnswerer* gAnswerer = nullptr;
constexpr UINT kFlipAnswer = WM_USER + 50;  // the window switches the answer to Yes

// Creating, showing and destroying a window brings many messages of its own, which would upset the
// exact comparisons. Only the kinds the tests post or wait for are recorded; the WM_USER range of
// 100 includes kFlipAnswer at 50.
bool Watched(UINT m) {
    return m == WM_PAINT || m == WM_KEYDOWN || m == WM_SYSKEYDOWN || m == WM_KEYUP || m == WM_CHAR ||
           m == WM_SYSCHAR || m == WM_LBUTTONDOWN || m == WM_MOUSEMOVE || m == WM_QUIT ||
           (m >= WM_USER && m < WM_USER + 100);
}

// Records first and acts afterwards, so the flip message itself shows up in gReceived. The default
// procedure must still run: an unpainted window would keep producing WM_PAINT and the queue would
// not become empty.
LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (Watched(message)) gReceived.push_back({hwnd, message, wParam});
    if (message == kFlipAnswer && gAnswerer) gAnswerer->setAnswer(true);
    return DefWindowProcA(hwnd, message, wParam, lParam);  // validates WM_PAINT
}

// Gives each test two hidden top-level windows, so it can check that a message reaches the window
// it was posted to and not just any window.
class EscapeCheck : public testing::Test {
protected:
    HWND a = nullptr, b = nullptr;

    // The window class is registered once for the suite, since a class name can be registered only
    // once in a process.
    static void SetUpTestSuite() {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = RecordingProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "CorvelRecorder";
        RegisterClassA(&wc);
    }
    void SetUp() override {
        a = CreateWindowA("CorvelRecorder", "a", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                          GetModuleHandleA(nullptr), nullptr);
        b = CreateWindowA("CorvelRecorder", "b", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                          GetModuleHandleA(nullptr), nullptr);
        ASSERT_TRUE(a && b);
        // Throws away what creating the windows has left, so each test starts with an empty queue
        // and an empty record.
        Drain();
    }
    void TearDown() override {
        // Cleared before anything is dispatched, because a leftover kFlipAnswer would otherwise
        // reach an answerer that is already gone.
        gAnswerer = nullptr;
        DestroyWindow(a);
        DestroyWindow(b);
        // Some tests leave messages in the queue on purpose; they must not reach the next test.
        Drain();
    }
    // Delivers whatever is waiting and then clears the record, in that order, because the delivery
    // itself adds to it.
    static void Drain() {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        gReceived.clear();
    }
    // Looks without removing, so a test can ask and still find the message afterwards.
    static bool QueueEmpty() {
        MSG m;
        return !PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
    }
    static std::vector<UINT> Messages() {
        std::vector<UINT> v;
        for (const auto& r : gReceived) v.push_back(r.message);
        return v;
    }
};

// A flag that is already true means the abort is decided: no question, no delivery, and the queue
// stays as it was. The two messages are then taken out by hand, in the order they were posted.
TEST_F(EscapeCheck, FlagAlreadySetLeavesQueueAlone) {
    BoxAnswerer answer(true);
    PostMessageA(a, WM_KEYDOWN, VK_ESCAPE, 0);
    PostMessageA(a, WM_USER + 1, 0, 0);
    bool flag = true;
    CheckEscapeAbort(flag);
    EXPECT_TRUE(flag);
    EXPECT_TRUE(answer.records().empty());
    EXPECT_TRUE(gReceived.empty());
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_KEYDOWN));
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 1));
}

// The answerer would say Yes, so an unneeded question would show in the flag as well as in the
// records.
TEST_F(EscapeCheck, EmptyQueueReturnsAtOnce) {
    BoxAnswerer answer(true);
    bool flag = false;
    CheckEscapeAbort(flag);
    EXPECT_FALSE(flag);
    EXPECT_TRUE(answer.records().empty());
}

// Six messages are each tried with No and with Yes. Only a key-down asks, plain or with Alt;
// releasing Escape or its character code 27 is handed on like any other message, so one key press
// doesn't ask twice.
TEST_F(EscapeCheck, WhichKeyMessagesAsk) {
    const struct {
        const char* name;
        UINT message;
        WPARAM key;
        bool asks;
    } cases[] = {
        {"Escape down", WM_KEYDOWN, VK_ESCAPE, true},
        {"Alt+Escape down", WM_SYSKEYDOWN, VK_ESCAPE, true},
        {"Escape up", WM_KEYUP, VK_ESCAPE, false},
        {"Escape character", WM_CHAR, 27, false},
        {"other key down", WM_KEYDOWN, 'A', false},
        {"other sys key down", WM_SYSKEYDOWN, VK_F4, false},
    };
    for (const auto& c : cases) {
        for (bool yes : {false, true}) {
            BoxAnswerer answer(yes);
            PostMessageA(a, c.message, c.key, 0);
            bool flag = false;
            CheckEscapeAbort(flag);
            std::string what = std::string(c.name) + (yes ? " / Yes" : " / No");
            // Whether a box appears depends on the message alone; the flag needs both the question
            // and a Yes.
            EXPECT_EQ(answer.records().size(), c.asks ? 1u : 0u) << what;
            EXPECT_EQ(flag, c.asks && yes) << what;
            if (c.asks) {
                EXPECT_TRUE(gReceived.empty()) << what << ": the Escape is consumed";
            } else {
                // Handed on untranslated: no character message follows a key-down.
                ASSERT_EQ(gReceived.size(), 1u) << what;
                EXPECT_EQ(gReceived[0].message, c.message) << what;
                EXPECT_EQ(gReceived[0].wParam, c.key) << what;
                EXPECT_EQ(gReceived[0].hwnd, a) << what;
            }
            // Asking or not, the check has to leave nothing behind in the queue.
            EXPECT_TRUE(QueueEmpty()) << what;
            // Cleared by hand because all twelve rounds run inside one test, with no SetUp between
            // them.
            gReceived.clear();
        }
    }
}

TEST_F(EscapeCheck, QuestionIsConfirmAbortProcess) {
    BoxAnswerer answer(false);
    PostMessageA(a, WM_KEYDOWN, VK_ESCAPE, 0);
    bool flag = false;
    CheckEscapeAbort(flag);
    ASSERT_EQ(answer.records().size(), 1u);
    EXPECT_EQ(answer.records()[0].caption, "Confirm");
    EXPECT_EQ(answer.records()[0].text, "Confirm Abort Process");
}

// The Escape is second of five messages. After the Yes the three behind it are still delivered, in
// order and to their own windows, so the list shows four entries with the Escape missing.
TEST_F(EscapeCheck, YesStillHandsOutTheRestOfTheQueue) {
    BoxAnswerer answer(true);
    PostMessageA(a, WM_USER + 1, 0, 0);
    PostMessageA(a, WM_KEYDOWN, VK_ESCAPE, 0);
    PostMessageA(b, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PostMessageA(a, WM_MOUSEMOVE, 0, MAKELPARAM(6, 6));
    PostMessageA(b, WM_USER + 2, 0, 0);
    bool flag = false;
    CheckEscapeAbort(flag);
    EXPECT_TRUE(flag);
    EXPECT_EQ(answer.records().size(), 1u);
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_USER + 1, WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_USER + 2}));
    ASSERT_EQ(gReceived.size(), 4u);
    EXPECT_EQ(gReceived[1].hwnd, b);
    EXPECT_EQ(gReceived[2].hwnd, a);
    EXPECT_TRUE(QueueEmpty());

    // Once set, the next check does nothing.
    PostMessageA(a, WM_KEYDOWN, VK_ESCAPE, 0);
    // The flag is still true from the first call, so this Escape raises no second box and stays in
    // the queue until TearDown drains it.
    CheckEscapeAbort(flag);
    EXPECT_EQ(answer.records().size(), 1u);
    EXPECT_FALSE(QueueEmpty());
}

// Each Escape in the queue asks for itself, whatever the answer to the one before. A Yes sets the
// flag but doesn't end the draining or silence later questions.
TEST_F(EscapeCheck, TwoEscapesAskTwice) {
    {
        BoxAnswerer answer(false);
        PostMessageA(a, WM_KEYDOWN, VK_ESCAPE, 0);
        PostMessageA(a, WM_KEYDOWN, VK_ESCAPE, 0);
        bool flag = false;
        CheckEscapeAbort(flag);
        EXPECT_FALSE(flag);
        EXPECT_EQ(answer.records().size(), 2u);
    }
    {
        // Yes to the first: draining goes on and the second still asks.
        BoxAnswerer answer(true);
        PostMessageA(a, WM_KEYDOWN, VK_ESCAPE, 0);
        PostMessageA(b, WM_SYSKEYDOWN, VK_ESCAPE, 0);
        bool flag = false;
        CheckEscapeAbort(flag);
        EXPECT_TRUE(flag);
        EXPECT_EQ(answer.records().size(), 2u);
    }
    {
        // No to the first, Yes to the second.
        BoxAnswerer answer(false);
        // The flip message lies between the two Escapes. It is dispatched after the first box has
        // been answered with No, and the window procedure then changes the answer to Yes for the
        // second.
        gAnswerer = &answer;
        PostMessageA(a, WM_KEYDOWN, VK_ESCAPE, 0);
        PostMessageA(a, kFlipAnswer, 0, 0);
        PostMessageA(a, WM_KEYDOWN, VK_ESCAPE, 0);
        bool flag = false;
        CheckEscapeAbort(flag);
        // Reset before the answerer goes out of scope.
        gAnswerer = nullptr;
        EXPECT_TRUE(flag);
        ASSERT_EQ(answer.records().size(), 2u);
        EXPECT_FALSE(answer.records()[0].yes);
        EXPECT_TRUE(answer.records()[1].yes);
    }
    // gReceived is not cleared between the three blocks, so a single entry, the flip message, also
    // shows that none of the six Escapes reached a window.
    EXPECT_TRUE(gReceived.size() == 1 && gReceived[0].message == kFlipAnswer);
}

// WM_PAINT is not posted but produced while a window has an invalid area. The check has to
// dispatch it to its window; simply removing it would bring it back without end.
TEST_F(EscapeCheck, PaintReachesItsWindow) {
    // A shown window lives to the end of the program: hiding one costs
    // seconds under X without a window manager.
    static HWND shown = [] {
        HWND w = CreateWindowA("CorvelRecorder", "shown", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                               nullptr, GetModuleHandleA(nullptr), nullptr);
        ShowWindow(w, SW_SHOWNOACTIVATE);
        return w;
    }();
    BoxAnswerer answer(true);
    // Paints the window now and drains what showing it caused, so the one WM_PAINT expected below
    // comes from the InvalidateRect that follows.
    UpdateWindow(shown);
    Drain();
    InvalidateRect(shown, nullptr, TRUE);
    bool flag = false;
    CheckEscapeAbort(flag);
    EXPECT_FALSE(flag);
    ASSERT_EQ(Messages(), (std::vector<UINT>{WM_PAINT}));
    EXPECT_EQ(gReceived[0].hwnd, shown);
    EXPECT_TRUE(QueueEmpty());
}

// Messages posted to the thread carry no window handle, so there is no procedure to give them to.
// They are taken out, the quit message included, while the one for window a still arrives.
TEST_F(EscapeCheck, ThreadMessagesAreDropped) {
    BoxAnswerer answer(true);
    PostThreadMessageA(GetCurrentThreadId(), WM_USER + 3, 0, 0);
    PostThreadMessageA(GetCurrentThreadId(), WM_KEYDOWN, 'B', 0);
    PostQuitMessage(0);
    PostMessageA(a, WM_USER + 4, 0, 0);
    bool flag = false;
    CheckEscapeAbort(flag);
    EXPECT_FALSE(flag);
    EXPECT_TRUE(answer.records().empty());
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_USER + 4}));
    // A WM_QUIT left behind would end the next message loop on this thread.
    EXPECT_TRUE(QueueEmpty());
}

// The key is tested before the window handle matters, so this Escape is not dropped with the other
// thread messages.
TEST_F(EscapeCheck, ThreadEscapeStillAsks) {
    // An Escape key-down with no window is a key press all the same.
    BoxAnswerer answer(true);
    PostThreadMessageA(GetCurrentThreadId(), WM_KEYDOWN, VK_ESCAPE, 0);
    bool flag = false;
    CheckEscapeAbort(flag);
    EXPECT_TRUE(flag);
    EXPECT_EQ(answer.records().size(), 1u);
}

// Covers both answers, an empty text, which still opens a box, and a text of 255 characters, which
// must arrive uncut.
TEST(ConfirmBox, CaptionTextAndAnswer) {
    const std::string longText(255, 'q');
    const struct {
        std::string text;
        bool yes;
    } cases[] = {{"Delete it?", true}, {"Delete it?", false}, {"", true}, {longText, true}};
    for (const auto& c : cases) {
        BoxAnswerer answer(c.yes);
        EXPECT_EQ(ConfirmBox(String255(c.text)), c.yes) << c.text;
        ASSERT_EQ(answer.records().size(), 1u);
        EXPECT_EQ(answer.records()[0].caption, "Confirm");
        EXPECT_EQ(answer.records()[0].text, c.text);
    }
}

// The style is compared whole, so an added icon or a different default button would fail here too.
TEST(ConfirmBox, OwnedByTheDesktopYesNoWithoutIcon) {
    BoxAnswerer answer(true);
    ConfirmBox(String255("Go on?"));
    ASSERT_EQ(answer.records().size(), 1u);
    EXPECT_EQ(answer.records()[0].owner, static_cast<void*>(GetDesktopWindow()));
    EXPECT_EQ(answer.records()[0].style, static_cast<unsigned>(MB_YESNO));
}

// The answerer is set to Yes but refuses the box, so the False comes from the failure and not from
// an answer. The attempt is still recorded. A box that can't be shown must not abort anything,
// either directly or by way of CheckEscapeAbort.
TEST(ConfirmBox, BoxThatFailsToOpenCountsAsNo) {
    BoxAnswerer answer(true);
    answer.setRefuse(true);
    EXPECT_FALSE(ConfirmBox(String255("Go on?")));
    EXPECT_EQ(answer.records().size(), 1u);
    bool flag = false;
    // There is no fixture and so no window here; the Escape is posted to the thread instead.
    PostThreadMessageA(GetCurrentThreadId(), WM_KEYDOWN, VK_ESCAPE, 0);
    CheckEscapeAbort(flag);
    EXPECT_FALSE(flag);
    EXPECT_EQ(answer.records().size(), 2u);

    // The same answerer now gives its Yes, which shows that the refusal was the cause.
    answer.setRefuse(false);
    EXPECT_TRUE(ConfirmBox(String255("Go on?")));
}

// The text is limited by its stored length, not by a terminating null. Chars counts from 0, so
// index 3 is the first place after "abc"; reading on to a null would show "abcZ".
TEST(ConfirmBox, OnlyTheCountedCharactersShow) {
    String255 s("abc");
    s.Chars[3] = 'Z';  // beyond the length: must not show
    BoxAnswerer answer(false);
    EXPECT_FALSE(ConfirmBox(s));
    ASSERT_EQ(answer.records().size(), 1u);
    EXPECT_EQ(answer.records()[0].text, "abc");
}

}  // namespace

namespace {

// What ConfirmBox is checked against: the answerer tells owners and styles apart.
TEST(BoxAnswererTest, RecordsOwnerAndStyleAsShown) {
    // A real window as owner, so that the table has a handle besides null and the desktop.
    HWND window = CreateWindowA("STATIC", "owner", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    const struct {
        HWND owner;
        unsigned style;
    } cases[] = {
        {nullptr, MB_OK},
        {GetDesktopWindow(), MB_YESNO},
        {window, MB_YESNO},
        {nullptr, MB_OKCANCEL},
        {nullptr, MB_YESNOCANCEL},
        {nullptr, MB_RETRYCANCEL},
        {nullptr, MB_ABORTRETRYIGNORE | MB_DEFBUTTON3},
        {nullptr, MB_YESNO | MB_DEFBUTTON2},
        {nullptr, MB_YESNO | MB_ICONQUESTION},
        {nullptr, MB_YESNO | MB_ICONEXCLAMATION},
        {nullptr, MB_OK | MB_ICONHAND},
        {nullptr, MB_OK | MB_ICONASTERISK},
    };
    // The boxes are opened directly with MessageBoxA, without ConfirmBox, so a wrong owner or
    // style points at the answerer. The rows vary the button set, the default button and the icon
    // separately.
    for (const auto& c : cases) {
        BoxAnswerer answer(true);
        MessageBoxA(c.owner, "text", "caption", c.style);
        ASSERT_EQ(answer.records().size(), 1u) << std::hex << c.style;
        EXPECT_EQ(answer.records()[0].owner, static_cast<void*>(c.owner)) << std::hex << c.style;
        EXPECT_EQ(answer.records()[0].style, c.style) << std::hex << c.style;
    }
    DestroyWindow(window);
}

// Answerers nest: the newest one takes the boxes, and the one before it resumes when the inner
// block ends. One record in each shows that a box is not noted twice.
TEST(BoxAnswererTest, InnerAnswererTakesOverUntilDestroyed) {
    BoxAnswerer outer(false);
    {
        BoxAnswerer inner(true);
        EXPECT_TRUE(ConfirmBox(String255("inner")));
        ASSERT_EQ(inner.records().size(), 1u);
        EXPECT_EQ(inner.records()[0].text, "inner");
    }
    EXPECT_FALSE(ConfirmBox(String255("outer")));
    ASSERT_EQ(outer.records().size(), 1u);
    EXPECT_EQ(outer.records()[0].text, "outer");
}

}  // namespace
