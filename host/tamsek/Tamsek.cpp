// Stand-in of the host PCB editor library Tamsek.dll: an in-memory document model
// behind the entry points that the plug-in binds by name, which also records every
// call and checks what it receives, so that tests can use it as their oracle.
//
// The 61 entry points that the plug-in calls and the 177 it only binds come from one
// table (TamsekEntries.inc). Exchange calls are generic: each object kind (and the
// board) has a schema built from the var fields of the calls that accept it, and a
// call copies its fields between the caller's addresses and the object's bytes.
#include <windows.h>
#include <intrin.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "TamsekControl.h"

namespace {

using json = nlohmann::ordered_json;

// ---- Entry ids and names ---------------------------------------------------------

enum EntryId : std::uint16_t {
// The table is included with the three macros defined to yield one id per row, so ids follow table
// order. Tables indexed by id rely on that order.
#define TAMSEK_STUB(n) E_##n,
#define TAMSEK_CALL(n, p, a) E_##n,
#define TAMSEK_VARS(n, ...) E_##n,
#include "TamsekEntries.inc"
#undef TAMSEK_STUB
#undef TAMSEK_CALL
#undef TAMSEK_VARS
    // Stands after the last row and so equals the number of entries; it sizes the per-entry arrays
    // of counts, failures and timings.
    E_Count
};

// Built from the same include as EntryId, so kEntryNames[id] is the name of that entry. Log,
// violations, JSON and failure injection depend on this match.
constexpr const char* kEntryNames[] = {
#define TAMSEK_STUB(n) #n,
#define TAMSEK_CALL(n, p, a) #n,
#define TAMSEK_VARS(n, ...) #n,
#include "TamsekEntries.inc"
#undef TAMSEK_STUB
#undef TAMSEK_CALL
#undef TAMSEK_VARS
};

// A string shorter than the prefix ends the loop at its terminating zero, which differs from the
// prefix character, so nothing beyond it is read. An empty prefix matches.
constexpr bool startsWith(const char* s, const char* prefix) {
    for (; *prefix; ++s, ++prefix)
        if (*s != *prefix) return false;
    return true;
}
constexpr int countNames(const char* prefix) {
    int n = 0;
    for (const char* s : kEntryNames) n += startsWith(s, prefix) ? 1 : 0;
    return n;
}
// Both prefixes are compared with case, so no name counts twice. 235 + 3 = 238 therefore also
// proves that no row has a name outside these two spellings.
static_assert(E_Count == 238, "the plug-in binds 238 names");
static_assert(countNames("PcbApi_") == 235 && countNames("PCBAPI_") == 3);

// ---- Kinds --------------------------------------------------------------------------

constexpr int kBoardClass = 22;  // storage class of boards; object kinds are 1..21
// One more than the highest class, so arrays can be indexed by class number directly; slot 0 stays
// unused.
constexpr int kClassCount = 23;

// One bit per class, so a set of accepted kinds fits in a 32-bit mask: K(2) | K(3) is 0xC. The
// kind must be below 32 for the shift to be defined.
constexpr std::uint32_t K(int kind) { return 1u << kind; }
constexpr std::uint32_t KArc = K(1), KPad = K(2), KVia = K(3), KTrack = K(4), KText = K(5),
                        KFill = K(6), KFromTo = K(7), KNet = K(8), KComponent = K(9),
                        KPolygon = K(10), KDimension = K(11), KCoordinate = K(12),
                        KClass = K(13), KRule = K(14), KManualFromTo = K(15),
                        KBoardOutline = K(21), KBoard = K(kBoardClass);
constexpr std::uint32_t KPrimitives = KArc | KPad | KVia | KTrack | KText | KFill;
// The bits of 16..20 and of the board are left out, which is what makes isObjectKind refuse those
// numbers. Calls that also take a board add KBoard to the mask.
constexpr std::uint32_t KAllObjects = KPrimitives | KFromTo | KNet | KComponent | KPolygon |
                                      KDimension | KCoordinate | KClass | KRule |
                                      KManualFromTo | KBoardOutline;

// Returns null for 0, for the gap 16..20 and for numbers outside the table, so a caller that
// builds a string from the result must pass a named class.
const char* kindName(int cls) {
    static const char* const names[kClassCount] = {
        nullptr, "Arc", "Pad", "Via", "Track", "Text", "Fill", "FromTo", "Net", "Component",
        "Polygon", "Dimension", "Coordinate", "Class", "Rule", "ManualFromTo", nullptr,
        nullptr, nullptr, nullptr, nullptr, "BoardOutline", "Board"};
    return cls >= 0 && cls < kClassCount ? names[cls] : nullptr;
}
// The bound is tested before the shift, since shifting by 32 or more is undefined. A byte such as
// 200 is simply refused.
bool isObjectKind(unsigned kind) { return kind < 32 && (KAllObjects & K(kind)); }

// Words a mask for violation messages: KPad | KVia gives "Pad or Via". The two widest masks get
// short texts instead of a list of more than a dozen names.
std::string describeKinds(std::uint32_t mask) {
    if (mask == KAllObjects) return "an object";
    if (mask == (KAllObjects | KBoard)) return "an object or board";
    std::string s;
    for (int k = 1; k < kClassCount; ++k)
        if (mask & K(k)) s += (s.empty() ? "" : " or ") + std::string(kindName(k));
    return s;
}

// ---- Table descriptors -------------------------------------------------------------

enum class Shape : std::uint8_t { Obj, ObjIdx, Board, BoardIdxB, BoardIdxL, LayerB };
// Says which index values a generic call accepts. The numeric limits come from boundsOf, which
// also sizes the stored arrays, and the test itself is inRange.
enum class Range : std::uint8_t { RNone, RLayer82, RLayerNoPlane, RPlane, RPlot109, RPen8, RRefs };
// Bit n set means that mode n is accepted: 0x3 takes modes 0 and 1, and 0x7 takes mode 2 as well.
// In exchange, mode 1 reads and the other modes write.
constexpr std::uint8_t M01 = 0x3, M012 = 0x7;

// One row of the table for a generic call. The fields text lists Name:Type tokens separated by
// spaces, in the order of the caller's addresses; a leading @ marks a field that has one entry per
// index.
struct VarsDesc {
    EntryId id;
    Shape shape;
    std::uint32_t kinds;
    Range range;
    std::uint8_t modes;
    int count;
    const char* fields;
};

constexpr bool isSpace(char c) { return c == ' '; }
// Counts the steps from a space into a token, so runs of spaces and spaces at either end do not
// matter: "A:B  @C:L" gives 2.
constexpr int countTokens(const char* s) {
    int n = 0;
    bool in = false;
    for (; *s; ++s) {
        if (isSpace(*s)) in = false;
        else if (!in) { in = true; ++n; }
    }
    return n;
}
constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }
// The empty range is refused, so a type of a bare S or K without its size does not pass
// validFields.
constexpr bool validNumber(const char* b, const char* e) {
    if (b == e) return false;
    for (; b != e; ++b)
        if (!isDigit(*b)) return false;
    return true;
}
// Every token is Name:Type with a known type.
constexpr bool validFields(const char* s) {
    // Runs at compile time for the generic rows through the static_assert in the export macro.
    // That is why parseType and the Tables constructor can take tokens apart without error
    // handling.
    while (*s) {
        while (isSpace(*s)) ++s;
        if (!*s) break;
        const char* b = s;
        while (*s && !isSpace(*s)) ++s;
        const char* colon = nullptr;
        // The last colon splits name from type, the same choice as the rfind in Tables, so both
        // agree on a name that itself contains a colon.
        for (const char* p = b; p != s; ++p)
            if (*p == ':') colon = p;
        if (!colon || colon == b) return false;
        const char* t = colon + 1;
        const int len = static_cast<int>(s - t);
        bool ok = (len == 1 && (*t == 'B' || *t == 'W' || *t == 'L' || *t == 'H')) ||
                  (len == 2 && t[0] == 'R' && t[1] == '8') ||
                  ((*t == 'S' || *t == 'K') && validNumber(t + 1, s));
        if (!ok) return false;
    }
    return true;
}

