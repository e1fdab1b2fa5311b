/*
 * Creates one owning list and one raw buffer, and frees both at shutdown.
 */
#include "client/Rt_Param.h"

#include <new>

namespace Rt_Param {

TParameterList* ParameterList = nullptr;
void* ParameterBuffer = nullptr;

TParameterList::~TParameterList() {
    for (TParameterItem* item : Items) delete item;
}

void InitializeRtParam() {
    if (!ParameterList) ParameterList = new TParameterList();
    if (!ParameterBuffer) ParameterBuffer = ::operator new(ParameterBufferSize);  // left uninitialized
}

// Also runs after an initialization that threw half way, so either pointer may still be null.
void FinalizeRtParam() {
    delete ParameterList;
    ParameterList = nullptr;
    if (ParameterBuffer) {
        ::operator delete(ParameterBuffer);
        ParameterBuffer = nullptr;
    }
}

}  // namespace Rt_Param
