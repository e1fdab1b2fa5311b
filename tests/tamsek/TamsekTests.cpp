// The host PCB editor stand-in itself, driven through its exports as the plug-in
// drives it: stdcall entry points bound by name, plus the control interface.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "StackMovement.h"
#include "Variant.h"
#include "tamsek/TamsekControl.h"

namespace {

using json = nlohmann::json;
using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using i32 = std::int32_t;

// All members are bytes, so there is no padding and a pointer to the struct is also a pointer to
// its length byte. No terminating zero is part of the format: Str<20> takes 21 bytes, and a text
// of 20 characters fills it to the end.
template <std::size_t N>
struct Str {  // counted string field: length byte + N characters
    u8 len = 0;
    char chars[N] = {};
    Str() = default;
    // The text must have at most N characters: its length is both the count copied and the value
    // stored in the single byte. Characters behind the text keep the zeros of the member
    // initializer.
    Str(const char* s) { len = static_cast<u8>(std::strlen(s)); std::memcpy(chars, s, len); }
    // The length is clamped to N because a test may set len beyond the capacity on purpose, such
    // as 21 in a Str<20>; reading the text must still stay inside chars.
    std::string str() const { return std::string(chars, len <= N ? len : N); }
};

// These types restate each export's parameter list by hand, and a lookup by name checks none of
// it. With stdcall on i686 the called function removes the arguments, so a missing or extra
// parameter here would leave the caller's stack pointer off after the call. Byte arguments such as
// mode, layer and shape are declared u32 because each takes a whole stack slot.
typedef i32(__stdcall* CreateObjectFn)(u32 kind);
typedef i32(__stdcall* GetIdFn)(u32 handle);
// Mode and handle plus 14 field addresses make 16 arguments, the count that the argument removal
// test lists for this entry; on i686 that is 64 bytes of stack.
typedef i32(__stdcall* QueryTrackFn)(u32 mode, u32 h, u16*, u16*, u8*, i32*, u8*, i32*, i32*, i32*, i32*, i32*,
                                     i32*, i32*, i32*, i32*);
typedef i32(__stdcall* QueryTextFn)(u32 mode, u32 h, u16*, u16*, u8*, i32*, u8*, i32*, i32*, i32*, i32*, i32*,
                                    double*, u8*, Str<254>*, i32*, i32*, i32*);
typedef i32(__stdcall* QueryPadFn)(u32 mode, u32 h, u16*, u16*, u8*, i32*, u8*, i32*, i32*, i32*, i32*, i32*, i32*,
                                   i32*, i32*, i32*, i32*, u8*, u8*, u8*, Str<20>*, u8*, u8*, double*);
typedef i32(__stdcall* QueryClassFn)(u32 mode, u32 h, u16*, u8*, u8*, Str<255>*);
typedef i32(__stdcall* ShapeOnLayerFn)(u32 h, u32 layer, u8* shape);
typedef i32(__stdcall* SizeOnLayerFn)(u32 h, u32 layer, i32* x, i32* y);
typedef i32(__stdcall* SetShapeOnLayerFn)(u32 h, u32 layer, u32 shape);
typedef i32(__stdcall* SetSizeOnLayerFn)(u32 h, u32 layer, i32 x, i32 y);
typedef i32(__stdcall* StackModeFn)(u32 mode, u32 h, u8*);
typedef i32(__stdcall* AddMemberFn)(u32 h, const Str<255>* name);
typedef i32(__stdcall* MemberAtFn)(u32 h, i32 index, Str<255>* name);
typedef i32(__stdcall* HandleOnlyFn)(u32 h);
typedef i32(__stdcall* RefCountFn)(u32 h, i32* count);
typedef i32(__stdcall* RefAtFn)(u32 mode, u32 h, i32 index, i32*, i32*, i32*, i32*);
typedef i32(__stdcall* ContainerFn)(u32 container, u32 object);
typedef i32(__stdcall* BoardByNameFn)(const Str<255>* name);
// Board comes before layer here and in the plot call, but QueryLayerFn takes layer before board.
// Both are plain u32, so the compiler accepts them swapped.
typedef i32(__stdcall* LayerInfoFn)(u32 mode, u32 board, u32 layer, u8*, u8*, i32*);
// Last field: HostByte3 (QueryLayer) or NetName (QueryInternalPlane).
typedef i32(__stdcall* QueryLayerFn)(u32 mode, u32 layer, u32 board, Str<255>*, i32*, u8*, u8*, u8*, u8*, void*);
typedef i32(__stdcall* PlotLayerFn)(u32 mode, u32 board, u32 layer, u8*);
typedef i32(__stdcall* PenFn)(u32 mode, u32 board, i32 pen, i32*, i32*);
typedef i32(__stdcall* PairsCountFn)(u32 board, i32* count);
typedef i32(__stdcall* PairAtFn)(u32 mode, u32 board, i32 index, u8*, u8*, u8*, u8*);
typedef i32(__stdcall* PercentInitFn)(const Str<255>* caption, i32 total);
typedef i32(__stdcall* NoArgFn)(void);
typedef i32(__stdcall* BoundsFn)(u32 h, i32*, i32*, i32*, i32*);
typedef i32(__stdcall* ByteFieldFn)(u32 mode, u32 h, u8*);

// Plain track record in the host's parameter order (after mode and handle).
struct Track {
    // Tests fill this struct with brace lists, by position. Track{1, 2, ..., 14} therefore gives
    // width 11, which the failure injection test looks for, and moving a field would silently
    // change what such tests send.
    u16 flags = 0, word1 = 0;
    u8 layer = 0;
    i32 long1 = 0;
    u8 byte1 = 0;
    i32 long2 = 0, x = 0, y = 0, x2 = 0, y2 = 0, width = 0, long3 = 0, long4 = 0, long5 = 0;
};

// Fixture for all tests here. They share one control object, and with it one loaded module, so
// whatever a test leaves in the module lives on until SetUp resets it for the next test.
class TamsekTest : public testing::Test {
protected:
    static TamsekControl* ctl;
    static void SetUpTestSuite() {
        // GoogleTest runs this again on each round of a repeated run; the null check keeps the
        // control that is already there instead of making a second one.
        if (!ctl) ctl = new TamsekControl();
    }
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test looks up
        // entries in a module that did not load. The reset matters just as much: tests compare
        // exact numbers of calls, objects and violations, which holds only when they start from
        // nothing.
        ASSERT_TRUE(ctl->loaded());
        ctl->Reset();
    }
    // Fn cannot be deduced, so the caller names the signature type. The check is an EXPECT because
    // ASSERT macros return without a value and so do not compile in a function that returns one;
    // the message names the entry that was not found.
    template <typename Fn>
    Fn fn(const char* name) {
        Fn f = ctl->entry<Fn>(name);
        EXPECT_NE(f, nullptr) << name;
        return f;
    }
    // Each call parses a fresh snapshot. A json value kept by a test does not follow later calls,
    // so tests fetch the state again after they act.
    json state(bool withLog = false) { return json::parse(ctl->stateJson(withLog)); }
    json object(u32 h) { return json::parse(ctl->objectJson(h)); }
    // An unknown handle gives JSON null, and indexing a null value yields null again. A comparison
    // with such a field then fails as an ordinary expectation instead of throwing.
    json fields(u32 h) { return object(h)["fields"]; }
    // The list grows with each refused call until ClearLog or Reset, so a test that expects an
    // exact size has to count everything since then.
    std::vector<std::string> violations() { return state()["violations"].get<std::vector<std::string>>(); }
    // An object made as the plug-in makes it, whose calls are checked for their order.
    u32 create(u8 kind) { return static_cast<u32>(fn<CreateObjectFn>("PcbApi_CreateObject")(kind)); }
    // One of the host's own objects.
    u32 hostObject(u8 kind) { return ctl->NewObject(kind); }

