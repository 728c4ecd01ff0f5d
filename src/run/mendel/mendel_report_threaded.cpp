#include "run/mendel/mendel_report_threaded.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "base/threads/task_threads.h"
#include "run/mendel/mendel_check.h"

bool write_mendel_report_threaded(OutputFile& out, RunData& data, int threads, Error& err)
{
    const size_t n_variants = static_cast<size_t>(data.nall);
    // Two chunks a thread at least, or the threads cost more than they save.
    const size_t chunk = 2 * mendel_lines_at_once;
    const size_t tasks = std::min(static_cast<size_t>(std::max(threads, 1)), n_variants / chunk);
    if (tasks <= 1)
        return write_mendel_report(out, data, err);
    set_mendel_rates(data);
    // Up to four chunks a thread a round, a round's lines shared evenly:
    // each round starts its threads again and ends on its slowest one, so
    // few rounds, and still no more than that many lines wait in memory.
    const size_t most = tasks * 4 * chunk;
    const size_t rounds = (n_variants + most - 1) / most;
    const size_t piece = ((n_variants + rounds - 1) / rounds + tasks - 1) / tasks;
    std::vector<std::string> text(tasks);
    std::vector<uint8_t> no_room(tasks, 0);
    for (size_t base = 0; base < n_variants; base += tasks * piece) {
        run_tasks(static_cast<int>(tasks), [&](int task) {
            const size_t t = static_cast<size_t>(task);
            const size_t lo = std::min(n_variants, base + t * piece);
            // Filled through a string of the task's own: the strings side by
            // side in text share cache lines, and each line changes a size.
            std::string mine;
            mine.swap(text[t]);
            mine.clear();
            try {
                // About 50 bytes a line: one allocation, kept from round to round.
                mine.reserve(piece * 64);
                append_mendel_lines(data, lo, std::min(n_variants, lo + piece), mine);
            } catch (const std::bad_alloc&) {
                no_room[t] = 1;
            }
            mine.swap(text[t]);
        });
        // The caller reports memory running out, as for the serial writer.
        if (std::find(no_room.begin(), no_room.end(), 1) != no_room.end())
            throw std::bad_alloc();
        for (const std::string& part : text)
            if (!write_output_bytes(out, part.data(), part.size(), err))
                return false;
    }
    return true;
}

