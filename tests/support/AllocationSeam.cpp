/*
 * Routes the global operator new and delete through one bookkeeping table on top of malloc and
 * free. While a Recording lives, Allocate counts each request, decides whether it must fail and
 * notes the block; Free strikes the block out again. Recording holds no data of its own: its
 * methods read and set the single shared state, so a second one would reset the first.
 */
#include "AllocationSeam.h"

#include <cstdlib>
#include <new>

namespace allocseam {
namespace {

struct Block {
    const void* p;
    std::size_t size;
};

// Fixed storage: the bookkeeping itself must not allocate.
constexpr std::size_t kMaxLive = 8192;

struct SeamState {
    bool recording = false;
    Block live[kMaxLive];
    std::size_t liveCount = 0;
    std::size_t allocations = 0;
    bool overflowed = false;
    std::size_t failAt = 0;        // allocation number that fails; 0: none
    std::size_t bytesLeft = 0;     // with limited: bytes that may still be asked for
    bool limited = false;
};

// A local static is ready on first use, even when another file's static initialiser allocates
// before this file's own.
SeamState& State() {
    static SeamState s;
    return s;
}

void* Allocate(std::size_t size) {
    SeamState& s = State();
    if (s.recording) {
        ++s.allocations;
        if (s.failAt && s.allocations == s.failAt) {
            // The order is cleared before the throw, so only one allocation fails and later ones
            // succeed.
            s.failAt = 0;
            throw std::bad_alloc();
        }
        if (s.limited) {
            if (size > s.bytesLeft) throw std::bad_alloc();
            s.bytesLeft -= size;
        }
    }
    // malloc(0) may return null, which would look like exhausted memory; operator new must return
    // a usable pointer for size 0.
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    if (s.recording) {
        if (s.liveCount < kMaxLive) s.live[s.liveCount++] = {p, size};
        else s.overflowed = true;
    }
    return p;
}

void Free(void* p) {
    if (!p) return;
    SeamState& s = State();
    for (std::size_t i = s.liveCount; i-- > 0;)
        if (s.live[i].p == p) {
            // The last entry fills the gap, so the table stays dense but unordered. Blocks from
            // before the recording are not found and are simply freed.
            s.live[i] = s.live[--s.liveCount];
            break;
        }
    std::free(p);
}

const Block* Find(const void* p) {
    const SeamState& s = State();
    for (std::size_t i = 0; i < s.liveCount; ++i)
        if (s.live[i].p == p) return &s.live[i];
    return nullptr;
}

}  // namespace

Recording::Recording() {
    SeamState& s = State();
    s.liveCount = 0;
    s.allocations = 0;
    s.overflowed = false;
    s.failAt = 0;
    s.limited = false;
    s.recording = true;
}

Recording::~Recording() {
    SeamState& s = State();
    s.recording = false;
    s.failAt = 0;
    s.limited = false;
    s.liveCount = 0;
}

bool Recording::Live(const void* p) const { return Find(p) != nullptr; }
std::size_t Recording::SizeOf(const void* p) const {
    const Block* b = Find(p);
    return b ? b->size : 0;
}
std::size_t Recording::LiveCount() const { return State().liveCount; }
std::size_t Recording::Allocations() const { return State().allocations; }
bool Recording::Overflowed() const { return State().overflowed; }

void Recording::FailAllocation(std::size_t nth) {
    SeamState& s = State();
    // Allocate raises the counter before comparing: after 5 allocations, nth = 1 sets 6, which is
    // the next one. Zero cancels the order.
    s.failAt = nth ? s.allocations + nth : 0;
}

void Recording::FailBeyond(std::size_t bytes) {
    SeamState& s = State();
    s.limited = true;
    s.bytesLeft = bytes;
}

}  // namespace allocseam

// The replaceable global operators; the aligned and nothrow forms of the library
// forward to these.
void* operator new(std::size_t size) { return allocseam::Allocate(size); }
void* operator new[](std::size_t size) { return allocseam::Allocate(size); }
void operator delete(void* p) noexcept { allocseam::Free(p); }
void operator delete[](void* p) noexcept { allocseam::Free(p); }
void operator delete(void* p, std::size_t) noexcept { allocseam::Free(p); }
void operator delete[](void* p, std::size_t) noexcept { allocseam::Free(p); }
