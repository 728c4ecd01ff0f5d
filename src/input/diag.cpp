/*
 * Formats an error with its place in front, and prints it to stderr.
 */
#include "input/diag.h"

#include <cstdarg>
#include <cstdio>

void set_error(Error& err, const std::string& file, long line, const char* fmt, ...)
{
    // The first error is kept, so a caller's later, more general message cannot replace it.
    if (err.failed())
        return;
    char msg[1024];
    va_list ap;
    va_start(ap, fmt);
    // Cuts a message longer than 1023 bytes; the file name is added outside this limit.
    std::vsnprintf(msg, sizeof msg, fmt, ap);
    va_end(ap);
    std::string text;
    if (!file.empty()) {
        text = file;
        if (line > 0)
            text += " line " + std::to_string(line);
        text += ": ";
    }
    text += msg;
    err.text = text;
}

void print_error(const Error& err)
{
    std::fprintf(stderr, "orvane: error: %s\n", err.text.c_str());
    std::fflush(stderr);
}
