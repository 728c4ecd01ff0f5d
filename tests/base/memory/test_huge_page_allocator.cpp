#include "base/memory/huge_page_allocator.h"

#include <cstdint>
#include <new>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr size_t two_mb = size_t{1} << 21;

TEST(HugePageAllocator, LargeBlocksAreAlignedAndWholeSmallOnesPlain)
{
    // Below, at and above the 2 MB line, and one byte either side of a multiple.
    for (size_t bytes : {size_t{1}, size_t{4096}, two_mb - 1, two_mb, two_mb + 1,
                         3 * two_mb - 1, 3 * two_mb + 7}) {
        SCOPED_TRACE(bytes);
        auto* p = static_cast<uint8_t*>(huge_page_allocate(bytes));
        ASSERT_NE(p, nullptr);
        if (bytes >= two_mb) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % two_mb, 0u);
        }
        // Every byte is there to write and read back.
        for (size_t i = 0; i < bytes; i += 4093)
            p[i] = static_cast<uint8_t>(i * 31);
        p[bytes - 1] = 0xa5;
        for (size_t i = 0; i < bytes - 1; i += 4093)
            ASSERT_EQ(p[i], static_cast<uint8_t>(i * 31));
        EXPECT_EQ(p[bytes - 1], 0xa5);
        huge_page_free(p, bytes);
    }
    huge_page_free(nullptr, two_mb);
}

TEST(HugePageAllocator, VectorKeepsItsContentsAcrossTheLine)
{
    // Grown one entry at a time from plain memory into mapped blocks, then
    // shrunk back below the line.
    std::vector<uint32_t, HugePageAllocator<uint32_t>> v;
    const uint32_t n = static_cast<uint32_t>(3 * two_mb / sizeof(uint32_t) + 5);
    for (uint32_t i = 0; i < n; ++i)
        v.push_back(i * 2654435761u);
    for (uint32_t i = 0; i < n; i += 997)
        ASSERT_EQ(v[i], i * 2654435761u);
    v.resize(100);
    v.shrink_to_fit();
    for (uint32_t i = 0; i < 100; ++i)
        ASSERT_EQ(v[i], i * 2654435761u);
}

TEST(HugePageAllocator, ImpossibleRequestsThrow)
{
    HugePageAllocator<uint32_t> a;
    EXPECT_THROW(a.allocate(static_cast<size_t>(-1) / 2), std::bad_alloc);
    EXPECT_THROW(huge_page_allocate(static_cast<size_t>(-1) - 10), std::bad_alloc);
    // More than any address space holds.
    EXPECT_THROW(huge_page_allocate(size_t{1} << 62), std::bad_alloc);
}

} // namespace
