/*
 * Builds error text with an optional file and line prefix, and prints it to stderr as a single
 * line. The stored text stays raw; control characters are replaced only when printing.
 */
#include "base/diag/diag.h"

#include <cstdarg>
#include <cstdio>

void set_error(Error& err, const std::string& file, long line, const char* fmt, ...)
{
    if (err.failed())
        return;
    char msg[1024];
    va_list ap;
    va_start(ap, fmt);
    // A message over 1023 bytes is cut to fit; the file prefix is added later and isn't limited.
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

void print_error(const Error& err) { print_error_as("orvane", err); }

void print_error_as(const char* program, const Error& err)
{
    // One line whatever the text holds: a file name may contain a line end.
    std::string line;
    for (char ch : err.text) {
        // Unsigned, so that UTF-8 bytes from 0x80 up don't compare as negative and turn into '?'.
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '\n')
            line += "\\n";
        else if (c == '\r')
            line += "\\r";
        else if (c < 0x20 || c == 0x7f)
            line += '?';
        else
            line += ch;
    }
    std::fprintf(stderr, "%s: error: %s\n", program, line.c_str());
    std::fflush(stderr);
}
