// The host's layer names, indexed by layer number.
#include "pcb/Pcbtypes.h"

#include <string_view>

using namespace std::string_view_literals;

namespace Pcbtypes {

// Turns a layer number into its name by plain indexing, so the order of the entries matters:
// moving one renames layers. Entry 0 is NoLayer, 1 to 32 run from TopLayer to BottomLayer, and 39
// to 54 are the internal planes, matching SignalLayers and InternalPlaneLayers in the header.
// MidLayer5, for example, is at index 6. The 83 names fill the array exactly, and an index above
// MaxLayer reads past its end, so callers have to check it first.
const CountedString<20> LayerNames[MaxLayer + 1] = {
    "NoLayer"sv, "TopLayer"sv, "MidLayer1"sv, "MidLayer2"sv, "MidLayer3"sv, "MidLayer4"sv, "MidLayer5"sv,
    "MidLayer6"sv, "MidLayer7"sv, "MidLayer8"sv, "MidLayer9"sv, "MidLayer10"sv, "MidLayer11"sv, "MidLayer12"sv,
    "MidLayer13"sv, "MidLayer14"sv, "MidLayer15"sv, "MidLayer16"sv, "MidLayer17"sv, "MidLayer18"sv,
    "MidLayer19"sv, "MidLayer20"sv, "MidLayer21"sv, "MidLayer22"sv, "MidLayer23"sv, "MidLayer24"sv,
    "MidLayer25"sv, "MidLayer26"sv, "MidLayer27"sv, "MidLayer28"sv, "MidLayer29"sv, "MidLayer30"sv,
    "BottomLayer"sv, "TopOverlay"sv, "BottomOverlay"sv, "TopPaste"sv, "BottomPaste"sv, "TopSolder"sv,
    "BottomSolder"sv, "InternalPlane1"sv, "InternalPlane2"sv, "InternalPlane3"sv, "InternalPlane4"sv,
    "InternalPlane5"sv, "InternalPlane6"sv, "InternalPlane7"sv, "InternalPlane8"sv, "InternalPlane9"sv,
    "InternalPlane10"sv, "InternalPlane11"sv, "InternalPlane12"sv, "InternalPlane13"sv, "InternalPlane14"sv,
    "InternalPlane15"sv, "InternalPlane16"sv, "DrillGuide"sv, "KeepOutLayer"sv, "Mechanical1"sv,
    "Mechanical2"sv, "Mechanical3"sv, "Mechanical4"sv, "Mechanical5"sv, "Mechanical6"sv, "Mechanical7"sv,
    "Mechanical8"sv, "Mechanical9"sv, "Mechanical10"sv, "Mechanical11"sv, "Mechanical12"sv, "Mechanical13"sv,
    "Mechanical14"sv, "Mechanical15"sv, "Mechanical16"sv, "DrillDrawing"sv, "MultiLayer"sv, "ConnectLayer"sv,
    "BackGroundLayer"sv, "DRCErrorLayer"sv, "HighlightLayer"sv, "GridColor1"sv, "GridColor10"sv,
    "PadHoleLayer"sv, "ViaHoleLayer"sv,
};

}  // namespace Pcbtypes
