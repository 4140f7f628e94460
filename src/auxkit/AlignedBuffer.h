#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>

// Owning, fixed-size, zero-filled array. Users read `size` and `data` directly.
template <typename T>
class AlignedBuffer
{
    static_assert(std::is_trivially_destructible<T>::value, "elements are never destroyed one by one");

public:
    AlignedBuffer() = default;

    explicit AlignedBuffer(size_t count) : size(count), data(allocateZeroed(count)) {}

    // A copy of a released buffer has no storage either.
    AlignedBuffer(const AlignedBuffer& other) : size(other.size), data(duplicate(other)) {}

    AlignedBuffer(AlignedBuffer&& other) noexcept : size(other.size), data(other.data)
    {
        other.data = nullptr;
        other.size = 0;
    }

    // The new storage is made before the old is returned, so a failed
    // allocation or a self-assignment loses nothing.
    AlignedBuffer& operator=(const AlignedBuffer& other)
    {
        if (this != &other)
            adopt(duplicate(other), other.size);
        return *this;
    }

    AlignedBuffer& operator=(AlignedBuffer&& other) noexcept
    {
        if (this != &other)
        {
            adopt(other.data, other.size);
            other.data = nullptr;
            other.size = 0;
        }
        return *this;
    }

    ~AlignedBuffer() { release(); }

    // Gives the buffer zeroed storage of a new count.
    void reset(size_t count) { adopt(allocateZeroed(count), count); }

    // Returns the storage; `size` keeps its value.
    void release() noexcept
    {
        if (data != nullptr)
        {
            std::allocator<T>().deallocate(data, size);
            data = nullptr;
        }
    }

    size_t size = 0;
    T* data = nullptr;

private:
    static T* allocateZeroed(size_t count)
    {
        if (count == 0)
            return nullptr;
        T* storage = std::allocator<T>().allocate(count);
        // Value-initialisation zeroes every element, atomics included.
        for (size_t i = 0; i < count; ++i)
            ::new (static_cast<void*>(storage + i)) T();
        return storage;
    }

    static T* duplicate(const AlignedBuffer& other)
    {
        if (other.data == nullptr)
            return nullptr;
        T* storage = std::allocator<T>().allocate(other.size);
        std::uninitialized_copy(other.data, other.data + other.size, storage);
        return storage;
    }

    void adopt(T* fresh, size_t count) noexcept
    {
        release();
        data = fresh;
        size = count;
    }
};
