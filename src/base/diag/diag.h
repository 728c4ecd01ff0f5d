// One error style for the whole program: "FILE line N: what was wrong".
#pragma once
#include <string>

// The first problem found; empty while all is well. Functions that can fail
// take one of these, return false and leave the text for the driver to print.
struct Error {
    std::string text;
    bool failed() const { return !text.empty(); }
};

// Sets err to "FILE line N: MESSAGE"; line <= 0 leaves out " line N" and an
// empty file leaves out the "FILE" part. Keeps the first error if one is set.
void set_error(Error& err, const std::string& file, long line, const char* fmt, ...)
    __attribute__((format(printf, 4, 5)));

// Prints "orvane: error: TEXT" as one line on stderr.
void print_error(const Error& err);

// The same with another program name: "PROGRAM: error: TEXT".
void print_error_as(const char* program, const Error& err);
