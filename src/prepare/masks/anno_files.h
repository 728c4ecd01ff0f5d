// The three files of a many-test study, in the layout users already keep
// for gene-based tests of unrelated samples: an annotation file (variant ID,
// set name, category, and an optional fourth column that is ignored), a set
// list (set name, chromosome, position, comma-separated variant IDs) and
// mask definitions (mask name, comma-separated categories); and the
// frequency bins (--aaf-bins). Lines starting with "#" are skipped, as is a
// first line that is plainly a header (see each reader).
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/diag/diag.h"

struct AnnoEntry {
    std::string id, set, category;
};

struct AnnoFile {
    std::vector<AnnoEntry> entries;  // file order; (id, set) pairs distinct
    long header_lines = 0;
};

struct VariantSet {
    std::string name, chrom;
    int64_t pos = 0;
    std::vector<std::string> ids;  // as listed, duplicates within a set dropped
    long line = 0;
};

struct MaskDef {
    std::string name;
    std::vector<std::string> categories;
};

struct AafBin {
    std::string name;  // as written on the command line
    float bound = 1.0f;
    bool singleton = false;  // "singleton": the variants of one parental copy
};

// Refused: fewer than three columns, one (variant, set) pair given two
// categories. The same pair twice with one category is kept once.
bool read_anno_file(const std::string& path, AnnoFile& anno, Error& err);
// Refused: fewer than four columns, a position that is not a whole number
// (past the first line), a set named twice, an empty ID in the list.
bool read_set_list(const std::string& path, std::vector<VariantSet>& sets, Error& err);
// Refused: fewer than two columns, a mask named twice, a name with a "."
// (test names are GENE.MASK.BIN), an empty category.
bool read_mask_def(const std::string& path, std::vector<MaskDef>& masks, Error& err);
// F1,F2,...: numbers in (0, 1], rising. Err names the option.
bool parse_aaf_bins(const std::string& text, std::vector<AafBin>& bins, Error& err);
