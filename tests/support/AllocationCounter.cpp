/*
 * Puts counting versions of the C allocation functions and of operator new and delete in front of
 * glibc's allocator. Each entry point reports to noteAllocation or noteFree, which touch the
 * calling thread's counters only while a scope has made them active, and then goes on to a __libc_
 * function; calling malloc there instead would count a request twice. An AllocationCounter saves
 * the counters, zeroes them and merges them back when it closes, so scopes must close in reverse
 * order on the thread that opened them. Without glibc nothing is replaced and the counters stay at
 * zero.
 */
#include "AllocationCounter.h"

#include <cerrno>
#include <cstdlib>
#include <new>

namespace
{
// Plain thread-locals without constructors: reading them never allocates,
// even inside the allocator.
struct ThreadCounts
{
    bool active;
    long allocations;
    long frees;
    size_t largestRequest;
};
// Zero-initialised, so a thread starts inactive and nothing it allocates before opening a scope is
// counted.
thread_local ThreadCounts current;

inline void noteAllocation(size_t bytes)
{
    if (!current.active)
        return;
    ++current.allocations;
    if (bytes > current.largestRequest)
        current.largestRequest = bytes;
    // Called after the counters are updated, so a debugger stopped there already sees this event
    // in them.
    testsupport::allocationObserved(true, bytes);
}

inline void noteFree(void* pointer)
{
    if (!current.active || pointer == nullptr)
        return;
    ++current.frees;
    testsupport::allocationObserved(false, 0);
}
} // namespace

namespace testsupport
{

#if defined(__clang__)
__attribute__((noinline))
#else
__attribute__((noipa)) // no clone either: the breakpoint must catch every call
#endif
void allocationObserved(bool, size_t)
{
    // An empty asm that clobbers memory counts as a side effect, so the compiler cannot drop calls
    // to this function as having none.
    asm volatile("" ::: "memory"); // keep the call for a breakpoint
}

// The initialisers run before the body, so the enclosing scope's counts and active flag are saved
// before they are overwritten.
AllocationCounter::AllocationCounter()
    : outer { current.allocations, current.frees, current.largestRequest }, outerActive(current.active)
{
    current.allocations = 0;
    current.frees = 0;
    current.largestRequest = 0;
    current.active = true;
}

AllocationCounter::~AllocationCounter()
{
    // Restored, not cleared: closing an inner scope must leave the outer one counting. If the
    // outer had 3 allocations and the inner 2, the outer goes on from 5; the largest request is a
    // maximum, not a sum.
    current.active = outerActive;
    current.allocations += outer.allocations;
    current.frees += outer.frees;
    if (outer.largestRequest > current.largestRequest)
        current.largestRequest = outer.largestRequest;
}

AllocationCounts AllocationCounter::counts() const
{
    return { current.allocations, current.frees, current.largestRequest };
}

#if defined(__GLIBC__)
bool AllocationCounter::isInterposing()
{
    // One call through the replaced entry point shows whether it is ours.
    AllocationCounter probe;
    // The volatile pointer keeps the compiler from removing a malloc and free pair whose result is
    // otherwise unused.
    void* volatile p = std::malloc(16);
    std::free(p);
    // The probe is a scope like any other, so calling this inside an open scope adds one
    // allocation and one free to that scope.
    return probe.counts().allocations == 1 && probe.counts().frees == 1;
}
#else
bool AllocationCounter::isInterposing() { return false; }
#endif

} // namespace testsupport

#if defined(__GLIBC__)
// glibc's own allocator under its exported internal names.
extern "C"
{
void* __libc_malloc(size_t);
void __libc_free(void*);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void* __libc_valloc(size_t);
void* __libc_pvalloc(size_t);

void* malloc(size_t size) noexcept
{
    noteAllocation(size);
    return __libc_malloc(size);
}

void free(void* pointer) noexcept
{
    noteFree(pointer);
    __libc_free(pointer);
}

void* calloc(size_t count, size_t size) noexcept
{
    noteAllocation(count * size);
    return __libc_calloc(count, size);
}

// Counts as one allocation and no free, even when the old block is moved or released.
void* realloc(void* pointer, size_t size) noexcept
{
    // Growing, shrinking or freeing: each is a trip into the allocator.
    noteAllocation(size);
    return __libc_realloc(pointer, size);
}

void* memalign(size_t alignment, size_t size) noexcept
{
    noteAllocation(size);
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) noexcept
{
    noteAllocation(size);
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** result, size_t alignment, size_t size) noexcept
{
    noteAllocation(size);
    // A power of two shares no bit with itself minus one: 32 & 31 is 0 and passes, 24 & 23 is 16
    // and is refused. On either error the caller's pointer is left unwritten.
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr)
        return ENOMEM;
    *result = p;
    return 0;
}

void* valloc(size_t size) noexcept
{
    noteAllocation(size);
    return __libc_valloc(size);
}

void* pvalloc(size_t size) noexcept
{
    noteAllocation(size);
    return __libc_pvalloc(size);
}
} // extern "C"

namespace
{
void* allocateOrThrow(size_t size)
{
    noteAllocation(size);
    for (;;)
    {
        // operator new must return a non-null pointer even for zero bytes, so one byte is
        // requested, while the size counted stays 0.
        if (void* p = __libc_malloc(size == 0 ? 1 : size))
            return p;
        // Fetched anew each round, as a handler may install another or remove itself. The loop
        // ends with memory, with bad_alloc once no handler is left, or with whatever a handler
        // throws.
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr)
            throw std::bad_alloc();
        handler();
    }
}

void* allocateAlignedOrThrow(size_t size, std::align_val_t alignment)
{
    noteAllocation(size);
    size_t a = static_cast<size_t>(alignment);
    // Small alignments are raised to pointer size, for example 4 to 8 on a 64-bit platform; a
    // stricter block also satisfies the weaker request.
    if (a < sizeof(void*))
        a = sizeof(void*);
    for (;;)
    {
        if (void* p = __libc_memalign(a, size == 0 ? 1 : size))
            return p;
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr)
            throw std::bad_alloc();
        handler();
    }
}

// Plain and aligned blocks both come from glibc's heap, so one function serves all the delete
// forms below.
void release(void* pointer) noexcept
{
    noteFree(pointer);
    __libc_free(pointer);
}

template <typename Allocate>
void* noThrow(Allocate allocate) noexcept
{
    // Also catches what a new-handler throws; an exception leaving this noexcept function would
    // terminate the program.
    try
    {
        return allocate();
    }
    catch (...)
    {
        return nullptr;
    }
}
} // namespace

void* operator new(size_t size) { return allocateOrThrow(size); }
void* operator new[](size_t size) { return allocateOrThrow(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return noThrow([size] { return allocateOrThrow(size); });
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return noThrow([size] { return allocateOrThrow(size); });
}
void* operator new(size_t size, std::align_val_t alignment) { return allocateAlignedOrThrow(size, alignment); }
void* operator new[](size_t size, std::align_val_t alignment) { return allocateAlignedOrThrow(size, alignment); }
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return noThrow([size, alignment] { return allocateAlignedOrThrow(size, alignment); });
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return noThrow([size, alignment] { return allocateAlignedOrThrow(size, alignment); });
}

// The sizes and alignments passed to the overloads go unused, since __libc_free needs only the
// pointer.
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, size_t) noexcept { release(p); }
void operator delete[](void* p, size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
#endif
