// The DOS PCB 3 import through the editor stand-in: progress, abort, the
// builders' tables, texts, components and the handling of malformed files.
#include <cctype>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ImportHarness.h"
#include "BoxAnswerer.h"
#include "importer/LoadBuilders.h"
#include "importer/LoadTexts.h"

using namespace importharness;

namespace {

// Registered during static initialisation, so googletest runs Environment::SetUp before the first
// test; it takes ownership of the pointer, which must not be deleted here.
[[maybe_unused]] auto* const TheEnvironment = ::testing::AddGlobalTestEnvironment(new Environment);

// Host units in one mil. It is 64-bit so that products compare directly with the std::int64_t
// values that F returns.
constexpr std::int64_t Mil = 10000;
constexpr std::int32_t Int32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t Int32Min = std::numeric_limits<std::int32_t>::min();

// Both X values come before both Y values, as on the file's line: Record(30, 10, 20, 30, 40, 1)
// gives "30 10 20 30 40 1", a track from (10, 30) to (20, 40). The tests reuse the slots by type:
// an arc has its radius in x2 and its quadrant mask in y2, a type 20 pad its code in x2 and its
// number in y2.
std::string Record(int type, int x1, int x2, int y1, int y2, int attr) {
    return std::to_string(type) + " " + std::to_string(x1) + " " + std::to_string(x2) + " " +
           std::to_string(y1) + " " + std::to_string(y2) + " " + std::to_string(attr);
}

// A file of primitive records only.
std::string PrimitivesFile(const std::vector<std::string>& records) {
    // The count is taken from the list, so it agrees with the records that follow. The two closing
    // zeros are the text and component counts, which makes N + 3 lines in all.
    std::vector<std::string> l{std::to_string(records.size())};
    l.insert(l.end(), records.begin(), records.end());
    l.push_back("0");
    l.push_back("0");
    return Lines(l);
}

// A component record's four lines.
std::vector<std::string> ComponentLines(const std::string& designator, const std::string& pattern,
                                        const std::string& comment, std::int64_t first,
                                        std::int64_t count, std::int64_t x, std::int64_t y) {
    // The four leading 9s are filler; what the tests vary are the last four numbers: first member
    // record (counted from 1), member count, X and Y in mils.
    return {designator, pattern, comment,
            "9 9 9 9 " + std::to_string(first) + " " + std::to_string(count) + " " +
                std::to_string(x) + " " + std::to_string(y)};
}

// These three read a field of a const object, where nlohmann's operator[] requires the key to
// exist, so a misspelt name is not reported as a missing field. The type asked for matters too:
// reading a string as a number throws, and an integer read of an angle would drop its fraction,
// hence R.
std::int64_t F(const json& o, const char* name) { return o["fields"][name].get<std::int64_t>(); }
double R(const json& o, const char* name) { return o["fields"][name].get<double>(); }
std::string S(const json& o, const char* name) { return o["fields"][name].get<std::string>(); }

// ---------------------------------------------------------------- progress and result

struct ProgressCase {
    // Printed on failure and also turned into the test's name, so two cases must still differ once
    // their punctuation has become underscores.
    const char* what;
    std::string content;
    int total;    // line count
    // Steps follow what the counts lead the import to read, so they can be more or fewer than the
    // lines: two trailing lines give total 5 and 3 steps, a missing second text gives total 3 and
    // 6 steps.
    int updates;  // progress steps
    std::size_t objects;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ProgressCase. Failures then show the label instead of a dump of the struct.
void PrintTo(const ProgressCase& c, std::ostream* os) { *os << c.what; }

class ProgressTest : public ImportTest, public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(ProgressTest, TotalIsTheLineCountAndStepsFollowTheRecordsRead) {
    const ProgressCase& c = GetParam();
    // A count that runs past the end of the file must not run on: should it, an
    // Escape at step 1000 ends the import instead of the test's time limit.
    hostsupport::BoxAnswerer box(true);
    // The largest case makes 12 steps, so this press is not queued in a correct run. If it were,
    // the answered box would leave a record and the import would return false, and the two checks
    // after the import would both fail.
    EscapeAfter() = {1000};
    const std::string path = WriteFixture("progress.pcb", c.content);
    const Result r = ImportFile(path);
    EXPECT_TRUE(box.records().empty());
    EXPECT_TRUE(r.ok);
    const json& p = r.state["progress"];
    // The caption carries the full path as passed in, which is why the path is kept in a variable
    // instead of calling Import.
    EXPECT_EQ(p["caption"], "Loading " + path + " (PCB 3.12)");
    EXPECT_EQ(p["total"], c.total);
    EXPECT_EQ(p["updates"], c.updates);
    // Short and malformed files must close the progress display too, and do it once.
    EXPECT_EQ(p["finished"], 1);
    EXPECT_EQ(r.Calls("PcbApi_Percent_Init"), 1);
    EXPECT_EQ(r.Calls("PcbApi_QueryBoard"), 1);
    EXPECT_EQ(r.state["objects"].size(), c.objects);
}

// Twelve lines: 1 + 2 records, 1 + 3 for the text, 1 + 4 for the component. Its member count is 0
// and both records have bit 7 of Attr clear, so they are built in the free pass. That gives six
// objects: track, arc, free text, component and its two texts. The nested import test relies on
// this layout for its poll numbers.
const std::string ExactLayout = Lines({
    "2", Record(30, 0, 100, 0, 0, 1), Record(11, 50, 20, 50, 15, 1),  //
    "1", "TEXT", "1 0 0 7", "0 0 0 0 0",                              //
    "1", "U1", "DIP8", "LM358", "0 0 0 0 1 0 0 0"});

// Changes only the line ends, so the expected total, steps and objects must stay those of the LF
// file.
std::string CrLf(const std::string& s) {
    std::string r;
    for (char ch : s) r += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    return r;
}

// A count line that is missing still makes its step, which is why even "0\n2\n" makes three:
// primitive count, text count, component count. For "second component missing" the sum is 1 + 1 +
// 1 + 4 = 7 steps on 4 lines, and the one component started at "U1" brings its two texts, so 3
// objects.
INSTANTIATE_TEST_SUITE_P(
    Files, ProgressTest,
    ::testing::Values(
        ProgressCase{"empty design", "0\n0\n0\n", 3, 3, 0},
        // 3 + N + 3T + 4C; the component brings its two texts.
        ProgressCase{"exact layout", ExactLayout, 12, 12, 6},
        ProgressCase{"exact layout, CR LF", CrLf(ExactLayout), 12, 12, 6},
        ProgressCase{"negative counts", "-5\n-1\n-7\n", 3, 3, 0},
        ProgressCase{"lines after the last component", "0\n0\n0\nmore\nand more\n", 5, 3, 0},
        ProgressCase{"no final line feed", "0\n0\n0", 3, 3, 0},
        ProgressCase{"Ctrl-Z after the last line", "0\n0\n0\n\x1a", 3, 3, 0},
        ProgressCase{"Ctrl-Z ends the file", "0\n0\n0\x1a\n1\nX\n", 3, 3, 0},
        // A text or component that would start past the end of the file builds
        // nothing and ends its loop; one that starts before it is built from what is
        // there, empty strings and zeros for the rest.
        ProgressCase{"texts promised but missing", "0\n2\n", 2, 1 + 1 + 1, 0},
        ProgressCase{"components promised but missing", "0\n0\n3\n", 3, 3, 0},
        ProgressCase{"two billion texts promised", "0\r\n2000000000\n", 2, 3, 0},
        ProgressCase{"second text missing", "0\n2\nONLY\n", 3, 1 + 1 + 3 + 1, 1},
        ProgressCase{"second component missing", "0\n0\n2\nU1\n", 4, 1 + 1 + 1 + 4, 3},
        // Primitive records past the end of the file are not read.
        ProgressCase{"records promised but missing", "5\n30 0 10 0 0 1\n", 2, 4, 1},
        // The two lines of zeros read as a second record; the counts then meet the end.
        ProgressCase{"two billion records promised", "2000000000\n30 0 10 0 0 1\n0\n0\n", 4, 5, 1}),
    [](const auto& info) {
        // googletest accepts only letters, digits and underscores here: "exact layout, CR LF"
        // becomes "exact_layout__CR_LF". The cast is needed because isalnum is undefined for
        // negative char values.
        std::string n;
        for (char ch : std::string(info.param.what)) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return n;
    });

TEST_F(ImportTest, UnrecognisedFileReturnsFalseWithoutTouchingTheEditor) {
    // An empty file, a word, two numbers on the first line and an empty first line: in each the
    // first line is not a single number.
    for (const std::string content : {"", "abc\n0\n0\n", "12 13\n0\n0\n", "\n0\n0\n0\n"}) {
        Tamsek().Reset();
        const Result r = Import(content);
        EXPECT_FALSE(r.ok) << content;
        // No entry point at all may be reached, not even the board lookup or the start of the
        // progress display, so the file has to be judged before the editor is involved.
        EXPECT_TRUE(r.state["calls"].empty()) << content << r.state["calls"].dump();
        EXPECT_TRUE(r.state["progress"]["caption"].is_null());
    }
    Tamsek().Reset();
    // The content below is the "empty design" that imports in the progress cases, so the refusal
    // here comes from the existence answer alone. SetUp of the next test puts ExistReal back.
    hostclient::SetExistOverride(hostclient::ExistNever);
    const Result r = Import("0\n0\n0\n");
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.state["calls"].empty());
}

TEST_F(ImportTest, BoardAndEveryObjectAreReadBeforeTheyAreWritten) {
    const Result r = Import(PrimitivesFile({Record(30, 10, 20, 30, 40, 1)}), true);
    ASSERT_TRUE(r.ok);
    std::vector<std::string> names;
    for (const auto& e : r.state["log"]) {
        const std::string n = e["name"];
        // rfind with position 0 is a prefix test. Board, layer and internal plane queries are left
        // out so that the expected list holds just the order of progress, object and container
        // calls.
        if (n.rfind("PcbApi_QueryBoard", 0) == 0 || n.rfind("PcbApi_QueryLayer", 0) == 0 ||
            n.rfind("PcbApi_QueryInternalPlane", 0) == 0)
            continue;
        names.push_back(n);
    }
    // All four progress steps come before the first creation, because free primitives are built
    // after the whole file has been read. The object is then read, written back through the same
    // three calls, and added to the board only once its fields are set.
    const std::vector<std::string> expected{
        "PcbApi_GetBoardHandleFromFullFileName", "PcbApi_Percent_Init",
        "PcbApi_Percent_Update",                  // count
        "PcbApi_Percent_Update",                  // record
        "PcbApi_Percent_Update",                  // text count
        "PcbApi_Percent_Update",                  // component count
        "PcbApi_CreateObject",       "PcbApi_GetObjectBitField2", "PcbApi_GetObjectBitField3",
        "PcbApi_QueryTrack",         "PcbApi_GetObjectBitField2", "PcbApi_GetObjectBitField3",
        "PcbApi_QueryTrack",         "PcbApi_AddObjectToContainer", "PcbApi_Percent_Finish"};
    EXPECT_EQ(names, expected);
    const auto q = r.Log("PcbApi_QueryTrack");
    ASSERT_EQ(q.size(), 2u);
    // The first argument tells the two calls apart: 1 on the read, 0 on the write. A swapped order
    // would overwrite the object before its defaults were fetched.
    EXPECT_EQ(q[0]["args"][0], 1);
    EXPECT_EQ(q[1]["args"][0], 0);
}

// ---------------------------------------------------------------- abort

TEST_F(ImportTest, EscapeConfirmedInThePrimitiveLoopBuildsNothingButReadsTheCounts) {
    hostsupport::BoxAnswerer box(true);
    EscapeAfter() = {2};  // after the first record's step; seen before the second is read
    const Result r = Import(PrimitivesFile({Record(30, 0, 1, 0, 1, 1), Record(30, 0, 1, 0, 1, 1),
                                            Record(30, 0, 1, 0, 1, 1)}));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.state["objects"].empty());
    // Primitive count, first record, text count, component count. The counts are still read after
    // the abort, while records two and three make no step.
    EXPECT_EQ(r.Updates(), 1 + 1 + 1 + 1);
    // An aborted import must close the progress display as well.
    EXPECT_EQ(r.state["progress"]["finished"], 1);
    ASSERT_EQ(box.records().size(), 1u);
    EXPECT_EQ(box.records()[0].caption, "Confirm");
    EXPECT_EQ(box.records()[0].text, "Confirm Abort Process");

