// The help form: help file names, ".id" context tables, aliases resolved by the host,
// F1 through the key messages of real windows and what's-this through WM_HELP, with
// the WinHelp calls observed through the system-call seam. The help files lie in a
// temporary "Help\" folder that stands for the one beside the host executable.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "ClassLibSupport.h"
#include "HostClient.h"
#include "Modules.h"
#include "classlib/ClassLib.h"
#include "classlib/ComCtrls.h"
#include "client/RT_ClientServerInterface.h"
#include "dialogs/Rt_forms.h"
#include "skin/TeControls.h"

using classlib::TTabSheet;
using classlib::TWinControl;
using skin::TKsCustomTabControl;
using skin::TKsCustomTabSheet;

// A frame class of a plug-in: its class name less the "T" qualifies what's-this keys.
class TPartsFrame : public classlib::TFrame {
    CLASSLIB_CLASS(TPartsFrame, classlib::TFrame)
    using TFrame::TFrame;
};
DEFINE_CLASS(TPartsFrame)

namespace {

// The plug-in's modules run once for the whole program, as in the host.
class HelpEnvironment : public testing::Environment {
public:
    void SetUp() override {
        // Runs before the first test, since the forms and the host client used below need the
        // modules initialized; TearDown finalizes them after the last one.
        Modules::InitializeAll();
        // An exception inside a window procedure fails the test instead of opening a box.
        classlib::Application()->OnException = [](classlib::TObject*, const std::exception& E) {
            ADD_FAILURE() << "exception in a window procedure: " << E.what();
        };
    }
    void TearDown() override { Modules::FinalizeAll(); }

private:
    testsupport::UnmanagedWindows unmanaged_;
};
// The initializer registers the environment before main runs the tests. Googletest owns the object
// and deletes it, so nothing here may.
const auto* const Env = testing::AddGlobalTestEnvironment(new HelpEnvironment);

// ---- Seams -------------------------------------------------------------------------

struct HelpCall {
    // One observed WinHelp call. The file name is copied, because the caller's buffer need not
    // outlive the call; data is a context number or a packed screen position, depending on the
    // command.
    HWND window;
    std::string file;
    UINT command;
    ULONG_PTR data;
    // Compares all four fields, so that comparing whole vectors checks the number and the order of
    // the calls as well.
    bool operator==(const HelpCall&) const = default;
};
// Filled by RecordingWinHelp and emptied in SetUp. A test with several steps clears it between
// them, or the calls of the earlier step would count again.
std::vector<HelpCall> HelpCalls;

// Googletest finds this by argument-dependent lookup and prints readable calls when a comparison
// fails.
void PrintTo(const HelpCall& c, std::ostream* os) {
    *os << "{window " << c.window << ", \"" << c.file << "\", command " << c.command << ", data 0x" << std::hex
        << c.data << std::dec << "}";
}

// Replaces the real WinHelp, so that no help window opens. A null file is recorded as "(null)",
// because a std::string cannot be built from a null pointer. TRUE tells the caller that the call
// succeeded.
BOOL WINAPI RecordingWinHelp(HWND window, LPCSTR file, UINT command, ULONG_PTR data) {
    HelpCalls.push_back({window, file ? file : "(null)", command, data});
    return TRUE;
}

// The negative x, as on a monitor left of the primary one, shows whether the sign spills into the
// y half when the position is packed.
POINT CursorPosition{-20, 700};
BOOL WINAPI FixedCursorPos(LPPOINT point) {
    *point = CursorPosition;
    return TRUE;
}

// The plug-in's own module file name; the process's stays the real one.
std::string ModuleFileName = "C:\\Plugins\\Sample.dll";
// A null module asks for the process's own name and goes to the real system call. For any other
// handle the made-up name is copied, cut to size - 1 characters and terminated, so size must be at
// least 1.
DWORD WINAPI PluginModuleFileName(HMODULE module, LPSTR buffer, DWORD size) {
    if (!module) return classlib::DefaultSystemCalls.GetModuleFileNameA(module, buffer, size);
    const DWORD n = static_cast<DWORD>(std::min<std::size_t>(ModuleFileName.size(), size - 1));
    ModuleFileName.copy(buffer, n);
    buffer[n] = '\0';
    return n;
}

// Puts x in the low word and y in the high word, 16 bits each. Masking keeps a negative x out of
// the upper half: (-5, 70000) gives 0xFFFB and 0x1170, together 0x1170FFFB.
constexpr ULONG_PTR Packed(int x, int y) {
    return (static_cast<ULONG_PTR>(static_cast<std::uint32_t>(y) & 0xFFFF) << 16) |
           (static_cast<std::uint32_t>(x) & 0xFFFF);
}

// Makes a host folder with an empty "Help\" folder, points the seams at it and removes
// it afterwards.
class HelpFolderTest : public testing::Test {
protected:
    void SetUp() override {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        // A crashed earlier run of the same process id may have left its folder behind.
        static int serial = 0;
        bool made = false;
        // Takes the next serial number as long as the folder name is in use. Any other error ends
        // the loop as well, with made still false, and the assertion after it reports the failure.
        do {
            host = std::string(temp) + "corvel_help_" + std::to_string(GetCurrentProcessId()) + "_" +
                   std::to_string(++serial) + "\\";
            made = CreateDirectoryA(host.c_str(), nullptr);
        } while (!made && GetLastError() == ERROR_ALREADY_EXISTS);
        ASSERT_TRUE(made);
        ASSERT_TRUE(CreateDirectoryA((host + "Help").c_str(), nullptr));
        // Hands out a pointer into host, so host must keep its contents from here on. Its trailing
        // backslash is part of the folder name.
        classlib::SystemCalls.HostFolder = host.c_str();
        classlib::SystemCalls.WinHelpA = RecordingWinHelp;
        classlib::SystemCalls.GetCursorPos = FixedCursorPos;
        classlib::SystemCalls.GetModuleFileNameA = PluginModuleFileName;
        // Set again for every test, because the file name tests change it.
        ModuleFileName = "C:\\Plugins\\Sample.dll";
        HelpCalls.clear();
        // Aliases, the popup handler switch and the call counters belong to the host client and
        // outlive a test. Without these resets the counts expected below would depend on the order
        // of the tests.
        hostclient::ResetHelpAliases();
        hostclient::SetHasHelpPopupHandler(true);
        hostclient::ResetCounters();
    }
    void TearDown() override {
        // RemoveDirectory takes only empty folders, so the files go first, then Help, then the
        // host folder. A file written several times is listed several times; deleting it again
        // just fails.
        for (const std::string& f : written) DeleteFileA(f.c_str());
        written.clear();
        RemoveDirectoryA((host + "Help").c_str());
        RemoveDirectoryA(host.c_str());
        hostclient::ResetHelpAliases();
        hostclient::SetHasHelpPopupHandler(true);
    }