// Only TAMSEK_VARS rows produce an element; the other two macros expand to nothing here. The
// position in this array is therefore not the EntryId, which the row carries itself.
constexpr VarsDesc kVars[] = {
#define TAMSEK_STUB(n)
#define TAMSEK_CALL(n, p, a)
#define TAMSEK_VARS(n, shape, kinds, range, modes, count, fields) \
    {E_##n, Shape::shape, kinds, Range::range, modes, count, fields},
#include "TamsekEntries.inc"
#undef TAMSEK_STUB
#undef TAMSEK_CALL
#undef TAMSEK_VARS
};

// ---- Field types and schemas --------------------------------------------------------

enum class FT : std::uint8_t { B, W, L, H, R8, S, K };
// L and H are both four bytes. They differ in that L prints as signed and H as unsigned, and that
// an H field starts as 0 in a new object.
struct FType {
    FT t = FT::B;
    std::uint32_t size = 1;  // bytes in the caller's field
    std::uint32_t cap = 0;   // string capacity
};

// Expects a type that validFields accepts. "S20" becomes a counted string of 21 bytes with
// capacity 20, the extra byte being the length, and "K8" becomes 8 raw bytes without a length.
FType parseType(std::string_view t) {
    FType r;
    if (t == "B") r = {FT::B, 1, 0};
    else if (t == "W") r = {FT::W, 2, 0};
    else if (t == "L") r = {FT::L, 4, 0};
    else if (t == "H") r = {FT::H, 4, 0};
    else if (t == "R8") r = {FT::R8, 8, 0};
    else {
        std::uint32_t n = static_cast<std::uint32_t>(std::strtoul(std::string(t.substr(1)).c_str(), nullptr, 10));
        if (t[0] == 'S') r = {FT::S, n + 1, n};
        else r = {FT::K, n, 0};
    }
    return r;
}

struct IndexBounds {
    int lo, hi;
};
// For RLayerNoPlane these are only the outer limits: the gap 39..54 is refused by inRange, while
// storage still has slots for it. Without an index the result is 0..0.
IndexBounds boundsOf(Range r) {
    switch (r) {
        case Range::RLayer82:
        case Range::RLayerNoPlane: return {1, 82};
        case Range::RPlane: return {39, 54};
        case Range::RPlot109: return {1, 109};
        case Range::RPen8: return {1, 8};
        case Range::RRefs: return {0, 199};
        case Range::RNone: break;
    }
    return {0, 0};
}
const char* rangeText(Range r) {
    switch (r) {
        case Range::RLayer82: return "1..82";
        case Range::RLayerNoPlane: return "1..82 outside 39..54";
        case Range::RPlane: return "39..54";
        case Range::RPlot109: return "1..109";
        case Range::RPen8: return "1..8";
        case Range::RRefs: return "0..count-1 (at most 199)";
        case Range::RNone: break;
    }
    return "";
}
// Index 38 passes for RLayerNoPlane and 39 does not. For RRefs this tests just the fixed limit
// 0..199; exchange then compares the index with the object's own reference count.
bool inRange(Range r, int i) {
    switch (r) {
        case Range::RLayerNoPlane: return i >= 1 && i <= 82 && !(i >= 39 && i <= 54);
        case Range::RNone: return true;
        default: {
            IndexBounds b = boundsOf(r);
            return i >= b.lo && i <= b.hi;
        }
    }
}

// Where one named field lives in an object's bytes. The offset is valid only after the Tables
// constructor has laid out the class.
struct FieldDef {
    std::string name;
    FType type;
    std::uint32_t offset = 0;
    bool array = false;
    int lo = 0, hi = 0;  // array entries lo..hi (stored from index 0)
    // Arrays reserve slots from 0 rather than from lo, so entry i is at size * i with no
    // subtraction. A four-byte field with bounds 39..54 takes 4 * 55 = 220 bytes.
    std::uint32_t bytes() const { return array ? type.size * static_cast<std::uint32_t>(hi + 1) : type.size; }
};

// The layout of one class: the union of the fields that its calls name, their places and the bytes
// of a fresh object. A name occurs once, so two calls that use it share the same storage.
struct Schema {
    std::vector<FieldDef> fields;
    std::unordered_map<std::string, std::size_t> index;
    std::uint32_t bytes = 0;
    std::vector<std::uint8_t> defaults;

    // The pointer goes into the fields vector and can dangle after the next add.
    FieldDef* find(const std::string& name) {
        auto it = index.find(name);
        return it == index.end() ? nullptr : &fields[it->second];
    }
    // A repeated name keeps its first type and slot. For arrays the bounds only widen: 1..82
    // followed by 1..109 gives 1..109, so one array serves both calls.
    void add(const std::string& name, FType type, bool array, int lo, int hi) {
        if (FieldDef* f = find(name)) {
            if (array) {
                f->lo = std::min(f->lo, lo);
                f->hi = std::max(f->hi, hi);
            }
            return;
        }
        FieldDef f;
        f.name = name;
        f.type = type;
        f.array = array;
        f.lo = lo;
        f.hi = hi;
        index[name] = fields.size();
        fields.push_back(f);
    }
};

struct Param {
    std::string name;
    FType type;
    bool indexed = false;
};
// A parameter resolved for one class, so that an exchange needs no name lookup.
struct Binding {
    std::uint32_t offset;
    std::uint32_t size;
    bool indexed;
};
// The entries of bind[cls] stand in the same order as params, which is also the order of the
// caller's addresses; exchange uses one position i for all three. For entries that are not
// generic, desc stays null.
struct CallInfo {
    const VarsDesc* desc = nullptr;
    std::vector<Param> params;
    std::array<std::vector<Binding>, kClassCount> bind;
};

// Built in three passes that must keep their order: collect the fields of each class, give them
// offsets and defaults, then bind the parameters to the final offsets.
struct Tables {
    std::array<Schema, kClassCount> schemas;
    std::array<CallInfo, E_Count> calls;
    // Offsets of fields that the hand-written calls use; -1 when the class lacks them.
    std::array<int, kClassCount> offX{}, offY{}, offShape{}, offXSize{}, offYSize{}, offRefCount{},
        offNameText{}, offCommentText{};
    std::array<int, 4> offRefs{};  // References.Long1..4 of a dimension

    Tables() {
        for (const VarsDesc& d : kVars) {
            CallInfo& ci = calls[d.id];
            ci.desc = &d;
            std::string_view s = d.fields;
            std::size_t pos = 0;
            while (pos < s.size()) {
                while (pos < s.size() && s[pos] == ' ') ++pos;
                if (pos >= s.size()) break;
                std::size_t end = s.find(' ', pos);
                if (end == std::string_view::npos) end = s.size();
                std::string_view tok = s.substr(pos, end - pos);
                pos = end;
                Param p;
                // The marker is removed before the name is taken, so an indexed and a plain
                // mention of a field would meet under the same name.
                if (tok[0] == '@') {
                    p.indexed = true;
                    tok.remove_prefix(1);
                }
                std::size_t colon = tok.rfind(':');
                p.name = std::string(tok.substr(0, colon));
                p.type = parseType(tok.substr(colon + 1));
                ci.params.push_back(p);
            }
            IndexBounds b = boundsOf(d.range);
            for (int cls = 1; cls < kClassCount; ++cls) {
                if (!(d.kinds & K(cls))) continue;
                // A call adds its fields to each class that it accepts, so a call for pads and
                // vias gives both classes their own copy of the field.
                for (const Param& p : ci.params) schemas[cls].add(p.name, p.type, p.indexed, b.lo, b.hi);
            }
        }
        // Per-layer tables of pads and vias, exchanged by the hand-written layer calls.
        for (int cls : {2, 3}) {
            // Layer 0 is included, which the ranges of the generic calls do not have. If a generic
            // call already names one of these fields, add just widens its bounds.
            schemas[cls].add("ShapeOnLayer", parseType("B"), true, 0, 82);
            schemas[cls].add("XSizeOnLayer", parseType("L"), true, 0, 82);
            schemas[cls].add("YSizeOnLayer", parseType("L"), true, 0, 82);
        }
        // Makes sure a dimension has a count for References_Count and referenceLimit to read; if a
        // table row already supplied it, this does nothing.
        schemas[11].add("ReferenceCount", parseType("L"), false, 0, 0);

        for (int cls = 1; cls < kClassCount; ++cls) {
            Schema& sc = schemas[cls];
            for (FieldDef& f : sc.fields) {
                // Offsets can be given only now: a later call may still widen an array, which
                // would move the fields behind it. Fields are packed without padding, so their
                // values are reached with memcpy.
                f.offset = sc.bytes;
                sc.bytes += f.bytes();
            }
            makeDefaults(cls, sc);
            auto off = [&](const char* name) {
                FieldDef* f = sc.find(name);
                return f ? static_cast<int>(f->offset) : -1;
            };
            offX[cls] = off("X");
            offY[cls] = off("Y");
            offShape[cls] = off("ShapeOnLayer");
            offXSize[cls] = off("XSizeOnLayer");
            offYSize[cls] = off("YSizeOnLayer");
            offRefCount[cls] = off("ReferenceCount");
            offNameText[cls] = off("NameTextHandle");
            offCommentText[cls] = off("CommentTextHandle");
            // The four values of a reference lie in four separate arrays, not side by side. Value
            // k of reference i is at offRefs[k] + 4 * i.
            if (cls == 11)
                for (int k = 0; k < 4; ++k) offRefs[k] = off(("References.Long" + std::to_string(k + 1)).c_str());
        }
        for (const VarsDesc& d : kVars) {
            CallInfo& ci = calls[d.id];
            for (int cls = 1; cls < kClassCount; ++cls) {
                if (!(d.kinds & K(cls))) continue;
                for (const Param& p : ci.params) {
                    // Cannot be null, because the first pass added this parameter to the same
                    // class under the same mask.
                    const FieldDef* f = schemas[cls].find(p.name);
                    ci.bind[cls].push_back({f->offset, p.type.size, p.indexed});
                }
            }
        }
    }

    // Keeps the low bytes of v, so -1 and 4294967295 store the same four bytes. The default branch
    // is for L and H; the other types must not be passed here.
    static void put(std::uint8_t* d, const FType& t, long long v) {
        switch (t.t) {
            case FT::B: d[0] = static_cast<std::uint8_t>(v); break;
            case FT::W: { std::uint16_t w = static_cast<std::uint16_t>(v); std::memcpy(d, &w, 2); break; }
            default: { std::uint32_t l = static_cast<std::uint32_t>(v); std::memcpy(d, &l, 4); break; }
        }
    }
    // The field is cleared first, so the bytes after the text are zero and no rest of a longer
    // earlier value remains. Text beyond the capacity is cut.
    static void putString(std::uint8_t* d, const FType& t, const std::string& s) {
        std::memset(d, 0, t.size);
        std::size_t n = std::min<std::size_t>(s.size(), t.cap);
        d[0] = static_cast<std::uint8_t>(n);
        std::memcpy(d + 1, s.data(), n);
    }

    // Every field non-zero and different from the others of its class.
    static void makeDefaults(int cls, Schema& sc) {
        sc.defaults.assign(sc.bytes, 0);
        for (std::size_t p = 0; p < sc.fields.size(); ++p) {
            const FieldDef& f = sc.fields[p];
            const int n = static_cast<int>(p) + 1;
            // Without a dot rfind gives npos, and npos + 1 wraps to 0, so the whole name is used.
            // "Layers.Name" gives "Name".
            const std::string leaf = f.name.substr(f.name.rfind('.') + 1);
            // A plain field runs once with i = 0. Array slots below lo are skipped and stay zero;
            // the JSON shows them as null.
            for (int i = f.array ? f.lo : 0; i <= (f.array ? f.hi : 0); ++i) {
                std::uint8_t* d = sc.defaults.data() + f.offset + (f.array ? f.type.size * i : 0);
                switch (f.type.t) {
                    // The remainder plus 1 stays within 1..255, so a byte is never 0. For an array
                    // that is the second field, entry 5 gives (26 + 5) % 255 + 1 = 32; a plain
                    // seventh field gives 7.
                    case FT::B: put(d, f.type, f.array ? (n * 13 + i) % 255 + 1 : (n - 1) % 255 + 1); break;
                    case FT::W: put(d, f.type, 1000 + n + i); break;
                    case FT::L:
                        // The value tells where it came from: the plain field 7 of class 2 holds
                        // 102007, and entry 4 of an array at position 7 holds 1007004.
                        put(d, f.type, f.array ? 1000000LL + n * 1000 + i : 100000LL + cls * 1000 + n);
                        break;
                    case FT::H: break;  // handles: none by default
                    case FT::R8: {
                        // Quarters and 128ths are exact in binary, so the value passes through
                        // JSON unchanged: entry 64 of field 3 is 3.25 + 0.5 = 3.75.
                        double v = n + 0.25 + (f.array ? i / 128.0 : 0.0);
                        std::memcpy(d, &v, 8);
                        break;
                    }
                    // Entry 5 of a Name array starts as "Name5", cut to the field's capacity, so a
                    // value taken from the wrong index shows in the text.
                    case FT::S: putString(d, f.type, leaf + (f.array ? std::to_string(i) : "")); break;
                    case FT::K:
                        for (std::uint32_t j = 0; j < f.type.size; ++j)
                            d[j] = static_cast<std::uint8_t>((n * 31 + i + j) % 255 + 1);
                        break;
                }
            }
        }
        // Replaces a computed default after the loop. A class without the field is left as it is.
        // The index is not checked here, so callers stay within the array's bounds.
        auto set = [&](const char* name, int i, long long v) {
            if (FieldDef* f = sc.find(name)) put(sc.defaults.data() + f->offset + f->type.size * i, f->type, v);
        };
        auto setS = [&](const char* name, int i, const std::string& v) {
            if (FieldDef* f = sc.find(name)) putString(sc.defaults.data() + f->offset + f->type.size * i, f->type, v);
        };
        // From here on the values are fixed, so they do not change when rows are added to the
        // table and a field's position moves.
        if (cls == 2) set("StackMode", 0, 1);
        if (cls == 5) set("Mirrored", 0, 1);
        if (cls == 11) {
            set("ReferenceCount", 0, 2);
            // All 200 references get values although the count starts at 2, so raising
            // ReferenceCount uncovers distinct data. Value 2 of reference 3 is 500000 + 30 + 2 =
            // 500032.
            for (int i = 0; i < 200; ++i)
                for (int k = 1; k <= 4; ++k)
                    set(("References.Long" + std::to_string(k)).c_str(), i, 500000 + i * 10 + k);
        }
        if (cls == kBoardClass) {
            // Prev and next links form a stack of two layers: the next of layer 1 is 32, the
            // previous of layer 32 is 1, and the other links are 0. A walk from layer 1 thus ends
            // after 32.
            for (int l = 1; l <= 82; ++l) {
                setS("Layers.Name", l, "HostLayer" + std::to_string(l));
                setS("Layers.Dielectric.Material", l, "Material" + std::to_string(l));
                // Net names exist for 39..54 only, the same span as RPlane.
                if (l >= 39 && l <= 54) setS("Layers.NetName", l, "HostNet" + std::to_string(l));
                set("Layers.PrevLayer", l, l == 32 ? 1 : 0);
                set("Layers.NextLayer", l, l == 1 ? 32 : 0);
            }
        }
    }
};

// The tables are built on first use and are constant afterwards, so offsets and bindings stay
// valid for the life of the process, also across Tamsek_Reset.
const Tables& tables() {
    static const Tables t;
    return t;
}

// ---- Document state -------------------------------------------------------------------

constexpr std::uint32_t kFirstHandle = 0x1000;
// Limits memory when a test goes badly wrong; violations past this number are only counted.
constexpr std::size_t kMaxViolations = 10000;

// One object or board. Its fields live as raw bytes in data, laid out by the schema of its class;
// the things of varying length are kept beside them.
struct Entity {
    std::uint8_t cls = 0;
    std::uint8_t idByte = 0;
    // History of an object the plug-in created with PcbApi_CreateObject.
    bool created = false;
    // Set by exchange without regard to which field was touched. A write to a created object needs
    // read, and adding it to a container needs written.
    bool read = false;
    bool written = false;
    bool unreadWriteOk = false;  // a component's own text, created before its first write
    std::vector<std::uint8_t> data;
    // Handles in the order of adding. Container 0 can appear here when a handle 0 was accepted.
    std::vector<std::uint32_t> containers;
    std::vector<std::string> members;                  // classes
    std::vector<std::array<std::uint8_t, 4>> pairs;     // boards: Layer1, Layer2, HostByte1, HostByte2
    std::int32_t pairCountResult = 0;                   // boards
    std::string boardName;                              // boards
};

// A record of fixed size, so that long logs stay compact. The text of a string argument is kept in
// logStrings under the index str, which means something only when strPos is not -1.
struct LogRec {
    std::uint16_t id;
    std::int8_t strPos;
    std::uint8_t nargs;
    std::uint8_t unsignedMask;  // args to print as unsigned 32-bit values
    std::int32_t result;
    std::int32_t args[4];
    std::uint32_t str;
};

// Everything the control interface can change apart from timing. Entities are only appended, and a
// handle is the position plus 0x1000, so handles stay valid and are not reused until the next
// reset.
struct State {
    std::vector<Entity> entities;
    std::uint32_t objectsCreated = 0;
    bool componentTexts = false;
    // Handle 0 is accepted only where it was handed on: the objects in progress that
    // got 0 from PcbApi_CreateObject (by kind), a component that got 0 as the
    // container of its members, and a board lookup that gave 0 as the board.
    std::uint32_t zeroKinds = 0;
    bool zeroContainer = false;
    bool zeroBoardHandedOut = false;
    // From a component's creation to the first creation after a write: the window
    // in which its designator and comment texts are made and written without a read.
    bool componentWindow = false;
    bool windowWritten = false;
    // Turning this off drops only the log records; counts, violations and the effects of the calls
    // go on as before.
    bool logging = true;
    std::vector<LogRec> log;
    std::vector<std::string> logStrings;
    std::array<std::uint32_t, E_Count> counts{};
    std::vector<std::string> violations;
    std::size_t violationsDropped = 0;
    // Fails each call of the entry until cleared, and takes precedence over failAt, whose counter
    // stands still meanwhile.
    std::array<bool, E_Count> failOn{};
    std::array<std::int32_t, E_Count> failResult{};
    std::array<std::uint32_t, E_Count> failAt{};  // fail only this call (1 = the next); 0: none
    std::array<std::uint32_t, E_Count> failAtSeen{};
    std::array<std::int32_t, E_Count> failAtResult{};
    bool progressStarted = false;
    bool progressRunning = false;  // between Percent_Init and Percent_Finish
    std::string caption;
    std::int32_t total = 0;
    int updates = 0;
    int finished = 0;
    TamsekUpdateHook hook = nullptr;
};

// Reset assigns a new value to this same object, so a State reference held by a caller stays
// usable; pointers to entities do not.
State& S() {
    static State s;
    return s;
}

// The pointer goes into a vector, so creating any entity may invalidate it. Handle 0x1005 is
// element 5; testing the lower bound first keeps the subtraction from wrapping for small numbers.
Entity* entity(std::uint32_t h) {
    State& s = S();
    if (h < kFirstHandle || h - kFirstHandle >= s.entities.size()) return nullptr;
    return &s.entities[h - kFirstHandle];
}
std::uint32_t handleOf(std::size_t index) { return kFirstHandle + static_cast<std::uint32_t>(index); }

// The length byte is limited to the capacity, so a length of 30 in a field of 20 yields 20
// characters instead of running into the next field.
std::string bytesOf(const std::uint8_t* counted, std::uint32_t cap) {
    std::uint32_t n = counted[0] <= cap ? counted[0] : cap;
    return std::string(reinterpret_cast<const char*>(counted + 1), n);
}

// An offset of -1 means that the class has no such field, and the call then does nothing.
void setHandleField(Entity& e, int off, std::uint32_t v) {
    if (off >= 0) std::memcpy(e.data.data() + off, &v, 4);
}

// Objects, but not boards, are numbered to vary the id byte: every second one gets the high bit.
// The first object, if a pad, has 0x02 and a second pad has 0x82, so a caller that does not mask
// the bit is exposed.
std::uint32_t newEntity(int cls) {
    State& s = S();
    const Tables& t = tables();
    Entity e;
    e.cls = static_cast<std::uint8_t>(cls);
    e.data = t.schemas[cls].defaults;
    // Classes and boards start with contents, so that code which reads or clears them has
    // something to work on.
    if (cls == 13) e.members = {"Member1", "Member2"};
    if (cls == kBoardClass) e.pairs = {{{32, 1, 21, 22}}, {{1, 32, 23, 24}}};
    else e.idByte = static_cast<std::uint8_t>(cls | (++s.objectsCreated % 2 == 0 ? 0x80 : 0));
    s.entities.push_back(std::move(e));
    return handleOf(s.entities.size() - 1);
}

std::uint32_t newObject(int kind) {
    std::uint32_t h = newEntity(kind);
    if (kind == 9 && S().componentTexts) {
        // The texts are created after their component and take the next two handles: component
        // 0x1004 gets name 0x1005 and comment 0x1006.
        std::uint32_t name = newEntity(5);
        std::uint32_t comment = newEntity(5);
        // Looked up only now, since the two creations above may have moved the entities in memory.
        Entity& c = *entity(h);
        setHandleField(c, tables().offNameText[9], name);
        setHandleField(c, tables().offCommentText[9], comment);
    }
    return h;
}

// ---- Timing ------------------------------------------------------------------------------
// Off by default. When on, every entry call adds its wall-clock time to its entry's total;
// a call made from inside another one (through the update hook) counts for the outer one.
// The clock is the processor's time-stamp counter: a read costs a few nanoseconds, where
// QueryPerformanceCounter costs about a hundred under wine, more than the cheapest entry
// calls themselves. Its rate is measured once against QueryPerformanceCounter.

struct Timing {
    bool on = false;
    // Number of timed calls currently open. Only the step from 0 to 1 starts the clock and only
    // the step back to 0 adds the time.
    int depth = 0;
    std::int64_t total = 0;
    std::array<std::int64_t, E_Count> ticks{};
    std::array<std::uint32_t, E_Count> calls{};
};

Timing& T() {
    static Timing t;
    return t;
}

std::int64_t ticksNow() { return static_cast<std::int64_t>(__rdtsc()); }

// A performance-counter reading and the counter between two reads around it; of a few
// tries, the one with the closest pair, so that a preemption cannot come between them.
void clockPair(std::int64_t& counter, std::int64_t& qpc) {
    std::int64_t best = -1;
    for (int i = 0; i < 5; ++i) {
        LARGE_INTEGER q;
        const std::int64_t a = ticksNow();
        QueryPerformanceCounter(&q);
        const std::int64_t b = ticksNow();
        // The tighter the two reads lie around the counter reading, the smaller the error of
        // pairing them, so the narrowest of the five tries is kept.
        if (best < 0 || b - a < best) {
            best = b - a;
            // The midpoint stands for the moment of the reading: reads of 1000 and 1400 give 1200.
            counter = a + (b - a) / 2;
            qpc = q.QuadPart;
        }
    }
}

double secondsPerTick() {
    // Measured once, on first use, which costs at least the 20 ms sleep. If the clocks give no
    // usable rate the result is 0 and all times come out as 0.
    static const double s = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        std::int64_t c0 = 0, q0 = 0, c1 = 0, q1 = 0;
        clockPair(c0, q0);
        Sleep(20);
        clockPair(c1, q1);
        // Elapsed seconds divided by elapsed ticks: 200000 counts at 10 MHz are 0.02 s, and over
        // 60000000 ticks that makes about 3.3e-10 s per tick.
        return f.QuadPart > 0 && c1 > c0 ? static_cast<double>(q1 - q0) / static_cast<double>(f.QuadPart) /
                                               static_cast<double>(c1 - c0)
                                         : 0.0;
    }();
    return s;
}

