// The line tables of TADA's own kind (the count table, the hyperparameter
// file, the mutation rates, external case/control counts): comma- or
// tab-separated as the header line decides, double-quoted fields allowed,
// blank lines skipped, '#' comments before the header; every message names
// the file and the line.
#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "base/diag/diag.h"
#include "base/text/text_lines.h"

struct DelimitedReader {
    TextLines in;
    char sep = ',';
    std::vector<std::string> fields;
    std::string why;
    ~DelimitedReader() { close_lines(in); }
};

// The next line that is not blank (and, before the header, no '#' comment).
bool next_record(DelimitedReader& r, bool header, Error& err);

// Opens path and reads its header into r.fields.
bool read_header(DelimitedReader& r, const std::string& path, Error& err);

// Column name -> index; a name twice is refused.
bool index_columns(const DelimitedReader& r, std::unordered_map<std::string, size_t>& at, Error& err);

// The index of column name, refused when the header has none.
bool column(const DelimitedReader& r, const std::unordered_map<std::string, size_t>& at, const std::string& name,
            size_t& index, Error& err);

// The line has as many fields as the header.
bool field_count(const DelimitedReader& r, size_t want, Error& err);

// Field index as a finite number above 0 (name for the message).
bool positive(const DelimitedReader& r, size_t index, const char* name, double& out, Error& err);

// Field index as a whole number from 0 to 1e15.
bool count_value(const DelimitedReader& r, size_t index, const std::string& name, double& out, Error& err);
