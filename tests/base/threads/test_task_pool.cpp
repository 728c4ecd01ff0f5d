#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <vector>

#include "base/threads/task_pool.h"

// Each started task runs once on a thread of its own; a refused start says
// so and leaves the rest to the caller.
TEST(TaskPool, StartsJoinsAndReportsARefusal)
{
    for (int count : {0, 1, 5}) {
        for (int max_started : {-1, 0, 2}) {
            std::vector<std::atomic<int>> runs(static_cast<size_t>(count));
            const std::function<void(int)> task = [&](int k) {
                runs[static_cast<size_t>(k)].fetch_add(1);
            };
            TaskPool pool;
            StartFailure why;
            const int started = pool.start(count, task, &why, max_started);
            const int expected = max_started < 0 ? count : std::min(count, max_started);
            EXPECT_EQ(started, expected) << count << " tasks, at most " << max_started;
            EXPECT_EQ(why.what.empty(), started == count);
            EXPECT_FALSE(why.out_of_memory);
            pool.join();
            EXPECT_EQ(pool.started(), 0);
            for (int k = 0; k < count; ++k)
                EXPECT_EQ(runs[static_cast<size_t>(k)].load(), k < started ? 1 : 0);
        }
    }
}

// Pieces taken from a shared cursor: every piece once, however many threads.
TEST(TaskPool, SharedCursorHandsOutEveryPieceOnce)
{
    constexpr size_t pieces = 1000;
    std::vector<std::atomic<int>> taken(pieces);
    std::atomic<size_t> cursor{0};
    const std::function<void(int)> task = [&](int) {
        for (size_t i; (i = cursor.fetch_add(1)) < pieces;)
            taken[i].fetch_add(1);
    };
    {
        TaskPool pool;
        EXPECT_EQ(pool.start(4, task), 4);
    }   // the destructor joins
    for (size_t i = 0; i < pieces; ++i)
        EXPECT_EQ(taken[i].load(), 1) << i;
}
