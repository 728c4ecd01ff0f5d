#include "base/memory/address_room.h"

#include <sys/mman.h>
#include <sys/resource.h>

bool address_room(size_t bytes)
{
    if (bytes == 0)
        return true;
    void* p = ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED)
        return false;
    ::munmap(p, bytes);
    return true;
}

size_t thread_room(int threads, size_t per_thread)
{
    // glibc gives each thread a stack of the soft stack limit, 8 MiB where
    // it is unlimited or unknown.
    size_t stack = size_t{8} << 20;
    struct rlimit rl;
    if (::getrlimit(RLIMIT_STACK, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY && rl.rlim_cur > 0)
        stack = static_cast<size_t>(rl.rlim_cur);
    return threads > 0 ? static_cast<size_t>(threads) * (stack + per_thread) : 0;
}
