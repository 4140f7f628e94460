#pragma once

// Counts the heap allocations and frees made by one thread while a counter
// scope is open on it: malloc, calloc, realloc, free, posix_memalign,
// aligned_alloc, memalign, valloc, pvalloc and every form of operator
// new/delete are interposed. Other threads are never counted.
//
// Link tests/support/AllocationCounter.cpp into the test executable (see the
// list of allocation-counting folders in tests/CMakeLists.txt). It replaces
// the C library's allocator entry points, which the sanitizers' runtimes do
// too, so such folders are built only without sanitizers.
//
// To find where an allocation comes from, break on
// testsupport::allocationObserved in a debugger.

#include <cstddef>

namespace testsupport
{

struct AllocationCounts
{
    long allocations = 0; // successful or not: every request counts
    long frees = 0;       // of non-null pointers
    size_t largestRequest = 0;

    long total() const { return allocations + frees; }
};

// Opens a counting scope on the calling thread; scopes nest, and an inner
// scope's counts are added to the outer one when it closes.
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    // What this scope has counted so far.
    AllocationCounts counts() const;

    // False when the interposition is not in effect (a platform without it);
    // a test should then skip rather than pass on zero counts.
    static bool isInterposing();

private:
    AllocationCounts outer;
    bool outerActive;
};

// Called on every counted event; a place to set a breakpoint.
void allocationObserved(bool isAllocation, size_t bytes);

} // namespace testsupport
