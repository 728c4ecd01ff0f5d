// The threads of the threaded readers, on the program's one pool
// (base/threads/task_pool.h): one task per thread, started and joined in one
// call, so that no thread outlives the call.
#pragma once
#include <functional>

// Runs task(0) to task(count - 1): task 0 on the calling thread, each other
// on a thread of its own. A task whose thread cannot be started (the system
// refuses more threads, or memory runs out) runs on the calling thread after
// task 0: fewer threads, the same work. Returns once every task has ended.
// Tasks must not throw. max_started bounds the threads started, so tests can
// take the path where the system refuses them.
void run_tasks(int count, const std::function<void(int)>& task, int max_started = -1);

// Caps a requested thread count: at least 1, at most a bound that keeps the
// per-thread scratch far below the data it works on.
int usable_threads(int requested);