double ticksToSeconds(std::int64_t ticks) { return static_cast<double>(ticks) * secondsPerTick(); }

// Times the scope it lives in. The export macros create it before the call's work starts, so its
// destructor runs after the result has been computed.
class EntryTimer {
public:
    explicit EntryTimer(EntryId id) : id_(id) {
        Timing& t = T();
        if (!t.on) return;
        // Remembers that this timer raised the depth. If timing is switched on or off during the
        // call, the destructor still undoes exactly what the constructor did.
        counted_ = true;
        if (t.depth++ == 0) start_ = ticksNow();
    }
    ~EntryTimer() {
        if (!counted_) return;
        Timing& t = T();
        if (--t.depth != 0) return;
        // The same span goes to the total and to one entry, so the entry times add up to the
        // total. Calls nested inside it leave no trace in either.
        const std::int64_t d = ticksNow() - start_;
        t.total += d;
        t.ticks[id_] += d;
        ++t.calls[id_];
    }
    EntryTimer(const EntryTimer&) = delete;
    EntryTimer& operator=(const EntryTimer&) = delete;

private:
    EntryId id_;
    bool counted_ = false;
    std::int64_t start_ = 0;
};

// ---- Call recording ----------------------------------------------------------------------

struct Call {
    EntryId id;
    bool bad = false;
    bool failNow = false;
    std::int32_t failResult = 0;
    std::uint8_t nargs = 0;
    std::int8_t strPos = -1;
    std::uint8_t unsignedMask = 0;
    std::int32_t args[4] = {};
    std::string str;