    // The next import starts with the flag cleared.
    Tamsek().Reset();
    // Tamsek's Reset does not touch this set, which belongs to the harness; left in place, step 2
    // of the second import would queue another Escape and abort it.
    EscapeAfter().clear();
    const Result again = Import(PrimitivesFile({Record(30, 0, 1, 0, 1, 1)}));
    EXPECT_TRUE(again.ok);
    EXPECT_EQ(again.Objects("Track").size(), 1u);
}

TEST_F(ImportTest, EscapeAnsweredNoGoesOn) {
    hostsupport::BoxAnswerer box(false);
    // Steps 2 and 3 are the two records. The press after step 3 comes when the primitive loop has
    // made its last poll, so it is first seen in the free pass.
    EscapeAfter() = {2, 3};
    const Result r = Import(PrimitivesFile({Record(30, 0, 1, 0, 1, 1), Record(30, 0, 1, 0, 1, 1)}));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.Objects("Track").size(), 2u);
    // Two boxes for two presses: a "no" must leave nothing behind that ends the import or silences
    // the next question.
    EXPECT_EQ(box.records().size(), 2u);
}

TEST_F(ImportTest, EscapeDuringAFreeTextCompletesThatTextThenStops) {
    hostsupport::BoxAnswerer box(true);
    // Step 1 is the primitive count, 2 the record, 3 the text count, so step 4 falls inside FIRST,
    // with its other two lines still unread.
    EscapeAfter() = {4};  // the first text's first line
    const Result r = Import(Lines({"1", Record(30, 0, 1, 0, 1, 1),          //
                                   "2", "FIRST", "1 10 20 7", "0 0 0 0 0",  //
                                   "SECOND", "1 10 20 7", "0 0 0 0 0",      //
                                   "1", "U1", "P", "C", "0 0 0 0 1 1 0 0"}));
    EXPECT_FALSE(r.ok);
    const auto texts = r.Objects("Text");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(S(texts[0], "Text"), "FIRST");
    // The interrupted text is not just created but also placed on the board.
    EXPECT_EQ(texts[0]["containers"], json::array({r.board}));
    EXPECT_TRUE(r.Objects("Track").empty());  // no free pass
    EXPECT_TRUE(r.Objects("Component").empty());
    // Primitive count, record, text count, the three lines of FIRST, component count. Neither
    // SECOND nor the component's lines are read.
    EXPECT_EQ(r.Updates(), 1 + 1 + 1 + 3 + 1);
}

TEST_F(ImportTest, EscapeSeenInsideAComponentStillBuildsAllItsMembers) {
    hostsupport::BoxAnswerer box(true);
    // Steps: 1 count, 2..4 records, 5 text count, 6 component count, 7..10 component lines.
    EscapeAfter() = {10};  // seen by the first member's builder
    // U1 covers records 1 and 2. Record 3 has bit 7 clear and would be built in the free pass; U2
    // also names it as a member, so an import that went on too far would show up as a second
    // track.
    const Result r = Import(Lines({"3", Record(30, 0, 1, 0, 1, 129), Record(11, 0, 5, 0, 1, 129),
                                   Record(30, 0, 1, 0, 1, 1),  // free, never placed
                                   "0", "2",                   //
                                   "U1", "P", "C", "0 0 0 0 1 2 0 0",  //
                                   "U2", "P", "C", "0 0 0 0 3 1 0 0"}));
    EXPECT_FALSE(r.ok);
    const auto comps = r.Objects("Component");
    ASSERT_EQ(comps.size(), 1u);
    const std::uint32_t c = comps[0]["handle"];
    EXPECT_EQ(comps[0]["containers"], json::array({r.board}));
    const auto tracks = r.Objects("Track");
    const auto arcs = r.Objects("Arc");
    ASSERT_EQ(tracks.size(), 1u);
    ASSERT_EQ(arcs.size(), 1u);
    // The member being built when the Escape is seen, and the arc after it, must both end up in
    // the component; stopping between them would leave a half-built part on the board.
    EXPECT_EQ(tracks[0]["containers"], json::array({c}));
    EXPECT_EQ(arcs[0]["containers"], json::array({c}));
    // Ten steps end with U1's fourth line, so no line of U2 was read.
    EXPECT_EQ(r.Updates(), 10);
    // The arc's builder makes its own Escape check after the flag is set, and that must not ask a
    // second time.
    EXPECT_EQ(box.records().size(), 1u);
}

