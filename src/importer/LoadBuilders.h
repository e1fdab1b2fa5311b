// Builders that turn one primitive record into one host object (arc, fill,
// pad, via, track), the commits that write them back in host units, and the
// importer's tables of layers, pad sizes, via diameters, track widths and arc
// angles.
#pragma once

#include <cstdint>
#include <optional>

#include "pcb/Pcbclass.h"
#include "pcb/Pcbtypes.h"

namespace Load {

// The importer's own classes: the mirrors themselves, constructed by the importer.
class TArc : public TPcbArc { public: using TPcbArc::TPcbArc; };
class TPad : public TPcbPad { public: using TPcbPad::TPcbPad; };
class TVia : public TPcbVia { public: using TPcbVia::TPcbVia; };
class TTrack : public TPcbTrack { public: using TPcbTrack::TPcbTrack; };
class TFill : public TPcbFill { public: using TPcbFill::TPcbFill; };

// Host layers of the DOS layers 1..13; entry 0 is unused.
extern const PcbLayer LayerMap[14];
// Host layer of a DOS layer. Layers the table does not cover (0, 14, 15 and
// whatever a text's layer renumbers to beyond 13) go to NoLayer (0).
PcbLayer MapDosLayer(unsigned DosLayer);

// Degrees, indexed by the quadrant mask 0..15.
extern const std::int32_t ArcStartAngles[16];
extern const std::int32_t ArcEndAngles[16];
void ArcAnglesFromMask(std::int32_t Mask, double& StartAngle, double& EndAngle);

// One row of the pad table, sizes in mils as placed with the long side along X.
struct TPadRow {
    std::uint8_t Code;
    std::uint8_t Shape;
    std::int32_t XSizeAlongX;
    std::int32_t YSizeAlongX;
    bool LayerFromAttr;  // DOS layer 1 -> TopLayer, 6 -> BottomLayer, else MultiLayer
};
const TPadRow* FindPadRow(unsigned Code);
// Via diameter in mils of a pad code that can denote a via.
std::optional<std::int32_t> ViaDiameter(unsigned Code);
// Track width in mils of a track type.
std::optional<std::int32_t> TrackWidth(int Type);

// Common steps of every builder: a new host object of the kind, then the
// host's defaults read into its mirror and the Escape poll.
PcbHandle NewObject(ObjectKind Kind);
void TakeDefaults(TPCBObject& Mirror);

// Mils (or other units) times a factor, saturated to the 32-bit range.
Coord ScaleToCoord(std::int64_t Value, std::int64_t Factor);

// Lengths set in mils become host units, each saturated like ScaleToCoord.
template <typename... Fields>
void MilsToCoords(Fields&... F) {
    ((F = ScaleToCoord(F, CoordsPerMil)), ...);
}

// Builders: record number r (1-based) of PrimitiveTable; each returns the
// handle of the new host object, 0 when the host gave none. A record number
// outside the table builds nothing.
PcbHandle BuildArc(std::int64_t r);
PcbHandle BuildFill(std::int64_t r);
PcbHandle BuildRectPad(std::int64_t r);
PcbHandle BuildPadOrVia(std::int64_t r);
PcbHandle BuildVia(std::int32_t X, std::int32_t Y, std::int32_t Size);
PcbHandle BuildTrack(std::int64_t r);

// Builds a record by its type (11, 15, 20, 30..33); 0 for any other type.
PcbHandle BuildPrimitive(std::int64_t r);

void CommitArc(TPcbArc& A);
void CommitFill(TPcbFill& F);
// SizeInMils: the builder set TopXSize/TopYSize; otherwise they keep the
// host's size, already in host units.
void CommitPad(TPcbPad& P, bool SizeInMils = true);
void CommitVia(TPcbVia& V);
void CommitTrack(TPcbTrack& T);

}  // namespace Load