    // Works in both directions: mode 1 fills t from the object, mode 0 writes t into the object.
    // For a write, every field of t is sent, so a default Track sets them all to zero.
    i32 queryTrack(u32 mode, u32 h, Track& t) {
        return fn<QueryTrackFn>("PcbApi_QueryTrack")(mode, h, &t.flags, &t.word1, &t.layer, &t.long1, &t.byte1,
                                                    &t.long2, &t.x, &t.y, &t.x2, &t.y2, &t.width, &t.long3,
                                                    &t.long4, &t.long5);
    }
    // A text exchange whose field values do not matter to the test.
    i32 queryText(u32 mode, u32 h) {
        // The record lives as long as the fixture, which GoogleTest creates anew per test: the
        // first write sends zeros, and a write after a read sends back what was read. l[0]
        // receives both the first and the last i32 field, so a test that compares text values
        // needs a record of its own.
        TextRecord& r = text_;
        return fn<QueryTextFn>("PcbApi_QueryText")(mode, h, &r.w[0], &r.w[1], &r.b[0], &r.l[0], &r.b[1], &r.l[1],
                                                   &r.l[2], &r.l[3], &r.l[4], &r.l[5], &r.rot, &r.b[2], &r.text,
                                                   &r.l[6], &r.l[7], &r.l[0]);
    }

private:
    struct TextRecord {
        u16 w[2] = {};
        u8 b[3] = {};
        i32 l[8] = {};
        double rot = 0;
        Str<254> text;
    } text_;
};
TamsekControl* TamsekTest::ctl = nullptr;

TEST_F(TamsekTest, ExportsEveryBoundNameUndecorated) {
    // The entry list is included with each of its three macros reduced to the quoted name and a
    // comma. Whatever form an entry is declared in, it becomes one string of this array; parameter
    // lists are dropped.
    const char* const names[] = {
#define TAMSEK_STUB(n) #n,
#define TAMSEK_CALL(n, p, a) #n,
#define TAMSEK_VARS(n, ...) #n,
#include "tamsek/TamsekEntries.inc"
#undef TAMSEK_STUB
#undef TAMSEK_CALL
#undef TAMSEK_VARS
    };
    // The loop below reads the same list that it checks, so it cannot notice an entry missing from
    // the list itself. The fixed count does; adding an entry to the list means raising it.
    ASSERT_EQ(std::size(names), 238u);
    for (const char* n : names) EXPECT_NE(GetProcAddress(ctl->module, n), nullptr) << n;
    // GetProcAddress is case-sensitive, so this name with its upper-case prefix is a lookup of its
    // own.
    EXPECT_NE(GetProcAddress(ctl->module, "PCBAPI_CheckPrimitivesOverlapWithClearance"), nullptr);
    // An unwrapped entry point answers 0 and is counted.
    EXPECT_EQ(fn<NoArgFn>("PcbApi_ClearUndoRedo")(), 0);
    EXPECT_EQ(state()["calls"]["PcbApi_ClearUndoRedo"], 1);
}

TEST_F(TamsekTest, ExportsNoStdcallDecoratedName) {
    // On other builds the macro expands to GTEST_SKIP, which returns from the test at once, so it
    // has to stand before the first check.
    CORVEL_I686_ONLY("x86_64 has no stdcall name decoration");
    // The suffix is the size of the arguments in bytes: 16 parameters of 4 bytes each give @64.
    EXPECT_EQ(GetProcAddress(ctl->module, "PcbApi_QueryTrack@64"), nullptr);
}

TEST_F(TamsekTest, TrackReadsDefaultsAndTakesWrittenFieldsInHostOrder) {
    u32 h = create(4);
    ASSERT_NE(h, 0u);
    Track t;
    // The read has to come first. An object from create that is written unread adds a violation,
    // and this test ends by expecting none.
    ASSERT_EQ(queryTrack(1, h, t), 0);
    json f = fields(h);
    EXPECT_EQ(f["Flags"], t.flags);
    EXPECT_EQ(f["Layer"], t.layer);
    EXPECT_EQ(f["HostByte1"], t.byte1);
    EXPECT_EQ(f["X2"], t.x2);
    EXPECT_EQ(f["HostLong5"], t.long5);
    // Defaults are non-zero and pairwise distinct, so a swapped field shows.
    std::vector<long long> values = {t.flags, t.word1, t.layer, t.long1, t.byte1, t.long2, t.x,
                                     t.y, t.x2, t.y2, t.width, t.long3, t.long4, t.long5};
    // Compares each value with all earlier ones, 91 pairs for 14 fields. Without this, the few
    // comparisons by name above could pass even if two fields with equal defaults had changed
    // places. long long holds every field type, so the values compare without narrowing.
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_NE(values[i], 0) << i;
        for (std::size_t j = 0; j < i; ++j) EXPECT_NE(values[i], values[j]) << i << " " << j;
    }

    // Again no value repeats, now for the write direction. The two words use both of their bytes:
    // 0x0102 cut to one byte would arrive as 2, and with its bytes swapped as 0x0201.
    Track w{0x0102, 0x0304, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    ASSERT_EQ(queryTrack(0, h, w), 0);
    f = fields(h);
    const std::pair<const char*, long long> expected[] = {
        {"Flags", 0x0102}, {"HostWord1", 0x0304}, {"Layer", 5}, {"HostLong1", 6}, {"HostByte1", 7},
        {"HostLong2", 8}, {"X", 9}, {"Y", 10}, {"X2", 11}, {"Y2", 12}, {"Width", 13},
        {"HostLong3", 14}, {"HostLong4", 15}, {"HostLong5", 16}};
    for (const auto& [name, v] : expected) EXPECT_EQ(f[name], v) << name;
    EXPECT_TRUE(violations().empty());

    // Only the low 8 bits of a byte slot count: 0x7F01 is Read.
    Track r;
    // r starts out all zero, so a width of 13 can only come from a read of what was written above;
    // had the call been taken as a write, it would have stored zeros instead.
    ASSERT_EQ(queryTrack(0x7F01, h, r), 0);
    EXPECT_EQ(r.width, 13);
    EXPECT_TRUE(violations().empty());
}

