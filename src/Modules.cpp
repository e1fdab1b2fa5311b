#include "Modules.h"

#include <cstddef>

#include "classlib/ClassLib.h"
#include "client/ClientApi.h"
#include "client/ClientMessageBox.h"
#include "client/RT_ClientServerInterface.h"
#include "client/Rt_Param.h"
#include "client/Rt_Util.h"
#include "dialogs/Rt_forms.h"
#include "dialogs/XPEdits2.h"
#include "dialogs/XPUtils.h"
#include "importer/Load.h"
#include "pcb/PCBProcs.h"
#include "skin/GlobalBuffer.h"

namespace Modules {
namespace {

struct ModuleEntry {
    const char* name;
    void (*initialize)();
    void (*finalize)();
};

// Load order: run-time first, then the class library, the module state of the client
// interface, the skinning pack, the dialogs' gradient helpers and the edit control's list
// of edits, the client-API binding (three modules bind it, the last one fetches the client
// object), the dialog module, the module utilities, the editor binding, and the importer
// last. Finalization runs the same list backwards.
constexpr ModuleEntry ModuleList[] = {
    {"System", Rt_Util::InitializeSystemVersion, nullptr},
    {"ClassLib", classlib::InitializeClassLib, classlib::FinalizeClassLib},
    {"Rt_Param", Rt_Param::InitializeRtParam, Rt_Param::FinalizeRtParam},
    {"GlobalBuffer", GlobalBuffer::InitializeGlobalBuffer, GlobalBuffer::FinalizeGlobalBuffer},
    {"XPUtils", XPUtils::InitializeXPUtils, XPUtils::FinalizeXPUtils},
    {"XPEdits2", XPEdits2::InitializeXPEdits2, XPEdits2::FinalizeXPEdits2},
    {"HostMainWindow", ClientApi::InitializeClientApiUser, nullptr},
    {"ClientApi", ClientApi::InitializeClientApi, nullptr},
    {"RT_ClientServerInterface", RT_ClientServerInterface::InitializeClientServerInterface, nullptr},
    {"Rt_forms", Rt_forms::InitializeRtForms, Rt_forms::FinalizeRtForms},
    {"ClientMessageBox", ClientMessageBox::InitializeClientMessageBox,
     ClientMessageBox::FinalizeClientMessageBox},
    {"Rt_Util", Rt_Util::InitializeRtUtil, Rt_Util::FinalizeRtUtil},
    {"PCBProcs", PCBProcs::InitializePCBProcs, PCBProcs::FinalizePCBProcs},
    {"Load", Load::InitializeLoad, Load::FinalizeLoad},
};
constexpr std::size_t ModuleCount = sizeof(ModuleList) / sizeof(ModuleList[0]);

// How many modules have been initialized, so that finalization undoes exactly those.
std::size_t InitializedCount = 0;

}  // namespace

void InitializeAll() {
    while (InitializedCount < ModuleCount) {
        const ModuleEntry& m = ModuleList[InitializedCount];
        if (m.initialize) {
            // One that throws part way (memory exhausted) is finalized at once, which frees
            // what it had made; those before it are left for the caller's FinalizeAll.
            try {
                m.initialize();
            } catch (...) {
                if (m.finalize) m.finalize();
                throw;
            }
        }
        ++InitializedCount;
    }
}

void FinalizeAll() {
    while (InitializedCount > 0) {
        const ModuleEntry& m = ModuleList[--InitializedCount];
        if (m.finalize) m.finalize();
    }
}

}  // namespace Modules
