#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>

// Owning, fixed-size, zero-filled array. Users read `size` and `data` directly.
template <typename T>
class AlignedBuffer
{
public:
    AlignedBuffer() = default;

    explicit AlignedBuffer(size_t count) : size(count), data(allocateZeroed(count)) {}

    AlignedBuffer(const AlignedBuffer& other) : size(other.size), data(allocateZeroed(other.size))
    {
        std::copy(other.data, other.data + size, data);
    }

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
        {
            T* fresh = allocateZeroed(other.size);
            std::copy(other.data, other.data + other.size, fresh);
            adopt(fresh, other.size);
        }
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
        std::uninitialized_fill_n(storage, count, T {});
        return storage;
    }

    void adopt(T* fresh, size_t count) noexcept
    {
        release();
        data = fresh;
        size = count;
    }
};