TEST_F(TamsekTest, RefusedCallsTouchNothingAndAreListed) {
    u32 track = hostObject(4);
    u32 pad = hostObject(2);
    // Each case makes one argument wrong and leaves the other valid, so only one reason to refuse
    // applies. The violation is matched as a substring; 0x7777 appears there in decimal, 30583.
    struct Case {
        const char* what;
        u32 mode, handle;
        const char* violation;
    } cases[] = {
        {"mode 2", 2, track, "PcbApi_QueryTrack: mode 2 not accepted"},
        {"handle 0", 1, 0, "PcbApi_QueryTrack: handle 0 was not handed out for this call"},
        {"unknown handle", 1, 0x7777, "PcbApi_QueryTrack: unknown handle 30583"},
        {"wrong kind", 1, pad, "is a Pad, not Track"},
    };
    for (const Case& c : cases) {
        // Clearing per case makes the size check below count this case's violation alone.
        ctl->ClearLog();
        // The values serve as a pattern: a refused read that had already filled a few fields would
        // show up in the memcmp against the copy.
        Track t{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
        Track before = t;
        EXPECT_EQ(queryTrack(c.mode, c.handle, t), 1) << c.what;
        EXPECT_EQ(std::memcmp(&t, &before, sizeof t), 0) << c.what;
        auto v = violations();
        ASSERT_EQ(v.size(), 1u) << c.what;
        EXPECT_NE(v[0].find(c.violation), std::string::npos) << v[0];
    }
    // A newly created track supplies the default width, so no literal is needed here. The refused
    // calls carried width 11, which would differ.
    EXPECT_EQ(fields(track)["Width"], fields(create(4))["Width"]) << "the refused write left the defaults";
}

TEST_F(TamsekTest, CountedStringsAreWholeFieldsAndOverCapacityIsRefused) {
    u32 h = create(2);
    auto pad = fn<QueryPadFn>("PcbApi_QueryPad");
    // One record for all calls of this test. Its members are laid out for the argument list below,
    // not as an image of the host's memory.
    struct {
        u16 w[2];
        u8 layer;
        i32 l1;
        u8 b1;
        i32 l[10];
        u8 shapes[3];
        Str<20> name;
        u8 b2, b3;
        double rot;
    } p{};
    // Captures p by reference, so the test changes single fields between calls and the same record
    // travels both ways. The read in the first call also fills every field that the later writes
    // send back.
    auto call = [&](u32 mode) {
        return pad(mode, h, &p.w[0], &p.w[1], &p.layer, &p.l1, &p.b1, &p.l[0], &p.l[1], &p.l[2], &p.l[3], &p.l[4],
                   &p.l[5], &p.l[6], &p.l[7], &p.l[8], &p.l[9], &p.shapes[0], &p.shapes[1], &p.shapes[2], &p.name,
                   &p.b2, &p.b3, &p.rot);
    };
    ASSERT_EQ(call(1), 0);
    EXPECT_EQ(p.name.str(), "Name");

    // All 20 characters are used and no zero follows them in the field, so this passes only if the
    // length byte, not a terminator, ends the text.
    p.name = Str<20>("12345678901234567890");  // exactly the capacity
    p.rot = 45.5;
    ASSERT_EQ(call(0), 0);
    EXPECT_EQ(fields(h)["Name"], "12345678901234567890");
    EXPECT_EQ(fields(h)["Rotation"], 45.5);

    // Only the length byte is raised; the field still holds 20 characters. The rotation changes in
    // the same call so that a write that applied some fields before it refused the name would show
    // as 90 instead of 45.5.
    p.name.len = 21;
    p.rot = 90.0;
    EXPECT_EQ(call(0), 1);
    EXPECT_EQ(fields(h)["Rotation"], 45.5) << "nothing applied";
    auto v = violations();
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0], "PcbApi_QueryPad: Name length 21 exceeds capacity 20");

    // A read never reports an over-long length byte left in the caller's field.
    ctl->ClearLog();
    // p.name.len is still 21 from the refused write. In a read the field is output only, so the
    // old length must not be judged, and the stored 20 replaces it.
    EXPECT_EQ(call(1), 0);
    EXPECT_EQ(p.name.len, 20);
    EXPECT_TRUE(violations().empty());

    // Bytes 128..255 reach the JSON as U+0080..U+00FF.
    ASSERT_EQ(ctl->SetField(h, "Name", "\"\\u00e9\\u00ff\""), 0);
    // SetField takes its value as JSON text. The two escaped characters become one byte each in
    // the counted string, so the length is 2; encoded as UTF-8 they would take 4.
    ASSERT_EQ(call(1), 0);
    EXPECT_EQ(p.name.len, 2);
    // char is signed on these targets, so without the cast 0xE9 would compare as -23.
    EXPECT_EQ(static_cast<u8>(p.name.chars[0]), 0xE9);
    EXPECT_EQ(static_cast<u8>(p.name.chars[1]), 0xFF);
}

// One call of a scenario and what the stand-in makes of it.
struct Step {
    const char* what;
    // The whole table is built before its first step runs, so the calls must be wrapped in
    // functions. They capture the test's variables by reference, which lets a later step use a
    // handle that an earlier one created.
    std::function<i32()> call;
    i32 result;
    const char* violation;  // the one violation the call adds; null: none
};

// Runs the steps in order; each must give its result and add only its violation.
void RunSteps(TamsekControl& ctl, const std::vector<Step>& steps) {
    for (const Step& st : steps) {
        // Clears what was recorded, not what the calls built up: objects, containers and accepted
        // zero handles carry over from step to step, and the scenarios depend on that.
        ctl.ClearLog();
        EXPECT_EQ(st.call(), st.result) << st.what;
        const json v = json::parse(ctl.stateJson(false))["violations"];
        if (!st.violation) {
            EXPECT_TRUE(v.empty()) << st.what << ": " << v.dump();
        } else {
            // A failed ASSERT leaves only this function. The remaining steps are dropped, but the
            // calling test goes on with its own checks.
            ASSERT_EQ(v.size(), 1u) << st.what << ": " << v.dump();
            EXPECT_NE(v[0].get<std::string>().find(st.violation), std::string::npos) << st.what << ": " << v[0];
        }
    }
}

TEST_F(TamsekTest, ZeroHandlesAreAcceptedOnlyWhereTheStandInHandedThemOn) {
    auto kindOf = fn<ByteFieldFn>("PcbApi_QueryComponentKind");
    auto add = fn<ContainerFn>("PcbApi_AddObjectToContainer");
    auto board = fn<BoardByNameFn>("PcbApi_GetBoardHandleFromFullFileName");
    auto writeText = [&](u32 h) { return queryText(0, h); };
    auto readTrack = [&](u32 h) {
        Track t;
        return queryTrack(1, h, t);
    };
    // Brings a new track to the point where it may be added to a container. Only the result of the
    // write is returned.
    auto readTrackAndWrite = [&](u32 h) {
        Track t;
        queryTrack(1, h, t);
        return queryTrack(0, h, t);
    };
    // The arguments after the name are which call is to fail, counted from here, and the result it
    // gives. A creation that results in 0 hands the plug-in handle 0, which is how the steps below
    // obtain one.
    auto failNextCreate = [&] { ctl->SetFailureAt("PcbApi_CreateObject", 1, 0); };
    u8 kind = 0;
    u32 member = 0, other = 0;
    Str<255> missing("C:\\nowhere.pcb"), present("C:\\b.pcb");
    // Opened up front so that the lookup of present succeeds; no board is opened under the name in
    // missing.
    const u32 realBoard = ctl->OpenBoard("C:\\b.pcb");
    const char* const notHandedOut = "0 was not handed out for this call";
    // Handle 0 is accepted only for what last came back as 0. After a failed track creation it
    // reads as a track but not as a text, and the next successful creation ends that. A failed
    // component stays in progress while its two texts are created, and ends with the next other
    // object. From then on 0 is accepted as the container for its members.
    RunSteps(*ctl, {
        {"text 0 before any creation", [&] { return writeText(0); }, 1, notHandedOut},
        {"a track creation that fails", [&] { failNextCreate(); return i32(create(4)); }, 0, nullptr},
        {"the failed track is read", [&] { return readTrack(0); }, 0, nullptr},
        {"but is no text", [&] { return writeText(0); }, 1, notHandedOut},
        {"a track creation that works", [&] { return i32(create(4) != 0); }, 1, nullptr},
        {"ends the failed one", [&] { return readTrack(0); }, 1, notHandedOut},

        {"a component creation that fails", [&] { failNextCreate(); return i32(create(9)); }, 0, nullptr},
        {"the component is read", [&] { return kindOf(1, 0, &kind); }, 0, nullptr},
        {"its designator text", [&] { return i32(create(5) != 0); }, 1, nullptr},
        {"its comment text, failing", [&] { failNextCreate(); return i32(create(5)); }, 0, nullptr},
        {"the comment text 0 is written", [&] { return writeText(0); }, 0, nullptr},
        {"the component 0 is still in progress", [&] { return kindOf(1, 0, &kind); }, 0, nullptr},
        {"a member", [&] { member = create(4); return readTrackAndWrite(member); }, 0, nullptr},
        {"ends both", [&] { return writeText(0); }, 1, notHandedOut},
        {"and goes to container 0", [&] { return add(0, member); }, 0, nullptr},
        {"object 0 never", [&] { return add(0, 0); }, 1, "object handle 0"},
        {"a real container ends container 0", [&] {
             // The new track is read and written first because adding it to the real board
             // unwritten would be a violation too, and a step may add only one. The result checked
             // is that of the last add, into container 0.
             other = create(4);
             readTrackAndWrite(other);
             add(realBoard, other);
             return add(0, other);
         }, 1, notHandedOut},

        {"a board lookup that finds none", [&] { return board(&missing); }, 0, nullptr},
        {"opens board 0", [&] { return add(0, other); }, 0, nullptr},
        {"a lookup that finds one", [&] { return i32(board(&present) != 0); }, 1, nullptr},
        {"ends it", [&] { u32 t = create(4); readTrackAndWrite(t); return add(0, t); }, 1, notHandedOut},
    });
    // Container 0 is recorded like any other handle, so members of a component whose creation
    // failed can still be found in the state.
    EXPECT_EQ(object(member)["containers"], json::array({0}));
}

