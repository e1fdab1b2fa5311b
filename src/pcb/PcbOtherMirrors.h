// Mirrors of the host kinds that the importer never builds: nets, object
// classes, from-tos, coordinates, dimensions, polygons, the board outline and
// rules. Every value they hold is the host's and is passed through unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CountedString.h"
#include "pcb/Pcbclass.h"
#include "pcb/Pcbtypes.h"

// Mirror for kind 8 of the factory. Besides the group object's state it holds a name and two host
// bytes, all exchanged by one record call.
class TPcbNet : public TPcbGroupObject {
public:
    explicit TPcbNet(PcbHandle Handle);

    std::int32_t Sync(SyncMode Mode) override;
    String255 GetName() override;

    String255 Name;
    std::uint8_t HostByte2 = 0;
    std::uint8_t HostByte3 = 0;
};

// A named list of members. The record and the list travel by separate host calls, and the members
// are known by name, not by handle.
class TPCBObjectClass : public TPCBObject {
public:
    explicit TPCBObjectClass(PcbHandle Handle);
    ~TPCBObjectClass() override;

    // Mode 0 or 2 writes the member list, every other mode reads (appends) it.
    std::int32_t Sync(SyncMode Mode) override;

    String255 Name;
    std::uint8_t HostByte2 = 0;
    std::uint8_t HostByte3 = 0;
    // Member names in list order, unsorted, duplicates allowed.
    std::vector<std::string> Members;
};

// A connection with two ends: X and Y of the base class are the first, X2 and Y2 the second.
// Overriding the accessors lets code that holds a TPCBObject pointer reach both ends.
class TPcbFromTo : public TPCBObject {
public:
    explicit TPcbFromTo(PcbHandle Handle);

    std::int32_t Sync(SyncMode Mode) override;
    Coord GetX2() override;
    Coord GetY2() override;
    std::uint8_t GetHostByte2() override;
    std::uint8_t GetHostByte3() override;
    void SetX2(Coord Value) override;
    void SetY2(Coord Value) override;
    void SetHostByte2(std::uint8_t Value) override;
    void SetHostByte3(std::uint8_t Value) override;

    Coord X2 = 0;
    Coord Y2 = 0;
    std::uint8_t HostByte2 = 0;
    std::uint8_t HostByte3 = 0;
};

// Carries three strings and a long besides the base fields. It derives straight from TPCBObject,
// not from TPcbFromTo, and has no second end.
class TPcbManualFromTo : public TPCBObject {
public:
    explicit TPcbManualFromTo(PcbHandle Handle);

    std::int32_t Sync(SyncMode Mode) override;

    String255 HostString1;
    String255 HostString2;
    String255 HostString3;
    std::int32_t HostLong6 = 0;
};

class TPcbCoordinate : public TPcbGroupObject {
public:
    explicit TPcbCoordinate(PcbHandle Handle);

    std::int32_t Sync(SyncMode Mode) override;

    // Passed to the host in this order, after the base class's fields.
    std::int32_t HostLong6 = 0, HostLong7 = 0, HostLong8 = 0, HostLong9 = 0, HostLong10 = 0,
                 HostLong11 = 0;
};

// One reference entry, four longs exchanged together by index.
struct TDimensionReference {
    std::int32_t Long1 = 0, Long2 = 0, Long3 = 0, Long4 = 0;
};

class TPcbDimension : public TPcbGroupObject {
public:
    // Bounds both the array and the exchange loop in Sync. At 16 bytes an entry, 200 entries take
    // 3200 bytes inside every dimension.
    static constexpr int MaxReferences = 200;

    explicit TPcbDimension(PcbHandle Handle);

    // Bitwise AND of the two record calls' results.
    std::int32_t Sync(SyncMode Mode) override;

    // The constructor raises this to 8. The order of the fields from here on is not the order of
    // exchange, which the argument lists in Sync fix.
    std::uint8_t HostByte3 = 0;
    std::int32_t HostLong13 = 0, HostLong14 = 0, HostLong6 = 0, HostLong7 = 0, HostLong8 = 0,
                 HostLong9 = 0, HostLong10 = 0, HostLong11 = 0, HostLong12 = 0, HostLong15 = 0;
    std::uint8_t HostByte4 = 0;
    std::int32_t HostLong16 = 0;
    String255 HostString1;
    std::uint8_t HostByte5 = 0;
    std::int32_t HostLong17 = 0;
    String255 HostString2;
    String255 HostString3;
    // Kept as raw bytes, so the value goes back to the host bit for bit as it came.
    std::uint8_t HostReal1[8] = {};
    std::int32_t HostLong18 = 0, HostLong19 = 0, HostLong20 = 0;
    std::uint8_t HostByte6 = 0;
    std::int32_t HostLong21 = 0, HostLong22 = 0, HostLong23 = 0;
    std::uint8_t HostByte2 = 0;
    TDimensionReference References[MaxReferences] = {};
    // The host's count, kept even above the 200 entries exchanged.
    std::int32_t ReferenceCount = 0;
};

// The block is stored inside the object, so each polygon or outline is larger than 18 KB; the
// factory makes them on the heap.
class TPcbPolygon : public TPcbGroupObject {
public:
    static constexpr std::size_t HostBlockSize = 18537;

    explicit TPcbPolygon(PcbHandle Handle);

    std::int32_t Sync(SyncMode Mode) override;

    std::uint8_t HostByte7 = 0, HostByte2 = 0, HostByte3 = 0, HostByte4 = 0;
    std::int32_t HostLong6 = 0, HostLong7 = 0, HostLong8 = 0, HostLong9 = 0;
    std::uint8_t HostBlock[HostBlockSize] = {};  // the host's layout
    std::uint8_t HostByte5 = 0, HostByte6 = 0;
};

// Adds no state and no Sync of its own; only Kind tells it apart from a polygon.
class TPcbBoardOutline : public TPcbPolygon {
public:
    explicit TPcbBoardOutline(PcbHandle Handle);
};

// One rule record, exchanged whole in a single call; this class does not interpret its fields.
class TPcbRule : public TPCBObject {
public:
    explicit TPcbRule(PcbHandle Handle);

    std::int32_t Sync(SyncMode Mode) override;

    std::uint8_t HostByte2 = 0, HostByte3 = 0, HostByte4 = 0, HostByte5 = 0, HostByte6 = 0,
                 HostByte7 = 0, HostByte8 = 0;
    String255 HostString1, HostString2, HostString3, HostString4;
    std::uint8_t HostByte9 = 0, HostByte10 = 0;
    std::int32_t HostLong6 = 0, HostLong7 = 0, HostLong8 = 0, HostLong9 = 0;
    String255 HostString5, HostString6, HostString7, HostString8, HostString9, HostString10;
};