TEST_F(ImportTest, EscapeDuringTheFreePassCompletesTheRecordInHand) {
    // Polls 1..3: the primitive loop. Then per record of the free pass: its builder's
    // poll, then the driver's. The free pass makes no progress steps.
    const struct {
        // The builder's poll does not stop its own record. A press at poll 4 (record 1's builder)
        // or poll 5 (the driver after it) therefore gives one track, polls 6 and 7 give two, 8 and
        // 9 three. Poll 9 comes after the last record, yet the import still counts as aborted.
        int poll;
        std::size_t tracks;
    } cases[] = {{4, 1}, {5, 1}, {6, 2}, {7, 2}, {8, 3}, {9, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE("Escape at poll " + std::to_string(c.poll));
        // One test runs six imports, so objects and call counts must be cleared each time. The
        // poll counter needs no care here, since ImportFile sets it back to 0.
        Tamsek().Reset();
        hostsupport::BoxAnswerer box(true);
        EscapeAtPoll() = {c.poll};
        const Result r = Import(PrimitivesFile({Record(30, 1, 1, 1, 1, 1), Record(30, 2, 2, 2, 2, 1),
                                                Record(30, 3, 3, 3, 3, 1)}));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(box.records().size(), 1u);
        EXPECT_EQ(r.Objects("Track").size(), c.tracks);
        EXPECT_EQ(r.polls, c.poll);  // once the flag is set, the checks no longer poll
        // The full six steps, whichever poll is hit: the file has been read completely before the
        // free pass starts.
        EXPECT_EQ(r.Updates(), 1 + 3 + 1 + 1);
        EXPECT_EQ(r.state["progress"]["finished"], 1);
    }
}

// ---------------------------------------------------------------- an import started from inside one

struct NestedCall {
    std::string path;
    // Compared with Polls() after it has been incremented, so the default 0 matches no poll.
    int atPoll = 0;
    bool escapeToo = false;
    int calls = 0;
    // This and the next field start at the opposite of the expected answer, so a window procedure
    // that did not run cannot pass the checks.
    bool imported = true;
    bool recognised = false;
};
// Global because neither the poll observer nor the window procedure is given a pointer to the
// test's data.
NestedCall gNested;

// Runs on the test's own thread, from inside the Escape check of the import in progress, so both
// calls below re-enter the importer while its state is in use.
LRESULT CALLBACK NestingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Creation messages must reach DefWindowProcA; answering WM_NCCREATE with 0 would make
    // CreateWindowA fail.
    if (message != WM_APP) return DefWindowProcA(hwnd, message, wParam, lParam);
    ++gNested.calls;
    // Recognising a file is still answered during an import; importing it is what gets refused.
    gNested.recognised = Load::RecognisedPCBFile(String255(gNested.path));
    gNested.imported = Load::ImportFileIntoPcb(String255(gNested.path), String255("reserved"));
    return 0;
}

HWND NestingWindow() {
    // A static local, so the class is registered and the window created once, on first use. That
    // use is on the test's thread, and a window's messages go to the queue of the thread that
    // created it, which is the queue the Escape check reads.
    static HWND window = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = NestingProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "CorvelNestingWindow";
        RegisterClassA(&wc);
        // HWND_MESSAGE makes it a message-only window: it is not shown and gets no broadcasts, so
        // it handles little besides the posted WM_APP.
        return CreateWindowA(wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    }();
    return window;
}

// A host window that starts an import when the Escape check hands it a message.
void PollStartingAnImport() {
    // Must come first: it advances Polls() to the number of the current poll, and it keeps
    // EscapeAtPoll working under this observer.
    CountPoll();
    if (Polls() != gNested.atPoll) return;
    // Posted before WM_APP, and posted messages are taken in order, so the abort is confirmed
    // before the second import is asked for.
    if (gNested.escapeToo) PostEscape();
    // Posted, not sent: SendMessage would call the window procedure directly from the observer
    // instead of letting the Escape check take the message from the queue and dispatch it.
    PostMessageA(NestingWindow(), WM_APP, 0, 0);
}

// Runs each import twice, alone and with a second import asked for at the given poll, and requires
// equal results. The polls reach the primitive loop, a text, a component and the free pass.
TEST_F(ImportTest, ImportStartedWhileOneRunsIsRefusedAndChangesNothing) {
    // Polls of this file: 1, 2 the records; 3 and 4 the text (builder, driver); 5 and 6
    // the component; 7 to 10 the free pass.
    const struct {
        int poll;
        bool escapeToo;  // confirmed in the same poll, before the other import is asked for
    } cases[] = {{2, false}, {3, false}, {5, false}, {9, false}, {2, true}, {9, true}};
    ASSERT_NE(NestingWindow(), nullptr);
    const std::string path = WriteFixture("nested.pcb", ExactLayout);
    for (const auto& c : cases) {
        SCOPED_TRACE("poll " + std::to_string(c.poll) + (c.escapeToo ? " with Escape" : ""));
        hostsupport::BoxAnswerer box(true);
        // The same import without the second one, as the reference.
        Tamsek().Reset();
        EscapeAtPoll() = {};
        // The reference run gets its Escape at the same poll through CountPoll, so that the second
        // import is the one difference between the two runs.
        if (c.escapeToo) EscapeAtPoll() = {c.poll};
        const Result alone = ImportFile(path);

        Tamsek().Reset();
        // PollStartingAnImport posts the Escape itself when asked to; leaving the poll in this set
        // would queue a second key press.
        EscapeAtPoll() = {};
        // The fields left out take their defaults, which resets the call count and both answers
        // for each case.
        gNested = NestedCall{path, c.poll, c.escapeToo};
        SetEscapePollObserver(PollStartingAnImport);
        const Result nested = ImportFile(path);
        // Put back before the next case, whose reference run must not start a second import.
        SetEscapePollObserver(CountPoll);

        // Exactly one call shows that the message was delivered during the import and that it did
        // not start a chain of further ones.
        EXPECT_EQ(gNested.calls, 1);
        EXPECT_FALSE(gNested.imported);
        EXPECT_TRUE(gNested.recognised);
        EXPECT_EQ(nested.ok, !c.escapeToo);
        EXPECT_EQ(nested.ok, alone.ok);
        // Compares the whole state, so an extra call, progress step, object or changed field
        // caused by the refused import would show.
        EXPECT_EQ(nested.state, alone.state);
    }
    // Once the import has ended, the next one runs.
    Tamsek().Reset();
    // The refusal must end with the running import. The last case ended by an abort, so this also
    // covers release on that way out.
    EXPECT_TRUE(ImportFile(path).ok);
}

// ---------------------------------------------------------------- what the builders leave alone

// Every builder reads the host's defaults first: the fields it does not set keep
// the host's values. The designator and comment texts are written without a read:
// what they do not set is zero.
TEST_F(ImportTest, FieldsTheBuildersDoNotSetKeepTheHostsValues) {
    // The component covers records 7 and 8, a text and the record with its characters. In the
    // third record 3 << 8 | 1 is 769: the high byte is a pad number, and being non-zero it makes a
    // pad of a type 15 record that would otherwise be a fill.
    const Result r = Import(Lines({"8",
                                   Record(11, 100, 25, -100, 3, 1),             // arc
                                   Record(15, 10, 2, 20, 4, 1),                 // fill
                                   Record(15, 0, 5, 0, 5, 3 << 8 | 1),          // surface-mount pad
                                   Record(20, 7, 5, -3, 3, 13),                 // pad
                                   Record(20, 7, 1, -3, 0, 13),                 // via
                                   Record(30, 1, 2, 3, 4, 1),                   // track
                                   Record(50, 120, 3, -40, 17, 128 | 7),        // component text
                                   Record(0, 'L' | 'M' << 8, '8', '3' | '5' << 8, 0, 128 | 5),
                                   "1", "TEXT", "1 0 0 7", "0 0 0 0 0",  //
                                   "1", "U1", "DIP8", "LM358", "0 0 0 0 7 2 10 20"}));
    ASSERT_TRUE(r.ok);
    // Fields each builder writes. They are skipped below, so a field listed here by mistake would
    // go unchecked; a builder that starts to write another field needs it added.
    const std::map<std::string, std::set<std::string>> setByBuilder = {
        {"Arc", {"X", "Y", "Radius", "Layer", "StartAngle", "EndAngle", "LineWidth", "Flags"}},
        {"Fill", {"X", "Y", "X2", "Y2", "Layer", "Flags"}},
        {"Pad", {"X", "Y", "Name", "Layer", "HoleSize", "TopShape", "MidShape", "BotShape", "TopXSize", "TopYSize",
                 "MidXSize", "MidYSize", "BotXSize", "BotYSize", "Flags"}},
        {"Via", {"X", "Y", "Size", "HoleSize", "StartLayer", "EndLayer", "Flags"}},
        {"Track", {"X", "Y", "X2", "Y2", "Width", "Layer", "Flags"}},
        {"Text", {"Text", "Height", "X", "Y", "Layer", "HostLong6", "Rotation", "Mirrored", "Width"}},
        {"Component", {"NameTextHandle", "CommentTextHandle", "Pattern", "X", "Y", "Flags", "HostByte2", "HostByte3"}},
    };
    // Flags is in this set but not in the one for "Text": designator and comment texts have it
    // written, other texts keep the host's value.
    const std::set<std::string> setOnOwnTexts = {"Text", "Height", "Width", "HostLong6", "X", "Y",
                                                 "Layer", "Rotation", "Mirrored", "Flags"};
    const auto comps = r.Objects("Component");
    ASSERT_EQ(comps.size(), 1u);
    // Designator and comment report the kind "Text" like any other, so their handles in the
    // component are what tells them apart.
    const std::set<std::uint32_t> ownTexts = {comps[0]["fields"]["NameTextHandle"].get<std::uint32_t>(),
                                              comps[0]["fields"]["CommentTextHandle"].get<std::uint32_t>()};
    std::map<std::string, int> seen;
    for (const json& o : r.state["objects"]) {
        const std::string kind = o["kind"];
        const bool ownText = ownTexts.count(o["handle"].get<std::uint32_t>()) != 0;
        ++seen[ownText ? "own text" : kind];
        const json d = Defaults(static_cast<std::uint8_t>(
            kind == "Arc" ? 1 : kind == "Pad" ? 2 : kind == "Via" ? 3 : kind == "Track" ? 4 : kind == "Text" ? 5
            : kind == "Fill" ? 6 : 9));
        for (const auto& [name, value] : o["fields"].items()) {
            if (name == "IdByte") continue;  // differs from object to object
            SCOPED_TRACE(kind + (ownText ? " (designator or comment)" : "") + " field " + name);
            const bool set = ownText ? setOnOwnTexts.count(name) != 0 : setByBuilder.at(kind).count(name) != 0;
            // An unset string is expected empty and an unset number zero; nlohmann compares
            // numbers by value, so json(0) also equals 0.0.
            const json expect = ownText ? (value.is_string() ? json("") : json(0)) : d[name];
            if (!set) {
                EXPECT_EQ(value, expect);
            }
        }
    }
    // Without this tally a kind that was not built at all would pass, having no fields to check.
    // The two pads are the surface-mount one and code 5; the two texts are the free one and the
    // component's.
    const std::map<std::string, int> expected = {{"Arc", 1},  {"Fill", 1},      {"Pad", 2},
                                                 {"Via", 1},  {"Track", 1},     {"Text", 2},
                                                 {"Component", 1}, {"own text", 2}};
    EXPECT_EQ(seen, expected);
}