TEST_F(TamsekTest, ObjectsThePlugInCreatesAreReadWrittenThenAdded) {
    auto kindOf = fn<ByteFieldFn>("PcbApi_QueryComponentKind");
    auto add = fn<ContainerFn>("PcbApi_AddObjectToContainer");
    u8 kind = 0;
    auto trackCall = [&](u32 mode, u32 h) {
        Track t;
        return queryTrack(mode, h, t);
    };
    const u32 board = ctl->OpenBoard("C:\\b.pcb");
    // Declared outside the table because the steps assign them while they run, and the final check
    // needs first and comp afterwards.
    u32 first = 0, second = 0, comp = 0, member = 0;
    // An object from create must be read, then written, then added. The table breaks the order at
    // one point at a time and then continues correctly with the same object, which shows that a
    // refused call does not spoil it.
    RunSteps(*ctl, {
        {"a write before any read", [&] { first = create(4); return trackCall(0, first); }, 1,
         "written before it was read"},
        {"the read", [&] { return trackCall(1, first); }, 0, nullptr},
        {"then the write", [&] { return trackCall(0, first); }, 0, nullptr},
        {"an add before the write", [&] { second = create(4); trackCall(1, second); return add(board, second); }, 1,
         "added before it was written"},
        {"written, then added", [&] { trackCall(0, second); return add(board, second); }, 0, nullptr},
        {"added twice to one container", [&] { return add(board, second); }, 1, "twice"},
        {"a component", [&] { comp = create(9); return kindOf(1, comp, &kind); }, 0, nullptr},
        {"its designator and comment texts are written unread", [&] {
             // The first two texts created after a component count as its designator and comment
             // and may be written unread. A third one, in the next step, falls under the normal
             // order again.
             const u32 name = create(5), comment = create(5);
             // The results are summed so that one step can cover two calls; the sum is 0 only if
             // both were accepted.
             return queryText(0, name) + queryText(0, comment);
         }, 0, nullptr},
        {"but not a text made after that", [&] { member = create(5); return queryText(0, member); }, 1,
         "written before it was read"},
        {"the second container of an object", [&] { trackCall(0, first); return add(comp, first) + add(board, first); },
         0, nullptr},
        {"the host's own objects are not checked", [&] {
             // The first object is written without a read and then added, the second is added
             // without either. From create, both would be refused.
             const u32 own = hostObject(4);
             return trackCall(0, own) + add(board, own) + add(board, hostObject(4));
         }, 0, nullptr},
    });
    // Membership in a component does not keep an object out of a board, so both handles are
    // listed. Only adding it twice to the same container is refused, as second showed.
    EXPECT_EQ(object(first)["containers"], json::array({comp, board}));
}

TEST_F(TamsekTest, ProgressCallsBelongToARunningBar) {
    auto init = fn<PercentInitFn>("PcbApi_Percent_Init");
    auto update = fn<NoArgFn>("PcbApi_Percent_Update");
    auto finish = fn<NoArgFn>("PcbApi_Percent_Finish");
    Str<255> caption("Loading");
    // The two messages tell apart a call before any bar was started and one after the last bar
    // ended. A new Init makes updates valid again.
    RunSteps(*ctl, {
        {"an update before any bar", [&] { return update(); }, 1, "without Percent_Init"},
        {"an end before any bar", [&] { return finish(); }, 1, "without Percent_Init"},
        {"a bar", [&] { return init(&caption, 5); }, 0, nullptr},
        {"its update", [&] { return update(); }, 0, nullptr},
        {"its end", [&] { return finish(); }, 0, nullptr},
        {"an update after the end", [&] { return update(); }, 1, "after Percent_Finish"},
        {"a second end", [&] { return finish(); }, 1, "after Percent_Finish"},
        {"a new bar", [&] { return init(&caption, 7); }, 0, nullptr},
        {"takes updates again", [&] { return update(); }, 0, nullptr},
    });
    // The counters belong to the latest bar. Each of the two bars took one update, so a count
    // carried over would read 2, and finished would be 1 instead of 0.
    EXPECT_EQ(state()["progress"], json::parse(R"({"caption":"Loading","total":7,"updates":1,"finished":0})"));
}

TEST_F(TamsekTest, FailureAtOneCallOnly) {
    const u32 h = create(4);
    // Unlike SetFailure, this hits one call only: the second from here returns 7, while the calls
    // before and after it work normally.
    ctl->SetFailureAt("PcbApi_QueryTrack", 2, 7);
    Track t;
    EXPECT_EQ(queryTrack(1, h, t), 0);
    EXPECT_EQ(queryTrack(1, h, t), 7);
    EXPECT_EQ(queryTrack(1, h, t), 0);

    // One creation has already been made in this test. That it is still the second one below that
    // fails shows that counting starts when the failure is set.
    ctl->SetFailureAt("PcbApi_CreateObject", 2, 0);
    EXPECT_NE(create(4), 0u);
    EXPECT_EQ(create(4), 0u);
    EXPECT_NE(create(4), 0u);

    ctl->SetFailureAt("PcbApi_QueryTrack", 1, 5);
    // Also drops a failure that is still waiting for its call, so the next read succeeds.
    ctl->ClearFailures();
    EXPECT_EQ(queryTrack(1, h, t), 0);
    // An injected result is not a rule broken by the caller and therefore is not listed.
    EXPECT_TRUE(violations().empty());
}