    // Counting and the choice of a simulated failure happen here, before arguments are checked, so
    // refused calls count too. With failAt at 3 the counter runs 1, 2, 3 and only the third call
    // fails; later ones no longer match.
    explicit Call(EntryId i) : id(i) {
        State& s = S();
        ++s.counts[i];
        if (s.failOn[i]) {
            failNow = true;
            failResult = s.failResult[i];
        } else if (s.failAt[i] && ++s.failAtSeen[i] == s.failAt[i]) {
            failNow = true;
            failResult = s.failAtResult[i];
        }
    }
    // Every by-value argument is a signed or an unsigned 32-bit value.
    void arg(std::int64_t v) {
        // The log keeps four arguments and silently drops further ones; this is no violation.
        if (nargs >= 4) return;
        // A value this large can only come from an unsigned argument. 0xFFFFFFF0 is stored as -16,
        // and the mask bit makes the log print it as 4294967280.
        if (v > 0x7FFFFFFF) unsignedMask = static_cast<std::uint8_t>(unsignedMask | (1u << nargs));
        args[nargs++] = static_cast<std::int32_t>(v);
    }
    // Reserves the argument's place with 0 and copies the text at once, because the buffer belongs
    // to the caller. There is room for one string per call; a null address is logged as an empty
    // string.
    void sarg(const std::uint8_t* counted) {
        if (nargs >= 4) return;
        strPos = static_cast<std::int8_t>(nargs);
        args[nargs++] = 0;
        if (counted && S().logging) str = bytesOf(counted, 255);
    }
    __attribute__((format(printf, 2, 3))) void violation(const char* fmt, ...) {
        // Set before the limit is tested, so a call is refused even when its message is no longer
        // stored.
        bad = true;
        State& s = S();
        if (s.violations.size() >= kMaxViolations) {
            ++s.violationsDropped;
            return;
        }
        // Longer messages are cut to 399 characters.
        char buf[400];
        va_list ap;
        va_start(ap, fmt);
        std::vsnprintf(buf, sizeof buf, fmt, ap);
        va_end(ap);
        s.violations.push_back(std::string(kEntryNames[id]) + ": " + buf);
    }
    // Entry points test this before bad, so the configured result wins over the 1 that a violation
    // returns. Violations found up to then stay recorded.
    bool failing() const { return failNow; }
    std::int32_t failure() const { return failResult; }
    // Ends a call. The logged value can differ from the returned one where part of the result is
    // meaningless. The string is moved out, so this may run only once for a Call.
    std::int32_t done(std::int32_t result, std::int32_t logged) {
        State& s = S();
        if (s.logging) {
            LogRec r{static_cast<std::uint16_t>(id), strPos, nargs, unsignedMask, logged, {args[0], args[1], args[2], args[3]}, 0};
            if (strPos >= 0) {
                r.str = static_cast<std::uint32_t>(s.logStrings.size());
                s.logStrings.push_back(std::move(str));
            }
            s.log.push_back(r);
        }
        return result;
    }
    std::int32_t done(std::int32_t result) { return done(result, result); }
};

// Resolves a handle against the kinds a call accepts. Returns null when the handle is
// refused (violation recorded) or is an accepted 0 (zeroOk set).
Entity* resolve(Call& c, std::uint32_t h, std::uint32_t kinds, bool& zeroOk, const char* what = "handle") {
    // After a null result the caller looks at zeroOk or c.bad to tell an accepted 0 from a refused
    // handle; most then skip the data transfer and report success.
    zeroOk = false;
    State& s = S();
    if (h == 0) {
        // A mask with both a board and a component marks a call that takes either as a container,
        // so a 0 from either source is accepted. Other calls look only at the source that fits
        // their mask.
        const bool container = (kinds & KBoard) && (kinds & KComponent);
        if (container) zeroOk = s.zeroBoardHandedOut || s.zeroContainer;
        else if (kinds & KBoard) zeroOk = s.zeroBoardHandedOut;
        else zeroOk = (kinds & s.zeroKinds) != 0;
        if (!zeroOk) c.violation("%s 0 was not handed out for this call", what);
        return nullptr;
    }
    Entity* e = entity(h);
    if (!e) {
        c.violation("unknown %s %u", what, h);
        return nullptr;
    }
    // A live handle of the wrong class is reported with both names, such as "handle 4097 is a Pad,
    // not Net".
    if (!(kinds & K(e->cls))) {
        c.violation("%s %u is a %s, not %s", what, h, kindName(e->cls), describeKinds(kinds).c_str());
        return nullptr;
    }
    return e;
}

bool checkMode(Call& c, std::uint8_t mode, std::uint8_t modes) {
    // The mask has eight bits, so larger modes are refused before shifting. With modes 0x3, mode 1
    // gives 0x3 >> 1 = 1 and passes; mode 2 gives 0 and does not.
    if (mode < 8 && ((modes >> mode) & 1)) return true;
    c.violation("mode %u not accepted", mode);
    return false;
}

template <typename T>
bool checkPtr(Call& c, T* p, const char* name) {
    if (p) return true;
    c.violation("null address for %s", name);
    return false;
}

// Limits the stored count to 0..200, the number of slots in the reference arrays, so a count set
// by a test or written by the plug-in cannot lead past them. Classes without a count give 0.
std::int32_t referenceLimit(const Entity& e) {
    std::int32_t n = 0;
    int off = tables().offRefCount[e.cls];
    if (off >= 0) std::memcpy(&n, e.data.data() + off, 4);
    return n < 0 ? 0 : (n > 200 ? 200 : n);
}

// The order of calls on the objects the plug-in creates: read right after creation,
// written once the fields are set, then added.
void noteExchange(Entity* e, bool write) {
    State& s = S();
    // Any write in the window counts, also one to an accepted handle 0, which has no entity. The
    // window itself stays open until the next creation, when noteCreate looks at this flag.
    if (write && s.componentWindow) s.windowWritten = true;
    if (!e) return;
    if (write) e->written = true;
    else e->read = true;
}

// A new object ends the objects in progress before it, unless it is one of the
// texts that a component in progress makes before its first write.
void noteCreate(std::uint8_t kind, std::uint32_t handle) {
    State& s = S();
    // Trace: creating kind 9 opens the window; kind 5 twice makes its texts, which may be written
    // unread; a write follows; creating kind 4 then closes the window.
    if (s.componentWindow && s.windowWritten) s.componentWindow = false;
    const bool componentText = s.componentWindow && kind == 5;
    // For a component's texts the mask is kept, so a component that itself got handle 0 can still
    // be used after its texts are created.
    if (!componentText) s.zeroKinds = 0;
    if (kind == 9) {
        s.componentWindow = true;
        s.windowWritten = false;
        s.zeroContainer = handle == 0;
    }
    // Remembers the kind, so that later calls on 0 are accepted if they take that kind. There is
    // no entity to mark in this case.
    if (handle == 0) {
        if (isObjectKind(kind)) s.zeroKinds |= K(kind);
        return;
    }
    // The handle comes straight from newObject and so exists. Texts that newObject adds by itself
    // do not pass here and are not subject to the order checks.
    Entity& e = *entity(handle);
    e.created = true;
    e.unreadWriteOk = componentText;
}

// ---- Generic exchange ----------------------------------------------------------------

std::int32_t exchange(EntryId id, std::uint32_t modeArg, std::uint32_t handle, std::uint32_t indexArg,
                      void* const* vars, int n) {
    const CallInfo& ci = tables().calls[id];
    const VarsDesc& d = *ci.desc;
    Call c(id);
    // Byte arguments arrive in 32-bit slots, and only the low byte is used, whatever the upper
    // bits hold.
    const std::uint8_t mode = static_cast<std::uint8_t>(modeArg);
    std::int32_t index = 0;
    // Arguments are logged in the order in which the host takes them, so LayerB has its index
    // before the handle. Shapes with a byte index drop the upper bits: 0x105 becomes 5. Shapes
    // without an index leave it at 0.
    switch (d.shape) {
        case Shape::Obj:
        case Shape::Board: c.arg(mode); c.arg(handle); break;
        case Shape::ObjIdx:
        case Shape::BoardIdxL: index = static_cast<std::int32_t>(indexArg); c.arg(mode); c.arg(handle); c.arg(index); break;
        case Shape::BoardIdxB: index = static_cast<std::uint8_t>(indexArg); c.arg(mode); c.arg(handle); c.arg(index); break;
        case Shape::LayerB: index = static_cast<std::uint8_t>(indexArg); c.arg(mode); c.arg(index); c.arg(handle); break;
    }
    bool zeroOk = false;
    Entity* e = resolve(c, handle, d.kinds, zeroOk, d.kinds == KBoard ? "board" : "handle");
    // The class exchange writes with 2 and hands the same mode to the bit-field calls.
    const bool classBitFields = (id == E_PcbApi_GetObjectBitField2 || id == E_PcbApi_GetObjectBitField3) &&
                                e && e->cls == 13;
    // For these two calls on a class object, mode 2 is accepted in addition and is treated as a
    // write like mode 0.
    checkMode(c, mode, classBitFields ? M012 : d.modes);
    // With a reference count of 2, index 1 passes and index 2 is refused, although the array has
    // room for it. Without an entity only the fixed range applies.
    if (d.range != Range::RNone) {
        bool ok = inRange(d.range, index);
        if (ok && d.range == Range::RRefs && e) ok = index < referenceLimit(*e);
        if (!ok) c.violation("index %d out of range %s", static_cast<int>(index), rangeText(d.range));
    }
    // The checks go on after a violation, so one call can report several. The flag keeps the
    // length test below from reading through a null address.
    bool ptrsOk = true;
    for (int i = 0; i < n; ++i)
        if (!vars[i]) {
            c.violation("null address for %s", ci.params[i].name.c_str());
            ptrsOk = false;
        }
    if (mode != 1 && ptrsOk)
        for (int i = 0; i < n; ++i) {
            const Param& p = ci.params[i];
            if (p.type.t != FT::S) continue;
            // When writing, the caller's length byte is tested before anything is copied, so a
            // string that claims to be longer than its field leaves the object unchanged.
            const std::uint8_t len = *static_cast<const std::uint8_t*>(vars[i]);
            if (len > p.type.cap) c.violation("%s length %u exceeds capacity %u", p.name.c_str(), len, p.type.cap);
        }
    const bool write = mode != 1;
    // Applies only to objects made through PcbApi_CreateObject; those that a test sets up have
    // created unset. A text made in its component's window is exempt.
    if (e && e->created && write && !e->read && !e->unreadWriteOk)
        c.violation("%s %u written before it was read", kindName(e->cls), handle);
    // A refused call does not count as the object's read or write. A simulated failure does, since
    // it is returned only afterwards.
    if (!c.bad) noteExchange(e, write);
    if (c.failing()) return c.done(c.failure());
    if (c.bad) return c.done(1);
    if (!e) return c.done(0);  // accepted handle 0: nothing to exchange
    // Bindings are chosen by the object's own class, because the same field may lie at different
    // offsets in a pad and a via.
    const std::vector<Binding>& b = ci.bind[e->cls];
    std::uint8_t* base = e->data.data();
    for (int i = 0; i < n; ++i) {
        // A field at offset 100 with entries of 4 bytes has entry 5 at 120. Fields without the @
        // mark ignore the index.
        std::uint8_t* p = base + b[i].offset + (b[i].indexed ? b[i].size * static_cast<std::uint32_t>(index) : 0);
        // Fields are copied whole, so a string moves with its length byte and the bytes behind its
        // text, and the caller's buffer must hold the full capacity plus one.
        if (mode == 1) std::memcpy(vars[i], p, b[i].size);
        else std::memcpy(p, vars[i], b[i].size);
    }
    return c.done(0);
}

// Entries that are only bound still count, appear in the log without arguments and can be made to
// fail.
std::int32_t stubCall(EntryId id) {
    Call c(id);
    return c.done(c.failing() ? c.failure() : 0);
}

// ---- Hand-written entry points ---------------------------------------------------------

std::int32_t impl_PcbApi_GetObjectIdFromObjectHandle(std::uint32_t handle) {
    Call c(E_PcbApi_GetObjectIdFromObjectHandle);
    c.arg(handle);
    bool zeroOk;
    Entity* e = resolve(c, handle, KAllObjects, zeroOk);
    std::uint32_t r = 0;
    if (c.failing()) r = static_cast<std::uint32_t>(c.failure());
    else if (e) r = 0xA5A5A500u | e->idByte;  // only the low byte counts
    // The upper bytes are filler, so the log keeps only the byte that matters. After a violation
    // or for an accepted 0 the result is 0.
    return c.done(static_cast<std::int32_t>(r), static_cast<std::int32_t>(r & 0xFF));
}

std::int32_t impl_PcbApi_CreateObject(std::uint32_t kindArg) {
    Call c(E_PcbApi_CreateObject);
    const std::uint8_t kind = static_cast<std::uint8_t>(kindArg);
    c.arg(kind);
    if (!c.failing() && !isObjectKind(kind)) c.violation("unknown object kind %u", kind);
    // A simulated failure shows as handle 0, whatever result was configured for it, and an unknown
    // kind gives 0 as well.
    const std::uint32_t h = c.failing() || c.bad ? 0 : newObject(kind);
    // Must run for a 0 too, since this is what allows the following calls on that 0.
    noteCreate(kind, h);
    return c.done(static_cast<std::int32_t>(h));
}

