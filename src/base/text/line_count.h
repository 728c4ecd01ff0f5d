// Line counting sizes the run: a line ends at LF; a last line without one
// still counts; an empty file has no lines.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/diag/diag.h"

// -1 for a null path, 0 for a file that cannot be opened, else the count
// (saturating at INT32_MAX).
int32_t number_of_lines(const char* path);

// The same count, but a file that cannot be opened or read is an error.
bool count_lines(const std::string& path, int64_t& lines, Error& err);

// count_lines for a file whose line count sizes the run before it is read
// (the weight and region files): a CR that no LF follows is refused there
// too, with its line, as the count would take old Mac line ends for one line.
bool count_record_lines(const std::string& path, int64_t& lines, Error& err);

// The LF bytes in p[0..len), counted with the vector lanes in force.
size_t count_newlines(const unsigned char* p, size_t len);
