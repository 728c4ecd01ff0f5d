// Line-by-line reading of the small text files the report reads (result
// file, Mendelian error report, variant table), split into fields as
// base/text/fields.h has them, with the line number every message needs.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "base/diag/diag.h"
#include "base/text/fields.h"

struct TextLines {
    std::string path;
    FILE* f = nullptr;
    char* buf = nullptr;   // getline's buffer
    size_t cap = 0;
    long line = 0;         // number of the line last read
    std::vector<std::string_view> fields;   // of the line last read, views into buf
};

bool open_lines(TextLines& in, const std::string& path, Error& err);
void close_lines(TextLines& in);

// Reads the next line into in.fields; false at the end of the file or on a
// read error (then err is set). A NUL byte is an error: no text file of
// these holds one.
bool next_line(TextLines& in, Error& err);

// Whether the line last read starts with '#' (a comment before a header).
bool is_comment_line(const TextLines& in);
