// Base classes of the plug-in's forms: F1 and what's-this help through WinHelp, from the
// help files and ".id" context tables in the "Help\" folder beside the host executable.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "classlib/Classes.h"
#include "classlib/Controls.h"
#include "classlib/Forms.h"

// Keys of control names and their values: a context number (0 or more), or -(n + 1)
// for alias number n of the paired alias list.
using THelpContextTable = classlib::TStringList<std::int32_t>;
using THelpAliasList = classlib::TStringList<>;

namespace Rt_forms {

// WinHelp commands.
constexpr UINT HelpContext = 1;        // HELP_CONTEXT; data: the context number
constexpr UINT HelpContextPopup = 8;   // HELP_CONTEXTPOPUP; data: the context number
constexpr UINT HelpSetPopupPos = 13;   // HELP_SETPOPUP_POS; data: x low 16 bits, y high 16 bits

constexpr WPARAM VkF1 = 112;

// Name with the extension (the text from the last "." after the last "\" or ":")
// replaced by Extension; an empty Extension removes it.
std::string ChangeFileExt(std::string_view Name, std::string_view Extension);
// The part of Name after its last "\" or ":".
std::string ExtractFileName(std::string_view Name);

// The help files in HostFolder + "Help\": the plug-in module's main and what's-this help
// files, the master popup file, and the help file of an alias's module.
std::string MainHelpFileName();
std::string WhatsThisHelpFileName();
std::string MasterPopupFileName();
std::string AliasModuleHelpFileName(std::string_view Module);

// The value of an ".id" line after its "=": an integer with leading blanks, a sign and
// a "$", "x" or "0x" hexadecimal prefix allowed; anything else gives 0.
std::int32_t IdValue(std::string_view Text);

// Reads the ".id" file of HelpFile into the two lists (nothing when it is missing or
// cannot be read) and sorts the table when it has entries.
void LoadHelpIdFile(THelpContextTable& ContextTable, THelpAliasList& AliasList, const std::string& HelpFile);

// The context of Name (with "Dlg_" + Qualifier + "_" before it when Qualifier is not
// empty), 0 when none; an empty table is loaded from HelpFile's ".id" file first. An
// alias that is followed and gives a context leaves HelpFile naming its module's help
// file; a result of 0 leaves HelpFile as it was.
std::int32_t LookupHelpContext(const std::string& Name, const std::string& Qualifier, std::string& HelpFile,
                               THelpContextTable& ContextTable, THelpAliasList& AliasList);

// The context of Alias in the help file of the module that the host names for it.
// Aliases met there are followed too; a chain that comes back to a key of a help file
// already looked up on the way ends with 0. HelpFile is left naming the last help file
// looked in, also when the result is 0.
std::int32_t ResolveHelpAlias(const std::string& Alias, std::string& HelpFile);

// True for forms, frames and the tab sheets and tab controls of both libraries.
bool IsHelpContainer(classlib::TControl* Control);

// Tells the host that a what's-this popup is coming (its help-popup handler).
void NotifyHelpPopup();

// WinHelp data of a screen point: x in the low 16 bits, y in the high 16 bits.
ULONG_PTR PackPosition(POINT Position);

void InitializeRtForms();
void FinalizeRtForms();

}  // namespace Rt_forms

class TFormWithHelp : public classlib::TForm {
    CLASSLIB_CLASS(TFormWithHelp, classlib::TForm)
    // Create: with the stored definition.
    explicit TFormWithHelp(classlib::TComponent* Owner);
    // CreateNew: without one.
    TFormWithHelp(classlib::TComponent* Owner, int Dummy);
    ~TFormWithHelp() override;

    THelpContextTable MainContextTable;
    THelpAliasList MainAliasList;
    THelpContextTable WhatsThisContextTable;
    THelpAliasList WhatsThisAliasList;
    // Set by F1, so that the window help request of the same key press is ignored once.
    bool HelpKeyHandled = false;
    bool ContextHelpEnabled = true;

    // The help file and lists for Control: the main ones for a form or frame, the
    // what's-this ones for anything else.
    struct THelpTables {
        std::string HelpFile;
        THelpContextTable* ContextTable;
        THelpAliasList* AliasList;
    };
    THelpTables SelectHelpTables(classlib::TControl* Control);
    // The context of "Dlg_" + Control's name in its tables; HelpFile is set from them.
    std::int32_t LookupControlContext(classlib::TControl* Control, std::string& HelpFile);
    // The first help container among Parent's children decides: it, when it has a
    // context, else what is found below it.
    classlib::TControl* FindChildWithHelp(classlib::TControl* Parent);

    // F1 help for the control that got the key.
    virtual void ShowHelpForControl(classlib::TControl* Control);
    // The what's-this popup for the control of Window, at Position (PackPosition).
    void ShowWhatsThisHelp(HWND Window, ULONG_PTR Position);

protected:
    void WMHelp(classlib::TMessage& Message);
    void CMChildKey(classlib::TMessage& Message);

private:
    // The help owner window of F1 help.
    HWND HelpOwnerWindow();
};
