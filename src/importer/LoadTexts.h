// Free texts and components: their record readers, the component texts that a
// component's type 50 records carry, and the text commit.
#pragma once

#include <cstdint>

#include "pcb/Pcbclass.h"
#include "pcb/Pcbtypes.h"

namespace Load {

class TText : public TPcbText { public: using TPcbText::TPcbText; };
class TComponent : public TPcbComponent { public: using TPcbComponent::TPcbComponent; };

// Reads the next free-text record (three lines) from InputFile and builds the host text.
PcbHandle ReadFreeText();
// Reads the next component record (four lines) and builds the component with
// its designator and comment texts and its members.
PcbHandle ReadComponent();
// The host text of the type 50 record r, its characters from record r + 1.
PcbHandle BuildComponentText(std::int64_t r);

void SetComponentTextDefaults(TPcbText& T);
void CommitText(TPcbText& T);
void CommitComponent(TPcbComponent& C);

// Stroke width in host units for a text height in host units.
Coord StrokeWidthForHeight(Coord Height);
// Rotation (degrees) and mirror flag of a text from bits 0..1, 4 and 5 of its flag word.
void TextOrientationFromFlags(std::int32_t FlagWord, double& Rotation, std::uint8_t& Mirrored);
// The flag word a text holds as a real, rounded to the nearest integer (ties to
// even) and taken as 32-bit two's complement; not-a-number gives 0.
std::int32_t FlagWordFromReal(double Value);

}  // namespace Load