// ---------------------------------------------------------------- one failed creation

TEST_F(ImportTest, OneFailedCreationLosesOnlyItsObject) {
    // Creations in order: 1 the free text, 2 the component, 3 and 4 its designator and
    // comment texts, 5 its member, 6 the free track.
    const std::string file = Lines({"2", Record(30, 1, 1, 1, 1, 1), Record(31, 2, 2, 2, 2, 128 | 1),  //
                                    "1", "FREE", "1 0 0 7", "0 0 0 0 0",                              //
                                    "1", "U1", "P", "C", "0 0 0 0 2 1 0 0"});
    // Row 2 loses the component alone: its two texts and its member are still created, which
    // leaves 3 texts and 2 tracks. Rows 3 and 4 lose one text each, rows 5 and 6 one track each.
    const struct {
        int failing;
        std::size_t texts, components, tracks;
    } cases[] = {{1, 2, 1, 2}, {2, 3, 0, 2}, {3, 2, 1, 2}, {4, 2, 1, 2}, {5, 3, 1, 1}, {6, 3, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE("creation " + std::to_string(c.failing) + " fails");
        Tamsek().Reset();
        // Makes the nth creation return handle 0 and lets the others through. Reset at the top of
        // the loop clears the setting of the previous case.
        Tamsek().SetFailureAt("PcbApi_CreateObject", c.failing, 0);
        const Result r = Import(file);
        EXPECT_TRUE(r.ok);
        // Six attempts in every case: one failure must not skip the creations after it.
        EXPECT_EQ(r.Calls("PcbApi_CreateObject"), 6);
        EXPECT_EQ(r.Objects("Text").size(), c.texts);
        EXPECT_EQ(r.Objects("Component").size(), c.components);
        EXPECT_EQ(r.Objects("Track").size(), c.tracks);
        const json v = r.state["violations"];
        EXPECT_TRUE(v.empty()) << v.dump(1);
        if (c.failing == 2) {
            // The member of a component the host gave none still goes to AddMember: container 0.
            const auto member = r.Objects("Track")[0];
            // Identifies the member: it is type 31, 30 mils wide, while the free track is type 30,
            // 12 mils. It is first in the list because members are built before the free pass.
            EXPECT_EQ(member["fields"]["Width"], 30 * Mil);
            EXPECT_EQ(member["containers"], json::array({0}));
        }
        if (c.failing == 3) {
            // The component is still built, with 0 for the text it could not get.
            EXPECT_EQ(r.Objects("Component")[0]["fields"]["NameTextHandle"], 0);
        }
    }
}

// ---------------------------------------------------------------- pads and vias

struct PadExpect {
    // Low byte of the record's X2; the orientation is in the byte above it.
    int code;
    // Number expected in the shape fields at the top, middle and bottom level alike.
    int shape;
    int xAlongX, yAlongX;  // mils, long side along X
    // When true, DOS layer 1 gives host layer 1 and DOS layer 6 gives 32; any other DOS layer the
    // test uses gives 74, as in the rows marked false.
    bool layerFromAttr;
};
// The pad table as the format documents it.
const PadExpect PadTable[] = {
    {1, 1, 50, 50, false},    {2, 1, 70, 70, false},    {3, 1, 100, 100, false},
    {4, 1, 150, 150, false},  {5, 1, 200, 200, false},  {6, 1, 250, 250, false},
    {7, 1, 40, 40, false},    {10, 2, 50, 50, false},   {11, 2, 70, 70, false},
    {12, 2, 100, 100, false}, {13, 2, 150, 150, false}, {14, 2, 200, 200, false},
    {15, 2, 250, 250, false}, {20, 1, 120, 50, false},  {21, 1, 120, 70, false},
    {22, 2, 120, 50, false},  {23, 2, 120, 70, false},  {30, 2, 250, 50, true},
    {31, 2, 500, 50, true},   {32, 2, 500, 80, true},   {33, 2, 1000, 120, true},
    {40, 2, 40, 40, true},
};

// Checks that one size and one shape were written to all three levels of the pad. The sizes are
// host units, so callers multiply mils by Mil first.
void ExpectPadStack(const json& p, std::int64_t xs, std::int64_t ys, int shape) {
    EXPECT_EQ(F(p, "TopXSize"), xs);
    EXPECT_EQ(F(p, "TopYSize"), ys);
    EXPECT_EQ(F(p, "MidXSize"), xs);
    EXPECT_EQ(F(p, "MidYSize"), ys);
    EXPECT_EQ(F(p, "BotXSize"), xs);
    EXPECT_EQ(F(p, "BotYSize"), ys);
    EXPECT_EQ(F(p, "TopShape"), shape);
    EXPECT_EQ(F(p, "MidShape"), shape);
    EXPECT_EQ(F(p, "BotShape"), shape);
}

TEST_F(ImportTest, EveryPadCodeInEveryOrientation) {
    std::vector<std::string> recs;
    struct Want { const PadExpect* row; int orient; int dosLayer; };
    std::vector<Want> want;
    // Gives each record its own position, (x, -x), so that a lost or swapped pad shows in X and Y
    // and not just in its size.
    int x = 0;
    for (const auto& row : PadTable)
        for (int orient : {0, 1, 2})
            for (int dosLayer : {1, 3, 6}) {
                // Pad number 9 makes codes 1, 2, 3 and 7 pads too.
                ++x;
                // For code 30 with orientation 1 the X2 word is 30 | 1 << 8 = 286.
                recs.push_back(Record(20, x, row.code | orient << 8, -x, 9, dosLayer));
                want.push_back({&row, orient, dosLayer});
            }
    const Result r = Import(PrimitivesFile(recs));
    ASSERT_TRUE(r.ok);
    const auto pads = r.Objects("Pad");
    ASSERT_EQ(pads.size(), want.size());
    for (std::size_t i = 0; i < pads.size(); ++i) {
        const Want& w = want[i];
        SCOPED_TRACE("code " + std::to_string(w.row->code) + " orientation " + std::to_string(w.orient) +
                     " DOS layer " + std::to_string(w.dosLayer));
        const json& p = pads[i];
        // Orientation 1 alone lays the long side along X; 0 and 2 both lay it along Y. Code 30 is
        // thus 250 by 50 mils for orientation 1 and 50 by 250 for the other two.
        const bool alongX = w.orient == 1;
        ExpectPadStack(p, (alongX ? w.row->xAlongX : w.row->yAlongX) * Mil,
                       (alongX ? w.row->yAlongX : w.row->xAlongX) * Mil, w.row->shape);
        EXPECT_EQ(F(p, "X"), static_cast<std::int64_t>(i + 1) * Mil);
        EXPECT_EQ(F(p, "Y"), -static_cast<std::int64_t>(i + 1) * Mil);
        EXPECT_EQ(F(p, "HoleSize"), 32 * Mil);
        EXPECT_EQ(S(p, "Name"), "9");
        EXPECT_EQ(F(p, "Flags"), 0);
        // 74 is kept by rows that take no layer from Attr, and also by the others for DOS layer 3,
        // which is neither 1 nor 6.
        int layer = 74;
        if (w.row->layerFromAttr && w.dosLayer == 1) layer = 1;
        if (w.row->layerFromAttr && w.dosLayer == 6) layer = 32;
        EXPECT_EQ(F(p, "Layer"), layer);
        EXPECT_EQ(p["containers"], json::array({r.board}));
    }
}

TEST_F(ImportTest, CodesWithoutARowKeepTheHostsSize) {
    // Codes 0, 8, 16 and 41 lie before, between and after the rows of the table. The third has
    // orientation 1 and the fourth pad number 0; neither may change the size, and a zero pad
    // number does not make a via of a code outside 1, 2, 3 and 7.
    const Result r = Import(PrimitivesFile({Record(20, 1, 0, 2, 4, 13), Record(20, 1, 8, 2, 4, 13),
                                            Record(20, 1, 16 | 1 << 8, 2, 4, 13), Record(20, 1, 41, 2, 0, 13)}));
    ASSERT_TRUE(r.ok);
    const json d = Defaults(2);
    const auto pads = r.Objects("Pad");
    ASSERT_EQ(pads.size(), 4u);
    for (const auto& p : pads) {
        // Shape 1 is set although no row matches, and the host's X and Y sizes are expected
        // unswapped even with orientation 1.
        ExpectPadStack(p, d["TopXSize"], d["TopYSize"], 1);
        EXPECT_EQ(F(p, "HoleSize"), 32 * Mil);
        EXPECT_EQ(F(p, "Layer"), 74);
    }
    EXPECT_EQ(S(pads[3], "Name"), "0");
}

struct PadOrViaCase {
    const char* what;
    // The record's words: pad code and orientation, pad number, and Attr.
    int x2, y2, attr;
    bool via;
    std::int64_t size;  // via diameter or pad X size, mils
};

TEST_F(ImportTest, ViaTestAndDiameters) {
    // A free type 20 record becomes a via when its code is 1, 2, 3 or 7, the low byte of Y2 is 0
    // and Attr, taken as a signed 16-bit value, is below 256. So 0x8000 | 13 is -32755 and passes,
    // while 256 | 13 = 269 does not. Via diameters have their own table: code 1 is 40 mils as a
    // via and 50 as a pad, code 7 is 100 and 40.
    const PadOrViaCase cases[] = {
        {"code 1", 1, 0, 13, true, 40},
        {"code 2", 2, 0, 13, true, 50},
        {"code 3", 3, 0, 13, true, 70},
        {"code 7", 7, 0, 13, true, 100},
        {"orientation is not part of the test", 2 | 1 << 8, 0, 1, true, 50},
        {"pad number 5", 1, 5, 13, false, 50},
        {"only the low byte of Y2 is the pad number", 1, 0x300, 13, true, 40},
        {"Attr with bit 15 counts as below 256", 3, 0, 0x8000 | 13, true, 70},
        {"Attr of 256 or more", 3, 0, 256 | 13, false, 100},
        {"code 4 is never a via", 4, 0, 13, false, 150},
    };
    std::vector<std::string> recs;
    for (const auto& c : cases) recs.push_back(Record(20, 7, c.x2, -3, c.y2, c.attr));
    const Result r = Import(PrimitivesFile(recs));
    ASSERT_TRUE(r.ok);
    const json viaDefaults = Defaults(3);
    // One object per record, in file order, which lets the loop pair them by index.
    ASSERT_EQ(r.state["objects"].size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.what);
        const json& o = r.state["objects"][i];
        ASSERT_EQ(o["kind"], c.via ? "Via" : "Pad");
        EXPECT_EQ(F(o, "X"), 7 * Mil);
        EXPECT_EQ(F(o, "Y"), -3 * Mil);
        EXPECT_EQ(F(o, "HoleSize"), 32 * Mil);
        EXPECT_EQ(F(o, "Flags"), 0);
        if (c.via) {
            EXPECT_EQ(F(o, "Size"), c.size * Mil);
            EXPECT_EQ(F(o, "StartLayer"), 1);
            EXPECT_EQ(F(o, "EndLayer"), 32);
            // A via gets a start and an end layer; its Layer field is left as the host made it.
            EXPECT_EQ(o["fields"]["Layer"], viaDefaults["Layer"]);
        } else {
            EXPECT_EQ(F(o, "TopXSize"), c.size * Mil);
        }
    }
}

