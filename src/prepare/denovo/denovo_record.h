// The de novo candidates orvane-prepare keeps beside the Mendelian checks
// (which go on counting them as errors): DIR/denovo.tsv, one line per
// trio and variant whose calls make a candidate (denovo_rule.h) and whose
// evidence passes, and the summary's counts per offspring.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/diag/diag.h"
#include "base/io/output_file.h"
#include "core/xchrom/x_trio.h"
#include "prepare/denovo/denovo_list.h"
#include "prepare/denovo/denovo_reads.h"
#include "prepare/denovo/denovo_settings.h"
#include "prepare/read/chrom_kind.h"
#include "prepare/trios/trio_plan.h"

// One trio as the rule sees it: father and mother by PED sex where it is
// known (for X), else by column.
struct DenovoTrio {
    int32_t child = 0, father = 0, mother = 0;
    XOffspring x = XOffspring::untested;
};

struct DenovoRecord {
    std::string tag;  // empty: GT alone or the reads rule
    double min_p = 0.5;
    DenovoRule rule = DenovoRule::automatic;
    DenovoThresholds thresholds;
    DenovoReadsFields reads;  // from the header: reads.ad, the reads rule is in use
    std::vector<DenovoTrio> trios;        // the plan's trios as read
    std::vector<std::string> offspring;   // their offspring's sample IDs
    // Per kept sample k, the trios of which it is the offspring:
    // of_child[first[k]] to of_child[first[k + 1]] (exclusive).
    std::vector<int32_t> first, of_child;
    std::vector<long> calls;  // per trio: calls kept
    long kept = 0, below = 0, no_value = 0;
    // The reads rule: kept by the reads, kept on GT alone (no AD), set
    // aside per ReadsVerdict.
    long by_reads = 0, hard_calls = 0;
    long set_aside[reads_verdicts] = {};
    // --denovo FILE: its calls, each one's trios (none: its sample is no
    // offspring of a complete trio), whether a variant matched it, the
    // calls per variant key (bare chrom, pos, REF, ALT), and counts.
    std::string list_path;
    std::vector<ListedCall> listed;
    std::vector<std::vector<int32_t>> listed_trios;
    std::vector<uint8_t> matched, repeated;
    std::unordered_set<int64_t> listed_pos;
    std::unordered_map<std::string, std::vector<int32_t>> listed_at;
    long list_not_candidate = 0;
    std::string key;                                  // scratch
    std::vector<std::pair<int32_t, int32_t>> hits;    // scratch: trio, listed call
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

// Whether trio t's codes (as for find_denovo) make a candidate.
bool trio_candidate(const DenovoRecord& r, int32_t t, ChromKind kind, const uint8_t* codes,
                    bool flipped);

// The reads rule on trio t's call of ALT alt (1-based) from v (plan: the
// sample columns); true to keep it, with its evidence (a hard_call where
// a member lacks AD); counts either way.
bool judge_trio_reads(DenovoRecord& r, int32_t t, ChromKind kind, const TrioPlan& plan,
                      const DenovoReadValues& v, int alt, std::string& evidence);

// --denovo FILE: reads the list and matches its samples to the trios'
// offspring; false with the message in err.
bool load_denovo_list(DenovoRecord& r, Error& err);

// --denovo FILE at one variant: keeps the listed calls it matches (evidence
// "listed"), trios rising.
bool note_listed_calls(DenovoRecord& r, ChromKind kind, const std::string& chrom, int64_t pos,
                       std::string_view ref, std::string_view alt, const uint8_t* codes,
                       bool flipped, Error& err);

// One kept call of trio t, with its evidence ("hard_call" or TAG=VALUE).
bool keep_denovo(DenovoRecord& r, int32_t t, const std::string& chrom, int64_t pos,
                 std::string_view ref, std::string_view alt, const std::string& evidence, Error& err);

// Writes what is buffered (the file stays open).
bool finish_denovo(DenovoRecord& r, Error& err);

// The summary's lines; lists of offspring cut at list names.
std::string denovo_summary(const DenovoRecord& r, size_t list);
