#include "base/threads/task_threads.h"

#include <functional>

#include "base/threads/task_pool.h"

namespace {

// Beyond this many threads a read gains nothing on any machine, while each
// thread holds buffers of its own.
constexpr int max_threads = 256;

} // namespace

void run_tasks(int count, const std::function<void(int)>& task, int max_started)
{
    // Task 0 runs here, so the pool takes tasks 1 onwards.
    const std::function<void(int)> shifted = [&task](int k) { task(k + 1); };
    TaskPool pool;   // joined on the way out, even if a task here throws
    const int threaded = count > 1 ? pool.start(count - 1, shifted, nullptr, max_started) : 0;
    if (count > 0)
        task(0);
    // No more threads: the remaining tasks run here.
    for (int i = threaded + 1; i < count; ++i)
        task(i);
}

int usable_threads(int requested)
{
    if (requested < 1)
        return 1;
    return requested > max_threads ? max_threads : requested;
}
