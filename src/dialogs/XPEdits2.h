// The self-drawn single-line edit with the flat XP look: its colour set, the edit
// itself, and the module's list of all edits with the thread hook that keeps
// transparent edits repainted over their neighbours.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>

#include "classlib/Classes.h"
#include "classlib/Controls.h"
#include "classlib/Graphics.h"

namespace XPEdits2 {

using classlib::TColor;
using classlib::TMessage;
using classlib::TRect;

class TCustomXPEdit;

// The four colours an edit paints with; owned by its edit.
class TXPEditColors : public classlib::TPersistent {
    CLASSLIB_CLASS(TXPEditColors, classlib::TPersistent)
    explicit TXPEditColors(TCustomXPEdit* Owner);

    // Another colour set is copied through the setters, Color first; anything else goes
    // to the inherited Assign, which raises "Cannot assign a %s to a %s".
    void Assign(classlib::TPersistent* Source) override;

    TColor Color() const { return FColor; }
    // Also becomes the owner's Color, which clears the owner's ParentColor.
    void SetColor(TColor Value);
    TColor FrameColor() const { return FFrameColor; }
    void SetFrameColor(TColor Value);
    TColor DisabledDarkColor() const { return FDisabledDarkColor; }
    void SetDisabledDarkColor(TColor Value);
    TColor DisabledLightColor() const { return FDisabledLightColor; }
    void SetDisabledLightColor(TColor Value);

    static constexpr TColor DefaultColor = classlib::clWindow;
    static constexpr TColor DefaultFrameColor = 0x00B99D7F;
    static constexpr TColor DefaultDisabledDarkColor = 0x0099A8AC;
    static constexpr TColor DefaultDisabledLightColor = 0x00D8E9EC;

private:
    void SetRepainting(TColor& Field, TColor Value);

    TCustomXPEdit* FOwner;
    TColor FColor;
    TColor FFrameColor;
    TColor FDisabledDarkColor;
    TColor FDisabledLightColor;
};

enum TEditCharCase : std::uint8_t { ecNormal = 0, ecUpperCase = 1, ecLowerCase = 2 };

class TCustomXPEdit : public classlib::TCustomControl {
    CLASSLIB_CLASS(TCustomXPEdit, classlib::TCustomControl)
    explicit TCustomXPEdit(classlib::TComponent* Owner);
    ~TCustomXPEdit() override;

    void Invalidate() override;

    // ---- Properties ----
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    std::int32_t MaxLength() const { return FMaxLength; }
    void SetMaxLength(std::int32_t Value) { FMaxLength = Value; }
    TEditCharCase CharCase() const { return FCharCase; }
    void SetCharCase(TEditCharCase Value) { FCharCase = Value; }
    char PasswordChar() const { return FPasswordChar; }
    void SetPasswordChar(char Value) { FPasswordChar = Value; }
    bool OEMConvert() const { return FOEMConvert; }
    void SetOEMConvert(bool Value) { FOEMConvert = Value; }
    bool AutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool Value) { FAutoSelect = Value; }
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value) { FAutoSize = Value; }
    bool HideSelection() const { return FHideSelection; }
    void SetHideSelection(bool Value) { FHideSelection = Value; }
    bool Transparent() const { return FTransparent; }
    // A change re-creates the window, which takes WS_EX_TRANSPARENT exactly when set.
    void SetTransparent(bool Value);
    TXPEditColors* Colors() const { return FColors; }
    const classlib::TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(classlib::TNotifyEvent Value) { FOnChange = std::move(Value); }

    std::int32_t GetSelStart() const;
    std::int32_t GetSelLength() const;
    std::string GetSelText();
    void SetSelStart(std::int32_t Value);
    void SetSelLength(std::int32_t Value);
    // Replaces the selection by S, as typing and pasting do.
    void SetSelText(const std::string& S);
    std::int32_t SelStart() const { return GetSelStart(); }
    std::int32_t SelLength() const { return GetSelLength(); }

    // ---- State as measured and drawn ----
    const std::string& DisplayText() const { return FDisplayText; }
    std::int32_t CaretPos() const { return FCaretPos; }
    std::int32_t FirstVisible() const { return FFirstVisible; }
    std::int32_t VisibleChars() const { return FVisibleChars; }
    std::int32_t FullyVisibleChars() const { return FFullyVisibleChars; }
    std::int32_t TextHeight() const { return FTextHeight; }
    bool Selecting() const { return FSelecting; }

    // ---- Editing ----
    void SelectAll();
    void ClearSelection();
    void DeleteForward(std::int32_t N);
    void DeleteBackward(std::int32_t N);
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();

    // ---- Caret moves ----
    void CaretHome();
    void CaretEnd();
    void CaretLeft();
    void CaretRight();
    void CaretWordLeft();
    void CaretWordRight();
    std::int32_t PrevWordPos();
    std::int32_t NextWordPos();

    // ---- Measuring and the view ----
    // Text is measured in runs of at most this many characters, one call per run.
    static constexpr std::int32_t RunLength = 32;
    std::int32_t TextAreaWidth(bool IgnoreOverhang);
    std::int32_t TextWidth(std::int32_t Start, std::int32_t Count);
    std::int32_t CountVisibleChars(std::int32_t Start);
    std::int32_t CountFullyVisibleChars(std::int32_t Start);
    std::int32_t ScrollStartFor(std::int32_t Index);
    void SetFirstVisible(std::int32_t Index);
    void SetCaretPosition(std::int32_t Pos);
    void UpdateCaretPos();
    void UpdateTextHeight();
    void UpdateDisplayText();
    void ClampPosition(std::int32_t& Pos) const;
    classlib::TPoint GetClientCursorPos();

    // ---- Mouse helpers ----
    bool PtInEditRect(int X, int Y);
    std::int32_t PosFromPoint(classlib::TPoint P);
    void SelectWordAt(std::int32_t P);

    // New virtual operations, in their slot order.
    virtual void MoveCaret(std::int32_t Pos);
    virtual void CreateEditCaret();
    virtual void DestroyEditCaret();
    virtual void SetMouseOver(bool Value);
    virtual void CancelMouseSelect();
    virtual void GetEditRect(TRect& Rect);
    virtual void PaintText(TRect R, TColor BackColor, TColor FrameColor, TColor SelTextColor,
                           TColor SelBackColor, TColor TextColor);

    // Runs OnChange with the edit as sender.
    virtual void Change();

    // Forward to RegisterXPEdit / UnregisterXPEdit.
    void Register();
    void Unregister();