// Updates and the end belong to a bar that Percent_Init started and Percent_Finish
// has not ended.
void checkProgressRunning(Call& c) {
    // Tells the two cases apart: progressStarted stays set after the end, so a late update is
    // reported differently from one that had no start at all.
    const State& s = S();
    if (s.progressRunning) return;
    if (s.progressStarted) c.violation("after Percent_Finish, without a new Percent_Init");
    else c.violation("without Percent_Init");
}

std::int32_t impl_PcbApi_Percent_Init(const std::uint8_t* text, std::int32_t total) {
    Call c(E_PcbApi_Percent_Init);
    c.sarg(text);
    c.arg(total);
    checkPtr(c, text, "the caption");
    if (c.failing()) return c.done(c.failure());
    if (c.bad) return c.done(1);
    State& s = S();
    // Reached only without violation or failure, so a refused start leaves the previous bar's data
    // in place. A start while a bar is running is accepted and begins the counts anew.
    s.progressStarted = true;
    s.progressRunning = true;
    s.caption = bytesOf(text, 255);
    s.total = total;
    s.updates = 0;
    s.finished = 0;
    return c.done(0);
}

std::int32_t impl_PcbApi_Percent_Update() {
    Call c(E_PcbApi_Percent_Update);
    checkProgressRunning(c);
    if (c.failing()) return c.done(c.failure());
    if (c.bad) return c.done(1);
    State& s = S();
    // Copied before the hook runs, because the hook may call back into this library and change the
    // state.
    int so_far = ++s.updates;
    // The record is written before the hook, so calls made from inside it come later in the log
    // than the update that caused them.
    std::int32_t r = c.done(0);
    if (s.hook) s.hook(so_far);
    return r;
}

std::int32_t impl_PcbApi_Percent_Finish() {
    Call c(E_PcbApi_Percent_Finish);
    checkProgressRunning(c);
    if (c.failing()) return c.done(c.failure());
    if (c.bad) return c.done(1);
    // Since a start clears this count and a finish needs a running bar, it is 0 or 1 for the
    // current bar.
    ++S().finished;
    S().progressRunning = false;
    return c.done(0);
}

std::int32_t impl_PcbApi_GetBoardHandleFromFullFileName(const std::uint8_t* fileName) {
    Call c(E_PcbApi_GetBoardHandleFromFullFileName);
    c.sarg(fileName);
    checkPtr(c, fileName, "the file name");
    State& s = S();
    std::int32_t r = 0;
    if (c.failing()) r = c.failure();
    else if (!c.bad) {
        std::string name = bytesOf(fileName, 255);
        // Names are compared byte for byte, including case, with the name given to
        // Tamsek_OpenBoard.
        for (std::size_t i = 0; i < s.entities.size(); ++i)
            if (s.entities[i].cls == kBoardClass && s.entities[i].boardName == name) {
                r = static_cast<std::int32_t>(handleOf(i));
                break;
            }
    }
    // A lookup that gives 0, for whatever reason, makes board 0 acceptable in later calls; the
    // next successful lookup withdraws that.
    s.zeroBoardHandedOut = r == 0;
    return c.done(r);
}

std::int32_t impl_PcbApi_QueryBoardLayerPairsCount(std::uint32_t board, std::int32_t* count) {
    Call c(E_PcbApi_QueryBoardLayerPairsCount);
    c.arg(board);
    bool zeroOk;
    Entity* e = resolve(c, board, KBoard, zeroOk, "board");
    checkPtr(c, count, "Count");
    if (c.failing()) return c.done(c.failure());
    // Unlike most calls, an accepted board 0 is answered with 1 here, and the caller's count is
    // left untouched.
    if (c.bad || !e) return c.done(1);
    *count = static_cast<std::int32_t>(e->pairs.size());
    // The returned value is independent of the count just stored. It starts at 0, and a test can
    // set it through PairCountResult.
    return c.done(e->pairCountResult);
}

std::int32_t impl_PcbApi_QueryBoardLayerPairAt(std::uint32_t modeArg, std::uint32_t board, std::int32_t index,
                                               std::uint8_t* layer1, std::uint8_t* layer2,
                                               std::uint8_t* hostByte1, std::uint8_t* hostByte2) {
    Call c(E_PcbApi_QueryBoardLayerPairAt);
    const std::uint8_t mode = static_cast<std::uint8_t>(modeArg);
    c.arg(mode);
    c.arg(board);
    c.arg(index);
    checkMode(c, mode, M01);
    bool zeroOk;
    Entity* e = resolve(c, board, KBoard, zeroOk, "board");
    // With two pairs the indexes 0 and 1 are valid. The sign is tested first, so a negative number
    // is not turned into a huge unsigned one.
    if (e && (index < 0 || static_cast<std::size_t>(index) >= e->pairs.size()))
        c.violation("pair index %d out of range 0..%d", static_cast<int>(index), static_cast<int>(e->pairs.size()) - 1);
    std::uint8_t* v[4] = {layer1, layer2, hostByte1, hostByte2};
    static const char* const names[4] = {"Layer1", "Layer2", "HostByte1", "HostByte2"};
    for (int i = 0; i < 4; ++i) checkPtr(c, v[i], names[i]);
    if (c.failing()) return c.done(c.failure());
    if (c.bad) return c.done(1);
    if (!e) return c.done(0);
    auto& pair = e->pairs[static_cast<std::size_t>(index)];
    for (int i = 0; i < 4; ++i) {
        // Mode 1 copies to the caller and mode 0 stores, as in exchange; checkMode has refused the
        // rest above.
        if (mode == 1) *v[i] = pair[i];
        else pair[i] = *v[i];
    }
    return c.done(0);
}

// Layer 5 is 20 bytes after the start of the array. The address need not be aligned for an int, so
// callers hand it to memcpy and do not read through it.
std::int32_t* layerSlot(Entity& e, int off, int layer) {
    return reinterpret_cast<std::int32_t*>(e.data.data() + off + 4 * layer);
}

// Per-layer pad calls: layer 0..82, no mode.
Entity* padLayerCall(Call& c, std::uint32_t handle, std::uint32_t layerArg, std::uint32_t kinds, int& layer) {
    // A layer that is out of range is recorded but still returned, together with the entity. The
    // callers must test c.bad before they use the layer as an offset.
    layer = static_cast<std::uint8_t>(layerArg);
    c.arg(handle);
    c.arg(layer);
    bool zeroOk;
    Entity* e = resolve(c, handle, kinds, zeroOk);
    if (layer > 82) c.violation("layer %d out of range 0..82", layer);
    return e;
}

std::int32_t impl_PcbApi_QueryPadOrViaShapeOnLayer(std::uint32_t handle, std::uint32_t layerArg, std::uint8_t* shape) {
    Call c(E_PcbApi_QueryPadOrViaShapeOnLayer);
    int layer;
    Entity* e = padLayerCall(c, handle, layerArg, KPad | KVia, layer);
    checkPtr(c, shape, "Shape");
    if (c.failing()) return c.done(c.failure());
    if (c.bad) return c.done(1);
    // Shapes take one byte per layer, so the layer number is the distance from the start of the
    // array.
    if (e) *shape = e->data[static_cast<std::size_t>(tables().offShape[e->cls] + layer)];
    return c.done(0);
}

std::int32_t impl_PcbApi_QueryPadOrViaSizeOnLayer(std::uint32_t handle, std::uint32_t layerArg, std::int32_t* xSize,
                                                  std::int32_t* ySize) {
    Call c(E_PcbApi_QueryPadOrViaSizeOnLayer);
    int layer;
    Entity* e = padLayerCall(c, handle, layerArg, KPad | KVia, layer);
    checkPtr(c, xSize, "XSize");
    checkPtr(c, ySize, "YSize");
    if (c.failing()) return c.done(c.failure());
    if (c.bad) return c.done(1);
    if (e) {
        std::memcpy(xSize, layerSlot(*e, tables().offXSize[e->cls], layer), 4);
        std::memcpy(ySize, layerSlot(*e, tables().offYSize[e->cls], layer), 4);
    }
    return c.done(0);
}

std::int32_t impl_PcbApi_SetPadShapeOnLayer(std::uint32_t handle, std::uint32_t layerArg, std::uint32_t shapeArg) {
    Call c(E_PcbApi_SetPadShapeOnLayer);
    int layer;
    // Only pads can be set; the stored tables of vias can be read through the query calls.
    Entity* e = padLayerCall(c, handle, layerArg, KPad, layer);
    const std::uint8_t shape = static_cast<std::uint8_t>(shapeArg);
    c.arg(shape);
    if (c.failing()) return c.done(c.failure());
    if (c.bad) return c.done(1);
    // This does not pass through noteExchange, so setting a shape or a size leaves the object
    // unwritten in the sense of AddObjectToContainer.
    if (e) e->data[static_cast<std::size_t>(tables().offShape[e->cls] + layer)] = shape;
    return c.done(0);
}

std::int32_t impl_PcbApi_SetPadSizeOnLayer(std::uint32_t handle, std::uint32_t layerArg, std::int32_t xSize,
                                           std::int32_t ySize) {
    Call c(E_PcbApi_SetPadSizeOnLayer);
    int layer;
    Entity* e = padLayerCall(c, handle, layerArg, KPad, layer);
    c.arg(xSize);
    c.arg(ySize);
    if (c.failing()) return c.done(c.failure());
    if (c.bad) return c.done(1);
    if (e) {
        // Both values are replaced together, after all checks, so a refused call changes neither.
        std::memcpy(layerSlot(*e, tables().offXSize[e->cls], layer), &xSize, 4);
        std::memcpy(layerSlot(*e, tables().offYSize[e->cls], layer), &ySize, 4);
    }
    return c.done(0);
}

std::int32_t impl_PcbApi_References_Count(std::uint32_t handle, std::int32_t* count) {
    Call c(E_PcbApi_References_Count);
    c.arg(handle);
    bool zeroOk;
    Entity* e = resolve(c, handle, KDimension, zeroOk);
    checkPtr(c, count, "Count");
    if (c.failing()) return c.done(c.failure());
    if (c.bad) return c.done(1);
    // Gives the stored number as it is, without the limit of 200 that referenceLimit applies to
    // the index checks and the JSON.
    if (e) std::memcpy(count, e->data.data() + tables().offRefCount[e->cls], 4);
    return c.done(0);
}

std::int32_t impl_PcbApi_AddMemberToClass(std::uint32_t handle, const std::uint8_t* memberName) {
    Call c(E_PcbApi_AddMemberToClass);
    c.arg(handle);
    c.sarg(memberName);
    bool zeroOk;
    Entity* e = resolve(c, handle, KClass, zeroOk);
    checkPtr(c, memberName, "MemberName");
    if (c.failing()) return c.done(c.failure());
    if (c.bad) return c.done(1);
    // Names are kept in the order of adding, and repeated names are kept as well.
    if (e) e->members.push_back(bytesOf(memberName, 255));
    return c.done(0);
}

