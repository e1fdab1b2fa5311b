// Module initialization and finalization of the plug-in, run from one ordered list.
#pragma once

namespace Modules {

// Runs every module's initialization in load order (DllMain at process attach). A module
// whose initialization throws is finalized before the exception passes on; the modules
// before it stay initialized until FinalizeAll.
void InitializeAll();

// Runs the finalizations in reverse order (DllMain at process detach).
void FinalizeAll();

}  // namespace Modules