TEST_F(ImportTest, ComponentMemberWithCode7IsAPadNotAVia) {
    // Pad number 0 and Attr 128 | 13 = 141, below 256, so as a free record this would pass the via
    // test. As a member it must keep the 40 by 40 pad of the table instead of becoming a 100 mil
    // via.
    const Result r = Import(Lines({"1", Record(20, 5, 7, 5, 0, 128 | 13), "0", "1",  //
                                   "U1", "P", "C", "0 0 0 0 1 1 0 0"}));
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.Objects("Via").empty());
    const auto pads = r.Objects("Pad");
    ASSERT_EQ(pads.size(), 1u);
    ExpectPadStack(pads[0], 40 * Mil, 40 * Mil, 1);
}

struct SmdCase {
    // Two opposite corners in either order. Attr holds the pad number in its high byte and the DOS
    // layer in its low four bits.
    int x1, y1, x2, y2, attr;
    std::int64_t cx, cy;  // centre, half mils as mils * 10000
    int layer;            // -1: the host's default
    const char* name;
};

TEST_F(ImportTest, SurfaceMountPadsFromFillRecords) {
    // The expected centres equal second corner minus half the signed extent, with the half cut
    // toward zero: from 0 to 5 that is 5 - 2 = 3, from 5 to 0 it is 0 + 2 = 2, from -5 to 0 it is
    // 0 - 2 = -2. The last Attr, 255 << 8 | 2, is negative as a 16-bit word, and its pad number
    // must still read 255.
    const SmdCase cases[] = {
        {100, 0, 0, 7, 1 << 8 | 128 | 1, 50, 4, 1, "1"},  // a member: built before the free pass
        {0, 0, 5, 5, 3 << 8 | 1, 3, 3, 1, "3"},
        {5, 5, 0, 0, 3 << 8 | 1, 2, 2, 1, "3"},  // odd extent leans toward the second corner
        {-5, -5, 0, 0, 7 << 8 | 6, -2, -2, 32, "7"},
        {10, 20, 30, 60, 255 << 8 | 2, 20, 40, -1, "255"},
    };
    std::vector<std::string> recs;
    // The case lists its corners as x1, y1, x2, y2; Record wants both X values first.
    for (const auto& c : cases) recs.push_back(Record(15, c.x1, c.x2, c.y1, c.y2, c.attr));
    // The component covers record 1, whose bit 7 is set. Its pad is created before the free ones,
    // so the pads come out in the order of the cases.
    const Result r = Import(Lines({"5", recs[0], recs[1], recs[2], recs[3], recs[4], "0", "1",  //
                                   "U1", "P", "C", "0 0 0 0 1 1 0 0"}));
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.Objects("Fill").empty());
    const json d = Defaults(2);
    const auto pads = r.Objects("Pad");
    ASSERT_EQ(pads.size(), std::size(cases));
    for (std::size_t i = 0; i < pads.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(i);
        const json& p = pads[i];
        EXPECT_EQ(F(p, "X"), c.cx * Mil);
        EXPECT_EQ(F(p, "Y"), c.cy * Mil);
        // The size is the distance between the corners, positive in whichever order they are
        // given.
        ExpectPadStack(p, std::abs(c.x1 - c.x2) * Mil, std::abs(c.y1 - c.y2) * Mil, 2);
        // These pads have no hole, unlike those from type 20 records, which get 32 mils.
        EXPECT_EQ(F(p, "HoleSize"), 0);
        EXPECT_EQ(S(p, "Name"), c.name);
        EXPECT_EQ(F(p, "Layer"), c.layer < 0 ? d["Layer"].get<std::int64_t>() : c.layer);
        EXPECT_EQ(F(p, "Flags"), 0);
    }
}

// ---------------------------------------------------------------- tracks, arcs, fills, layers

TEST_F(ImportTest, TrackWidthsByTypeAndOtherTypesBuildNothing) {
    // Types 30 to 33 are tracks of 12, 30, 50 and 100 mils. Types 29 and 34 check both edges of
    // that range, and type 50 shows that a component text is not built in the free pass.
    const Result r = Import(PrimitivesFile({Record(30, 1, 2, 3, 4, 1), Record(31, 1, 2, 3, 4, 1),
                                            Record(32, 1, 2, 3, 4, 1), Record(33, -1, -2, -3, -4, 1),
                                            Record(29, 1, 2, 3, 4, 1), Record(34, 1, 2, 3, 4, 1),
                                            Record(50, 1, 2, 3, 4, 1), Record(0, 0, 0, 0, 0, 0)}));
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.state["objects"].size(), 4u);
    const std::int64_t widths[] = {12, 30, 50, 100};
    for (int i = 0; i < 4; ++i) {
        const json& t = r.state["objects"][i];
        ASSERT_EQ(t["kind"], "Track");
        // The fourth record has all four coordinates negated, so the sign must survive the
        // conversion to host units.
        const std::int64_t s = i == 3 ? -1 : 1;
        EXPECT_EQ(F(t, "Width"), widths[i] * Mil);
        EXPECT_EQ(F(t, "X"), s * 1 * Mil);
        EXPECT_EQ(F(t, "Y"), s * 3 * Mil);
        EXPECT_EQ(F(t, "X2"), s * 2 * Mil);
        EXPECT_EQ(F(t, "Y2"), s * 4 * Mil);
    }
}

