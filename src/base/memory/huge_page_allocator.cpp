#include "base/memory/huge_page_allocator.h"

#include <cstdint>
#include <sys/mman.h>

namespace {

constexpr size_t huge_page = size_t{1} << 21;

size_t mapped_bytes(size_t bytes)
{
    return (bytes + huge_page - 1) & ~(huge_page - 1);
}

} // namespace

void* huge_page_allocate(size_t bytes)
{
    if (bytes < huge_page)
        return ::operator new(bytes);
    const size_t len = mapped_bytes(bytes);
    if (len < bytes || len + huge_page < len)
        throw std::bad_alloc();
    // One huge page more than asked, then the ends outside the aligned part
    // are given back.
    void* m = ::mmap(nullptr, len + huge_page, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED)
        throw std::bad_alloc();
    const uintptr_t base = reinterpret_cast<uintptr_t>(m);
    const uintptr_t at = (base + huge_page - 1) & ~uintptr_t{huge_page - 1};
    if (at > base)
        ::munmap(m, at - base);
    if (at + len < base + len + huge_page)
        ::munmap(reinterpret_cast<void*>(at + len), base + len + huge_page - (at + len));
    // Only advice: without huge pages the mapping works the same.
    ::madvise(reinterpret_cast<void*>(at), len, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(at);
}

void huge_page_free(void* p, size_t bytes)
{
    if (!p)
        return;
    if (bytes < huge_page)
        ::operator delete(p);
    else
        ::munmap(p, mapped_bytes(bytes));
}
