/*
 * Runs each task index on a thread of its own and keeps the threads in threads_ until join.
 */
#include "base/threads/task_pool.h"

#include <algorithm>
#include <new>
#include <system_error>

int TaskPool::start(int count, const std::function<void(int)>& task, StartFailure* failure,
                    int max_started)
{
    const int before = started();
    const int limit = max_started < 0 ? count : std::min(count, max_started);
    try {
        // Room for all is reserved up front, so running out of memory here starts none.
        threads_.reserve(threads_.size() + static_cast<size_t>(count > 0 ? count : 0));
        for (int k = 0; k < limit; ++k)
            threads_.emplace_back(std::cref(task), k);
        if (limit < count && failure)
            failure->what = "thread limit reached";
    } catch (const std::system_error& e) {
        if (failure)
            failure->what = e.what();
    } catch (const std::bad_alloc&) {
        if (failure) {
            failure->out_of_memory = true;
            failure->what = "out of memory";
        }
    }
    // Threads started before an exception stay in the pool and are counted.
    return started() - before;
}

void TaskPool::join()
{
    for (std::thread& t : threads_)
        t.join();
    // Emptied so that a second join, such as the destructor's, finds nothing to join.
    threads_.clear();
}
