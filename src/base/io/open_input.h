// Opening an input file. The counted inputs are read twice, once to count
// their lines and once to parse them, and only a regular file is sure to give
// the same bytes both times: a directory, FIFO, pipe, socket or device is
// refused at open, for every input alike.
#pragma once
#include <string>

// Returns a read-only descriptor of the regular file at path, or -1 with
// `why` set to the reason (the system's text, or what kind of file it is).
// Opening never blocks, not even on a FIFO that has no writer.
int open_input_file(const char* path, std::string& why);
