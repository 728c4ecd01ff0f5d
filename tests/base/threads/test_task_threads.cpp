#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "base/threads/task_threads.h"

// Every task runs once, whether or not the system gives it a thread.
TEST(RunTasks, EachTaskRunsOnceWithOrWithoutThreads)
{
    std::mutex m;
    for (int count : {0, 1, 2, 7, 16}) {
        for (int max_started : {-1, 0, 1, 3}) {
            std::vector<int> runs(static_cast<size_t>(count), 0);
            std::set<std::thread::id> ids;
            run_tasks(
                count,
                [&](int i) {
                    std::lock_guard<std::mutex> lock(m);
                    ++runs[static_cast<size_t>(i)];
                    ids.insert(std::this_thread::get_id());
                },
                max_started);
            EXPECT_EQ(runs, std::vector<int>(static_cast<size_t>(count), 1))
                << count << " tasks, at most " << max_started << " threads";
            if (count == 0)
                continue;
            // Task 0, and any task left without a thread, runs on the caller.
            EXPECT_EQ(ids.count(std::this_thread::get_id()), 1u);
            if (max_started >= 0) {
                EXPECT_LE(static_cast<int>(ids.size()), max_started + 1);
            }
        }
    }
}

TEST(UsableThreads, AtLeastOneAndBounded)
{
    EXPECT_EQ(usable_threads(-5), 1);
    EXPECT_EQ(usable_threads(0), 1);
    EXPECT_EQ(usable_threads(1), 1);
    EXPECT_EQ(usable_threads(15), 15);
    EXPECT_LT(usable_threads(1 << 30), 1 << 30);
}
