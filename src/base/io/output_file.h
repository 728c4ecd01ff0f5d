// Output text files whose every write and close is checked: a full disk is
// an error, not a success.
//
// A file is complete or absent. It is written under a temporary name in the
// folder of its final name, FINAL.tmp.PID (FINAL.tmp.PID-N should that be
// taken), and renamed to FINAL only once it is complete, flushed and closed;
// a failed run removes the temporary. A killed process leaves at most the
// temporary, never a partial file under FINAL. Renaming after close without
// fsync: the promise covers a failed or killed run, not a power cut, and
// fsync is slow on the shared file systems these runs write to.
//
// An existing FINAL that is not a regular file (a device, a FIFO, also behind
// a link) is written in place, as a stream cannot be renamed over. A FINAL
// that is a link (to a regular file, or dangling) is replaced by the finished
// file: nothing is written through a link, so a killed run never leaves a
// partial file at its target. While a temporary exists, SIGINT and SIGTERM
// remove it (see base/io/temp_cleanup.h, once the program installed that).
// Every message names FINAL as the user gave it, never the temporary.
#pragma once
#include <cstdio>
#include <string>

#include "base/diag/diag.h"

struct OutputFile {
    std::string path;       // the name the user gave
    std::string target;     // what the temporary becomes: path
    std::string temp_path;  // where the lines go; empty when written in place or committed
    FILE* f = nullptr;
    int temp_slot = -1;     // the temporary's slot for the signal handler

    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // An output neither committed by close_output nor discarded is discarded.
    ~OutputFile();
};

// Creates the temporary for path (see above). An existing file of that name
// stays untouched until close_output; the new one gets its permission bits,
// a new file 0666 less the umask, as fopen would give.
bool open_output(OutputFile& out, const std::string& path, Error& err);

// printf-style write; false (with err set) when the write fails.
bool write_output(OutputFile& out, Error& err, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));

// Writes len bytes as they are; false (with err set) when the write fails.
bool write_output_bytes(OutputFile& out, const char* data, size_t len, Error& err);

// Flushes and closes; false when anything written could not be stored (the
// temporary is then removed). The file is complete but not yet under its name.
bool finish_output(OutputFile& out, Error& err);

// Puts a file that finish_output completed under its final name (nothing to
// do for one written in place); on failure the temporary is removed.
bool rename_output(OutputFile& out, Error& err);

// Finishes the file and renames it to its final name. Once err holds an
// error the run has failed: nothing is renamed, the temporary is removed.
bool close_output(OutputFile& out, Error& err);

// Closes and removes the temporary; nothing appears under the final name.
void discard_output(OutputFile& out);
