#include "base/io/temp_cleanup.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

constexpr int slot_count = 256;
constexpr size_t name_room = 4096;

struct Slot {
    std::atomic<int> state{0};   // 0 free, 1 being filled, 2 holds a name
    char name[name_room];
};

// See the header: a signal handler can reach only static storage.
Slot slots[slot_count];

void on_signal(int sig)
{
    remove_noted_temporaries();
    std::signal(sig, SIG_DFL);
    ::raise(sig);
}

} // namespace

void remove_noted_temporaries()
{
    for (Slot& s : slots)
        if (s.state.load(std::memory_order_acquire) == 2)
            ::unlink(s.name);
}

int note_temporary(const char* path)
{
    const size_t len = std::strlen(path);
    if (len >= name_room)
        return -1;
    for (int k = 0; k < slot_count; ++k) {
        int free_state = 0;
        if (!slots[k].state.compare_exchange_strong(free_state, 1, std::memory_order_acquire))
            continue;
        std::memcpy(slots[k].name, path, len + 1);
        slots[k].state.store(2, std::memory_order_release);
        return k;
    }
    return -1;
}

void forget_temporary(int slot)
{
    if (slot >= 0 && slot < slot_count)
        slots[slot].state.store(0, std::memory_order_release);
}

void remove_temporaries_on_signals()
{
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    // Both signals blocked while the handler runs, so it runs once.
    sigaddset(&sa.sa_mask, SIGINT);
    sigaddset(&sa.sa_mask, SIGTERM);
    for (int sig : {SIGINT, SIGTERM}) {
        struct sigaction old;
        // A signal the parent set to be ignored (nohup, a batch system) stays ignored.
        if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        ::sigaction(sig, &sa, nullptr);
    }
}