    std::string Help(const std::string& name) const { return host + "Help\\" + name; }

    // Writes a file of the Help folder with the given bytes.
    void Write(const std::string& name, const std::string& bytes) {
        const std::string path = Help(name);
        // Binary mode keeps the bytes as given. In text mode each LF would become CR LF, and the
        // cases with a lone LF would test something else.
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr) << path;
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        written.push_back(path);
    }
    // Writes lines ending in CR LF.
    void WriteLines(const std::string& name, std::initializer_list<const char*> lines) {
        std::string bytes;
        for (const char* l : lines) bytes += std::string(l) + "\r\n";
        Write(name, bytes);
    }

    // The help file of alias "Srv:Topic" (the host's module Srv.dll) and its table.
    void WriteServerHelp(std::initializer_list<const char*> lines) {
        // Only the module's base name counts: the help file is looked for in the host's Help
        // folder, not in C:\Server.
        hostclient::SetHelpAlias("Srv:Topic", "C:\\Server\\Srv.dll");
        // The file may be empty but must exist. An alias whose module has no .hlp file gives 0
        // even if its table holds the key, as the Gone case below shows.
        Write("Srv.hlp", "");
        WriteLines("Srv.id", lines);
    }

    classlib::TSystemCallsScope scope;
    std::string host;
    std::vector<std::string> written;
};

// ---- Help file names ---------------------------------------------------------------------

struct FileNameCase {
    const char* module;
    const char* main;
    const char* whatsThis;
};

// Extensions come off the last path part only: "a.b.dll" becomes "a.b" and then "a", while the dot
// in the folder "My.Plugins" stays out of it. A drive colon ends the folder part just as a
// backslash does, so "D:Drive.x.dll" gives "Drive".
TEST_F(HelpFolderTest, HelpFileNamesLoseTwoExtensionsOfTheModule) {
    const FileNameCase cases[] = {
        {"C:\\Plugins\\Sample.dll", "Sample.hlp", "Samplewth.hlp"},
        {"C:\\Plugins\\a.b.dll", "a.hlp", "awth.hlp"},
        {"C:\\My.Plugins\\Sample", "Sample.hlp", "Samplewth.hlp"},
        {"D:Drive.x.dll", "Drive.hlp", "Drivewth.hlp"},
    };
    for (const FileNameCase& c : cases) {
        SCOPED_TRACE(c.module);
        // Takes effect at once, since the help file names are worked out anew at each call.
        ModuleFileName = c.module;
        EXPECT_EQ(Rt_forms::MainHelpFileName(), Help(c.main));
        EXPECT_EQ(Rt_forms::WhatsThisHelpFileName(), Help(c.whatsThis));
    }
    // The master file's name does not depend on the module, which is still the last one of the
    // loop here.
    EXPECT_EQ(Rt_forms::MasterPopupFileName(), Help("kelmaster.hlp"));
}

// Unlike the plug-in's own name, an alias module keeps its inner dot: "Srv.x.dll" gives
// "Srv.x.hlp", not "Srv.hlp". Any folder the host reports is dropped.
TEST_F(HelpFolderTest, AliasModulesLoseOneExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"PCB.dll", "PCB.hlp"},
        {"System\\Shared.dll", "Shared.hlp"},
        {"C:\\Server\\Srv.x.dll", "Srv.x.hlp"},
        {"C:Srv", "Srv.hlp"},
    };
    for (const auto& [module, file] : cases) EXPECT_EQ(Rt_forms::AliasModuleHelpFileName(module), Help(file)) << module;
}

// ---- ".id" tables ---------------------------------------------------------------------------

struct IdCase {
    const char* name;
    std::string file;       // the ".id" file's bytes
    const char* key;        // looked up with an empty qualifier
    std::int32_t expected;
    bool throughServer;     // the lookup ends in Srv.hlp
};

