// A seam at the program's operator new and delete: counts the allocations made
// while a recording runs and can make one of them fail with std::bad_alloc.
// AllocationSeam.cpp replaces the global operators, so a test program lists it
// among its own sources (not through a library); one recording at a time, on
// one thread.
#pragma once

#include <cstddef>

namespace allocseam {

class Recording {
public:
    Recording();
    ~Recording();
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    // Made since the recording began and not freed yet.
    bool Live(const void* p) const;
    std::size_t SizeOf(const void* p) const;  // 0 when not live
    std::size_t LiveCount() const;
    std::size_t Allocations() const;  // made since the recording began
    // More allocations were live at once than the seam can follow.
    bool Overflowed() const;

    // The nth allocation from now (1 = the next) throws std::bad_alloc.
    void FailAllocation(std::size_t nth);
    // Every allocation throws once this many more bytes have been asked for.
    void FailBeyond(std::size_t bytes);
};

}  // namespace allocseam