TEST_F(ImportTest, DosLayersMapToHostLayersAndUnmappedOnesToNoLayer) {
    // Indexed by the DOS layer in the low four bits of Attr. Layers 0, 14 and 15 are expected as
    // 0, no layer.
    const int expected[16] = {0, 1, 2, 3, 4, 15, 32, 33, 34, 39, 40, 57, 56, 74, 0, 0};
    std::vector<std::string> recs;
    for (int l = 0; l < 16; ++l) {
        // Bit 7 stays clear, as it has to: set, it would keep the record out of the free pass.
        recs.push_back(Record(30, 0, 1, 0, 1, 0x70 | l));  // bits 4..6 are not read
        // Arc and fill of the same layer follow the track, so three objects in a row share one
        // entry of the table and i / 3 is the DOS layer.
        recs.push_back(Record(11, 0, 1, 0, 1, l));
        recs.push_back(Record(15, 0, 1, 0, 1, l));
    }
    const Result r = Import(PrimitivesFile(recs));
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.state["objects"].size(), 48u);
    for (int i = 0; i < 48; ++i)
        EXPECT_EQ(F(r.state["objects"][i], "Layer"), expected[i / 3]) << "DOS layer " << i / 3;
}

TEST_F(ImportTest, ArcAnglesForEveryQuadrantMask) {
    // Bits 0 to 3 stand for the quadrants starting at 0, 90, 180 and 270 degrees. Neighbouring
    // quadrants join: mask 3 is 0 to 180, and mask 9 runs from 270 through 0 to 90. Opposite
    // quadrants cannot be one arc, and the lower one is expected: mask 5 gives 0 to 90, mask 10
    // gives 90 to 180.
    const int start[16] = {0, 0, 90, 0, 180, 0, 90, 0, 270, 270, 90, 270, 180, 180, 90, 0};
    const int end[16] = {0, 90, 180, 180, 270, 90, 270, 270, 360, 90, 180, 180, 360, 90, 360, 360};
    std::vector<std::string> recs;
    // The bits above the mask are set in every record and must make no difference.
    for (int m = 0; m < 16; ++m) recs.push_back(Record(11, 100, 25, -100, 0x7FF0 | m, 7));
    const Result r = Import(PrimitivesFile(recs));
    ASSERT_TRUE(r.ok);
    const auto arcs = r.Objects("Arc");
    ASSERT_EQ(arcs.size(), 16u);
    for (int m = 0; m < 16; ++m) {
        SCOPED_TRACE(m);
        EXPECT_EQ(R(arcs[m], "StartAngle"), start[m]);
        EXPECT_EQ(R(arcs[m], "EndAngle"), end[m]);
        EXPECT_EQ(F(arcs[m], "X"), 100 * Mil);
        EXPECT_EQ(F(arcs[m], "Y"), -100 * Mil);
        EXPECT_EQ(F(arcs[m], "Radius"), 25 * Mil);
        // The record carries no line width, so 10 mils is expected for all arcs.
        EXPECT_EQ(F(arcs[m], "LineWidth"), 10 * Mil);
        EXPECT_EQ(F(arcs[m], "Layer"), 33);
        EXPECT_EQ(F(arcs[m], "Flags"), 0);
    }
}

TEST_F(ImportTest, FillCornersAsGivenAndRotationFromTheHost) {
    // The first fill's second corner is below and left of its first and must not be swapped. The
    // second spans the whole 16-bit range: -32768 mils is -327680000 host units, still within 32
    // bits.
    const Result r = Import(PrimitivesFile({Record(15, 10, 2, 20, 4, 1), Record(15, -32768, 32767, 32767, -32768, 6)}));
    ASSERT_TRUE(r.ok);
    const json d = Defaults(6);
    const auto fills = r.Objects("Fill");
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(F(fills[0], "X"), 10 * Mil);
    EXPECT_EQ(F(fills[0], "Y"), 20 * Mil);
    EXPECT_EQ(F(fills[0], "X2"), 2 * Mil);
    EXPECT_EQ(F(fills[0], "Y2"), 4 * Mil);
    EXPECT_EQ(F(fills[1], "X"), -32768 * Mil);
    EXPECT_EQ(F(fills[1], "X2"), 32767 * Mil);
    EXPECT_EQ(F(fills[1], "Layer"), 32);
    for (const auto& f : fills) {
        EXPECT_EQ(f["fields"]["Rotation"], d["Rotation"]);
        EXPECT_EQ(f["fields"]["HostLong3"], d["HostLong3"]);
        EXPECT_EQ(F(f, "Flags"), 0);
    }
}

TEST_F(ImportTest, PrimitiveValuesKeepTheirLow16Bits) {
    // Each number is cut to a signed 16-bit word: 65566 gives type 30, 32768 gives -32768, 65537
    // gives 1, -32769 gives 32767, and 100000 - 131072 = -31072.
    const Result r = Import(PrimitivesFile({Record(30 + 65536, 32768, 65537, -32769, 100000, 1 + 65536)}));
    ASSERT_TRUE(r.ok);
    const auto tracks = r.Objects("Track");
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(F(tracks[0], "X"), -32768 * Mil);
    EXPECT_EQ(F(tracks[0], "X2"), 1 * Mil);
    EXPECT_EQ(F(tracks[0], "Y"), 32767 * Mil);
    EXPECT_EQ(F(tracks[0], "Y2"), -31072 * Mil);
    EXPECT_EQ(F(tracks[0], "Layer"), 1);
}

// ---------------------------------------------------------------- texts

TEST(StrokeWidth, ForHeightsInHostUnits) {
    // The widths follow four stretches: 60000 up to a height of 300000, then one unit more per 15
    // of height up to 80000 at 600000, level to 800000, and a tenth of the height above that. So
    // 360000 gives 60000 + 60000 / 15 = 64000. Results are rounded: 300010 gives 60000.67, hence
    // 60001, and 80001.5 goes to the even 80002.
    const struct { Coord height, width; } cases[] = {
        {12 * 10000, 60000}, {24 * 10000, 60000}, {36 * 10000, 64000}, {48 * 10000, 72000},
        {60 * 10000, 80000}, {72 * 10000, 80000}, {84 * 10000, 84000}, {96 * 10000, 96000},
        {300000, 60000},     {300010, 60001},     {0, 60000},          {-1000000, 60000},
        {599990, 79999},     {600000, 80000},     {800005, 80000},  // 80000.5: ties to even
        {800015, 80002},     {Int32Max, 214748365},
    };
    for (const auto& c : cases) EXPECT_EQ(Load::StrokeWidthForHeight(c.height), c.width) << c.height;
}

TEST(TextOrientation, EveryCombinationOfTheFlagBits) {
    // Rows: bit 5, bit 4; columns: bits 0..1. Negative angle = mirrored.
    const struct { int rotation; bool mirrored; } table[4][4] = {
        {{0, false}, {90, false}, {180, false}, {270, false}},
        {{0, true}, {270, true}, {180, true}, {90, true}},
        {{180, true}, {90, true}, {0, true}, {270, true}},
        {{180, false}, {270, false}, {0, false}, {90, false}},
    };
    for (int b5 = 0; b5 < 2; ++b5)
        for (int b4 = 0; b4 < 2; ++b4)
            for (int q = 0; q < 4; ++q)
                for (std::int32_t other : {0, 0x4C, static_cast<std::int32_t>(0xFFFFFFC0u)}) {
                    // The values of other set bits outside 0, 1, 4 and 5, which must not affect
                    // the result. For flags 17, b4 and q are 1: row 1, column 1, so 270 degrees,
                    // mirrored.
                    const std::int32_t flags = other | b5 << 5 | b4 << 4 | q;
                    // Neither -1 nor 7 is a possible result, so an output the function failed to
                    // write cannot pass.
                    double rot = -1;
                    std::uint8_t mir = 7;
                    Load::TextOrientationFromFlags(flags, rot, mir);
                    const auto& want = table[b5 * 2 + b4][q];
                    EXPECT_EQ(rot, want.rotation) << flags;
                    EXPECT_EQ(mir, want.mirrored ? 1 : 0) << flags;
                }
}