// Lines of an ".id" file, looked up in a table of their own. "Srv:Topic" is an alias
// whose module's table (Srv.id) holds Srv_Topic = 88.
TEST_F(HelpFolderTest, IdFileLines) {
    // A negative value refers to an alias by number: -1 is number 0, so -3 is number 2, the third
    // alias of the file. K1, K2 and K3 get 0, 1 and 2 even when two texts are equal; if equal
    // texts shared a number, -3 would point past the list and give 0. The overflow case is 2^32 +
    // 12, which would come out as 12 if it were allowed to wrap.
    const IdCase cases[] = {
        {"a number", "Dlg_A=12\r\n", "Dlg_A", 12, false},
        {"leading blanks", "Dlg_A=  12\r\n", "Dlg_A", 12, false},
        {"a sign", "Dlg_A=+12\r\n", "Dlg_A", 12, false},
        {"hexadecimal after $", "Dlg_A=$1F\r\n", "Dlg_A", 31, false},
        {"hexadecimal after x", "Dlg_A=x1f\r\n", "Dlg_A", 31, false},
        {"hexadecimal after 0x", "Dlg_A=0x1F\r\n", "Dlg_A", 31, false},
        {"not a number", "Dlg_A=abc\r\n", "Dlg_A", 0, false},
        {"trailing text", "Dlg_A=12 \r\n", "Dlg_A", 0, false},
        {"empty", "Dlg_A=\r\n", "Dlg_A", 0, false},
        {"overflow", "Dlg_A=4294967308\r\n", "Dlg_A", 0, false},
        {"the key is unchanged, blanks and all", "Dlg_A =7\r\n", "Dlg_A ", 7, false},
        {"the key ends at the first =", "Dlg_A=1=2\r\n", "Dlg_A", 0, false},
        {"an alias after the first comma", "Dlg_A=x,Srv:Topic\r\n", "Dlg_A", 88, true},
        {"-3 refers to alias number 2",
         "K1=x,Nowhere:One\r\nK2=x,Nowhere:Two\r\nK3=x,Srv:Topic\r\nDlg_A=-3\r\n", "Dlg_A", 88, true},
        {"-$3 refers to alias number 2 as well",
         "K1=x,Nowhere:One\r\nK2=x,Nowhere:Two\r\nK3=x,Srv:Topic\r\nDlg_A=-$3\r\n", "Dlg_A", 88, true},
        {"-0x1 refers to alias number 0", "K1=x,Srv:Topic\r\nDlg_A=-0x1\r\n", "Dlg_A", 88, true},
        {"an alias number beyond the list", "K1=x,Srv:Topic\r\nDlg_A=-3\r\n", "Dlg_A", 0, false},
        {"the first alias number past the list", "K1=x,Srv:Topic\r\nDlg_A=-2\r\n", "Dlg_A", 0, false},
        {"an alias text that occurs twice gets two numbers",
         "K1=x,Srv:Topic\r\nK2=x,Nowhere:Two\r\nK3=y,Srv:Topic\r\nDlg_A=-3\r\n", "Dlg_A", 88, true},
        {"a line without = is skipped and numbers nothing",
         "Dlg_A x,Nowhere:One\r\nK1=x,Srv:Topic\r\nDlg_A=-1\r\n", "Dlg_A", 88, true},
        {"an empty key", "=5\r\n", "", 5, false},
        {"LF, CR and CR LF line ends, no end at the last line", "K=1\nL=2\rM=3\r\nDlg_A=4", "Dlg_A", 4, false},
        {"a missing key", "Dlg_B=12\r\n", "Dlg_A", 0, false},
    };
    // Written once for all cases, because only Table.id differs between them.
    WriteServerHelp({"Srv_Topic=88"});
    for (const IdCase& c : cases) {
        SCOPED_TRACE(c.name);
        Write("Table.id", c.file);
        // The table and the alias list must be new for each case: a table that has entries is not
        // read again, and aliases left over would shift the numbers.
        THelpContextTable table;
        THelpAliasList aliases;
        // Goes in as the help file whose ".id" neighbour is read, and comes out as the file in
        // which the context is to be opened. An alias that is found changes it to Srv.hlp.
        std::string helpFile = Help("Table.hlp");
        EXPECT_EQ(Rt_forms::LookupHelpContext(c.key, "", helpFile, table, aliases), c.expected);
        EXPECT_EQ(helpFile, Help(c.throughServer ? "Srv.hlp" : "Table.hlp"));
    }
}

TEST_F(HelpFolderTest, KeysMatchWithoutRegardToCaseInAnyFileOrder) {
    // The lines are neither sorted nor in uniform case, so a search that relies on the order of
    // the file would miss some. "dlg_okbutton" is also the beginning of "Dlg_OKButton2", which
    // shows that whole keys are compared.
    WriteLines("Table.id", {"Dlg_Zeta=1", "dlg_okbutton=2", "Dlg_Alpha=3", "DLG_MIDDLE=4", "Dlg_beta=5", "Dlg_OKButton2=6"});
    THelpContextTable table;
    THelpAliasList aliases;
    std::string helpFile = Help("Table.hlp");
    const std::pair<const char*, std::int32_t> lookups[] = {
        {"DLG_ZETA", 1}, {"Dlg_OKButton", 2}, {"dlg_alpha", 3}, {"Dlg_Middle", 4},
        {"DLG_BETA", 5}, {"dlg_okbutton2", 6}, {"Dlg_Gamma", 0},
    };
    for (const auto& [key, expected] : lookups) EXPECT_EQ(Rt_forms::LookupHelpContext(key, "", helpFile, table, aliases), expected) << key;
    // A qualifier builds "Dlg_" + qualifier + "_" + name.
    WriteLines("Other.id", {"Dlg_Parts1_Edit2=40"});
    // Needs a table of its own, since the first one is loaded by now and would not read Other.id.
    THelpContextTable other;
    std::string otherFile = Help("Other.hlp");
    // Builds "Dlg_parts1_EDIT2", which differs from the key in the file only in case.
    EXPECT_EQ(Rt_forms::LookupHelpContext("EDIT2", "parts1", otherFile, other, aliases), 40);
}

// Goes through three states of one table object: no file, a file without entries, and a file with
// an entry. Only the last one ends the search for the file.
TEST_F(HelpFolderTest, AnEmptyTableIsLookedForAgainAndALoadedOneKept) {
    THelpContextTable table;
    THelpAliasList aliases;
    std::string helpFile = Help("Table.hlp");
    EXPECT_EQ(Rt_forms::LookupHelpContext("Dlg_A", "", helpFile, table, aliases), 0);
    // The line has no "=", so the file exists but leaves the table empty, and the next lookup
    // reads it again.
    WriteLines("Table.id", {"no entries here"});
    EXPECT_EQ(Rt_forms::LookupHelpContext("Dlg_A", "", helpFile, table, aliases), 0);
    WriteLines("Table.id", {"Dlg_A=9"});
    EXPECT_EQ(Rt_forms::LookupHelpContext("Dlg_A", "", helpFile, table, aliases), 9);
    // Loaded once: a changed file is not read again.
    WriteLines("Table.id", {"Dlg_A=10", "Dlg_B=11"});
    // The old value 9 and the missing Dlg_B together show that the new file was neither read in
    // place of the old one nor merged into it.
    EXPECT_EQ(Rt_forms::LookupHelpContext("Dlg_A", "", helpFile, table, aliases), 9);
    EXPECT_EQ(Rt_forms::LookupHelpContext("Dlg_B", "", helpFile, table, aliases), 0);
}

// ---- Aliases -------------------------------------------------------------------------------------

