// Basic types of the host PCB editor: handles, lengths, layers, object kinds,
// and the layer-name table and layer sets.
#pragma once

#include <cstdint>

#include "CountedString.h"

using PcbHandle = std::uint32_t;  // opaque host object handle; 0 = none
using Coord = std::int32_t;       // host length unit, 10000 per mil
using PcbLayer = std::uint8_t;    // host layer 0..82

constexpr Coord CoordsPerMil = 10000;
constexpr PcbLayer MaxLayer = 82;

enum class ObjectKind : std::uint8_t {
    None = 0,
    Arc = 1,
    Pad = 2,
    Via = 3,
    Track = 4,
    Text = 5,
    Fill = 6,
    FromTo = 7,
    Net = 8,
    Component = 9,
    Polygon = 10,
    Dimension = 11,
    Coordinate = 12,
    Class = 13,
    Rule = 14,
    ManualFromTo = 15,
    BoardOutline = 21,
};

// First argument of Sync and of every host exchange call that takes a mode.
using SyncMode = std::uint8_t;
constexpr SyncMode Write = 0;
constexpr SyncMode Read = 1;

namespace Pcbtypes {

// A set over the layer numbers 0..82.
class LayerSet {
public:
    constexpr LayerSet() = default;
    constexpr LayerSet(PcbLayer first, PcbLayer last) {
        for (unsigned l = first; l <= last && l <= MaxLayer; ++l) add(static_cast<PcbLayer>(l));
    }
    constexpr void add(PcbLayer l) {
        if (l <= MaxLayer) bits_[l / 32] |= 1u << (l % 32);
    }
    constexpr bool contains(unsigned l) const {
        return l <= MaxLayer && (bits_[l / 32] >> (l % 32)) & 1u;
    }
    constexpr LayerSet operator+(const LayerSet& o) const {
        LayerSet r = *this;
        for (int i = 0; i < 3; ++i) r.bits_[i] |= o.bits_[i];
        return r;
    }

private:
    std::uint32_t bits_[3] = {0, 0, 0};
};

extern const CountedString<20> LayerNames[MaxLayer + 1];
constexpr LayerSet SignalLayers{1, 32};
constexpr LayerSet InternalPlaneLayers{39, 54};

}  // namespace Pcbtypes
