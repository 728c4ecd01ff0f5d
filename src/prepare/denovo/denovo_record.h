// The de novo candidates orvane-prepare keeps beside the Mendelian checks
// (which go on counting them as errors): DIR/denovo.tsv, one line per
// trio and variant whose calls make a candidate (denovo_rule.h) and whose
// evidence passes, and the summary's counts per offspring.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/diag/diag.h"
#include "base/io/output_file.h"
#include "core/xchrom/x_trio.h"
#include "prepare/read/chrom_kind.h"
#include "prepare/trios/trio_plan.h"

// The command line's part (checked with the rest of prepare's settings).
struct DenovoSettings {
    bool record = false;  // --denovo-calls, or implied by --dnm-tag
    std::string tag;      // --dnm-tag: FORMAT field of the offspring's posterior
    double min_p = 0.5;   // --min-dnm
};

// One trio as the rule sees it: father and mother by PED sex where it is
// known (for X), else by column.
struct DenovoTrio {
    int32_t child = 0, father = 0, mother = 0;
    XOffspring x = XOffspring::untested;
};

struct DenovoRecord {
    std::string tag;  // empty: GT alone, each kept call a hard_call
    double min_p = 0.5;
    std::vector<DenovoTrio> trios;        // the plan's trios as read
    std::vector<std::string> offspring;   // their offspring's sample IDs
    // Per kept sample k, the trios of which it is the offspring:
    // of_child[first[k]] to of_child[first[k + 1]] (exclusive).
    std::vector<int32_t> first, of_child;
    std::vector<long> calls;  // per trio: calls kept
    long kept = 0, below = 0, no_value = 0;
    std::vector<int32_t> found;  // the current variant's candidate trios, rising
    std::string buf;             // lines not yet written
    OutputFile* out = nullptr;
};

// The header line of denovo.tsv.
extern const char* const denovo_header;

// Sets r up for the plan's trios (samples: the genotype file's names).
void init_denovo(DenovoRecord& r, const TrioPlan& plan, const std::vector<std::string>& samples,
                 const DenovoSettings& s);

// The candidate trios at one variant into r.found. codes as for
// denovo_candidate, or flipped (2 - c for 0 to 2: --count minor's codes of
// an autosome); nonzero, when not null: the kept samples whose code as
// read is not 0, rising.
void find_denovo(DenovoRecord& r, ChromKind kind, const uint8_t* codes, bool flipped,
                 const std::vector<uint32_t>* nonzero);

// One kept call of trio t, with its evidence ("hard_call" or TAG=VALUE).
bool keep_denovo(DenovoRecord& r, int32_t t, const std::string& chrom, int64_t pos,
                 std::string_view ref, std::string_view alt, const std::string& evidence, Error& err);

// Writes what is buffered (the file stays open).
bool finish_denovo(DenovoRecord& r, Error& err);

// The summary's lines; lists of offspring cut at list names.
std::string denovo_summary(const DenovoRecord& r, size_t list);