TEST_F(HelpFolderTest, AliasesThatLeadNowhereGiveZero) {
    THelpAliasList aliases;
    {
        SCOPED_TRACE("an alias the host does not know leaves the help file");
        std::string helpFile = Help("Table.hlp");
        EXPECT_EQ(Rt_forms::ResolveHelpAlias("Unknown:Topic", helpFile), 0);
        EXPECT_EQ(helpFile, Help("Table.hlp"));
        // The host is asked once and its refusal is final; there is no second attempt.
        EXPECT_EQ(hostclient::HelpAliasCalls(), 1);
    }
    {
        SCOPED_TRACE("a module without a help file replaces it all the same");
        // The host knows this alias, so the help file changes to Gone.hlp although no such file
        // exists. The table beside it holds the key, yet the result is 0, because the missing help
        // file decides.
        hostclient::SetHelpAlias("Gone:Topic", "Gone.dll");
        WriteLines("Gone.id", {"Gone_Topic=5"});  // a table without its help file
        std::string helpFile = Help("Table.hlp");
        EXPECT_EQ(Rt_forms::ResolveHelpAlias("Gone:Topic", helpFile), 0);
        EXPECT_EQ(helpFile, Help("Gone.hlp"));
    }
}

// "Srv:Sub:Topic" becomes the key Srv_Sub_Topic in Srv.id. Its alias Other:Topic becomes
// Other_Topic, which matches other_topic in Other.id and gives 321. The help file follows each
// step and ends as Other.hlp.
TEST_F(HelpFolderTest, AliasesAreFollowedFromTableToTable) {
    // Every ":" becomes "_"; the alias met in Srv.id is followed into Other.id.
    hostclient::SetHelpAlias("Srv:Sub:Topic", "Srv.dll");
    hostclient::SetHelpAlias("Other:Topic", "Other.dll");
    Write("Srv.hlp", "");
    WriteLines("Srv.id", {"Srv_Sub_Topic=x,Other:Topic"});
    Write("Other.hlp", "");
    WriteLines("Other.id", {"other_topic=321"});
    std::string helpFile = Help("Table.hlp");
    EXPECT_EQ(Rt_forms::ResolveHelpAlias("Srv:Sub:Topic", helpFile), 321);
    EXPECT_EQ(helpFile, Help("Other.hlp"));
}

// A loop is the same key met again in the same table, not merely the same table. The three blocks
// test a circle of two, a return with another key, and an alias that leads straight to itself.
TEST_F(HelpFolderTest, AChainOfAliasesThatComesBackEnds) {
    hostclient::SetHelpAlias("A:T", "A.dll");
    hostclient::SetHelpAlias("B:T", "B.dll");
    Write("A.hlp", "");
    Write("B.hlp", "");
    {
        SCOPED_TRACE("A_T leads to B_T, which leads back to A_T");
        WriteLines("A.id", {"A_T=x,B:T"});
        WriteLines("B.id", {"B_T=x,A:T"});
        std::string helpFile = Help("Table.hlp");
        EXPECT_EQ(Rt_forms::ResolveHelpAlias("A:T", helpFile), 0);
        // The host is asked for A:T, for B:T and for A:T once more. Only after the third answer is
        // the place known as one already visited, and the search ends with 0.
        EXPECT_EQ(hostclient::HelpAliasCalls(), 3);
    }
    {
        SCOPED_TRACE("coming back to the same table with another key is no loop");
        hostclient::SetHelpAlias("A:U", "A.dll");
        // The rewritten files are read although the block above used the same names, so a call of
        // ResolveHelpAlias keeps no table for the next one.
        WriteLines("A.id", {"A_T=x,B:T", "A_U=77"});
        WriteLines("B.id", {"B_T=x,A:U"});
        std::string helpFile = Help("Table.hlp");
        // The way is A_T, B_T, A_U: the second visit to A.id is allowed because the key is new.
        EXPECT_EQ(Rt_forms::ResolveHelpAlias("A:T", helpFile), 77);
        EXPECT_EQ(helpFile, Help("A.hlp"));
    }
    {
        SCOPED_TRACE("an alias that names itself");
        WriteLines("A.id", {"A_T=x,A:T"});
        std::string helpFile = Help("Table.hlp");
        EXPECT_EQ(Rt_forms::ResolveHelpAlias("A:T", helpFile), 0);
    }
}

// ---- Forms ----------------------------------------------------------------------------------------

// MainForm
//   Panel1 > Edit1, Buried (TTabSheet)
//   Parts1 (TPartsFrame) > Edit2, Panel2 > Edit5, Sheet1 (TTabSheet) > Edit6
//   Tabs (TKsCustomTabControl) > PageA > Edit3, PageB > Edit4   (PageB active)
class HelpFormTest : public HelpFolderTest {
protected:
    // The base class comes first, so that the help folder and the seams are in place before the
    // form exists and its window gets messages.
    void SetUp() override {
        HelpFolderTest::SetUp();
        form = classlib::Create<TFormWithHelp>(nullptr, 0);
        form->SetName("MainForm");
        // The order of creation matters. Panel1 is no help container, so Parts1, added before
        // Tabs, is the form's first container child, and the F1 cases rely on that.
        panel1 = Add<TWinControl>("Panel1", form);
        edit1 = Add<TWinControl>("Edit1", panel1);
        // A container that is not a direct child of the form; the F1 cases show that it is not
        // looked at from there.
        Add<TTabSheet>("Buried", panel1);
        parts1 = Add<TPartsFrame>("Parts1", form);
        edit2 = Add<TWinControl>("Edit2", parts1);
        panel2 = Add<TWinControl>("Panel2", parts1);
        edit5 = Add<TWinControl>("Edit5", panel2);
        edit6 = Add<TWinControl>("Edit6", Add<TTabSheet>("Sheet1", parts1));
        tabs = Add<TKsCustomTabControl>("Tabs", form);
        // The pages join the tab control through SetTabControl instead of Add, which would only
        // set a parent.
        pageA = classlib::Create<TKsCustomTabSheet>(form);
        pageA->SetName("PageA");
        pageA->SetTabControl(tabs);
        pageB = classlib::Create<TKsCustomTabSheet>(form);
        pageB->SetName("PageB");
        pageB->SetTabControl(tabs);
        edit3 = Add<TWinControl>("Edit3", pageA);
        edit4 = Add<TWinControl>("Edit4", pageB);
        // The second page is active, so that a result from the first page shows up as an error.
        tabs->SetActivePage(pageB);
        form->SetBounds(40, 40, 400, 300);
        form->Show();
        testsupport::PumpMessages();
    }
    void TearDown() override {
        // Undoes SetUp in reverse: the form goes while the seams and the folder still stand, and
        // messages left over are handled before the base class cleans up.
        delete form;
        testsupport::PumpMessages();
        HelpFolderTest::TearDown();
    }