// Every entry point removes the arguments that the plug-in's calls push (its
// wrappers' parameter lists); a stub takes none.
TEST_F(TamsekTest, EntryPointsRemoveTheirArguments) {
    CORVEL_I686_ONLY("x86_64 has no callee-removed arguments");
    // args counts stack slots of 4 bytes, with mode and handle included. Doubles and strings are
    // passed by address and so take one slot like the rest. When an entry's parameter list
    // changes, its number here must change with it.
    const struct {
        const char* name;
        std::size_t args;
    } entries[] = {
        {"PcbApi_ClearUndoRedo", 0},
        {"PcbApi_CreateObject", 1},
        {"PcbApi_GetObjectIdFromObjectHandle", 1},
        {"PcbApi_Percent_Init", 2},
        {"PcbApi_Percent_Update", 0},
        {"PcbApi_GetBoardHandleFromFullFileName", 1},
        {"PcbApi_AddObjectToContainer", 2},
        {"PcbApi_GetObjectBitField2", 3},
        {"PcbApi_QueryPrimitive", 8},
        {"PcbApi_QueryTrack", 16},
        {"PcbApi_QueryVia", 14},
        {"PcbApi_QueryFill", 14},
        {"PcbApi_QueryArc", 15},
        {"PcbApi_QueryText", 18},
        {"PcbApi_QueryPad", 24},
        {"PcbApi_QueryPadOrViaShapeOnLayer", 3},
        {"PcbApi_QueryPadOrViaSizeOnLayer", 4},
        {"PcbApi_SetPadShapeOnLayer", 3},
        {"PcbApi_SetPadSizeOnLayer", 4},
        {"PcbApi_QueryComponent", 16},
        {"PcbApi_QueryClass", 6},
        {"PcbApi_GetMemberFromClassAt", 3},
        {"PcbApi_AddMemberToClass", 2},
        {"PcbApi_RemoveAllMembersFromClass", 1},
        {"PcbApi_References_Count", 2},
        {"PcbApi_References_At", 7},
        {"PcbApi_QueryExtDimension", 21},
        {"PcbApi_QueryPolygon", 18},
        {"PcbApi_QueryRule", 25},
        {"PcbApi_QueryBoard", 12},
        {"PcbApi_QueryBoardLayerInfo", 6},
        {"PcbApi_QueryLayer", 10},
        {"PcbApi_QueryBoardLayerPairsCount", 2},
        {"PcbApi_QueryBoardLayerPairAt", 7},
        {"PcbApi_QueryBoardPrinterOptionsPlotterPen", 5},
        {"PcbApi_QueryObjectBoundingRectangle", 5},
    };
    // Every argument is the address of a zeroed block: as a handle it names nothing,
    // so each call is refused and touches nothing, and as an address it can be read.
    static std::uint8_t scratch[4096];
    const auto address = reinterpret_cast<std::uintptr_t>(scratch);
    // The measure itself: a stub handed one argument leaves it behind.
    EXPECT_EQ(stackcheck::StackMovement(reinterpret_cast<void*>(GetProcAddress(ctl->module, "PcbApi_ClearUndoRedo")),
                                        {address}),
              -4);
    for (const auto& e : entries) {
        void* entry = reinterpret_cast<void*>(GetProcAddress(ctl->module, e.name));
        // Has to be fatal, since the next line calls through the pointer.
        ASSERT_NE(entry, nullptr) << e.name;
        // 0 means that the entry removed exactly the slots it was given; one slot too few would
        // show as -4, as in the check above.
        EXPECT_EQ(stackcheck::StackMovement(entry, std::vector<std::uintptr_t>(e.args, address)), 0) << e.name;
    }
}

TEST_F(TamsekTest, ContainersTakeObjectsIntoBoardsAndComponentsOnly) {
    u32 board = ctl->OpenBoard("C:\\boards\\demo.pcb");
    // Opening a path that is already open returns the existing board, so tests may call OpenBoard
    // for it again just to get the handle.
    EXPECT_EQ(ctl->OpenBoard("C:\\boards\\demo.pcb"), board);
    Str<255> name("C:\\boards\\demo.pcb");
    EXPECT_EQ(static_cast<u32>(fn<BoardByNameFn>("PcbApi_GetBoardHandleFromFullFileName")(&name)), board);
    auto add = fn<ContainerFn>("PcbApi_AddObjectToContainer");
    // Host objects are used so that the adds need no read and write beforehand.
    u32 comp = hostObject(9), pad = hostObject(2), track = hostObject(4);
    EXPECT_EQ(add(board, comp), 0);
    EXPECT_EQ(add(comp, pad), 0);
    EXPECT_EQ(add(board, pad), 0);
    EXPECT_TRUE(violations().empty());
    // Three different refusals: a track is no container, the object handle is unknown, and a board
    // cannot itself be put into a container.
    EXPECT_EQ(add(track, pad), 1);
    EXPECT_EQ(add(board, 0x9999), 1);
    EXPECT_EQ(add(board, board), 1);
    EXPECT_EQ(violations().size(), 3u);
    EXPECT_EQ(object(pad)["containers"], json::array({comp, board}));
    json objs = state()["objects"];
    ASSERT_EQ(objs.size(), 3u) << "boards are not listed";
    EXPECT_EQ(objs[0]["kind"], "Component");
}

TEST_F(TamsekTest, PadPerLayerTablesAndStackMode) {
    u32 pad = create(2), via = create(3);
    auto shapeOn = fn<ShapeOnLayerFn>("PcbApi_QueryPadOrViaShapeOnLayer");
    auto sizeOn = fn<SizeOnLayerFn>("PcbApi_QueryPadOrViaSizeOnLayer");
    auto setShape = fn<SetShapeOnLayerFn>("PcbApi_SetPadShapeOnLayer");
    auto setSize = fn<SetSizeOnLayerFn>("PcbApi_SetPadSizeOnLayer");
    auto stack = fn<StackModeFn>("PcbApi_QueryPadStackMode");

    u8 mode = 0;
    // The mode is read before it is written, in keeping with the order that objects from create
    // are held to.
    ASSERT_EQ(stack(1, pad, &mode), 0);
    EXPECT_EQ(mode, 1) << "a new pad is not in the per-layer stack mode";
    mode = 2;
    ASSERT_EQ(stack(0, pad, &mode), 0);
    EXPECT_EQ(fields(pad)["StackMode"], 2);

    // With the upper bits dropped, 0xAB00 | 32 is layer 32 and 0x1203 is shape 3, which the reads
    // below return.
    EXPECT_EQ(setShape(pad, 0xAB00 | 32, 0x1203), 0);  // byte slots: low 8 bits only
    EXPECT_EQ(setSize(pad, 32, 600, -400), 0);
    u8 shape = 0;
    i32 x = 0, y = 0;
    EXPECT_EQ(shapeOn(pad, 32, &shape), 0);
    EXPECT_EQ(sizeOn(pad, 32, &x, &y), 0);
    EXPECT_EQ(shape, 3);
    EXPECT_EQ(x, 600);
    EXPECT_EQ(y, -400);
    json f = fields(pad);
    // The per-layer tables have 83 entries, for layers 0 to 82; layer 83, tried further down, is
    // the first one outside.
    ASSERT_EQ(f["ShapeOnLayer"].size(), 83u);
    EXPECT_EQ(f["XSizeOnLayer"][32], 600);
    // The neighbouring layer keeps another size, so the write reached one layer and not the whole
    // table.
    EXPECT_NE(f["XSizeOnLayer"][31], 600);
    // Layer 0 and 82 are valid; a via answers reads but takes no per-layer writes.
    EXPECT_EQ(shapeOn(pad, 0, &shape), 0);
    EXPECT_EQ(sizeOn(via, 82, &x, &y), 0);
    EXPECT_NE(x, y);
    EXPECT_TRUE(violations().empty());
    EXPECT_EQ(shapeOn(pad, 83, &shape), 1);
    EXPECT_EQ(setShape(via, 1, 1), 1);
    EXPECT_EQ(stack(1, via, &mode), 1);
    EXPECT_EQ(violations().size(), 3u);
}