std::int32_t impl_PcbApi_GetMemberFromClassAt(std::uint32_t handle, std::int32_t index, std::uint8_t* memberName) {
    Call c(E_PcbApi_GetMemberFromClassAt);
    c.arg(handle);
    c.arg(index);
    bool zeroOk;
    Entity* e = resolve(c, handle, KClass, zeroOk);
    if (index < 0) c.violation("member index %d below 0", static_cast<int>(index));
    checkPtr(c, memberName, "MemberName");
    if (c.failing()) return c.done(c.failure());
    // An index past the end gives 1 without a violation, so a caller may walk up from 0 until the
    // call fails. A negative index has already set c.bad, and the cast is then not reached.
    if (c.bad || !e || static_cast<std::size_t>(index) >= e->members.size()) return c.done(1);
    std::uint8_t field[256] = {};
    const std::string& m = e->members[static_cast<std::size_t>(index)];
    field[0] = static_cast<std::uint8_t>(std::min<std::size_t>(m.size(), 255));
    std::memcpy(field + 1, m.data(), field[0]);
    // The full 256 bytes are written, with zeros after the name, so the caller needs a buffer of
    // that size even for a short name.
    std::memcpy(memberName, field, sizeof field);
    return c.done(0);
}

std::int32_t impl_PcbApi_RemoveAllMembersFromClass(std::uint32_t handle) {
    Call c(E_PcbApi_RemoveAllMembersFromClass);
    c.arg(handle);
    bool zeroOk;
    Entity* e = resolve(c, handle, KClass, zeroOk);
    if (c.failing()) return c.done(c.failure());
    if (c.bad) return c.done(1);
    if (e) e->members.clear();
    return c.done(0);
}

std::int32_t impl_PcbApi_AddObjectToContainer(std::uint32_t container, std::uint32_t object) {
    Call c(E_PcbApi_AddObjectToContainer);
    c.arg(container);
    c.arg(object);
    bool zeroOk;
    Entity* box = resolve(c, container, KBoard | KComponent, zeroOk, "container");
    // Separates an accepted container 0 from a refused handle; both leave box null.
    bool boxOk = box || zeroOk;
    Entity* obj = nullptr;
    // The object itself may not be 0, even where CreateObject handed that out; only the container
    // may.
    if (object == 0) c.violation("object handle 0");
    else {
        obj = entity(object);
        if (!obj) c.violation("unknown object %u", object);
        else if (obj->cls == kBoardClass) {
            c.violation("object %u is a Board", object);
            obj = nullptr;
        }
    }
    // Objects set up by a test have created unset and can be added at once.
    if (obj && obj->created && !obj->written)
        c.violation("%s %u added before it was written", kindName(obj->cls), object);
    // Handle 0 is compared like any other container, so adding twice to 0 is reported as well.
    // Different containers for one object are allowed.
    if (obj && boxOk && std::find(obj->containers.begin(), obj->containers.end(), container) != obj->containers.end())
        c.violation("%s %u added to container %u twice", kindName(obj->cls), object, container);
    // Members of a component that got handle 0 go to container 0 until a real one takes an object.
    if (box) S().zeroContainer = false;
    if (c.failing()) return c.done(c.failure());
    if (c.bad || !boxOk || !obj) return c.done(1);
    obj->containers.push_back(container);
    return c.done(0);
}

// A class without the field counts as 0.
std::int32_t fieldAt(const Entity& e, int off) {
    std::int32_t v = 0;
    if (off >= 0) std::memcpy(&v, e.data.data() + off, 4);
    return v;
}

std::int32_t impl_PcbApi_QueryObjectBoundingRectangle(std::uint32_t handle, std::int32_t* x1, std::int32_t* y1,
                                                      std::int32_t* x2, std::int32_t* y2) {
    Call c(E_PcbApi_QueryObjectBoundingRectangle);
    c.arg(handle);
    bool zeroOk;
    Entity* e = resolve(c, handle, KAllObjects, zeroOk);
    std::int32_t* v[4] = {x1, y1, x2, y2};
    static const char* const names[4] = {"X1", "Y1", "X2", "Y2"};
    for (int i = 0; i < 4; ++i) checkPtr(c, v[i], names[i]);
    if (c.failing()) return c.done(c.failure());
    if (c.bad) return c.done(1);
    if (e) {
        // A rectangle about the reference point with distinct offsets, so that a swapped
        // corner value shows.
        const std::uint32_t x = static_cast<std::uint32_t>(fieldAt(*e, tables().offX[e->cls]));
        // Unsigned arithmetic lets the corners wrap near the ends of the range, where signed
        // values would overflow. A point at 100, 200 gives 89, 178, 133, 244; a kind without X and
        // Y gives -11, -22, 33, 44.
        const std::uint32_t y = static_cast<std::uint32_t>(fieldAt(*e, tables().offY[e->cls]));
        *x1 = static_cast<std::int32_t>(x - 11u);
        *y1 = static_cast<std::int32_t>(y - 22u);
        *x2 = static_cast<std::int32_t>(x + 33u);
        *y2 = static_cast<std::int32_t>(y + 44u);
    }
    return c.done(0);
}

// Checks the handle and logs the call but changes nothing in the object.
std::int32_t objectAction(EntryId id, std::uint32_t handle) {
    Call c(id);
    c.arg(handle);
    bool zeroOk;
    resolve(c, handle, KAllObjects, zeroOk);
    if (c.failing()) return c.done(c.failure());
    return c.done(c.bad ? 1 : 0);
}
std::int32_t impl_PcbApi_QueryObjectImport_FromUser(std::uint32_t handle) {
    return objectAction(E_PcbApi_QueryObjectImport_FromUser, handle);
}
std::int32_t impl_PcbApi_QueryObjectGraphicallyInvalidate(std::uint32_t handle) {
    return objectAction(E_PcbApi_QueryObjectGraphicallyInvalidate, handle);
}

// ---- JSON ----------------------------------------------------------------------------------

bool utf8ToLatin1(const std::string& s, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < s.size(); ++i) {
        unsigned char ch = static_cast<unsigned char>(s[i]);
        if (ch < 0x80) out += static_cast<char>(ch);
        else if ((ch & 0xE0) == 0xC0 && i + 1 < s.size()) {
            // The bytes C3 A9 give (3 << 6) | 0x29 = 0xE9. The second byte is consumed here, so
            // the loop continues behind it.
            unsigned cp = ((ch & 0x1Fu) << 6) | (static_cast<unsigned char>(s[++i]) & 0x3Fu);
            // A character above U+00FF has no single byte in a counted string, and the whole text
            // is refused.
            if (cp > 0xFF) return false;
            out += static_cast<char>(cp);
        } else return false;
    }
    return true;
}

// JSON text is written straight into one malloc'd buffer: the state of a large import
// holds millions of values, too many for a document tree in a 32-bit process.
class Out {
public:
    // Text is added through put, whose results can be chained. Running out of memory is noted once
    // in failed_ and shows only at release, so the writers need no checks in between.
    Out() = default;
    Out(const Out&) = delete;
    Out& operator=(const Out&) = delete;
    ~Out() { std::free(p_); }

    Out& put(const char* s, std::size_t n) {
        // Room left is cap_ - n_, which cannot go below zero. If growing fails the text is
        // dropped, and failed_ keeps the incomplete result from being handed out.
        if (n > cap_ - n_ && !grow(n)) return *this;
        std::memcpy(p_ + n_, s, n);
        n_ += n;
        return *this;
    }
    Out& put(std::string_view s) { return put(s.data(), s.size()); }
    Out& put(char c) { return put(&c, 1); }
    Out& num(long long v) {
        // The longest value has 20 characters with its sign, so it fits with the terminating zero.
        char buf[24];
        int n = std::snprintf(buf, sizeof buf, "%lld", v);
        return put(buf, static_cast<std::size_t>(n));
    }
    // The JSON library writes a form that reads back to the same double, and null for infinities
    // and NaN.
    Out& real(double v) { return put(json(v).dump()); }
    // A counted string's bytes 0..255 as the characters U+0000..U+00FF.
    Out& str(std::string_view bytes) {
        static const char hex[] = "0123456789abcdef";
        put('"');
        for (unsigned char ch : bytes) {
            if (ch == '"' || ch == '\\') {
                char e[2] = {'\\', static_cast<char>(ch)};
                put(e, 2);
            } else if (ch < 0x20) {
                char e[6] = {'\\', 'u', '0', '0', hex[ch >> 4], hex[ch & 15]};
                put(e, 6);
            } else if (ch < 0x80) {
                put(static_cast<char>(ch));
            } else {
                // Two-byte UTF-8, the reverse of utf8ToLatin1: 0xE9 becomes C3 A9. Together they
                // let text read from the JSON be set again unchanged.
                char e[2] = {static_cast<char>(0xC0 | (ch >> 6)), static_cast<char>(0x80 | (ch & 0x3F))};
                put(e, 2);
            }
        }
        return put('"');
    }
    Out& key(const char* k) { return str(k).put(':'); }
    // Hands the text to the caller (free with Tamsek_FreeString); null when memory ran out.
    char* release() {
        // The terminating zero may itself need growth, so the failure test comes after it.
        // Clearing p_ passes ownership on, and the destructor then frees nothing.
        put('\0');
        if (failed_) return nullptr;
        char* r = p_;
        p_ = nullptr;
        n_ = cap_ = 0;
        return r;
    }

private:
    bool grow(std::size_t n) {
        if (failed_) return false;
        std::size_t want = n_ + n;
        // Growing by half (4096, 6144, 9216) keeps the number of copies low for large states; one
        // long piece can ask for more and gets exactly what it needs.
        std::size_t cap = cap_ < 4096 ? 4096 : cap_ + cap_ / 2;
        if (cap < want) cap = want;
        // The result goes to q first: when realloc fails the old block is still valid and p_ must
        // keep it for the destructor.
        char* q = static_cast<char*>(std::realloc(p_, cap));
        if (!q) {
            failed_ = true;
            return false;
        }
        p_ = q;
        cap_ = cap;
        return true;
    }
    char* p_ = nullptr;
    std::size_t n_ = 0, cap_ = 0;
    bool failed_ = false;
};

void writeValue(Out& o, const FieldDef& f, const std::uint8_t* p) {
    switch (f.type.t) {
        case FT::B: o.num(p[0]); break;
        case FT::W: { std::uint16_t v; std::memcpy(&v, p, 2); o.num(v); break; }
        // The same bytes FF FF FF FF print as -1 for L and as 4294967295 for the handle type
        // below.
        case FT::L: { std::int32_t v; std::memcpy(&v, p, 4); o.num(v); break; }
        case FT::H: { std::uint32_t v; std::memcpy(&v, p, 4); o.num(v); break; }
        case FT::R8: { double v; std::memcpy(&v, p, 8); o.real(v); break; }
        case FT::S: o.str(bytesOf(p, f.type.cap)); break;
        case FT::K: {
            static const char hex[] = "0123456789abcdef";
            o.put('"');
            for (std::uint32_t i = 0; i < f.type.size; ++i) {
                char h[2] = {hex[p[i] >> 4], hex[p[i] & 15]};
                o.put(h, 2);
            }
            o.put('"');
            break;
        }
    }
}

