// The temporaries of the outputs being written, for SIGINT and SIGTERM to
// remove: an interrupted run leaves no FINAL.tmp.PID behind, then dies of
// its signal as it would have (the shell sees 128 + the signal number).
//
// The handler may only make async-signal-safe calls, so the names live in a
// fixed table of slots (the one process-wide state of the programs: a signal
// handler can reach nothing else), each a NUL-terminated copy of the name
// and a flag that says it is complete.
#pragma once

// Notes path (a temporary just created) and returns its slot, or -1 when the
// table is full or the name too long (then that one file is not removed on a
// signal; every other promise holds).
int note_temporary(const char* path);

// The temporary of the slot is renamed or removed: forget it.
void forget_temporary(int slot);

// Removes every noted temporary (async-signal-safe; for a process that
// must end at once, in a signal handler or when a library calls exit).
void remove_noted_temporaries();

// Installs the handler for SIGINT and SIGTERM (idempotent). Programs call it
// once at start.
void remove_temporaries_on_signals();
