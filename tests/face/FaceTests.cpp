// The library's face as the host sees it: Corvel.dll loaded into a host process,
// its exports called by name.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "HostClient.h"
#include "skin/GlobalBuffer.h"

// The host executable's own drawing buffer, exported by name.
static std::uint32_t HostBits[4];
// Static storage keeps this object's address fixed for the whole run.
// GlobalBufferIsBorrowedFromTheHost compares that address with the pointer the DLL returns, so an
// equal copy would not pass.
static const TGlobalBufferDescriptor HostBuffer = {2, 2, 32, HostBits};
extern "C" const TGlobalBufferDescriptor* __stdcall GetGlobalBuffer() { return &HostBuffer; }

namespace {

using RecognisedProc = std::uint32_t(__stdcall*)(const std::uint8_t*);
using ImportProc = std::uint32_t(__stdcall*)(const std::uint8_t*, const std::uint8_t*);
using DescriptionProc = const char*(__stdcall*)();

// Loads the DLL once, before the first test, and frees it after the last. The handle and the
// export pointers are static so that plain TEST bodies and the helpers below can use them without
// a fixture.
class Plugin : public testing::Environment {
public:
    void SetUp() override {
        module = LoadLibraryA("Corvel.dll");
        ASSERT_NE(module, nullptr);
        // The step through void* keeps compilers from warning about a cast between unrelated
        // function pointer types. The signature and calling convention in the alias are then taken
        // on trust, so they must match the export.
        recognised = reinterpret_cast<RecognisedProc>(reinterpret_cast<void*>(GetProcAddress(module, "RecognisedPCBFile")));
        description = reinterpret_cast<DescriptionProc>(
            reinterpret_cast<void*>(GetProcAddress(module, "GetPcbImporterDescription")));
        import = reinterpret_cast<ImportProc>(reinterpret_cast<void*>(GetProcAddress(module, "ImportFileIntoPcb")));
        ASSERT_NE(recognised, nullptr);
        ASSERT_NE(description, nullptr);
        ASSERT_NE(import, nullptr);
    }
    void TearDown() override { FreeLibrary(module); }
    static HMODULE module;
    static RecognisedProc recognised;
    static ImportProc import;
    static DescriptionProc description;
};
HMODULE Plugin::module = nullptr;
RecognisedProc Plugin::recognised = nullptr;
ImportProc Plugin::import = nullptr;
DescriptionProc Plugin::description = nullptr;
// Initialising this constant registers the environment before main runs. Googletest takes
// ownership of the object and deletes it, so nothing here may do so.
const auto* const Env = testing::AddGlobalTestEnvironment(new Plugin);

// The process id in the name keeps test runs that overlap apart. GetTempPathA ends its result with
// a backslash, so the folder name can be appended directly.
std::string TempFolder() {
    char buf[MAX_PATH];
    GetTempPathA(MAX_PATH, buf);
    std::string dir = std::string(buf) + "corvel-face-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir;
}

// The folder is created on the first call and shared by later ones, so reusing a name overwrites
// the earlier file. Binary mode matters: text mode would turn each \n into \r\n and spoil the
// cases about line ends.
std::string WriteFile(const std::string& name, const std::string& content) {
    static const std::string dir = TempFolder();
    std::string path = dir + "\\" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
    return path;
}

// Puts the length in byte 0 and the characters after it, with no terminator: "xyz" becomes 3, 'x',
// 'y', 'z', and an empty string the single byte 0. The length has one byte, so s may have at most
// 255 characters.
std::vector<std::uint8_t> Counted(const std::string& s) {
    std::vector<std::uint8_t> v(s.size() + 1);
    v[0] = static_cast<std::uint8_t>(s.size());
    std::copy(s.begin(), s.end(), v.begin() + 1);
    return v;
}

bool Recognise(const std::string& path) {
    std::vector<std::uint8_t> name = Counted(path);
    // The answer is taken from the low byte alone; the upper 24 bits of the returned register are
    // ignored.
    return (Plugin::recognised(name.data()) & 0xFF) != 0;
}

struct FirstLineCase {
    const char* what;
    std::string content;
    bool recognised;
};

}  // namespace

TEST(Description, SameFilterTextOnEveryCall) {
    // The second EXPECT_EQ compares pointers, not text, so the export has to return the same
    // address each time.
    const char* a = Plugin::description();
    EXPECT_STREQ(a, "DOS PCB 3 files (*.PCB)");
    EXPECT_EQ(Plugin::description(), a);
}