void writeFields(Out& o, const Entity& e) {
    const Schema& sc = tables().schemas[e.cls];
    const std::uint8_t* base = e.data.data();
    bool first = true;
    auto key = [&](const char* k) {
        if (!first) o.put(',');
        first = false;
        o.key(k);
    };
    o.put('{');
    for (const FieldDef& fd : sc.fields) {
        // The four reference arrays are left out here and written near the end as one row per
        // reference, limited to the current count.
        if (fd.name.rfind("References.", 0) == 0) continue;
        key(fd.name.c_str());
        if (!fd.array) {
            writeValue(o, fd, base + fd.offset);
            continue;
        }
        o.put('[');
        // Starts at 0 with null below lo, so a position in the JSON array equals the host's index.
        // setField takes an array of this same form and skips the nulls.
        for (int i = 0; i <= fd.hi; ++i) {
            if (i) o.put(',');
            if (i < fd.lo) o.put("null");
            else writeValue(o, fd, base + fd.offset + fd.type.size * static_cast<std::uint32_t>(i));
        }
        o.put(']');
    }
    if (e.cls == kBoardClass) {
        key("LayerPairs");
        o.put('[');
        for (std::size_t i = 0; i < e.pairs.size(); ++i) {
            const auto& p = e.pairs[i];
            o.put(i ? ",[" : "[").num(p[0]).put(',').num(p[1]).put(',').num(p[2]).put(',').num(p[3]).put(']');
        }
        o.put(']');
        key("PairCountResult");
        o.num(e.pairCountResult);
    } else {
        key("IdByte");
        o.num(e.idByte);
    }
    if (e.cls == 13) {
        key("Members");
        o.put('[');
        for (std::size_t i = 0; i < e.members.size(); ++i) {
            if (i) o.put(',');
            o.str(e.members[i]);
        }
        o.put(']');
    }
    if (e.cls == 11) {
        key("References");
        o.put('[');
        const auto& offs = tables().offRefs;
        // A count of 2 gives two rows of four values, though 200 are stored.
        for (int i = 0; i < referenceLimit(e); ++i) {
            o.put(i ? ",[" : "[");
            for (int k = 0; k < 4; ++k) {
                if (k) o.put(',');
                o.num(fieldAt(e, offs[k] + 4 * i));
            }
            o.put(']');
        }
        o.put(']');
    }
    o.put('}');
}

// The index must be valid; the callers take it from a loop over the entities or from a handle that
// entity() accepted.
void writeEntity(Out& o, std::size_t index) {
    const Entity& e = S().entities[index];
    o.put("{\"handle\":").num(handleOf(index)).put(",\"kind\":").str(kindName(e.cls)).put(",\"containers\":[");
    for (std::size_t i = 0; i < e.containers.size(); ++i) {
        if (i) o.put(',');
        o.num(e.containers[i]);
    }
    o.put("],\"fields\":");
    writeFields(o, e);
    o.put('}');
}

void writeState(Out& o, bool withLog) {
    State& s = S();
    o.put("{\"progress\":{\"caption\":");
    if (s.progressStarted) o.str(s.caption).put(",\"total\":").num(s.total);
    else o.put("null,\"total\":null");
    o.put(",\"updates\":").num(s.updates).put(",\"finished\":").num(s.finished).put("},\"objects\":[");
    bool first = true;
    for (std::size_t i = 0; i < s.entities.size(); ++i) {
        // Boards do not appear among the objects; their fields are reached through
        // Tamsek_GetObjectJson.
        if (s.entities[i].cls == kBoardClass) continue;
        if (!first) o.put(',');
        first = false;
        writeEntity(o, i);
    }
    o.put("],\"calls\":{");
    first = true;
    for (int i = 0; i < E_Count; ++i) {
        // Entries without a call are left out, so an absent name means a count of 0.
        if (!s.counts[i]) continue;
        if (!first) o.put(',');
        first = false;
        o.key(kEntryNames[i]).num(s.counts[i]);
    }
    o.put("},\"violations\":[");
    for (std::size_t i = 0; i < s.violations.size(); ++i) {
        if (i) o.put(',');
        o.str(s.violations[i]);
    }
    if (s.violationsDropped) {
        if (!s.violations.empty()) o.put(',');
        // Added as a last list element, so a test that expects an empty list also fails on
        // violations that were only counted.
        o.str("(" + std::to_string(s.violationsDropped) + " more violations not listed)");
    }
    o.put(']');
    if (withLog) {
        o.put(",\"log\":[");
        for (std::size_t i = 0; i < s.log.size(); ++i) {
            const LogRec& r = s.log[i];
            o.put(i ? ",{\"name\":" : "{\"name\":").str(kEntryNames[r.id]).put(",\"args\":[");
            for (int a = 0; a < r.nargs; ++a) {
                if (a) o.put(',');
                // At the string's position the stored argument is just the placeholder 0, so the
                // text is printed in its place.
                if (a == r.strPos) o.str(s.logStrings[r.str]);
                else if (r.unsignedMask & (1u << a)) o.num(static_cast<std::uint32_t>(r.args[a]));
                else o.num(r.args[a]);
            }
            o.put("],\"result\":").num(r.result).put('}');
        }
        o.put(']');
    }
    o.put('}');
}

// ---- Setting fields -------------------------------------------------------------------------

bool jsonInt(const json& v, long long lo, long long hi, long long& out) {
    // The parser keeps non-negative numbers as unsigned, so they are compared with hi before
    // conversion. lo is not tested here, which is enough because the callers pass a lo of 0 or
    // less.
    if (v.is_number_unsigned()) {
        unsigned long long u = v.get<unsigned long long>();
        if (u > static_cast<unsigned long long>(hi)) return false;
        out = static_cast<long long>(u);
        return true;
    }
    // Refuses fractions, also 5.0, as well as booleans and text.
    if (!v.is_number_integer()) return false;
    out = v.get<long long>();
    return out >= lo && out <= hi;
}

bool setValue(const FieldDef& f, std::uint8_t* p, const json& v) {
    switch (f.type.t) {
        case FT::B:
        case FT::W:
        case FT::L:
        case FT::H: {
            long long n;
            // The range covers signed and unsigned 32-bit values, so a handle can be given as it
            // prints and a coordinate can be negative.
            if (!jsonInt(v, -2147483648LL, 4294967295LL, n)) return false;
            Tables::put(p, f.type, n);
            return true;
        }
        case FT::R8: {
            if (!v.is_number()) return false;
            double d = v.get<double>();
            std::memcpy(p, &d, 8);
            return true;
        }
        case FT::S: {
            std::string s;
            // Text that is too long is refused here, so putString has nothing to cut.
            if (!v.is_string() || !utf8ToLatin1(v.get<std::string>(), s) || s.size() > f.type.cap) return false;
            Tables::putString(p, f.type, s);
            return true;
        }
        case FT::K: {
            if (!v.is_string()) return false;
            const std::string h = v.get<std::string>();
            // Two hex digits make a byte. A shorter text is allowed and the rest is filled with
            // zeros: "0A1F" in a field of 4 bytes gives 0A 1F 00 00.
            if (h.size() % 2 || h.size() / 2 > f.type.size) return false;
            std::vector<std::uint8_t> bytes(f.type.size, 0);
            for (std::size_t i = 0; i < h.size(); ++i) {
                char ch = h[i];
                int d = isDigit(ch) ? ch - '0' : (ch >= 'a' && ch <= 'f') ? ch - 'a' + 10 : (ch >= 'A' && ch <= 'F') ? ch - 'A' + 10 : -1;
                if (d < 0) return false;
                // An even position holds the upper four bits of a byte and an odd one the lower
                // four.
                bytes[i / 2] = static_cast<std::uint8_t>(bytes[i / 2] | (i % 2 ? d : d << 4));
            }
            std::memcpy(p, bytes.data(), bytes.size());
            return true;
        }
    }
    return false;
}

// Splits "Layers[5].Name" into "Layers.Name" and 5; index -1 when there is none.
bool splitPath(const std::string& path, std::string& name, long long& index) {
    index = -1;
    std::size_t open = path.find('[');
    if (open == std::string::npos) {
        name = path;
        return true;
    }
    std::size_t close = path.find(']', open);
    // Refuses "[]" and more than six digits, which keeps the number far from overflow in the loop
    // below.
    if (close == std::string::npos || close == open + 1 || close - open > 7) return false;
    index = 0;
    for (std::size_t i = open + 1; i < close; ++i) {
        if (!isDigit(path[i])) return false;
        index = index * 10 + (path[i] - '0');
    }
    name = path.substr(0, open) + path.substr(close + 1);
    // A second pair of brackets would remain in the name, and such a path is refused.
    return name.find('[') == std::string::npos;
}

int setField(std::uint32_t handle, const std::string& path, const json& v) {
    Entity* e = entity(handle);
    if (!e) return -1;
    std::string name;
    long long index;
    if (!splitPath(path, name, index)) return -1;
    const Tables& t = tables();
    // The full path is compared, not the name without brackets, so "IdByte[0]" does not match and
    // falls through to the schema.
    if (e->cls != kBoardClass && path == "IdByte") {
        long long n;
        if (!jsonInt(v, 0, 255, n)) return -1;
        e->idByte = static_cast<std::uint8_t>(n);
        return 0;
    }
    if (e->cls == 13 && path == "Members") {
        if (!v.is_array()) return -1;
        // The new list is built completely before it replaces the old one, so one bad element
        // leaves the class unchanged.
        std::vector<std::string> members;
        for (const json& m : v) {
            std::string s;
            if (!m.is_string() || !utf8ToLatin1(m.get<std::string>(), s) || s.size() > 255) return -1;
            members.push_back(s);
        }
        e->members = std::move(members);
        return 0;
    }
    // Sets one whole reference: "References[3]" with an array of four numbers. A path such as
    // "References[3].Long2" does not match here and goes through the schema.
    if (e->cls == 11 && name == "References") {
        if (index < 0 || index > 199 || !v.is_array() || v.size() != 4) return -1;
        long long n[4];
        // All four are tested before the first is stored, so a bad value does not leave half a
        // reference.
        for (int k = 0; k < 4; ++k)
            if (!jsonInt(v[k], -2147483648LL, 4294967295LL, n[k])) return -1;
        for (int k = 0; k < 4; ++k) {
            std::uint32_t u = static_cast<std::uint32_t>(n[k]);
            std::memcpy(e->data.data() + t.offRefs[k] + 4 * index, &u, 4);
        }
        return 0;
    }
    if (e->cls == kBoardClass && path == "LayerPairs") {
        if (!v.is_array()) return -1;
        std::vector<std::array<std::uint8_t, 4>> pairs;
        for (const json& p : v) {
            if (!p.is_array() || p.size() != 4) return -1;
            std::array<std::uint8_t, 4> pair{};
            for (int k = 0; k < 4; ++k) {
                long long n;
                if (!jsonInt(p[k], 0, 255, n)) return -1;
                pair[k] = static_cast<std::uint8_t>(n);
            }
            pairs.push_back(pair);
        }
        e->pairs = std::move(pairs);
        return 0;
    }
    if (e->cls == kBoardClass && path == "PairCountResult") {
        long long n;
        if (!jsonInt(v, -2147483648LL, 2147483647LL, n)) return -1;
        e->pairCountResult = static_cast<std::int32_t>(n);
        return 0;
    }
    const Schema& sc = t.schemas[e->cls];
    auto it = sc.index.find(name);
    if (it == sc.index.end()) return -1;
    const FieldDef& f = sc.fields[it->second];
    // Work is done on a copy, since an array may fail at any element after earlier ones have been
    // set.
    std::vector<std::uint8_t> data = e->data;  // applied only when every value fits
    std::uint8_t* base = data.data() + f.offset;
    if (!f.array) {
        // A plain field takes no index, not even [0].
        if (index >= 0 || !setValue(f, base, v)) return -1;
    } else if (index >= 0) {
        if (index < f.lo || index > f.hi || !setValue(f, base + f.type.size * index, v)) return -1;
    } else {
        // Setting a whole array needs one element per slot from 0 to hi, so bounds 1..82 take 83
        // elements. A null keeps the old value, and slots below lo accept nothing else.
        if (!v.is_array() || v.size() != static_cast<std::size_t>(f.hi + 1)) return -1;
        for (int i = 0; i <= f.hi; ++i) {
            if (v[i].is_null()) continue;
            if (i < f.lo || !setValue(f, base + f.type.size * static_cast<std::uint32_t>(i), v[i])) return -1;
        }
    }
    e->data = std::move(data);
    return 0;
}

}  // namespace

// ---- Exports: the library's entry points --------------------------------------------------