TEST_F(TamsekTest, ClassMembersAndModes) {
    u32 cls = hostObject(13);
    auto at = fn<MemberAtFn>("PcbApi_GetMemberFromClassAt");
    auto add = fn<AddMemberFn>("PcbApi_AddMemberToClass");
    auto clear = fn<HandleOnlyFn>("PcbApi_RemoveAllMembersFromClass");
    auto query = fn<QueryClassFn>("PcbApi_QueryClass");
    Str<255> m;
    ASSERT_EQ(at(cls, 1, &m), 0);
    EXPECT_EQ(m.str(), "Member2");
    // The index starts at 0, so 2 is past a class of two. Result 1 is simply how a caller walking
    // the list finds its end: it adds no violation, as the empty list checked below shows. A
    // negative index does add one.
    EXPECT_EQ(at(cls, 2, &m), 1) << "past the last member";

    EXPECT_EQ(clear(cls), 0);
    EXPECT_EQ(at(cls, 0, &m), 1);
    Str<255> a("A"), big;
    // Filled by hand to the longest text that a length byte can express, 255 characters. The
    // constructor is no use here because it needs a zero-terminated source.
    big.len = 255;
    std::memset(big.chars, 'x', 255);
    EXPECT_EQ(add(cls, &a), 0);
    EXPECT_EQ(add(cls, &big), 0);
    ASSERT_EQ(at(cls, 1, &m), 0);
    EXPECT_EQ(m.len, 255);
    EXPECT_EQ(fields(cls)["Members"][0], "A");

    u16 w = 1;
    u8 b2 = 2, b3 = 3;
    Str<255> name("Power");
    EXPECT_EQ(query(2, cls, &w, &b2, &b3, &name), 0) << "the class exchange takes mode 2";
    EXPECT_EQ(fields(cls)["Name"], "Power");
    EXPECT_TRUE(violations().empty());
    // The three violations counted below: a negative index, a mode above 2, and adding a member to
    // an object that is not a class.
    EXPECT_EQ(at(cls, -1, &m), 1);
    EXPECT_EQ(query(3, cls, &w, &b2, &b3, &name), 1);
    EXPECT_EQ(add(create(8), &a), 1);
    EXPECT_EQ(violations().size(), 3u);
}

TEST_F(TamsekTest, DimensionReferencesStopAtCountAndAt200) {
    u32 dim = create(11);
    auto count = fn<RefCountFn>("PcbApi_References_Count");
    auto at = fn<RefAtFn>("PcbApi_References_At");
    i32 n = 0, r[4] = {};
    ASSERT_EQ(count(dim, &n), 0);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(at(1, dim, 1, &r[0], &r[1], &r[2], &r[3]), 0);
    EXPECT_EQ(fields(dim)["References"][1], json::array({r[0], r[1], r[2], r[3]}));
    EXPECT_EQ(at(1, dim, 2, &r[0], &r[1], &r[2], &r[3]), 1);

    // The count is raised beyond the 200 references that the table holds, so that the two limits
    // can be told apart: index 199 is still served, while 200 is below the count and yet refused.
    ASSERT_EQ(ctl->SetField(dim, "ReferenceCount", "250"), 0);
    ASSERT_EQ(ctl->SetField(dim, "References[199]", "[1,2,3,4]"), 0);
    // Drops whatever the earlier read past the count recorded, so that the check below speaks for
    // index 199 alone.
    ctl->ClearLog();
    EXPECT_EQ(at(1, dim, 199, &r[0], &r[1], &r[2], &r[3]), 0);
    EXPECT_EQ(r[3], 4);
    EXPECT_TRUE(violations().empty());
    EXPECT_EQ(at(1, dim, 200, &r[0], &r[1], &r[2], &r[3]), 1);
    EXPECT_EQ(fields(dim)["References"].size(), 200u);
}