TEST(TextOrientation, FlagWordFromItsReal) {
    // Ties round to even, so 1.5 and 2.5 both give 2 and -0.5 gives 0. 4294967313 is 2^32 + 17 and
    // keeps its low 32 bits, 17. Values as large as 1e300 fit no integer type and are expected as
    // 0.
    const struct { double value; std::int32_t flags; } cases[] = {
        {1.5, 2}, {2.5, 2}, {-0.5, 0}, {17.0, 17}, {-1.0, -1}, {4294967313.0, 17}, {1e300, 0}, {-1e300, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(Load::FlagWordFromReal(c.value), c.flags) << c.value;
}

TEST_F(ImportTest, FreeTextFields) {
    struct TextCase { const char* height; const char* flags; std::int64_t heightCoord, width; int rotation; bool mirrored; };
    // One unit of height in the file is 12 mils: 5 gives 60 mils, 600000, whose stroke is 80000.
    // Flags are read as reals, so "1.5" and "2.5" both become 2, which is 180 degrees.
    const TextCase cases[] = {
        {"5", "0", 600000, 80000, 0, false},  {"1", "17", 120000, 60000, 270, true},
        {"3", "32", 360000, 64000, 180, true}, {"4", "48", 480000, 72000, 180, false},
        {"8", "1.5", 960000, 96000, 180, false}, {"2", "2.5", 240000, 60000, 180, false},
    };
    std::vector<std::string> l{"0", std::to_string(std::size(cases))};
    for (const auto& c : cases) {
        // The spaces at both ends are part of the text and must come through untrimmed.
        l.push_back("  Some text  ");
        // The line holds height, X, Y and layer; whatever follows them must be ignored.
        l.push_back(std::string(c.height) + " -100 250 8 extra");
        l.push_back(std::string(c.flags) + " 1 2 3 4");
    }
    l.push_back("0");
    const Result r = Import(Lines(l));
    ASSERT_TRUE(r.ok);
    const json d = Defaults(5);
    const auto texts = r.Objects("Text");
    ASSERT_EQ(texts.size(), std::size(cases));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(i);
        const json& t = texts[i];
        EXPECT_EQ(S(t, "Text"), "  Some text  ");
        EXPECT_EQ(F(t, "Height"), c.heightCoord);
        EXPECT_EQ(F(t, "Width"), c.width);
        EXPECT_EQ(R(t, "Rotation"), c.rotation);
        EXPECT_EQ(F(t, "Mirrored"), c.mirrored ? 1 : 0);
        EXPECT_EQ(F(t, "X"), -100 * Mil);
        EXPECT_EQ(F(t, "Y"), 250 * Mil);
        EXPECT_EQ(F(t, "Layer"), 34);
        EXPECT_EQ(F(t, "HostLong6"), 1);
        EXPECT_EQ(t["fields"]["Flags"], d["Flags"]);  // free texts keep the host's flags
        EXPECT_EQ(t["fields"]["HostLong4"], d["HostLong4"]);
        EXPECT_EQ(t["containers"], json::array({r.board}));
    }
}

TEST_F(ImportTest, TextLayersBeyondTheMapGoToNoLayer) {
    // Low 8 bits kept, then renumbered: 263 -> 7 -> TopOverlay; 16 -> 32 and 300 -> 44 -> 0 lie outside the map.
    std::vector<std::string> l{"0", "4"};
    for (const char* layer : {"263", "16", "300", "0"}) {
        l.push_back("T");
        l.push_back(std::string("1 0 0 ") + layer);
        l.push_back("0 0 0 0 0");
    }
    l.push_back("0");
    const Result r = Import(Lines(l));
    ASSERT_TRUE(r.ok);
    const auto texts = r.Objects("Text");
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(F(texts[0], "Layer"), 33);
    EXPECT_EQ(F(texts[1], "Layer"), 0);
    EXPECT_EQ(F(texts[2], "Layer"), 0);
    EXPECT_EQ(F(texts[3], "Layer"), 0);
}

TEST_F(ImportTest, LengthsBeyondTheCoordRangeSaturate) {
    // A 32-bit coordinate ends at 214748.3647 mils, so 300000 is clamped while 214748 still
    // converts exactly to 2147480000. Height 20000 is 240000 mils and is clamped as well, and the
    // stroke width is then taken from the clamped height.
    const Result r = Import(Lines({"0", "2",                              //
                                   "BIG", "20000 300000 -300000 1", "0 0 0 0 0",  //
                                   "NEG", "-20000 214748 -214748 1", "0 0 0 0 0",  //
                                   "1", "U1", "P", "C", "0 0 0 0 0 0 1000000 -2147483648"}));
    ASSERT_TRUE(r.ok);
    const auto texts = r.Objects("Text");
    // Two free texts, which come first, and the component's own two.
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(F(texts[0], "X"), Int32Max);
    EXPECT_EQ(F(texts[0], "Y"), Int32Min);
    EXPECT_EQ(F(texts[0], "Height"), Int32Max);
    EXPECT_EQ(F(texts[0], "Width"), 214748365);
    EXPECT_EQ(F(texts[1], "X"), 2147480000);
    EXPECT_EQ(F(texts[1], "Y"), -2147480000);
    EXPECT_EQ(F(texts[1], "Height"), Int32Min);
    EXPECT_EQ(F(texts[1], "Width"), 60000);
    const auto comps = r.Objects("Component");
    ASSERT_EQ(comps.size(), 1u);
    EXPECT_EQ(F(comps[0], "X"), Int32Max);
    EXPECT_EQ(F(comps[0], "Y"), Int32Min);
}

// ---------------------------------------------------------------- components

TEST_F(ImportTest, ComponentWithItsTextsAndNoMembers) {
    // Count is 0, so the component gets no members. The leading 1 2 3 4 must leave no trace: the
    // fields checked for zero below would show them if they were copied there.
    const Result r = Import(Lines({"0", "0", "1", "U7", "DIP14", "74HC00", "1 2 3 4 1 0 -150 275"}));
    ASSERT_TRUE(r.ok);
    const json d = Defaults(9);
    const auto comps = r.Objects("Component");
    ASSERT_EQ(comps.size(), 1u);
    const json& c = comps[0];
    EXPECT_EQ(S(c, "Pattern"), "DIP14");
    EXPECT_EQ(F(c, "X"), -150 * Mil);
    EXPECT_EQ(F(c, "Y"), 275 * Mil);
    EXPECT_EQ(F(c, "Flags"), 0);
    EXPECT_EQ(F(c, "HostByte2"), 0);
    EXPECT_EQ(F(c, "HostByte3"), 0);
    EXPECT_EQ(c["fields"]["Layer"], d["Layer"]);
    EXPECT_EQ(c["fields"]["Rotation"], d["Rotation"]);
    EXPECT_EQ(c["containers"], json::array({r.board}));

    const auto texts = r.Objects("Text");
    ASSERT_EQ(texts.size(), 2u);
    // The designator text is created before the comment text, and the component refers to each by
    // its handle.
    EXPECT_EQ(c["fields"]["NameTextHandle"], texts[0]["handle"]);
    EXPECT_EQ(c["fields"]["CommentTextHandle"], texts[1]["handle"]);
    const char* strings[] = {"U7", "74HC00"};
    for (int i = 0; i < 2; ++i) {
        const json& t = texts[i];
        EXPECT_EQ(S(t, "Text"), strings[i]);
        EXPECT_EQ(F(t, "Height"), 600000);
        // A fixed width: StrokeWidthForHeight would give 80000 for this height, as it does for a
        // free text of 60 mils.
        EXPECT_EQ(F(t, "Width"), 60000);
        EXPECT_EQ(F(t, "HostLong6"), 1);
        EXPECT_EQ(F(t, "X"), 0);
        EXPECT_EQ(F(t, "Y"), 0);
        EXPECT_EQ(F(t, "Layer"), 33);
        EXPECT_EQ(R(t, "Rotation"), 0);
        EXPECT_EQ(F(t, "Mirrored"), 0);
        EXPECT_EQ(F(t, "Flags"), 0);
        // These two texts are in no container, not even the component; the two handle fields are
        // their sole link to it.
        EXPECT_TRUE(t["containers"].empty());
    }
}

TEST_F(ImportTest, TextsTheHostGaveTheComponentAreReused) {
    Tamsek().SetComponentTexts(1);
    const Result r = Import(Lines({"0", "0", "1", "R1", "AXIAL", "10K", "0 0 0 0 0 0 0 0"}));
    ASSERT_TRUE(r.ok);
    const auto comps = r.Objects("Component");
    const auto texts = r.Objects("Text");
    ASSERT_EQ(comps.size(), 1u);
    ASSERT_EQ(texts.size(), 2u);  // no further texts were created
    // The single creation is the component itself.
    EXPECT_EQ(r.Calls("PcbApi_CreateObject"), 1);
    const json& name = r.Object(comps[0]["fields"]["NameTextHandle"]);
    const json& comment = r.Object(comps[0]["fields"]["CommentTextHandle"]);
    EXPECT_EQ(S(name, "Text"), "R1");
    EXPECT_EQ(S(comment, "Text"), "10K");
    EXPECT_EQ(F(name, "Layer"), 33);
    EXPECT_EQ(F(comment, "Height"), 600000);
    EXPECT_EQ(F(comment, "Mirrored"), 0);
}

TEST_F(ImportTest, MembersByTypeWhateverTheirComponentBit) {
    // Records 1..4; the component covers 2..4.
    const Result r = Import(Lines({"4",
                                   Record(30, 1, 1, 1, 1, 128 | 1),  // in no range: never built
                                   Record(30, 2, 2, 2, 2, 1),        // bit 7 clear: member and free
                                   Record(11, 3, 3, 3, 3, 128 | 1),  // member only
                                   Record(99, 4, 4, 4, 4, 128 | 1),  // no such type
                                   "0", "1", "U1", "P", "C", "0 0 0 0 2 3 0 0"}));
    ASSERT_TRUE(r.ok);
    const std::uint32_t c = r.Objects("Component")[0]["handle"];
    const auto tracks = r.Objects("Track");
    // Record 2 is built twice: as a member, because the range alone decides that, and again in the
    // free pass, because its bit 7 is clear. The member comes first, since components are built
    // before the free pass.
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(F(tracks[0], "X"), 2 * Mil);
    EXPECT_EQ(tracks[0]["containers"], json::array({c}));
    EXPECT_EQ(F(tracks[1], "X"), 2 * Mil);
    EXPECT_EQ(tracks[1]["containers"], json::array({r.board}));
    const auto arcs = r.Objects("Arc");
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_EQ(arcs[0]["containers"], json::array({c}));
}

struct ComponentTextCase {
    const char* what;
    std::string charRecord;  // empty: the type 50 record is the last record
    std::string text;
};

TEST_F(ImportTest, ComponentTextsFromTheirCharacterRecord) {
    // Words low byte first: X1 "LM", Y1 "35", X2 "8\0", Y2 "\0\0"; on the line X1 X2 Y1 Y2.
    const ComponentTextCase cases[] = {
        {"five characters", Record(0, 'L' | 'M' << 8, '8', '3' | '5' << 8, 0, 128 | 5), "LM358"},
        {"length 0", Record(0, 'L' | 'M' << 8, '8', '3' | '5' << 8, 0, 128 | 0), ""},
        {"all eight", Record(0, 'A' | 'B' << 8, 'E' | 'F' << 8, 'C' | 'D' << 8, 'G' | 'H' << 8, 128 | 8), "ABCDEFGH"},
        {"length 15 keeps the eight carried", Record(0, 'A' | 'B' << 8, 'E' | 'F' << 8, 'C' | 'D' << 8, 'G' | 'H' << 8, 128 | 15), "ABCDEFGH"},
        {"only bits 0..3 give the length", Record(0, 'x' | 'y' << 8, 0, 0, 0, 0xFF00 | 128 | 2), "xy"},
        {"type 50 in the last place", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Tamsek().Reset();
        const bool last = c.charRecord.empty();
        // For type 50, X2 is the height in units of 12 mils and Y2 the orientation flags: 3 gives
        // 36 mils and so a stroke of 64000, 17 gives 270 degrees, mirrored. DOS layer 7 becomes
        // host layer 33.
        std::vector<std::string> l{last ? "1" : "2", Record(50, 120, 3, -40, 17, 128 | 7)};
        if (!last) l.push_back(c.charRecord);
        for (const std::string s : {"0", "1", "U1", "P", "C"}) l.push_back(s);
        // The member range takes in the character record when there is one. Its type 0 builds
        // nothing itself, so the component still has a single member object.
        l.push_back(std::string("0 0 0 0 1 ") + (last ? "1" : "2") + " 0 0");
        const Result r = Import(Lines(l));
        ASSERT_TRUE(r.ok);
        const json d = Defaults(5);
        const auto texts = r.Objects("Text");
        ASSERT_EQ(texts.size(), 3u);  // designator, comment, component text
        // Index 2 because designator and comment are created with the component, before its
        // members.
        const json& t = texts[2];
        EXPECT_EQ(S(t, "Text"), c.text);
        EXPECT_EQ(F(t, "X"), 120 * Mil);
        EXPECT_EQ(F(t, "Y"), -40 * Mil);
        EXPECT_EQ(F(t, "Height"), 36 * Mil);
        EXPECT_EQ(F(t, "Width"), 64000);
        EXPECT_EQ(F(t, "Layer"), 33);
        EXPECT_EQ(R(t, "Rotation"), 270);
        EXPECT_EQ(F(t, "Mirrored"), 1);
        EXPECT_EQ(F(t, "HostLong6"), 1);
        EXPECT_EQ(t["fields"]["Flags"], d["Flags"]);
        EXPECT_EQ(t["containers"], json::array({r.Objects("Component")[0]["handle"]}));
    }
}

TEST_F(ImportTest, CharacterRecordIsBuiltByItsOwnTypeToo) {
    // The character record is a track of type 30 on DOS layer 2 whose Attr also gives length 2.
    const Result r = Import(Lines({"2", Record(50, 0, 1, 0, 0, 128 | 7), Record(30, 'A' | 'B' << 8, 0, 0, 0, 128 | 2),
                                   "0", "1", "U1", "P", "C", "0 0 0 0 1 2 0 0"}));
    ASSERT_TRUE(r.ok);
    const auto tracks = r.Objects("Track");
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(F(tracks[0], "Layer"), 2);
    EXPECT_EQ(tracks[0]["containers"], json::array({r.Objects("Component")[0]["handle"]}));
    EXPECT_EQ(S(r.Objects("Text")[2], "Text"), "AB");
}

struct RangeCase {
    // 64-bit so that the cases can hold both limits of the 32-bit range, and ComponentLines can
    // print them, without any conversion.
    std::int64_t first, count;
    std::size_t members;
};

TEST_F(ImportTest, MemberRangesOutsideTheTableBuildOnlyTheRecordsPresent) {
    // Records are numbered from 1 and three exist. First 0, Count 3 names 0, 1 and 2, so two are
    // built; -5 with Count 10 reaches 4 and covers all three. In the limit cases First + Count can
    // exceed 32 bits, which must neither wrap into the table nor run on for two billion turns.
    const RangeCase cases[] = {
        {1, 3, 3},  {0, 3, 2},  {-5, 10, 3}, {3, 5, 1},  {4, 1, 0},  {2, 0, 0}, {2, -4, 0},
        {Int32Max, Int32Max, 0}, {1, Int32Max, 3}, {Int32Min, -1, 0}, {Int32Min, Int32Max, 0},
    };
    std::vector<std::string> l{"3"};
    // Bit 7 keeps these out of the free pass, so every track found below was built as a member.
    for (int i = 0; i < 3; ++i) l.push_back(Record(30, i, i, i, i, 128 | 1));
    l.push_back("0");
    l.push_back(std::to_string(std::size(cases)));
    for (const auto& c : cases)
        for (const auto& s : ComponentLines("U", "P", "C", c.first, c.count, 0, 0)) l.push_back(s);
    const Result r = Import(Lines(l));
    ASSERT_TRUE(r.ok);
    const auto comps = r.Objects("Component");
    ASSERT_EQ(comps.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        std::size_t n = 0;
        // The same record is built once for each component whose range covers it; counting by
        // container separates those copies.
        for (const auto& t : r.Objects("Track"))
            if (t["containers"] == json::array({comps[i]["handle"]})) ++n;
        EXPECT_EQ(n, cases[i].members) << "First " << cases[i].first << " Count " << cases[i].count;
    }
}

// ---------------------------------------------------------------- host failures and the demo

TEST_F(ImportTest, CreateObjectFailingBuildsNothingAndAddsNothing) {
    // With every creation returning 0, the file takes the import through a track, a via, a
    // surface-mount pad, a free text and a component with three members.
    Tamsek().SetFailure("PcbApi_CreateObject", 0);
    const Result r = Import(Lines({"3", Record(30, 0, 1, 0, 1, 1), Record(20, 0, 1, 0, 0, 13),
                                   Record(15, 0, 1, 0, 1, 3 << 8 | 1),  //
                                   "1", "T", "1 0 0 7", "0 0 0 0 0",    //
                                   "1", "U1", "P", "C", "0 0 0 0 1 3 0 0"}));
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.state["objects"].empty());
    // An object that was not created must not be handed to a container.
    EXPECT_EQ(r.Calls("PcbApi_AddObjectToContainer"), 0);
    // Three counts, three records, three text lines and four component lines: the file is read to
    // its end although nothing can be built.
    EXPECT_EQ(r.Updates(), 3 + 3 + 3 + 4);
    EXPECT_EQ(r.state["progress"]["finished"], 1);
}

TEST_F(ImportTest, DemoSample) {
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    // The sample is looked up beside the test program, so it has to be placed there for this test
    // to pass; the working directory does not matter.
    const std::string path = (std::filesystem::path(exe).parent_path() / "demo.pcb").string();
    const Result r = ImportFile(path);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.state["progress"]["total"], 45);
    // Equal to the total, so the sample's counts account for each of its lines, with none missing
    // or left over.
    EXPECT_EQ(r.Updates(), 45);
    const std::pair<const char*, std::size_t> kinds[] = {
        {"Arc", 3}, {"Fill", 2}, {"Pad", 12}, {"Via", 2}, {"Track", 5}, {"Text", 8}, {"Component", 2}};
    // The eight texts include the designator and comment of each of the two components.
    for (const auto& [kind, n] : kinds) EXPECT_EQ(r.Objects(kind).size(), n) << kind;
    bool found = false;
    for (const auto& t : r.Objects("Text")) found = found || S(t, "Text") == "LM358";
    EXPECT_TRUE(found);
}

}  // namespace