#define TV_1 void* v1
// Each macro extends the one before, so TV_3 becomes void* v1, void* v2, void* v3. The TA_ macros
// below yield the same names as a list of values. A generic row can have at most 26 fields; more
// need further macros in both sets.
#define TV_2 TV_1, void* v2
#define TV_3 TV_2, void* v3
#define TV_4 TV_3, void* v4
#define TV_5 TV_4, void* v5
#define TV_6 TV_5, void* v6
#define TV_7 TV_6, void* v7
#define TV_8 TV_7, void* v8
#define TV_9 TV_8, void* v9
#define TV_10 TV_9, void* v10
#define TV_11 TV_10, void* v11
#define TV_12 TV_11, void* v12
#define TV_13 TV_12, void* v13
#define TV_14 TV_13, void* v14
#define TV_15 TV_14, void* v15
#define TV_16 TV_15, void* v16
#define TV_17 TV_16, void* v17
#define TV_18 TV_17, void* v18
#define TV_19 TV_18, void* v19
#define TV_20 TV_19, void* v20
#define TV_21 TV_20, void* v21
#define TV_22 TV_21, void* v22
#define TV_23 TV_22, void* v23
#define TV_24 TV_23, void* v24
#define TV_25 TV_24, void* v25
#define TV_26 TV_25, void* v26
#define TA_1 v1
#define TA_2 TA_1, v2
#define TA_3 TA_2, v3
#define TA_4 TA_3, v4
#define TA_5 TA_4, v5
#define TA_6 TA_5, v6
#define TA_7 TA_6, v7
#define TA_8 TA_7, v8
#define TA_9 TA_8, v9
#define TA_10 TA_9, v10
#define TA_11 TA_10, v11
#define TA_12 TA_11, v12
#define TA_13 TA_12, v13
#define TA_14 TA_13, v14
#define TA_15 TA_14, v15
#define TA_16 TA_15, v16
#define TA_17 TA_16, v17
#define TA_18 TA_17, v18
#define TA_19 TA_18, v19
#define TA_20 TA_19, v20
#define TA_21 TA_20, v21
#define TA_22 TA_21, v22
#define TA_23 TA_22, v23
#define TA_24 TA_23, v24
#define TA_25 TA_24, v25
#define TA_26 TA_25, v26

// By-value arguments of each shape, in host order; bytes arrive in 32-bit slots.
#define TSHAPE_Obj std::uint32_t mode, std::uint32_t handle,
#define TSHAPE_ObjIdx std::uint32_t mode, std::uint32_t handle, std::uint32_t index,
#define TSHAPE_Board std::uint32_t mode, std::uint32_t handle,
#define TSHAPE_BoardIdxB std::uint32_t mode, std::uint32_t handle, std::uint32_t index,
#define TSHAPE_BoardIdxL std::uint32_t mode, std::uint32_t handle, std::uint32_t index,
// The one shape whose index precedes the handle. The parameter names match those of the other
// shapes, so the export macro can pass them to exchange by name in one fixed order.
#define TSHAPE_LayerB std::uint32_t mode, std::uint32_t index, std::uint32_t handle,
// Shapes without an index have no such parameter to name, so a 0 takes its place.
#define TINDEX_Obj 0u
#define TINDEX_ObjIdx index
#define TINDEX_Board 0u
#define TINDEX_BoardIdxB index
#define TINDEX_BoardIdxL index
#define TINDEX_LayerB index

#define TAMSEK_STUB(n)                                                                              \
    extern "C" __declspec(dllexport) std::int32_t __stdcall n(void) {                              \
        EntryTimer timer(E_##n);                                                                    \
        return stubCall(E_##n);                                                                     \
    }
// With __stdcall the called function removes its arguments from the stack in a 32-bit process, so
// the parameter list must take up exactly the bytes that callers push.
#define TAMSEK_CALL(n, params, args)                                                                \
    extern "C" __declspec(dllexport) std::int32_t __stdcall n params {                             \
        EntryTimer timer(E_##n);                                                                    \
        return impl_##n args;                                                                       \
    }
// The count picks the parameter list, and the assertion ties it to the field text. Otherwise
// exchange would walk vars and params with different lengths.
#define TAMSEK_VARS(n, shape, kinds, range, modes, count, fields)                                  \
    static_assert(countTokens(fields) == count && validFields(fields), #n ": field list");         \
    extern "C" __declspec(dllexport) std::int32_t __stdcall n(TSHAPE_##shape TV_##count) {          \
        EntryTimer timer(E_##n);                                                                    \
        void* const vars[] = {TA_##count};                                                          \
        return exchange(E_##n, mode, handle, TINDEX_##shape, vars, count);                          \
    }
#include "TamsekEntries.inc"
#undef TAMSEK_STUB
#undef TAMSEK_CALL
#undef TAMSEK_VARS

// ---- Exports: control interface ------------------------------------------------------------

TAMSEK_CONTROL_API void __cdecl Tamsek_Reset(void) {
    // Replaces the whole state, so old handles become invalid and numbering starts again at
    // 0x1000. Simulated failures, the update hook and component texts are gone too, and logging is
    // on again.
    S() = State();
    T() = Timing();
}

TAMSEK_CONTROL_API std::uint32_t __cdecl Tamsek_OpenBoard(const char* fullFileName) {
    if (!fullFileName) return 0;
    State& s = S();
    for (std::size_t i = 0; i < s.entities.size(); ++i)
        if (s.entities[i].cls == kBoardClass && s.entities[i].boardName == fullFileName) return handleOf(i);
    // Reached only for a new name; opening the same name again gives the first handle and leaves
    // the board's fields as they are.
    std::uint32_t h = newEntity(kBoardClass);
    entity(h)->boardName = fullFileName;
    return h;
}

// Affects components created from now on, both by the plug-in and through Tamsek_NewObject.
TAMSEK_CONTROL_API void __cdecl Tamsek_SetComponentTexts(int on) { S().componentTexts = on != 0; }

TAMSEK_CONTROL_API void __cdecl Tamsek_SetFailure(const char* entryName, std::int32_t result) {
    if (!entryName) return;
    for (int i = 0; i < E_Count; ++i)
        if (std::strcmp(kEntryNames[i], entryName) == 0) {
            // Stays in force until cleared or reset. An unknown name changes nothing and is not
            // reported.
            S().failOn[i] = true;
            S().failResult[i] = result;
        }
}

TAMSEK_CONTROL_API void __cdecl Tamsek_SetFailureAt(const char* entryName, std::int32_t nth, std::int32_t result) {
    if (!entryName || nth < 1) return;
    for (int i = 0; i < E_Count; ++i)
        if (std::strcmp(kEntryNames[i], entryName) == 0) {
            S().failAt[i] = static_cast<std::uint32_t>(nth);
            // Counting starts again with each setting, so nth is relative to this moment and
            // earlier calls do not matter. One such failure can be pending per entry.
            S().failAtSeen[i] = 0;
            S().failAtResult[i] = result;
        }
}

TAMSEK_CONTROL_API void __cdecl Tamsek_ClearFailures(void) {
    State& s = S();
    s.failOn.fill(false);
    s.failResult.fill(0);
    s.failAt.fill(0);
    s.failAtSeen.fill(0);
    s.failAtResult.fill(0);
}

// Does not pass through noteCreate or the log, so the object looks as if it had been in the
// document before: it may be written unread and added unwritten.
TAMSEK_CONTROL_API std::uint32_t __cdecl Tamsek_NewObject(std::uint8_t kind) {
    return isObjectKind(kind) ? newObject(kind) : 0;
}

TAMSEK_CONTROL_API int __cdecl Tamsek_SetField(std::uint32_t handle, const char* path, const char* jsonValue) {
    if (!path || !jsonValue) return -1;
    try {
        // The parser throws on malformed text, and no exception may leave through this C
        // interface; the caller sees -1, as for an unknown handle or path.
        return setField(handle, path, json::parse(jsonValue));
    } catch (...) {
        return -1;
    }
}

TAMSEK_CONTROL_API char* __cdecl Tamsek_GetStateJson(int withLog) {
    try {
        Out o;
        writeState(o, withLog != 0);
        // The caller owns the text and gives it back through Tamsek_FreeString. Null means that it
        // could not be built.
        return o.release();
    } catch (...) {
        return nullptr;
    }
}

TAMSEK_CONTROL_API char* __cdecl Tamsek_GetObjectJson(std::uint32_t handle) {
    try {
        Out o;
        // An unknown handle gives the text null, which differs from the null pointer returned on
        // failure. Boards are accepted here as well.
        if (entity(handle)) writeEntity(o, handle - kFirstHandle);
        else o.put("null");
        return o.release();
    } catch (...) {
        return nullptr;
    }
}

// Freed here because the buffer came from this library's C runtime, which may not be the caller's.
TAMSEK_CONTROL_API void __cdecl Tamsek_FreeString(char* s) { std::free(s); }

TAMSEK_CONTROL_API void __cdecl Tamsek_ClearLog(void) {
    State& s = S();
    s.log.clear();
    // Goes together with the log, whose records hold positions in this list. Objects, progress and
    // configured failures are kept.
    s.logStrings.clear();
    s.counts.fill(0);
    s.violations.clear();
    s.violationsDropped = 0;
}

TAMSEK_CONTROL_API void __cdecl Tamsek_SetUpdateHook(TamsekUpdateHook hook) { S().hook = hook; }

TAMSEK_CONTROL_API void __cdecl Tamsek_SetLogging(int on) { S().logging = on != 0; }

TAMSEK_CONTROL_API void __cdecl Tamsek_SetTiming(int on) {
    if (on) secondsPerTick();  // measured before the first timed call, not inside one
    T().on = on != 0;
}

TAMSEK_CONTROL_API void __cdecl Tamsek_ResetTiming(void) {
    const bool on = T().on;
    // Kept because this may be called from the update hook, inside a timed call. That call's timer
    // still lowers the depth at its end; from 0 it would reach -1, and later calls would no longer
    // count as outermost.
    const int depth = T().depth;
    T() = Timing();
    T().on = on;
    T().depth = depth;
}

// Covers finished outermost calls only; one still running adds its time when it ends.
TAMSEK_CONTROL_API double __cdecl Tamsek_GetSecondsInside(void) { return ticksToSeconds(T().total); }

TAMSEK_CONTROL_API double __cdecl Tamsek_TimeEmptySpans(int spans) {
    if (spans <= 0) return 0.0;
    // Makes sure the rate is known before the loop, so its measurement cannot fall among the
    // spans.
    secondsPerTick();
    // The loop uses the real timer on a blank record, and the real figures are put back
    // afterwards, so the measurement does not show in them.
    const Timing saved = T();
    T() = Timing();
    T().on = true;
    for (int i = 0; i < spans; ++i) {
        // The id does not matter, since the entry's figures are thrown away; only the total is
        // used for the average.
        EntryTimer timer(static_cast<EntryId>(0));
    }
    const double perSpan = ticksToSeconds(T().total) / spans;
    T() = saved;
    return perSpan;
}

TAMSEK_CONTROL_API char* __cdecl Tamsek_GetTimingJson(void) {
    const Timing& t = T();
    Out o;
    o.put("{\"seconds\":").real(ticksToSeconds(t.total)).put(",\"entries\":{");
    bool first = true;
    for (int i = 0; i < E_Count; ++i) {
        // Entries called only from inside another timed call have no count of their own and are
        // left out.
        if (!t.calls[i]) continue;
        if (!first) o.put(',');
        first = false;
        o.key(kEntryNames[i]).put("{\"calls\":").num(t.calls[i]);
        o.put(",\"seconds\":").real(ticksToSeconds(t.ticks[i])).put('}');
    }
    o.put("}}");
    return o.release();
}