protected:
    void CreateParams(classlib::TCreateParams& Params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void Paint() override;

    void KeyDown(WORD& Key, classlib::TShiftState Shift) override;
    void KeyPress(char& Key) override;
    void MouseDown(classlib::TMouseButton Button, classlib::TShiftState Shift, int X, int Y) override;
    void MouseMove(classlib::TShiftState Shift, int X, int Y) override;
    void MouseUp(classlib::TMouseButton Button, classlib::TShiftState Shift, int X, int Y) override;
    void DblClick() override;

    void BeginMouseSelect() { FSelecting = true; }
    void EndMouseSelect() { FSelecting = false; }
    void RepaintBeneath();
    void InvalidateBeneath(classlib::TWinControl* Control, const TRect& ScreenRect);
    void ApplyCharCase(std::string& S) const;

private:
    // The context that measures: the canvas's, while a window exists.
    HDC MeasureDC();
    // Measures Count (at most RunLength) display characters from Start in one call: the
    // partial extents into Extents, the total width as the result.
    std::int32_t MeasureRun(std::int32_t Start, std::int32_t Count, int (&Extents)[RunLength]);
    std::int32_t CountFitting(std::int32_t Start, std::int32_t Width, bool Partly);
    // Writes Text on behalf of an editing operation.
    void WriteText(const std::string& T);
    // View rule A (after a deletion before the caret) and rule B (after an insertion or
    // a deletion at the caret).
    void ApplyViewRuleA();
    void ApplyViewRuleB();
    void DrawRun(TRect& W, std::int32_t From, std::int32_t To, TColor Fore, TColor Back, bool RunTransparent);

    void WMSetFocus(TMessage& Message);
    void WMKillFocus(TMessage& Message);
    void WMCancelMode(TMessage& Message);
    void WMEraseBkgnd(TMessage& Message);
    void WMGetDlgCode(TMessage& Message);
    void WMSetCursor(TMessage& Message);
    void WMSetText(TMessage& Message);
    void WMGetText(TMessage& Message);
    void CMEnabledChanged(TMessage& Message);
    void CMFontChanged(TMessage& Message);
    void CMTextChanged(TMessage& Message);
    void CMParentColorChanged(TMessage& Message);
    void CMEnter(TMessage& Message);
    void CMMouseEnter(TMessage& Message);
    void CMMouseLeave(TMessage& Message);

    bool FAutoSize = false;
    std::int32_t FCaretPos = 0;
    std::int32_t FVisibleChars = 0;
    std::int32_t FFullyVisibleChars = 0;
    std::int32_t FFirstVisible = 0;
    std::int32_t FTextHeight = 0;
    bool FSelecting = false;
    std::int32_t FSelAnchor = 0;
    std::int32_t FSelEnd = 0;
    bool FReadOnly = false;
    classlib::TNotifyEvent FOnChange;
    bool FOEMConvert = false;
    char FPasswordChar = '\0';
    std::string FDisplayText;
    std::int32_t FMaxLength = 0;
    bool FAutoSelect = false;
    bool FHideSelection = false;
    TEditCharCase FCharCase = ecNormal;
    TXPEditColors* FColors = nullptr;
    bool FTransparent = false;
    bool FChangingText = false;
};

// True while the Shift key is physically down, whatever the message being handled says.
bool ShiftKeyDown();

// Every edit that exists, in order of construction; made by the module's initialization.
extern classlib::TList<TCustomXPEdit>* XPEditList;
// The thread hook, installed exactly while the list is not empty.
extern HHOOK XPEditHook;

void RegisterXPEdit(TCustomXPEdit* Edit);
void UnregisterXPEdit(TCustomXPEdit* Edit);
LRESULT CALLBACK XPEditCallWndProc(int Code, WPARAM WParam, LPARAM LParam);

void InitializeXPEdits2();
void FinalizeXPEdits2();

}  // namespace XPEdits2