    template <class T>
    T* Add(const char* name, TWinControl* parent) {
        // The form is passed to Create for every control, however deep it lies, while SetParent
        // decides its place in the tree. The name must be set as well, because the help keys are
        // built from it.
        T* c = classlib::Create<T>(form);
        c->SetName(name);
        c->SetBounds(0, 0, 50, 20);
        c->SetParent(parent);
        return c;
    }

    // F1 as the control's window receives it.
    void PressF1(TWinControl* control) { SendMessageA(control->Handle(), WM_KEYDOWN, VK_F1, 0x003B0001); }

    // The system's window help request for the control's window, at a screen point.
    void WindowHelp(HWND window, int x = 300, int y = 200, int contextType = HELPINFO_WINDOW) {
        // A local structure is enough, because SendMessage returns only after the window has
        // handled the request.
        HELPINFO info{};
        info.cbSize = sizeof(info);
        info.iContextType = contextType;
        info.hItemHandle = window;
        info.MousePos = {x, y};
        SendMessageA(window, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    }

    // Topic help is a single call in the name of the host's window, unlike the popups below, which
    // belong to the form.
    HelpCall Context(const std::string& file, ULONG_PTR context) const {
        return {hostclient::HelpOwnerWindow(), Help(file), Rt_forms::HelpContext, context};
    }
    // A popup takes two calls with the same file, and the order counts: the position must be set
    // before the context is shown.
    std::vector<HelpCall> Popup(const std::string& file, ULONG_PTR position, ULONG_PTR context) const {
        return {{form->Handle(), Help(file), Rt_forms::HelpSetPopupPos, position},
                {form->Handle(), Help(file), Rt_forms::HelpContextPopup, context}};
    }

    TFormWithHelp* form = nullptr;
    TWinControl *panel1, *edit1, *panel2, *edit2, *edit3, *edit4, *edit5, *edit6;
    TPartsFrame* parts1;
    TKsCustomTabControl* tabs;
    TKsCustomTabSheet *pageA, *pageB;
};

// Neither Sample.id nor Samplewth.id exists here, so no candidate has a key. The master file is
// then opened at context 1, at the position that FixedCursorPos reports.
TEST_F(HelpFormTest, F1WithoutAnyKeyShowsTheMasterPopupAtTheCursor) {
    PressF1(edit1);
    EXPECT_EQ(HelpCalls, Popup("kelmaster.hlp", Packed(-20, 700), 1));
}

TEST_F(HelpFormTest, F1LooksForAMissingIdFileAgain) {
    PressF1(form);
    // The master popup makes two calls. The assertion ends the test when there are none, before
    // the first one is read.
    ASSERT_EQ(HelpCalls.size(), 2u);
    EXPECT_EQ(HelpCalls[0].file, Help("kelmaster.hlp"));
    HelpCalls.clear();
    WriteLines("Sample.id", {"Dlg_MainForm=9"});
    PressF1(form);
    // The same form now finds the file it missed before, and the result is one topic call instead
    // of a popup pair.
    EXPECT_EQ(HelpCalls, std::vector<HelpCall>{Context("Sample.hlp", 9)});
}

struct F1Case {
    const char* name;
    // Frames and forms have their keys in Sample.id, pages and tab sheets in Samplewth.id, and the
    // table that holds the key decides which help file opens.
    std::vector<const char*> main, whatsThis;  // lines of Sample.id and Samplewth.id
    int focus;                                 // index into the fixture's controls
    int activePage;                            // of Tabs; PageB (1) in the fixture
    const char* file;
    ULONG_PTR context;
};

// The candidate: the first help container up from the focus, the form's first help
// container child when that is the form, a tab control's active page, and what lies
// below a candidate without a key; the form's own key last.
TEST_F(HelpFormTest, F1PicksItsCandidateFromTheFocus) {
    // The order must match the focus array in the loop, which is indexed with these values.
    enum { Edit1, Edit2, Edit4, Tabs, Form, Edit6 };
    enum { NoPage = -1, FirstPage, SecondPage };
    // Dlg_Tabs=66 is a decoy: a tab control gives its active page and never its own key. For the
    // keyless first child, the search climbs from Edit1 over Panel1 to the form, takes Parts1,
    // finds no key there and goes down to Sheet1, which gives 61. When nothing below has a key
    // either, the form's own 5 answers.
    const F1Case cases[] = {
        {"a control in a frame takes the frame's key", {"Dlg_Parts1=21", "Dlg_MainForm=5"}, {}, Edit2, SecondPage,
         "Sample.hlp", 21},
        {"a frame without a key falls back to the form's", {"Dlg_MainForm=5"}, {}, Edit2, SecondPage, "Sample.hlp", 5},
        {"a control outside containers takes the form's first container child", {"Dlg_Parts1=21", "Dlg_MainForm=5"},
         {"Dlg_PageB=77"}, Edit1, SecondPage, "Sample.hlp", 21},
        {"the first container child decides even without a key", {"Dlg_MainForm=5"}, {"Dlg_Tabs=66", "Dlg_PageB=77"},
         Edit1, SecondPage, "Sample.hlp", 5},
        {"the tab control gives its active page", {"Dlg_MainForm=5"}, {"Dlg_Tabs=66", "Dlg_PageB=77"}, Tabs,
         SecondPage, "Samplewth.hlp", 77},
        {"the tab control gives its first page too", {"Dlg_MainForm=5"},
         {"Dlg_Tabs=66", "Dlg_PageA=73", "Dlg_PageB=77"}, Tabs, FirstPage, "Samplewth.hlp", 73},
        {"a tab control without an active page gives the form", {"Dlg_MainForm=5"}, {"Dlg_Tabs=66", "Dlg_PageB=77"},
         Tabs, NoPage, "Sample.hlp", 5},
        {"a control on a page takes the page", {"Dlg_MainForm=5"}, {"Dlg_PageB=77"}, Edit4, SecondPage,
         "Samplewth.hlp", 77},
        {"the form itself", {"Dlg_MainForm=5"}, {}, Form, SecondPage, "Sample.hlp", 5},
        {"a frame without a key gives the container with one inside it", {"Dlg_MainForm=5"}, {"Dlg_Sheet1=61"}, Edit2,
         SecondPage, "Samplewth.hlp", 61},
        {"a control on a class-library tab sheet takes the sheet", {"Dlg_Parts1=21", "Dlg_MainForm=5"},
         {"Dlg_Sheet1=61"}, Edit6, SecondPage, "Samplewth.hlp", 61},
        {"a keyless first container child gives what lies below it", {"Dlg_MainForm=5"}, {"Dlg_Sheet1=61"}, Edit1,
         SecondPage, "Samplewth.hlp", 61},
        {"containers below a child that is none are not looked at", {"Dlg_Parts1=21", "Dlg_MainForm=5"},
         {"Dlg_Buried=62"}, Edit1, SecondPage, "Sample.hlp", 21},
        {"an alias opens its module's file", {"Dlg_Parts1=x,Srv:Topic", "Dlg_MainForm=5"}, {}, Edit2, SecondPage,
         "Srv.hlp", 88},
        {"an alias that finds nothing gives the form's key in its own file", {"Dlg_Parts1=x,Srv:Gone", "Dlg_MainForm=5"},
         {}, Edit2, SecondPage, "Sample.hlp", 5},
    };
    for (const F1Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh tables for every case.
        TearDown();
        // Googletest has already called SetUp once, so closing first and opening again keeps the
        // calls paired with its final TearDown. The form's tables are new after this, and so is
        // the folder, which is why the files are written afterwards.
        SetUp();
        std::string mainLines, whatsThisLines;
        for (const char* l : c.main) mainLines += std::string(l) + "\r\n";
        for (const char* l : c.whatsThis) whatsThisLines += std::string(l) + "\r\n";
        Write("Sample.id", mainLines);
        Write("Samplewth.id", whatsThisLines);
        WriteServerHelp({"Srv_Topic=88"});
        // The host knows this alias, but Srv.id has no Srv_Gone, so the lookup finds the module
        // and still gives 0.
        hostclient::SetHelpAlias("Srv:Gone", "C:\\Server\\Srv.dll");
        tabs->SetActivePageIndex(c.activePage);
        // Built inside the loop, because SetUp has just replaced all the controls and older
        // pointers would refer to deleted ones.
        TWinControl* focus[] = {edit1, edit2, edit4, tabs, form, edit6};
        PressF1(focus[c.focus]);
        EXPECT_EQ(HelpCalls, std::vector<HelpCall>{Context(c.file, c.context)});
    }
}

TEST_F(HelpFormTest, F1FollowedByTheWindowHelpRequestShowsOnlyTheF1Help) {
    WriteLines("Sample.id", {"Dlg_Parts1=21"});
    WriteLines("Samplewth.id", {"Dlg_Parts1_Edit2=40"});
    PressF1(edit2);
    // Windows sends WM_HELP after an F1 key press, so one press reaches the form twice. Both
    // requests have a key here, and without the flag the popup for 40 would follow the topic 21.
    WindowHelp(edit2->Handle());
    EXPECT_EQ(HelpCalls, std::vector<HelpCall>{Context("Sample.hlp", 21)});
    // The flag is spent: the next request shows its popup.
    HelpCalls.clear();
    WindowHelp(edit2->Handle(), 300, 200);
    EXPECT_EQ(HelpCalls, Popup("Samplewth.hlp", Packed(300, 200), 40));
}

TEST_F(HelpFormTest, DisabledHelpAndOtherKeysAndRequestsShowNothing) {
    // Both tables have a key that fits, so silence below comes from the checks and not from a
    // failed lookup. Disabled help alone would otherwise show the master popup.
    WriteLines("Sample.id", {"Dlg_MainForm=5"});
    WriteLines("Samplewth.id", {"Dlg_Parts1_Edit2=40"});
    SendMessageA(edit2->Handle(), WM_KEYDOWN, VK_F2, 0);
    // A request for a menu item names no window and has to be ignored, even though the rest of the
    // message looks valid.
    WindowHelp(edit2->Handle(), 1, 1, HELPINFO_MENUITEM);
    form->ContextHelpEnabled = false;
    PressF1(edit2);
    WindowHelp(edit2->Handle());
    EXPECT_TRUE(HelpCalls.empty());
    // A flag left behind by the disabled F1 would swallow the first request after help is enabled
    // again.
    EXPECT_FALSE(form->HelpKeyHandled);
}

struct WhatsThisCase {
    const char* name;
    // Lines of Samplewth.id only; what's-this help takes no keys from Sample.id in these cases.
    std::vector<const char*> whatsThis;
    int control;
    ULONG_PTR context;
};

// The container's name as qualifier, then its class name without its first letter;
// then the same for the control's parent when that is not the container.
TEST_F(HelpFormTest, WhatsThisQualifiesWithTheFrameThenItsClass) {
    enum { Edit1, Edit2, Edit5 };
    // For Edit5 the lookups are Parts1_Edit5, PartsFrame_Edit5, Parts1_Panel2 and
    // PartsFrame_Panel2, each after "Dlg_", and the first hit ends them. Dlg_Edit2 in the last
    // case has no qualifier and is not tried, so the popup opens with context 0 and not with 46.
    const WhatsThisCase cases[] = {
        {"the frame's name", {"Dlg_Parts1_Edit2=40"}, Edit2, 40},
        {"the frame's class without its first letter", {"Dlg_PartsFrame_Edit2=41"}, Edit2, 41},
        {"the name comes first", {"Dlg_PartsFrame_Edit2=41", "Dlg_Parts1_Edit2=40"}, Edit2, 40},
        {"the parent's key when the control has none", {"Dlg_Parts1_Panel2=42"}, Edit5, 42},
        {"the parent by the class tail", {"Dlg_PartsFrame_Panel2=43"}, Edit5, 43},
        {"on the form, qualified by the form", {"Dlg_MainForm_Edit1=44"}, Edit1, 44},
        {"on the form, by the form's class", {"Dlg_FormWithHelp_Panel1=45"}, Edit1, 45},
        {"nothing found: the popup asks for context 0", {"Dlg_Edit2=46"}, Edit2, 0},
    };
    for (const WhatsThisCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        std::string lines;
        for (const char* l : c.whatsThis) lines += std::string(l) + "\r\n";
        Write("Samplewth.id", lines);
        // Same order as the enumerators above, and filled after SetUp because the controls are new
        // in each round.
        TWinControl* controls[] = {edit1, edit2, edit5};
        // The position lies outside what fits unsigned in 16 bits, on both axes, to test the
        // packing: the popup must get 0x1170FFFB.
        WindowHelp(controls[c.control]->Handle(), -5, 70000);
        EXPECT_EQ(HelpCalls, Popup("Samplewth.hlp", Packed(-5, 70000), c.context));
    }
}

TEST_F(HelpFormTest, WhatsThisThroughAnAliasUsesTheAliasModulesFile) {
    WriteServerHelp({"Srv_Topic=88"});
    WriteLines("Samplewth.id", {"Dlg_Parts1_Edit2=x,Srv:Topic"});
    WindowHelp(edit2->Handle(), 10, 20);
    // The position call must name Srv.hlp too, although the search began in Samplewth.id; both
    // calls have to go to one file.
    EXPECT_EQ(HelpCalls, Popup("Srv.hlp", Packed(10, 20), 88));
}

struct WhatsThisFileCase {
    const char* name;
    // An initializer_list, unlike the vectors in the other cases, because WriteLines takes one.
    std::initializer_list<const char*> whatsThis;
    const char* file;
    ULONG_PTR context;
};

// The lookups of one popup share its help file: only one that gives a context through
// an alias moves it to the alias module's file.
TEST_F(HelpFormTest, WhatsThisOpensTheFileOfTheLookupThatFoundTheContext) {
    // In the first case the alias Srv:Gone leads to a known module but gives 0, and the class key
    // then gives 41 from Samplewth.id. If the file name had moved with the failed alias, 41 would
    // be opened in Srv.hlp, where it belongs to some other topic or to none.
    const WhatsThisFileCase cases[] = {
        {"a plain hit after an alias that found nothing", {"Dlg_Parts1_Edit2=x,Srv:Gone", "Dlg_PartsFrame_Edit2=41"},
         "Samplewth.hlp", 41},
        {"nothing found after an alias that found nothing", {"Dlg_Parts1_Edit2=x,Srv:Gone"}, "Samplewth.hlp", 0},
        {"an alias hit after a plain miss", {"Dlg_PartsFrame_Edit2=x,Srv:Topic"}, "Srv.hlp", 88},
    };
    for (const WhatsThisFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        WriteServerHelp({"Srv_Topic=88"});
        hostclient::SetHelpAlias("Srv:Gone", "C:\\Server\\Srv.dll");
        WriteLines("Samplewth.id", c.whatsThis);
        WindowHelp(edit2->Handle(), 10, 20);
        EXPECT_EQ(HelpCalls, Popup(c.file, Packed(10, 20), c.context));
    }
}

// Holds a file open without sharing, so that nothing else can read it.
class LockedFile {
public:
    // A share mode of 0 makes every other attempt to open the file fail until the handle is
    // closed. The file must exist already, so it has to be written first.
    explicit LockedFile(const std::string& path)
        : handle_(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~LockedFile() { Unlock(); }
    bool Locked() const { return handle_ != INVALID_HANDLE_VALUE; }
    // May be called again, by the test and then by the destructor, since the handle is reset after
    // the first time.
    void Unlock() {
        if (Locked()) CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE handle_;
};

// A table that is there but cannot be read is a missing one: no error reaches the
// application, F1 shows the master popup and the popup context 0, and the next use
// looks for the table again.
TEST_F(HelpFormTest, ATableThatCannotBeReadCountsAsMissing) {
    WriteLines("Sample.id", {"Dlg_MainForm=5"});
    WriteLines("Samplewth.id", {"Dlg_Parts1_Edit2=40"});
    // The locks must be set before the first key press, because a table once loaded is kept and no
    // longer needs its file. As locals they are released before TearDown deletes the files.
    LockedFile main(Help("Sample.id")), whatsThis(Help("Samplewth.id"));
    ASSERT_TRUE(main.Locked() && whatsThis.Locked());

    PressF1(edit2);
    WindowHelp(edit2->Handle(), 10, 20);  // the request of the same key press
    // The second request has used up the flag without a popup, so the third one below is answered
    // as a request of its own.
    EXPECT_FALSE(form->HelpKeyHandled);
    WindowHelp(edit2->Handle(), 10, 20);
    // Four calls in all: the master pair from F1 at the cursor, then the pair of the last request
    // at its own position with context 0.
    std::vector<HelpCall> expected = Popup("kelmaster.hlp", Packed(-20, 700), 1);
    for (const HelpCall& call : Popup("Samplewth.hlp", Packed(10, 20), 0)) expected.push_back(call);
    EXPECT_EQ(HelpCalls, expected);

    main.Unlock();
    whatsThis.Unlock();
    HelpCalls.clear();
    PressF1(edit2);
    // Parts1 has no key, so the form's key answers, now that Sample.id can be read.
    EXPECT_EQ(HelpCalls, std::vector<HelpCall>{Context("Sample.hlp", 5)});
}

TEST_F(HelpFormTest, EveryWhatsThisTellsTheHostsPopupHandlerFirst) {
    // Both counts are compared again at the end: each reference that a request takes on the client
    // or on the handler must be released, also when no popup follows.
    const long clientRefs = hostclient::RefCount();
    const long handlerRefs = hostclient::HelpPopupHandlerRefCount();
    WindowHelp(edit2->Handle());
    EXPECT_EQ(hostclient::HelpPopupCalls(), 1);
    EXPECT_EQ(hostclient::LastHelpPopupHandlerIndex(), -1);
    EXPECT_EQ(hostclient::LastHelpPopupHandlerName(), "");
    EXPECT_EQ(HelpCalls.size(), 2u);
    // A window of no control: the handler hears of it, and no popup follows.
    HelpCalls.clear();
    // A window of a system class that belongs to no control of the class library.
    HWND stranger = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HELPINFO info{sizeof(HELPINFO), HELPINFO_WINDOW, 0, stranger, 0, {1, 1}};
    // Sent to the form with the foreign window named inside the message. WindowHelp cannot do
    // this, since it sends the message to the same window that it names.
    SendMessageA(form->Handle(), WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    DestroyWindow(stranger);
    // The count has gone on from the first request, so 2 means one more call.
    EXPECT_EQ(hostclient::HelpPopupCalls(), 2);
    EXPECT_TRUE(HelpCalls.empty());
    EXPECT_EQ(hostclient::RefCount(), clientRefs);
    EXPECT_EQ(hostclient::HelpPopupHandlerRefCount(), handlerRefs);
}

// Without a popup handler, or without the client object, help goes on as far as it
// can: the popups still come, F1 help belongs to the form, and aliases find nothing.
TEST_F(HelpFormTest, HelpGoesOnWithoutPopupHandlerOrClientObject) {
    WriteServerHelp({"Srv_Topic=88"});
    WriteLines("Sample.id", {"Dlg_Parts1=x,Srv:Topic", "Dlg_MainForm=5"});
    WriteLines("Samplewth.id", {"Dlg_Parts1_Edit2=40"});
    {
        SCOPED_TRACE("no popup handler");
        hostclient::SetHasHelpPopupHandler(false);
        WindowHelp(edit2->Handle(), 10, 20);
        EXPECT_EQ(HelpCalls, Popup("Samplewth.hlp", Packed(10, 20), 40));
        EXPECT_EQ(hostclient::HelpPopupCalls(), 0);
        hostclient::SetHasHelpPopupHandler(true);
    }
    IClient* client = RT_ClientServerInterface::ClientObject;
    // Checked before the client is taken away, so that leaving the test here changes nothing for
    // the tests after it.
    ASSERT_NE(client, nullptr);
    RT_ClientServerInterface::SetClient(nullptr);
    {
        SCOPED_TRACE("no client object");
        HelpCalls.clear();
        WindowHelp(edit2->Handle(), 10, 20);
        EXPECT_EQ(HelpCalls, Popup("Samplewth.hlp", Packed(10, 20), 40));
        HelpCalls.clear();
        // The frame's alias finds nothing, so the form's own key answers.
        PressF1(edit2);
        // Without a client there is no host window to ask for, so the call carries the form's own
        // window. The Context helper expects the host's window and cannot be used here.
        EXPECT_EQ(HelpCalls, (std::vector<HelpCall>{{form->Handle(), Help("Sample.hlp"), Rt_forms::HelpContext, 5}}));
    }
    // The client is shared by the whole program and must be put back. The checks above are
    // EXPECTs, which do not leave the test early, so this line is reached when one fails.
    RT_ClientServerInterface::SetClient(client);
    // Both counts stay at 0: the handler was switched off in the first part, and in the second
    // there was no client to ask for a handler or an alias.
    EXPECT_EQ(hostclient::HelpPopupCalls(), 0);
    EXPECT_EQ(hostclient::HelpAliasCalls(), 0);
}

// ---- Long paths ------------------------------------------------------------------------------

// GetModuleFileNameA as the system gives it: a name that does not fit is cut to the
// buffer, ends there, and the size comes back.
std::string HostExecutable, PluginModule;
DWORD WINAPI LongModuleFileName(HMODULE module, LPSTR buffer, DWORD size) {
    // A null module means the process itself, so the host's and the plug-in's name can be told
    // apart.
    const std::string& name = module ? PluginModule : HostExecutable;
    if (size == 0) return 0;
    const DWORD n = static_cast<DWORD>(std::min<std::size_t>(name.size(), size - 1));
    name.copy(buffer, n);
    buffer[n] = '\0';
    // A name fits only if there is room for the final zero. With a buffer of 260, a name of 259
    // characters comes back whole with 259, while one of 260 loses its last character and gives
    // 260. A result equal to the size therefore tells the caller to try a larger buffer.
    if (name.size() < size) return n;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
}

// A path of Length characters: "C:", folders of 40 characters, then File.
std::string PathOfLength(std::size_t length, const std::string& file) {
    // The 3 stands for "C:" and the backslash before the file, so length must exceed the file name
    // by more than that. With 259 and "Host.exe" there remain 248 characters for folders.
    std::string folders(length - 3 - file.size(), 'f');
    // Puts a backslash at 0, 40, 80 and so on, but not at the last character, where it would stand
    // next to the one added before the file name.
    for (std::size_t i = 0; i + 1 < folders.size(); i += 40) folders[i] = '\\';
    return "C:" + folders + "\\" + file;
}

TEST(HelpFileNames, LieInTheHostsFolderAlsoWhenPathsPassMaxPath) {
    // MAX_PATH is 260, final zero included, so 259 is the longest name that fits such a buffer and
    // 260 the first that is cut. 521 does not fit after one doubling either, and 5000 needs a far
    // larger buffer.
    const std::size_t lengths[] = {MAX_PATH - 1, MAX_PATH, MAX_PATH + 1, 2 * MAX_PATH + 1, 5000};
    classlib::TSystemCallsScope scope;
    // Without a given folder the names must come from the path of the host executable, which is
    // what this test is about. Nothing is opened, so no such folders need to exist.
    classlib::SystemCalls.HostFolder = nullptr;
    classlib::SystemCalls.GetModuleFileNameA = LongModuleFileName;
    for (std::size_t length : lengths) {
        SCOPED_TRACE(length);
        HostExecutable = PathOfLength(length, "Host.exe");
        PluginModule = PathOfLength(length, "Sample.dll");
        ASSERT_EQ(HostExecutable.size(), length);
        ASSERT_EQ(PluginModule.size(), length);
        // Cuts off the 8 characters of "Host.exe" and keeps the backslash before them. A path cut
        // short anywhere would give another folder and fail the comparison.
        const std::string help = HostExecutable.substr(0, HostExecutable.size() - 8) + "Help\\";
        EXPECT_EQ(Rt_forms::MasterPopupFileName(), help + "kelmaster.hlp");
        EXPECT_EQ(Rt_forms::MainHelpFileName(), help + "Sample.hlp");
    }
}

}  // namespace
