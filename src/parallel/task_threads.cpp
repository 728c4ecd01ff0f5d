#include "parallel/task_threads.h"

#include <functional>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Beyond this many threads a read gains nothing on any machine, while each
// thread holds buffers of its own.
constexpr int max_threads = 256;

} // namespace

void run_tasks(int count, const std::function<void(int)>& task, int max_started)
{
    std::vector<std::thread> started;
    int next = 1;   // the first task not given a thread of its own
    const int limit = max_started < 0 ? count : max_started + 1;
    try {
        started.reserve(count > 1 ? static_cast<size_t>(count - 1) : 0);
        for (; next < count && next < limit; ++next)
            started.emplace_back(std::cref(task), next);
    } catch (const std::system_error&) {
        // No more threads: the remaining tasks run here.
    } catch (const std::bad_alloc&) {
    }
    // Joined on the way out, even if a task on this thread throws.
    struct Joiner {
        std::vector<std::thread>& threads;
        ~Joiner()
        {
            for (std::thread& t : threads)
                t.join();
        }
    } joiner{started};
    if (count > 0)
        task(0);
    for (int i = next; i < count; ++i)
        task(i);
}

int usable_threads(int requested)
{
    if (requested < 1)
        return 1;
    return requested > max_threads ? max_threads : requested;
}
