/*
 * Opens Windows help for the controls of a form. A text file with the extension .id beside a help
 * file maps names to context numbers or to aliases, and an alias is followed through the host's
 * client object into another module's help file. F1 arrives as CM_CHILDKEY and leads to
 * ShowHelpForControl, while WM_HELP leads to ShowWhatsThisHelp; HelpKeyHandled keeps one key press
 * from opening both. Main help and what's-this help have separate tables, filled at the first
 * lookup, so a help file name must always travel with its own tables.
 */
#include "dialogs/Rt_forms.h"
#include "dialogs/Rt_formsPatches.h"

#include <vector>

#include "classlib/ComCtrls.h"
#include "classlib/Messages.h"
#include "classlib/SystemCalls.h"
#include "client/RT_ClientServerInterface.h"
#include "importer/IntSyntax.h"
#include "skin/TeControls.h"

// Defined by the linker: its address is the load address of the module this code is linked into,
// which gives the plug-in's own handle rather than the host's.
extern "C" IMAGE_DOS_HEADER __ImageBase;

using classlib::TControl;
using classlib::TCustomForm;
using classlib::TCustomFrame;
using classlib::TMessage;
using classlib::TWinControl;

namespace Rt_forms {
namespace {

// The colon counts as well, so that in "C:Tool.hlp" the file name begins after the drive.
std::size_t LastPathSeparator(std::string_view Name) { return Name.find_last_of("\\:"); }

// A folder of that name counts as missing, and so does a file whose attributes cannot be read.
bool FileExists(const std::string& Name) {
    const DWORD attributes = GetFileAttributesA(Name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string HelpFolder() { return classlib::HostFolder() + "Help\\"; }

// The full file name of the plug-in's own module.
std::string OwnModuleFileName() { return classlib::ModuleFileName(reinterpret_cast<HMODULE>(&__ImageBase)); }

bool IsFormOrFrame(const TControl* Control) {
    return dynamic_cast<const TCustomForm*>(Control) || dynamic_cast<const TCustomFrame*>(Control);
}

// The entry of Key in a loaded table: a context, or the alias it refers to (null when
// the key is missing, its value is a context, or its alias number is out of range).
struct TContextEntry {
    std::int32_t Context = 0;
    const std::string* Alias = nullptr;
};

TContextEntry FindContextEntry(const std::string& Key, const THelpContextTable& ContextTable,
                               const THelpAliasList& AliasList) {
    TContextEntry entry;
    int index = 0;
    if (!ContextTable.Find(Key, index)) return entry;
    // Zero or more is the context itself; a negative value v stands for alias number -(v + 1), so
    // -1 is alias 0 and -3 is alias 2.
    const std::int32_t value = ContextTable.Objects(index);
    if (value >= 0) {
        entry.Context = value;
        return entry;
    }
    // -(v + 1) without overflow at the smallest value.
    const std::int64_t n = -(static_cast<std::int64_t>(value) + 1);
    // Points into AliasList, so it holds only while that list lives unchanged;
    // LookupHelpContextInFile copies the text before its local list goes.
    if (n < AliasList.Count()) entry.Alias = &AliasList.Strings(static_cast<int>(n));
    return entry;
}

// One step of an alias chain: the entry of Key in HelpFile's table, read into lists of
// its own. The result is True with Alias set when the entry refers to an alias.
bool LookupHelpContextInFile(const std::string& Key, const std::string& HelpFile, std::int32_t& Context,
                             std::string& Alias) {
    THelpContextTable table;
    THelpAliasList aliases;
    LoadHelpIdFile(table, aliases, HelpFile);
    const TContextEntry entry = FindContextEntry(Key, table, aliases);
    Context = entry.Context;
    if (!entry.Alias) return false;
    Alias = *entry.Alias;
    return true;
}

// The host's module for an alias; empty without a client object.
std::string HelpAliasModule(const std::string& Alias) {
    IClientRef client = RT_ClientServerInterface::GetClient();
    if (!client) return std::string();
    const char* module = client->GetHelpAliasModule(Alias.c_str());
    return module ? std::string(module) : std::string();
}

}  // namespace

// Cuts at the last dot only when it lies in the file name: "C:\My.Dir\Plug" has its dot in the
// folder part, so the extension is just appended. An empty Extension strips the old one.
std::string ChangeFileExt(std::string_view Name, std::string_view Extension) {
    const std::size_t dot = Name.find_last_of('.');
    const std::size_t separator = LastPathSeparator(Name);
    std::string result(Name);
    if (dot != std::string_view::npos && (separator == std::string_view::npos || dot > separator))
        result.resize(dot);
    result += Extension;
    return result;
}

std::string ExtractFileName(std::string_view Name) {
    const std::size_t separator = LastPathSeparator(Name);
    return std::string(separator == std::string_view::npos ? Name : Name.substr(separator + 1));
}

// The inner call drops the module's extension and the outer one replaces whatever extension is
// then left: "Plug.dll" gives "Plug.hlp", but "My.Plug.dll" gives "My.hlp".
std::string MainHelpFileName() {
    const std::string base = ChangeFileExt(ChangeFileExt(OwnModuleFileName(), ""), ".hlp");
    return HelpFolder() + ExtractFileName(base);
}

// Adds "wth" to the base name, so "Plug.hlp" becomes "Plugwth.hlp" in the same folder.
std::string WhatsThisHelpFileName() { return ChangeFileExt(ChangeFileExt(MainHelpFileName(), "") + "wth", ".hlp"); }

std::string MasterPopupFileName() { return HelpFolder() + "kelmaster.hlp"; }

std::string AliasModuleHelpFileName(std::string_view Module) {
    return HelpFolder() + ChangeFileExt(ExtractFileName(Module), ".hlp");
}

// Reads a decimal number or a hexadecimal one marked by $, x or 0x, after optional blanks and a
// sign. Text that does not parse gives 0, which the lookups treat as no context.
std::int32_t IdValue(std::string_view Text) {
    std::size_t i = 0;
    while (i < Text.size() && (Text[i] == ' ' || Text[i] == '\t')) ++i;
    Text.remove_prefix(i);
    bool negative = false;
    std::string_view digits = Text;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
        negative = digits[0] == '-';
        digits.remove_prefix(1);
    }
    std::int32_t value = 0;
    const bool hex = !digits.empty() && (digits[0] == '$' || digits[0] == 'x' || digits[0] == 'X' ||
                                         (digits.size() > 1 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')));
    // Decimal text is parsed with its sign, hexadecimal text without it, because the sign is
    // applied afterwards: "-$10" parses as 16 and returns -16.
    if (!hex) return ParseInteger(Text, value) ? value : 0;
    if (!ParseInteger(digits, value)) return 0;
    // A signed hexadecimal number wraps as 32-bit two's complement.
    return negative ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(value)) : value;
}

// Appends the entries of the .id file beside HelpFile to both tables. A missing file leaves them
// as they were, so the lookup that follows simply finds nothing.
void LoadHelpIdFile(THelpContextTable& ContextTable, THelpAliasList& AliasList, const std::string& HelpFile) {
    const std::string idFile = ChangeFileExt(HelpFile, ".id");
    if (!FileExists(idFile)) return;
    std::vector<std::string> lines;
    try {
        lines = classlib::ReadFileLines(idFile);
    } catch (const classlib::Exception&) {
        // A table that is there but cannot be read (locked, no access) counts as missing:
        // help is no reason for an error box.
        return;
    }
    for (const std::string& line : lines) {
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string_view rest = std::string_view(line).substr(equals + 1);
        const std::size_t comma = rest.find(',');
        std::int32_t value = 0;
        if (comma == std::string_view::npos) {
            value = IdValue(rest);
        } else {
            const int n = AliasList.Add(std::string(rest.substr(comma + 1)));
            // In "Key=x,Topic" the text before the comma is ignored and "Topic" goes into the
            // alias list. Its index is shifted by one so that alias 0, stored as -1, cannot be
            // mistaken for context 0.
            value = -(n + 1);
        }
        ContextTable.AddObject(line.substr(0, equals), value);
    }
    if (ContextTable.Count() > 0) ContextTable.Sort();
}

std::int32_t LookupHelpContext(const std::string& Name, const std::string& Qualifier, std::string& HelpFile,
                               THelpContextTable& ContextTable, THelpAliasList& AliasList) {
    // The table is read on first use and kept, so HelpFile must be the file these tables belong
    // to. While the table is empty, each lookup tries the file again.
    if (ContextTable.Count() == 0) LoadHelpIdFile(ContextTable, AliasList, HelpFile);
    // Qualifier "Options" and Name "Edit1" give "Dlg_Options_Edit1"; without a qualifier the
    // caller supplies the complete key.
    const std::string key = Qualifier.empty() ? Name : "Dlg_" + Qualifier + "_" + Name;
    const TContextEntry entry = FindContextEntry(key, ContextTable, AliasList);
    if (!entry.Alias) return entry.Context;
    // An alias that finds nothing must not leave HelpFile naming its module's file: a
    // later hit in this table would open there.
    const std::string helpFile = HelpFile;
    // On success HelpFile now names the file of the module where the chain ended, and the context
    // is valid only together with that file.
    const std::int32_t context = ResolveHelpAlias(*entry.Alias, HelpFile);
    if (context == 0) HelpFile = helpFile;
    return context;
}

// Asks the host which module an alias belongs to, looks the alias up in that module's table and
// goes on while the entry found is itself an alias. Returns 0 when the host names no module, the
// help file does not exist, the key is missing or the chain repeats. HelpFile may then name the
// last file tried; LookupHelpContext restores it.
std::int32_t ResolveHelpAlias(const std::string& Alias, std::string& HelpFile) {
    // Every (help file, key) looked up on the way; meeting one again would repeat the
    // chain for ever. Followed in a loop, so that a long chain needs no deep stack.
    struct TVisited {
        std::string HelpFile, Key;
    };
    std::vector<TVisited> visited;
    std::string alias = Alias;
    for (;;) {
        const std::string module = HelpAliasModule(alias);
        if (module.empty()) return 0;
        HelpFile = AliasModuleHelpFileName(module);
        if (!FileExists(HelpFile)) return 0;
        std::string key = alias;
        // Only the table key is changed, "Mod:Topic" becoming "Mod_Topic"; the host was asked with
        // the alias as written.
        for (char& c : key)
            if (c == ':') c = '_';
        for (const TVisited& v : visited)
            if (classlib::AnsiCompareText(v.HelpFile, HelpFile) == 0 && classlib::AnsiCompareText(v.Key, key) == 0)
                return 0;
        visited.push_back({HelpFile, key});
        std::int32_t context = 0;
        // When the entry refers onward, this call puts the next alias into alias for the following
        // round; otherwise context is final, 0 for a missing key.
        if (!LookupHelpContextInFile(key, HelpFile, context, alias)) return context;
    }
}

// A null control gives False, as dynamic_cast of null yields null.
bool IsHelpContainer(TControl* Control) {
    return IsFormOrFrame(Control) || dynamic_cast<classlib::TTabSheet*>(Control) ||
           dynamic_cast<skin::TKsCustomTabSheet*>(Control) || dynamic_cast<skin::TKsCustomTabControl*>(Control);
}

// The host writes a counted reference into handler, which releases it on return, before client
// goes.
void NotifyHelpPopup() {
    IClientRef client = RT_ClientServerInterface::GetClient();
    if (!client) return;
    IHelpPopupHandlerRef handler;
    client->GetHelpPopupHandler(-1, "", handler.put());
    if (handler) handler->HandleHelpPopup();
}

ULONG_PTR PackPosition(POINT Position) {
    // The mask keeps a negative coordinate, as on a monitor left of the primary one, out of the
    // other half: x = -1, y = 2 packs to 0x0002FFFF.
    const std::uint32_t x = static_cast<std::uint32_t>(Position.x) & 0xFFFFu;
    const std::uint32_t y = static_cast<std::uint32_t>(Position.y) & 0xFFFFu;
    return static_cast<ULONG_PTR>(x | (y << 16));
}

void InitializeRtForms() { InstallCodePatches(); }
void FinalizeRtForms() { RemoveCodePatches(); }

}  // namespace Rt_forms

// ---- TFormWithHelp ------------------------------------------------------------------

BEGIN_MESSAGE_TABLE(TFormWithHelp)
    MESSAGE_METHOD(WM_HELP, WMHelp)
    MESSAGE_METHOD(classlib::CM_CHILDKEY, CMChildKey)
END_MESSAGE_TABLE(TFormWithHelp)

TFormWithHelp::TFormWithHelp(classlib::TComponent* Owner) : TForm(Owner) {}

TFormWithHelp::TFormWithHelp(classlib::TComponent* Owner, int Dummy) : TForm(Owner, Dummy) {}

TFormWithHelp::~TFormWithHelp() = default;

// Forms and frames use the main help; everything else, a null control included, uses the
// what's-this help.
TFormWithHelp::THelpTables TFormWithHelp::SelectHelpTables(TControl* Control) {
    if (Rt_forms::IsFormOrFrame(Control)) return {Rt_forms::MainHelpFileName(), &MainContextTable, &MainAliasList};
    return {Rt_forms::WhatsThisHelpFileName(), &WhatsThisContextTable, &WhatsThisAliasList};
}

// HelpFile is set even when nothing is found. The qualifier stays empty because the prefix is
// added here: a control named "Options" is looked up as "Dlg_Options".
std::int32_t TFormWithHelp::LookupControlContext(TControl* Control, std::string& HelpFile) {
    THelpTables tables = SelectHelpTables(Control);
    HelpFile = tables.HelpFile;
    if (!Control) return 0;
    return Rt_forms::LookupHelpContext("Dlg_" + Control->Name(), std::string(), HelpFile, *tables.ContextTable,
                                       *tables.AliasList);
}

// Follows the first container child at each level down until one has a context. Null when the
// chain ends without one, or when Parent is null or cannot hold controls.
TControl* TFormWithHelp::FindChildWithHelp(TControl* Parent) {
    auto* parent = dynamic_cast<TWinControl*>(Parent);
    if (!parent) return nullptr;
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* child = parent->Controls(i);
        if (!Rt_forms::IsHelpContainer(child)) continue;
        std::string helpFile;
        if (LookupControlContext(child, helpFile) != 0) return child;
        return FindChildWithHelp(child);
    }
    return nullptr;
}

HWND TFormWithHelp::HelpOwnerWindow() {
    // Without the host's client object the help belongs to this form.
    IClientRef client = RT_ClientServerInterface::GetClient();
    return client ? client->GetHelpOwnerWindow() : Handle();
}

// Settles on a container near the control, then looks up its context, then the form's, and falls
// back to the master popup file when both are 0.
void TFormWithHelp::ShowHelpForControl(TControl* Control) {
    TControl* candidate = nullptr;
    // The climb starts at the control itself, so a container that has the focus is its own
    // candidate.
    for (TControl* c = Control; c && !candidate; c = c->Parent())
        if (Rt_forms::IsHelpContainer(c)) candidate = c;
    // Reaching the form says nothing about the part in use, so a child with help of its own is
    // preferred.
    if (!candidate || candidate == this) candidate = FindChildWithHelp(this);
    // A tab control is replaced by its active page; without one the candidate becomes null, which
    // the steps below accept.
    if (auto* tabs = dynamic_cast<skin::TKsCustomTabControl*>(candidate))
        candidate = tabs->ActivePageIndex() < 0 ? nullptr : tabs->ActivePage();
    std::string helpFile;
    if (LookupControlContext(candidate, helpFile) == 0) candidate = FindChildWithHelp(candidate);
    if (!candidate) candidate = this;

    // Looked up again because the candidate may have changed, and helpFile must name the file that
    // this context belongs to.
    std::int32_t context = LookupControlContext(candidate, helpFile);
    if (context == 0 && candidate != this) context = LookupControlContext(this, helpFile);

    if (context != 0) {
        // The context goes through an unsigned 32-bit type so that a negative one is not
        // sign-extended in a 64-bit argument.
        classlib::SystemCalls.WinHelpA(HelpOwnerWindow(), helpFile.c_str(), Rt_forms::HelpContext,
                                       static_cast<ULONG_PTR>(static_cast<std::uint32_t>(context)));
        return;
    }
    POINT cursor{0, 0};
    classlib::SystemCalls.GetCursorPos(&cursor);
    const std::string master = Rt_forms::MasterPopupFileName();
    // The position has to be sent first, as the popup request itself carries none.
    classlib::SystemCalls.WinHelpA(Handle(), master.c_str(), Rt_forms::HelpSetPopupPos, Rt_forms::PackPosition(cursor));
    classlib::SystemCalls.WinHelpA(Handle(), master.c_str(), Rt_forms::HelpContextPopup, 1);
}

// Looks for the topic under the control's name, then under its parent's, each qualified by the
// enclosing form or frame. The host is notified first, even when Window turns out to belong to no
// known control.
void TFormWithHelp::ShowWhatsThisHelp(HWND Window, ULONG_PTR Position) {
    Rt_forms::NotifyHelpPopup();
    TControl* control = classlib::FindControl(Window);
    if (!control) return;
    std::string helpFile = Rt_forms::WhatsThisHelpFileName();

    TControl* container = nullptr;
    // Starts at the parent, so a form without a parent is not its own container and falls back to
    // this form.
    for (TControl* c = control->Parent(); c && !container; c = c->Parent())
        if (Rt_forms::IsFormOrFrame(c)) container = c;
    if (!container) container = this;
    const std::string containerName = container->Name();
    const std::string className = container->ClassName();
    // "TOptionsForm" becomes "OptionsForm", so a table written for the class also serves instances
    // with another name.
    const std::string classTail = className.empty() ? className : className.substr(1);

    // The container's name as qualifier, then its class name without the first letter.
    auto lookupWhatsThisContext = [&](const std::string& Name) {
        std::int32_t r =
            Rt_forms::LookupHelpContext(Name, containerName, helpFile, WhatsThisContextTable, WhatsThisAliasList);
        // When both names are equal apart from case, the second lookup is skipped, as it would
        // only repeat the first key.
        if (r <= 0 && classlib::AnsiCompareText(containerName, classTail) != 0)
            r = Rt_forms::LookupHelpContext(Name, classTail, helpFile, WhatsThisContextTable, WhatsThisAliasList);
        return r;
    };
    std::int32_t context = lookupWhatsThisContext(control->Name());
    // The parent is tried for controls nested in another, such as an edit inside a group; the
    // container itself already serves as the qualifier.
    if (context == 0 && control->Parent() && control->Parent() != container)
        context = lookupWhatsThisContext(control->Parent()->Name());

    // A lookup through an alias may have changed helpFile, so both calls must use it as it stands
    // after the lookups.
    classlib::SystemCalls.WinHelpA(Handle(), helpFile.c_str(), Rt_forms::HelpSetPopupPos, Position);
    classlib::SystemCalls.WinHelpA(Handle(), helpFile.c_str(), Rt_forms::HelpContextPopup,
                                   static_cast<ULONG_PTR>(static_cast<std::uint32_t>(context)));
}

void TFormWithHelp::WMHelp(TMessage& Message) {
    const auto* info = reinterpret_cast<const HELPINFO*>(Message.LParam);
    // Menu items are passed on as well, because their hItemHandle is a menu and not a window.
    if (!ContextHelpEnabled || !info || info->iContextType != HELPINFO_WINDOW) {
        DispatchFrom(&inherited::ClassRecord, Message);
        return;
    }
    // Windows also sends WM_HELP for F1. If CMChildKey has already answered the key, this message
    // only clears the flag, so that the next request works again.
    if (!HelpKeyHandled) ShowWhatsThisHelp(static_cast<HWND>(info->hItemHandle), Rt_forms::PackPosition(info->MousePos));
    HelpKeyHandled = false;
    Message.Result = 1;
}

void TFormWithHelp::CMChildKey(TMessage& Message) {
    if (!ContextHelpEnabled || Message.WParam != Rt_forms::VkF1) {
        DispatchFrom(&inherited::ClassRecord, Message);
        return;
    }
    // Set before the help opens, so that a WM_HELP arriving in the meantime is already recognized
    // as the same key press.
    HelpKeyHandled = true;
    ShowHelpForControl(reinterpret_cast<TControl*>(Message.LParam));
    Message.Result = 1;
}
