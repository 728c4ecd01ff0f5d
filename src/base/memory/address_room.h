// Whether the process may still map some amount of address space: under a
// limit (ulimit -v, a batch system's memory cap) a library's threads that
// fail to get their stacks or buffers can wait on each other for ever, so
// a program asks before it starts them.
#pragma once
#include <cstddef>

// True when `bytes` more of address space can be mapped now (the probe is
// mapped and unmapped at once; nothing is kept).
bool address_room(size_t bytes);

// What `threads` more threads need at the least: the stack each gets (the
// stack limit, as the C library gives it) and `per_thread` bytes of work.
size_t thread_room(int threads, size_t per_thread);