TEST_F(TamsekTest, BoardLayerCallsCheckTheirRanges) {
    u32 board = ctl->OpenBoard("C:\\b.pcb");
    auto info = fn<LayerInfoFn>("PcbApi_QueryBoardLayerInfo");
    auto layer = fn<QueryLayerFn>("PcbApi_QueryLayer");
    auto plane = fn<QueryLayerFn>("PcbApi_QueryInternalPlane");
    auto plot = fn<PlotLayerFn>("PcbApi_QueryBoardOutputOptionsPlotLayers");
    auto pen = fn<PenFn>("PcbApi_QueryBoardPrinterOptionsPlotterPen");

    u8 scratch = 0;
    i32 value = 0;
    EXPECT_EQ(info(1, board, 82, &scratch, &scratch, &value), 0) << "one address for both bytes";
    EXPECT_EQ(fields(board)["LayerInfo"][82], value);
    // Both byte pointers were the same address, so only one value can remain there. It is the
    // second byte, which means that the second is stored after the first.
    EXPECT_EQ(fields(board)["LayerInfoByte2"][82], scratch);

    Str<255> name, net;
    i32 copper = 0;
    // prev and next start at 9 so that the 0 expected in prev must have been written by the call.
    u8 hb1, hb2, hb3, prev = 9, next = 9;
    EXPECT_EQ(layer(1, 1, board, &name, &copper, &hb1, &hb2, &prev, &next, &hb3), 0);
    EXPECT_EQ(name.str(), "HostLayer1");
    EXPECT_EQ(prev, 0);
    EXPECT_EQ(next, 32);
    // The last parameter is an untyped pointer, so the compiler does not check what it points to.
    // QueryInternalPlane writes a counted string there and needs a whole Str<255>, whereas
    // QueryLayer is given a single byte.
    EXPECT_EQ(plane(1, 39, board, &name, &copper, &hb1, &hb2, &prev, &next, &net), 0);
    EXPECT_EQ(net.str(), "HostNet39");
    u8 entry = 0;
    i32 p1, p2;
    EXPECT_EQ(plot(1, board, 109, &entry), 0);
    EXPECT_EQ(pen(1, board, 8, &p1, &p2), 0);
    EXPECT_TRUE(violations().empty());

    // The calls run while this array is initialised, in the order written, and the loop only
    // compares their results. Together with the accepted calls above they mark the limits: layers
    // 1 to 82, planes from 39, plot layers up to 109, pens 1 to 8. Layer 0 is refused here
    // although the pad tables accept it.
    struct Case {
        const char* what;
        i32 result;
    } cases[] = {
        {"layer 0", info(1, board, 0, &scratch, &scratch, &value)},
        {"layer 83", info(1, board, 83, &scratch, &scratch, &value)},
        {"plane through QueryLayer", layer(1, 40, board, &name, &copper, &hb1, &hb2, &prev, &next, &net)},
        {"signal layer through QueryInternalPlane", plane(1, 38, board, &name, &copper, &hb1, &hb2, &prev, &next, &net)},
        {"plot layer 110", plot(1, board, 110, &entry)},
        {"pen 0", pen(1, board, 0, &p1, &p2)},
        {"pen 9", pen(1, board, 9, &p1, &p2)},
        {"object handle as board", plot(1, create(4), 1, &entry)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, 1) << c.what;
    // Every refusal adds exactly one violation, so the list is as long as the table.
    EXPECT_EQ(violations().size(), std::size(cases));
}

TEST_F(TamsekTest, BoardLayerPairs) {
    u32 board = ctl->OpenBoard("C:\\b.pcb");
    auto count = fn<PairsCountFn>("PcbApi_QueryBoardLayerPairsCount");
    auto at = fn<PairAtFn>("PcbApi_QueryBoardLayerPairAt");
    // Replaces the whole list. The same two layers in reverse order stay a pair of their own, so
    // the count is 3.
    ASSERT_EQ(ctl->SetField(board, "LayerPairs", "[[32,1,5,6],[1,32,7,8],[2,3,9,10]]"), 0);
    i32 n = 0;
    ASSERT_EQ(count(board, &n), 0);
    EXPECT_EQ(n, 3);
    u8 v[4];
    ASSERT_EQ(at(1, board, 2, &v[0], &v[1], &v[2], &v[3]), 0);
    EXPECT_EQ(v[0], 2);
    EXPECT_EQ(v[3], 10);
    // Reading past the last pair is a violation, unlike reading past the last member of a class.
    EXPECT_EQ(at(1, board, 3, &v[0], &v[1], &v[2], &v[3]), 1);
    EXPECT_EQ(violations().size(), 1u);
    // This field sets what the count call returns, not the number of pairs it reports, so a test
    // can make that one call fail for a given board.
    ASSERT_EQ(ctl->SetField(board, "PairCountResult", "5"), 0);
    EXPECT_EQ(count(board, &n), 5);
}

TEST_F(TamsekTest, FailureInjectionReturnsTheResultAndTouchesNothing) {
    u32 h = create(4);
    // Stays in force for each call of this entry until ClearFailures, so the read and the write
    // below both return 7.
    ctl->SetFailure("PcbApi_QueryTrack", 7);
    Track t{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    Track before = t;
    EXPECT_EQ(queryTrack(1, h, t), 7);
    EXPECT_EQ(std::memcmp(&t, &before, sizeof t), 0);
    EXPECT_EQ(queryTrack(0, h, t), 7);
    EXPECT_NE(fields(h)["Width"], 11);
    ctl->ClearFailures();
    // The earlier read was answered by the injected failure, yet this write is accepted, so a
    // failed read is enough for the read before write rule.
    EXPECT_EQ(queryTrack(0, h, t), 0);
    EXPECT_EQ(fields(h)["Width"], 11);
    // Calls that were made to fail are counted as well: two with result 7 and one that worked.
    EXPECT_EQ(state()["calls"]["PcbApi_QueryTrack"], 3);
}

// The hook is a plain function pointer without a context argument, so its results go into globals.
// A test has to zero them before it installs the hook.
int gHookCalls = 0, gHookLast = 0;
void __cdecl CountingHook(int soFar) {
    ++gHookCalls;
    gHookLast = soFar;
}

TEST_F(TamsekTest, ProgressBarAndUpdateHook) {
    EXPECT_TRUE(state()["progress"]["caption"].is_null());
    gHookCalls = 0;
    ctl->SetUpdateHook(&CountingHook);
    Str<255> caption("Loading C:\\x.pcb (PCB 3.12)");
    fn<PercentInitFn>("PcbApi_Percent_Init")(&caption, 40);
    for (int i = 0; i < 3; ++i) fn<NoArgFn>("PcbApi_Percent_Update")();
    fn<NoArgFn>("PcbApi_Percent_Finish")();
    // The hook belongs to the shared control object, so it is taken out as soon as it has served.
    ctl->SetUpdateHook(nullptr);
    json p = state()["progress"];
    // The raw string needs the delimiter j because the caption ends in a closing parenthesis
    // followed by a quote, which would end a plain raw string early.
    EXPECT_EQ(p, json::parse(R"j({"caption":"Loading C:\\x.pcb (PCB 3.12)","total":40,"updates":3,"finished":1})j"));
    EXPECT_EQ(gHookCalls, 3);
    EXPECT_EQ(gHookLast, 3);
}

TEST_F(TamsekTest, StateJsonShapeLogAndIdBytes) {
    // Makes the creation of a component also produce its two texts, so the arc created next is the
    // fourth object.
    ctl->SetComponentTexts(1);
    u32 comp = create(9);
    u32 arc = create(1);
    auto id = fn<GetIdFn>("PcbApi_GetObjectIdFromObjectHandle");
    json cf = fields(comp);
    ASSERT_NE(cf["NameTextHandle"], 0);
    EXPECT_EQ(object(cf["NameTextHandle"].get<u32>())["kind"], "Text");
    // Objects 1..4: component, its two texts, the arc; bit 7 on every other one.
    EXPECT_EQ(id(comp) & 0xFF, 9);
    // The arc is the fourth object and so carries bit 7: 0x80 plus its kind 1 gives 0x81. Code
    // that compares kinds has to mask that bit off.
    EXPECT_EQ(id(arc) & 0xFF, 0x81);
    i32 bounds[4];
    fn<BoundsFn>("PcbApi_QueryObjectBoundingRectangle")(arc, &bounds[0], &bounds[1], &bounds[2], &bounds[3]);

    json s = state(true);
    for (const char* key : {"progress", "objects", "calls", "violations", "log"}) EXPECT_TRUE(s.contains(key)) << key;
    ASSERT_EQ(s["objects"].size(), 4u);
    EXPECT_EQ(s["objects"][3]["kind"], "Arc");
    EXPECT_EQ(s["objects"][3]["fields"]["IdByte"], 0x81);
    // The two texts came with the component and not through calls of their own, so two creations
    // are counted for four objects.
    EXPECT_EQ(s["calls"]["PcbApi_CreateObject"], 2);
    EXPECT_FALSE(s["calls"].contains("PcbApi_QueryPad"));
    // Two creations, two id queries and the bounding rectangle. Reading state or fields through
    // the control object adds nothing, and entry 3 is the id query for the arc.
    ASSERT_EQ(s["log"].size(), 5u);
    EXPECT_EQ(s["log"][0], json::parse(R"({"name":"PcbApi_CreateObject","args":[9],"result":)" + std::to_string(comp) + "}"));
    EXPECT_EQ(s["log"][3]["result"], 0x81);
    EXPECT_FALSE(state(false).contains("log"));
    EXPECT_EQ(ctl->objectJson(0x5555), "null");

    // With logging off the counts go on but the log stays empty.
    ctl->ClearLog();
    ctl->SetLogging(0);
    id(arc);
    s = state(true);
    EXPECT_TRUE(s["log"].empty());
    // The id was queried twice earlier in this test, so a count of 1 shows that ClearLog restarts
    // the counts too.
    EXPECT_EQ(s["calls"]["PcbApi_GetObjectIdFromObjectHandle"], 1);
}

TEST_F(TamsekTest, SetFieldPaths) {
    u32 pad = create(2);
    u32 board = ctl->OpenBoard("C:\\b.pcb");
    struct Case {
        u32 handle;
        const char* path;
        const char* value;
        int result;
    } cases[] = {
        {pad, "X", "-5", 0},
        {pad, "ShapeOnLayer[5]", "9", 0},
        {pad, "ShapeOnLayer[83]", "9", -1},
        {pad, "Name", "\"123456789012345678901\"", -1},  // over capacity
        {pad, "Nope", "1", -1},
        {pad, "X", "not json", -1},
        {pad, "IdByte", "130", 0},
        {board, "Layers[5].Name", "\"Inner\"", 0},
        {board, "Layers[32].PrevLayer", "5", 0},
        {board, "Layers[38].NetName", "\"x\"", -1},  // only planes carry a net
        {board, "PrinterOptions.PlotterPens[2].Long1", "77", 0},
        {board, "Grids.Real1", "\"0102\"", 0},
        {0x4444, "X", "1", -1},
    };
    // Every case is applied before anything is read back. The refused values thus also have to
    // leave earlier ones alone: X stays -5 after the text that is not JSON.
    for (const Case& c : cases) EXPECT_EQ(ctl->SetField(c.handle, c.path, c.value), c.result) << c.path;
    json pf = fields(pad), bf = fields(board);
    EXPECT_EQ(pf["X"], -5);
    EXPECT_EQ(pf["ShapeOnLayer"][5], 9);
    EXPECT_EQ(pf["IdByte"], 130);
    // Paths for writing put the index on the table, as in Layers[5].Name, but the JSON holds one
    // array per column, so the same value is read as Layers.Name at index 5.
    EXPECT_EQ(bf["Layers.Name"][5], "Inner");
    EXPECT_EQ(bf["Layers.PrevLayer"][32], 5);
    EXPECT_TRUE(bf["Layers.NetName"][38].is_null());
    EXPECT_EQ(bf["PrinterOptions.PlotterPens.Long1"][2], 77);
    // The value is given as hex digits of an 8-byte field; the two bytes given fill its start and
    // the rest becomes zero.
    EXPECT_EQ(bf["Grids.Real1"], "0102000000000000");
    EXPECT_EQ(object(board)["kind"], "Board");
}

// Timing: a call made from inside another one (here through the update hook) counts
// for the outer call only; off again after Reset.
TamsekControl* gTimedCtl = nullptr;
void __cdecl CreatingHook(int) {
    // A free function cannot reach the fixture's protected members, so the hook goes through
    // gTimedCtl, which the test must set before it installs the hook.
    gTimedCtl->entry<CreateObjectFn>("PcbApi_CreateObject")(4);
}

TEST_F(TamsekTest, TimingIsOffByDefaultAndTimesOuterCallsOnly) {
    ASSERT_NE(ctl->SetTiming, nullptr);
    ASSERT_NE(ctl->GetTimingJson, nullptr);
    create(4);
    EXPECT_EQ(json::parse(ctl->timingJson())["entries"], json::object());
    EXPECT_EQ(ctl->GetSecondsInside(), 0.0);

    ctl->SetTiming(1);
    gTimedCtl = ctl;
    Str<255> caption("timed");
    fn<PercentInitFn>("PcbApi_Percent_Init")(&caption, 2);
    // Clears the time of the Init call above, so that only the updates and the direct creation can
    // appear among the entries.
    ctl->ResetTiming();
    ctl->SetUpdateHook(&CreatingHook);
    for (int i = 0; i < 2; ++i) fn<NoArgFn>("PcbApi_Percent_Update")();
    ctl->SetUpdateHook(nullptr);
    create(4);
    json t = json::parse(ctl->timingJson());
    EXPECT_EQ(t["entries"]["PcbApi_Percent_Update"]["calls"], 2);
    // The hook created one track in each of the two updates, but that time belongs to the update.
    // Only the direct creation made after the hook was removed is listed.
    EXPECT_EQ(t["entries"]["PcbApi_CreateObject"]["calls"], 1);
    EXPECT_EQ(t["entries"].size(), 2u);
    // One creation before timing was switched on, two from the hook and one direct.
    EXPECT_EQ(state()["calls"]["PcbApi_CreateObject"], 4);  // counting is unchanged
    EXPECT_GT(ctl->GetSecondsInside(), 0.0);
    // An exact comparison is possible because no timed call comes between the two readings.
    EXPECT_EQ(t["seconds"], ctl->GetSecondsInside());

    ctl->ResetTiming();  // totals cleared, still on
    EXPECT_EQ(ctl->GetSecondsInside(), 0.0);
    create(4);
    EXPECT_EQ(json::parse(ctl->timingJson())["entries"]["PcbApi_CreateObject"]["calls"], 1);

    ctl->Reset();
    create(4);
    EXPECT_EQ(json::parse(ctl->timingJson())["entries"], json::object());
}

// The time counted is the call's wall-clock time: a call that the update hook holds for
// 30 ms counts at least that and no more than the time measured around it.
double WallSeconds() {
    LARGE_INTEGER f, v;
    // The counter has no fixed unit, so it is divided by its frequency to give seconds. Only the
    // difference between two results has a meaning.
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&v);
    return static_cast<double>(v.QuadPart) / static_cast<double>(f.QuadPart);
}
constexpr double HeldSeconds = 0.03;
void __cdecl HoldingHook(int) {
    // Spins on the same clock that the test measures with, so that by this clock the hold cannot
    // end before HeldSeconds have passed.
    const double t0 = WallSeconds();
    while (WallSeconds() - t0 < HeldSeconds) {
    }
}

TEST_F(TamsekTest, TimingCountsTheWallClockTimeOfACall) {
    ctl->SetTiming(1);
    Str<255> caption("timed");
    fn<PercentInitFn>("PcbApi_Percent_Init")(&caption, 1);
    // The time spent in Init would otherwise be part of the total, and the upper bound covers the
    // update alone.
    ctl->ResetTiming();
    ctl->SetUpdateHook(&HoldingHook);
    const double t0 = WallSeconds();
    fn<NoArgFn>("PcbApi_Percent_Update")();
    const double around = WallSeconds() - t0;
    ctl->SetUpdateHook(nullptr);
    // The total must lie between the hold and the time measured around the call. Both bounds allow
    // 0.1 percent, so the lower one is 0.02997 s, to absorb small differences in measuring.
    EXPECT_GE(ctl->GetSecondsInside(), HeldSeconds * 0.999);
    EXPECT_LE(ctl->GetSecondsInside(), around * 1.001);
}

// Empty spans are timed on the side, per span: the totals and the switch stay as they were.
TEST_F(TamsekTest, EmptySpansAreTimedPerSpanAndLeaveTheTotalsAlone) {
    ASSERT_NE(ctl->TimeEmptySpans, nullptr);
    ctl->SetTiming(1);
    create(4);
    // The whole text is kept, so the comparison after the empty spans covers the entries and the
    // seconds at once.
    const std::string before = ctl->timingJson();
    const double perSpan = ctl->TimeEmptySpans(100000);
    EXPECT_GT(perSpan, 0.0);
    EXPECT_LT(perSpan, 1e-4);  // all 100,000 together take far longer
    EXPECT_EQ(ctl->timingJson(), before);
    create(4);  // still timing
    // The creations before and after the empty spans make 2; the 100,000 spans themselves are not
    // counted as calls.
    EXPECT_EQ(json::parse(ctl->timingJson())["entries"]["PcbApi_CreateObject"]["calls"], 2);
    // No spans give 0 rather than a division by zero, whose result would not compare equal to
    // anything.
    EXPECT_EQ(ctl->TimeEmptySpans(0), 0.0);
}

}  // namespace
