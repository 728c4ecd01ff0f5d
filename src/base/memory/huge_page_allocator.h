// An allocator for large arrays that are filled once and read many times
// (the carrier lists): a request of at least 2 MB gets a mapping of its own
// aligned to 2 MB and asks the kernel for transparent huge pages there
// (madvise; the system's setting decides). Untouched pages stay
// unallocated either way, so reserving room costs nothing resident; a
// touched 2 MB page is faulted in once instead of 512 times, and given
// back as one at the end. Smaller requests go to operator new.
#pragma once
#include <cstddef>
#include <new>

void* huge_page_allocate(size_t bytes);
void huge_page_free(void* p, size_t bytes);

template <class T>
struct HugePageAllocator {
    using value_type = T;
    HugePageAllocator() = default;
    template <class U>
    HugePageAllocator(const HugePageAllocator<U>&) noexcept
    {
    }
    T* allocate(size_t n)
    {
        if (n > static_cast<size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(huge_page_allocate(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) noexcept { huge_page_free(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const HugePageAllocator<U>&) const noexcept
    {
        return true;
    }
};
