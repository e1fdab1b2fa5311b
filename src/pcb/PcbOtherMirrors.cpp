/*
 * Exchanges whole records between the host and the mirrors of its nets, classes, from-tos,
 * coordinates, dimensions, polygons and rules. A constructor stores the handle and sets Kind; Sync
 * then passes the two bit fields and the mirror's own members to the host, with Mode choosing the
 * direction. The result is that of the record call, except for classes, which report from their
 * member calls, and dimensions, which combine two calls. Until Sync has run with Read, the members
 * hold their defaults and not the host's values.
 */
#include "pcb/PcbOtherMirrors.h"

#include <algorithm>
#include <limits>

#include "pcb/PCBProcs.h"

using namespace PCBProcs;

// ---------------------------------------------------------------- net

TPcbNet::TPcbNet(PcbHandle Handle) : TPcbGroupObject(Handle) { Kind = ObjectKind::Net; }

std::int32_t TPcbNet::Sync(SyncMode Mode) {
    GetObjectBitField2(Mode, Handle, BitField2);
    GetObjectBitField3(Mode, Handle, BitField3);
    return QueryNet(Mode, Handle, HostWord1, Name, HostByte2, HostByte3);
}

// Answers from the mirror without a host call, so the name is as old as the last Sync. The base
// class would return an empty string here.
String255 TPcbNet::GetName() { return Name; }

// ---------------------------------------------------------------- object class

TPCBObjectClass::TPCBObjectClass(PcbHandle Handle) : TPCBObject(Handle) {
    Kind = ObjectKind::Class;
}

// Overrides the base destructor, so deleting a class through the TPCBObject pointer that the
// factory returns also frees the member list.
TPCBObjectClass::~TPCBObjectClass() = default;

std::int32_t TPCBObjectClass::Sync(SyncMode Mode) {
    // Mode 2 writes the record and the member list; every call gets the mode as given.
    GetObjectBitField2(Mode, Handle, BitField2);
    GetObjectBitField3(Mode, Handle, BitField3);
    QueryClass(Mode, Handle, HostWord1, HostByte2, HostByte3, Name);

    std::int32_t R;
    if (Mode == 0 || Mode == 2) {
        // The host's list is emptied before the names are added again in vector order, so names
        // dropped from Members also vanish from the host. With no members the result is that of
        // the emptying, otherwise that of the last add.
        R = RemoveAllMembersFromClass(Handle);
        for (const std::string& Member : Members) R = AddMemberToClass(Handle, String255(Member));
        return R;
    }

    // Appends: the list is not emptied first. The read ends on the host's "no
    // member" (1) and on any other failure, whose code is returned: a host that
    // fails with 2 for ever must not make the list grow until memory runs out.
    // The index stops short of the 32-bit limit should the host answer 0 for ever.
    String255 Buffer;
    // A class with two members answers 0 for indexes 0 and 1 and "no member" for index 2, so two
    // names are appended and a complete read returns 1, not 0.
    std::int32_t I = 0;
    R = GetMemberFromClassAt(Handle, I, Buffer);
    while (R == 0) {
        Members.push_back(Buffer.str());
        if (I == std::numeric_limits<std::int32_t>::max()) break;
        ++I;
        R = GetMemberFromClassAt(Handle, I, Buffer);
    }
    return R;
}

// ---------------------------------------------------------------- from-tos

TPcbFromTo::TPcbFromTo(PcbHandle Handle) : TPCBObject(Handle) {
    Kind = ObjectKind::FromTo;
    // HostWord1 belongs to the base class, so it cannot stand in this constructor's initializer
    // list and is set in the body.
    HostWord1 = 0;
}

std::int32_t TPcbFromTo::Sync(SyncMode Mode) {
    GetObjectBitField2(Mode, Handle, BitField2);
    GetObjectBitField3(Mode, Handle, BitField3);
    // The first end travels in the base class's X and Y, the second in this class's X2 and Y2.
    return QueryFromTo(Mode, Handle, HostWord1, X, Y, HostByte2, X2, Y2, HostByte3, HostLong1);
}

// Without these overrides the base would answer X and Y for the second end and 0 for the two host
// bytes, and its setters would drop the values given.
Coord TPcbFromTo::GetX2() { return X2; }
Coord TPcbFromTo::GetY2() { return Y2; }
std::uint8_t TPcbFromTo::GetHostByte2() { return HostByte2; }
std::uint8_t TPcbFromTo::GetHostByte3() { return HostByte3; }
void TPcbFromTo::SetX2(Coord Value) { X2 = Value; }
void TPcbFromTo::SetY2(Coord Value) { Y2 = Value; }
void TPcbFromTo::SetHostByte2(std::uint8_t Value) { HostByte2 = Value; }
void TPcbFromTo::SetHostByte3(std::uint8_t Value) { HostByte3 = Value; }

TPcbManualFromTo::TPcbManualFromTo(PcbHandle Handle) : TPCBObject(Handle) {
    Kind = ObjectKind::ManualFromTo;
    HostWord1 = 0;
}