TEST(Description, GlobalBufferIsExportedAtOrdinalOne) {
    // MAKEINTRESOURCEA passes a number where a name is expected, which makes GetProcAddress look
    // up by ordinal. Renumbering the exports fails here even though lookups by name go on working.
    EXPECT_EQ(GetProcAddress(Plugin::module, MAKEINTRESOURCEA(1)), GetProcAddress(Plugin::module, "GetGlobalBuffer"));
    EXPECT_EQ(GetProcAddress(Plugin::module, MAKEINTRESOURCEA(2)), GetProcAddress(Plugin::module, "RecognisedPCBFile"));
    EXPECT_EQ(GetProcAddress(Plugin::module, MAKEINTRESOURCEA(3)), GetProcAddress(Plugin::module, "ImportFileIntoPcb"));
    EXPECT_EQ(GetProcAddress(Plugin::module, MAKEINTRESOURCEA(4)),
              GetProcAddress(Plugin::module, "GetPcbImporterDescription"));
}

TEST(Description, GlobalBufferIsBorrowedFromTheHost) {
    using GlobalBufferProc = const TGlobalBufferDescriptor*(__stdcall*)();
    auto proc = reinterpret_cast<GlobalBufferProc>(reinterpret_cast<void*>(GetProcAddress(Plugin::module, "GetGlobalBuffer")));
    ASSERT_NE(proc, nullptr);
    EXPECT_EQ(proc(), &HostBuffer);
}

TEST(Recognition, FirstLineMustBeAnInteger) {
    const std::string digits300(300, '7');
    // The two long cases pin the 255-character limit. After 254 blanks the 7 is character 255 and
    // counts, while the junk behind it is cut off; after 255 blanks it is character 256, so what
    // remains is blank and is refused.
    const FirstLineCase cases[] = {
        {"plain", "42\n0\n0\n", true},
        {"blanks and tabs around", " \t42 \t\r\n", true},
        {"plus sign", "+7\n", true},
        {"lowest", "-2147483648\n", true},
        {"highest", "2147483647\n", true},
        {"above the range", "2147483648\n", false},
        {"two numbers", "42 17\n", false},
        {"real", "4.2\n", false},
        {"sign before dollar", "-$1F\n", false},
        {"empty line", "\n12\n", false},
        {"blank line", "   \t\n", false},
        {"empty file", "", false},
        {"dollar hex", "$1F\n", true},
        {"zero x, upper-cased", "0x1f\n", true},
        {"x form", "x10\n", true},
        {"dollar alone", "$\n", false},
        {"zero x alone", "0x\n", false},
        {"300 digits", digits300 + "\n", false},
        {"digit at the 255th character", std::string(254, ' ') + "7" + "junk after\n", true},
        {"digit after the 255th character", std::string(255, ' ') + "7\n", false},
        {"rest of the file plays no part", "12\nthis is not a design\n\x1a garbage", true},
        {"no line end at all", "12", true},
        {"carriage return inside the line is dropped", "4\r2\n", true},
        {"text", "PCB\n", false},
    };
    // The override outlives a test, so each test that depends on it sets it first.
    hostclient::SetExistOverride(hostclient::ExistReal);
    int n = 0;
    for (const FirstLineCase& c : cases) {
        std::string path = WriteFile("case" + std::to_string(n++) + ".pcb", c.content);
        EXPECT_EQ(Recognise(path), c.recognised) << c.what;
    }
}

TEST(Recognition, TheHostDecidesWhetherTheFileExists) {
    std::string path = WriteFile("exists.pcb", "12\n");
    // Clears the count so that the single call expected below comes from this test alone.
    hostclient::ResetCounters();
    // The file is really on disk, so a refusal here can come only from the host's answer.
    hostclient::SetExistOverride(hostclient::ExistNever);
    EXPECT_FALSE(Recognise(path));
    EXPECT_EQ(hostclient::ExistCalls(), 1);
    EXPECT_EQ(hostclient::LastExistName(), path);
    hostclient::SetExistOverride(hostclient::ExistReal);
    EXPECT_TRUE(Recognise(path));
}

TEST(Recognition, MissingOrUnreadableFilesAreNotRecognised) {
    // The host now claims that every file exists, so the refusal has to come from the failed
    // attempt to read it.
    hostclient::SetExistOverride(hostclient::ExistAlways);
    EXPECT_FALSE(Recognise("C:\\no\\such\\folder\\board.pcb"));
    EXPECT_FALSE(Recognise(""));
    hostclient::SetExistOverride(hostclient::ExistReal);
}

