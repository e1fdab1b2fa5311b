// The module's parameter list and parameter buffer: created at load, freed at unload.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace Rt_Param {

// Root of the objects a parameter list can own.
class TParameterItem {
public:
    virtual ~TParameterItem() = default;
};

// A list of object references that owns its items.
class TParameterList {
public:
    TParameterList() = default;
    TParameterList(const TParameterList&) = delete;
    TParameterList& operator=(const TParameterList&) = delete;
    // Frees every item, first to last, then the list itself.
    ~TParameterList();

    void Add(TParameterItem* Item) { Items.push_back(Item); }
    std::size_t Count() const { return Items.size(); }

private:
    std::vector<TParameterItem*> Items;
};

constexpr std::size_t ParameterBufferSize = 64000;

extern TParameterList* ParameterList;
extern void* ParameterBuffer;

void InitializeRtParam();
void FinalizeRtParam();

}  // namespace Rt_Param