std::int32_t TPcbManualFromTo::Sync(SyncMode Mode) {
    GetObjectBitField2(Mode, Handle, BitField2);
    GetObjectBitField3(Mode, Handle, BitField3);
    // Flags, Layer, X and Y take no part in this exchange, so a read leaves them at whatever the
    // mirror already held.
    return QueryManualFromTo(Mode, Handle, HostWord1, HostString1, HostString2, HostString3,
                             HostLong6);
}

// ---------------------------------------------------------------- coordinate

TPcbCoordinate::TPcbCoordinate(PcbHandle Handle) : TPcbGroupObject(Handle) {
    Kind = ObjectKind::Coordinate;
}

std::int32_t TPcbCoordinate::Sync(SyncMode Mode) {
    GetObjectBitField2(Mode, Handle, BitField2);
    GetObjectBitField3(Mode, Handle, BitField3);
    return QueryCoordinate(Mode, Handle, Flags, HostWord1, HostByte1, X, Y, Layer, HostLong6,
                           HostLong7, HostLong8, HostLong9, HostLong10, HostLong11);
}

// ---------------------------------------------------------------- dimension

TPcbDimension::TPcbDimension(PcbHandle Handle) : TPcbGroupObject(Handle) {
    Kind = ObjectKind::Dimension;
    // Runs after the member initializer in the class, which sets 0, so a new dimension starts with
    // 8 until a read replaces it.
    HostByte3 = 8;
}

std::int32_t TPcbDimension::Sync(SyncMode Mode) {
    GetObjectBitField2(Mode, Handle, BitField2);
    GetObjectBitField3(Mode, Handle, BitField3);
    std::int32_t R1 = QueryDimension(Mode, Handle, Flags, HostWord1, HostByte1, X, Y, HostLong6,
                                     HostLong7, Layer, HostLong8, HostLong9, HostLong10,
                                     HostLong11, HostLong12, HostByte2);
    // Runs even when the first record call failed; both results go into the return value.
    std::int32_t R2 = QueryExtDimension(
        Mode, Handle, HostByte3, HostLong13, HostLong14, HostLong15, HostByte4, HostLong16,
        HostString1, HostByte5, HostLong17, HostString2, HostString3, HostReal1, HostLong18,
        HostLong19, HostLong20, HostByte6, HostLong21, HostLong22, HostLong23);

    // No mode: the count is read in every mode. Only the first 200 are held.
    References_Count(Handle, ReferenceCount);
    // A count of 250 exchanges entries 0 to 199, a count of 3 exchanges entries 0 to 2, and a
    // count of 0 or less skips the loop. Without the limit the loop would run past the end of
    // References.
    const std::int32_t N = std::min<std::int32_t>(ReferenceCount, MaxReferences);
    for (std::int32_t I = 0; I < N; ++I)
        References_At(Mode, Handle, I, References[I].Long1, References[I].Long2,
                      References[I].Long3, References[I].Long4);
    // A zero from either call gives zero: 0 & 1 is 0, while 1 & 1 is 1. The results of the
    // reference calls are not part of it.
    return R1 & R2;
}

// ---------------------------------------------------------------- polygon, outline

TPcbPolygon::TPcbPolygon(PcbHandle Handle) : TPcbGroupObject(Handle) {
    Kind = ObjectKind::Polygon;
}

std::int32_t TPcbPolygon::Sync(SyncMode Mode) {
    GetObjectBitField2(Mode, Handle, BitField2);
    GetObjectBitField3(Mode, Handle, BitField3);
    return QueryPolygon(Mode, Handle, Flags, HostWord1, Layer, HostLong1, HostByte1, HostByte2,
                        HostByte3, HostByte4, HostLong6, HostLong7, HostByte5, HostByte6,
                        HostLong8, HostByte7, HostLong9, HostBlock);
}

TPcbBoardOutline::TPcbBoardOutline(PcbHandle Handle) : TPcbPolygon(Handle) {
    // The polygon constructor has already set Kind to Polygon; this later assignment is what marks
    // the mirror as an outline. Sync is inherited, so the outline travels through the same polygon
    // call.
    Kind = ObjectKind::BoardOutline;
}

// ---------------------------------------------------------------- rule

TPcbRule::TPcbRule(PcbHandle Handle) : TPCBObject(Handle) { Kind = ObjectKind::Rule; }

// Many neighbouring arguments share one type, so two swapped ones would still compile and put
// values into the wrong members. Keep the order of the call when adding or renaming fields.
std::int32_t TPcbRule::Sync(SyncMode Mode) {
    GetObjectBitField2(Mode, Handle, BitField2);
    GetObjectBitField3(Mode, Handle, BitField3);
    return QueryRule(Mode, Handle, HostByte2, HostByte3, HostByte4, HostByte5, HostByte6,
                     HostByte7, HostByte8, HostString1, HostString2, HostString3, HostString4,
                     HostByte9, HostByte10, HostLong6, HostLong7, HostLong8, HostLong9,
                     HostString5, HostString6, HostString7, HostString8, HostString9,
                     HostString10);
}
