// The program's one kind of thread pool: the readers' fixed ranges and the
// region loop's pieces both run on it. A pool starts its threads in one
// call and joins them all before it goes, so no thread outlives its owner.
#pragma once
#include <functional>
#include <string>
#include <thread>
#include <vector>

// Why a pool started fewer threads than asked.
struct StartFailure {
    bool out_of_memory = false;
    std::string what;   // the system's reason
};

class TaskPool {
public:
    TaskPool() = default;
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;
    ~TaskPool() { join(); }

    // Starts task(0) to task(count - 1), each on a thread of its own, and
    // returns how many started. Starting stops at the first thread the
    // system refuses (or when memory runs out, or after max_started when
    // that is not negative, so tests can take that path); failure then
    // says why. The tasks not started are the caller's to run or to
    // report. Tasks must not throw; task must outlive the pool's threads.
    int start(int count, const std::function<void(int)>& task, StartFailure* failure = nullptr,
              int max_started = -1);

    // Waits for every started task to end. Called by the destructor too.
    void join();

    int started() const { return static_cast<int>(threads_.size()); }

private:
    std::vector<std::thread> threads_;
};