TEST(Recognition, CallerStringIsCopiedNotWritten) {
    std::string path = WriteFile("copied.pcb", "12\n");
    std::vector<std::uint8_t> name = Counted(path);
    std::vector<std::uint8_t> before = name;
    // Calls the export directly because Recognise builds its own buffer, which could not be
    // compared afterwards.
    EXPECT_TRUE((Plugin::recognised(name.data()) & 0xFF) != 0);
    EXPECT_EQ(name, before);
}

// The import runs here without the editor library: it reads the whole file and
// creates nothing, and its result is True.
TEST(Import, CallerStringsAreCopiedNotWritten) {
    hostclient::SetExistOverride(hostclient::ExistReal);
    const std::string path = WriteFile("import.pcb", "1\n30 0 10 0 0 1\n0\n0\n");
    std::vector<std::uint8_t> name = Counted(path);
    // Not empty, so that a change to its length or its characters would show in the comparison.
    std::vector<std::uint8_t> reserved = Counted("reserved, and not empty");
    const std::vector<std::uint8_t> nameBefore = name, reservedBefore = reserved;
    EXPECT_EQ(Plugin::import(name.data(), reserved.data()) & 0xFF, 1u);
    EXPECT_EQ(name, nameBefore);
    EXPECT_EQ(reserved, reservedBefore);
}

TEST(Import, DescriptionKeepsItsAddress) {
    hostclient::SetExistOverride(hostclient::ExistReal);
    const char* before = Plugin::description();
    std::vector<std::uint8_t> name = Counted(WriteFile("described.pcb", "0\n0\n0\n"));
    // A counted empty string: just the length byte.
    const std::uint8_t none[1] = {0};
    EXPECT_EQ(Plugin::import(name.data(), none) & 0xFF, 1u);
    EXPECT_EQ(Plugin::description(), before);
    EXPECT_STREQ(Plugin::description(), "DOS PCB 3 files (*.PCB)");
}

// A counted string needs only its length byte and its characters: one that ends
// on the last byte before a page the process may not touch is read without a fault.
TEST(Import, CountedStringsEndingAtAnInaccessiblePage) {
    hostclient::SetExistOverride(hostclient::ExistReal);
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const std::size_t page = info.dwPageSize;
    auto* block = static_cast<std::uint8_t*>(VirtualAlloc(nullptr, 2 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(block, nullptr);
    // VirtualProtect fails when it has nowhere to store the old protection, so this is needed
    // although it is not read.
    DWORD old = 0;
    ASSERT_TRUE(VirtualProtect(block + page, page, PAGE_NOACCESS, &old));
    // Places a counted string so that its last byte is the last accessible one.
    auto atEdge = [&](std::uint8_t* end, const std::vector<std::uint8_t>& counted) {
        // "xyz" takes 4 bytes with its length, so it starts at end - 4 and its 'z' lies at end -
        // 1.
        std::uint8_t* at = end - counted.size();
        std::copy(counted.begin(), counted.end(), at);
        return at;
    };
    const std::vector<std::uint8_t> path = Counted(WriteFile("edge.pcb", "0\n0\n0\n"));
    const std::vector<std::uint8_t> reserved = Counted("xyz");
    std::uint8_t* const edge = block + page;
    // With 4096-byte pages this is offset 2048. A counted string has at most 256 bytes, so one
    // ending here and one ending at the edge cannot overlap.
    std::uint8_t* const half = block + page / 2;  // room for the name below the reserved string

    EXPECT_EQ(Plugin::recognised(atEdge(edge, path)) & 0xFF, 1u);
    // The two import calls swap places, so that each argument in turn ends at the forbidden page.
    EXPECT_EQ(Plugin::import(atEdge(half, path), atEdge(edge, reserved)) & 0xFF, 1u);
    EXPECT_EQ(Plugin::import(atEdge(edge, path), atEdge(half, reserved)) & 0xFF, 1u);
    // Its length byte is the last accessible byte, so reading even one character after it would
    // fault.
    const std::vector<std::uint8_t> empty = Counted("");
    EXPECT_EQ(Plugin::import(atEdge(half, path), atEdge(edge, empty)) & 0xFF, 1u);
    // MEM_RELEASE requires a size of 0 and frees both pages, whatever their protection.
    VirtualFree(block, 0, MEM_RELEASE);
}
