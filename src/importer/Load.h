// The importer's face: recognition and import of "DOS PCB 3" files.
#pragma once

#include "CountedString.h"

namespace Load {

// True when the host reports that the file exists and its first line, trimmed, is an integer.
bool RecognisedPCBFile(const String255& FileName);

// Imports the file into the open host board of the same full file name.
// False when the file is not recognised or the user aborted. A call made while
// an import runs (from a window procedure that the Escape check dispatches)
// answers False at once and leaves the running import alone.
bool ImportFileIntoPcb(const String255& FileName, const String255& Reserved);

void InitializeLoad();
void FinalizeLoad();

}  // namespace Load
