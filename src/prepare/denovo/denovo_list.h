// --denovo FILE: de novo calls as researchers keep them, one per line
// after a header, tab- or comma-separated (the header decides, quoted
// fields allowed), with the columns found by name; other columns ignored.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/diag/diag.h"

struct ListedCall {
    std::string sample, chrom;
    int64_t pos = 0;
    std::string ref, alt;  // in capitals
    long line = 0;
};

// The header names each column may have (any case; a leading '#' of the
// header line is dropped).
extern const char* const denovo_list_sample_names[];
extern const char* const denovo_list_chrom_names[];
extern const char* const denovo_list_pos_names[];
extern const char* const denovo_list_ref_names[];
extern const char* const denovo_list_alt_names[];

// Reads path's calls in file order; false with "FILE line N: ..." in err
// for a header without the columns or a malformed line.
bool read_denovo_list(const std::string& path, std::vector<ListedCall>& calls, Error& err);

// A chromosome name as calls are matched: without a leading "chr" in any
// case, so that "chr1" and "1" are one chromosome.
std::string_view bare_chrom(std::string_view chrom);
