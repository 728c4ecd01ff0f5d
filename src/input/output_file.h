// Output text files whose every write and close is checked: a full disk is
// an error, not a success.
#pragma once
#include <cstdio>
#include <string>

#include "input/diag.h"

struct OutputFile {
    std::string path;
    FILE* f = nullptr;
};

// Creates or truncates path for writing.
bool open_output(OutputFile& out, const std::string& path, Error& err);

// printf-style write; false (with err set) when the write fails.
bool write_output(OutputFile& out, Error& err, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));

// Writes len bytes as they are; false (with err set) when the write fails.
bool write_output_bytes(OutputFile& out, const char* data, size_t len, Error& err);

// Flushes and closes; false when anything written could not be stored.
bool close_output(OutputFile& out, Error& err);
