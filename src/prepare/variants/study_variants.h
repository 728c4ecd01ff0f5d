// Collects the variants as the genotype reader produces them: checks the
// sort order, chooses the counted allele, stores the codes and streams the
// per-variant files (pass, weights, variants.txt) as they go.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/diag/diag.h"
#include "base/io/output_file.h"
#include "prepare/read/chrom_kind.h"
#include "prepare/variants/sample_codes.h"
#include "prepare/masks/mask_file.h"
#include "prepare/trios/trio_code_lists.h"
#include "prepare/trios/trio_plan.h"
#include "prepare/triocheck/sex_check.h"
#include "prepare/triocheck/variant_marks.h"

enum class CountMode { alt, minor };

// A haploid call as a reader hands it on, its one allele counted (0 or 1):
// add_variant makes it a male's code on X outside the PARs and a missing
// call anywhere else.
constexpr uint8_t code_haploid = 4;  // + copies of the counted allele

// One chromosome's run of variants in the sorted order (0-based, inclusive).
struct ChromSpan {
    std::string name;
    int64_t first = 0, last = -1;
};

// One variant as the reader sees it: codes count copies of alt.
struct VariantDesc {
    const std::string* chrom = nullptr;
    int64_t pos = 0;
    std::string_view id, ref, alt;
    bool pass = true;
    int alt_index = 1;  // 1-based among the record's ALT alleles
    int n_alt = 1;
};

struct VariantCounts {
    long variants = 0;
    long pass = 0;
    long eligible = 0;
    long counted_ref = 0;   // --count minor: the other allele was rarer
    long ties = 0;          // --count minor: equal counts (or no parent called), ALT kept
    long calls_missing = 0;     // kept sample x variant set to 9: missing or partly missing
    long calls_non_diploid = 0; // kept sample x variant set to 9: not two alleles
    long x_variants = 0;        // on X outside the PARs: males coded 0 or 1
    long calls_het_male = 0;    // set to 9 there: a male's heterozygous call
};

// What add_variant's per-variant work found in the codes, for its part in
// order (see shape_variant).
struct VariantShape {
    ChromKind kind = ChromKind::autosome;
    bool count_ref = false;  // --count minor: codes flipped to the other allele
    bool tie = false;
    long missing = 0, non_diploid = 0, het_male = 0;
    AlleleTally tally;
};

// One variant's trio list entries (trio_code_lists.h).
struct VariantTrios {
    std::vector<uint32_t> trio;
    std::vector<uint8_t> codes;
};

struct StudyVariants {
    const TrioPlan* plan = nullptr;
    CountMode mode = CountMode::alt;
    Mask* mask = nullptr;
    GenomeBuild build = GenomeBuild::grch38;  // where X's PARs lie
    CodeStore store;
    std::vector<ChromSpan> chroms;
    std::vector<int64_t> pos;
    VariantCounts counts;
    OutputFile pass_out, weight_out, variant_out;
    std::string pass_buf, weight_buf, variant_buf;
    // What the trio checks need of each variant.
    double ibs_min_maf = 0.05;
    VariantMarks marks;
    SexEvidence sex;
    // Held as trio lists in place of the 2-bit codes (use_trio_lists): all
    // the store and the trio checks need.
    bool trio_lists = false;
    TrioCodeLists lists;
    SampleTrios sample_trios;
    TrioFinder finder;
    VariantTrios found;
    // Called with b once the lists hold all of block b's variants (blocks
    // of store_block_variants), when set.
    std::function<void(size_t)> block_done;
    std::string kind_chrom;  // the chromosome whose kind is known
    bool kind_is_x = false;
    ChromKind kind = ChromKind::autosome;
};

// Sets up the sink; the three files are already open.
void init_variants(StudyVariants& v, const TrioPlan& plan, CountMode mode, Mask& mask,
                   GenomeBuild build = GenomeBuild::grch38);

// Checks that a record at chrom:pos may follow the ones before: positions
// ascending within a chromosome, each chromosome in one run. place() names
// the record for the message.
bool start_record(StudyVariants& v, const std::string& chrom, int64_t pos,
                  const std::function<std::string()>& place, Error& err);

// Adds one variant (after start_record for its record). codes[k] holds the
// copies of d.alt in kept sample k (code_missing for missing, code_haploid
// + copies for a haploid call); they may be flipped to the other allele
// under CountMode::minor. On X outside the PARs a male's code is his
// allele: a haploid call as it is, a homozygous one as 0 or 1, a
// heterozygous one missing (counted).
// nonzero as for shape_variant.
bool add_variant(StudyVariants& v, const VariantDesc& d, uint8_t* codes, Error& err,
                 const std::vector<uint32_t>* nonzero = nullptr);

// Holds the variants from here on as trio lists, not as codes (call before
// the first add_variant).
void use_trio_lists(StudyVariants& v);

// add_variant in two parts, for a reader that shapes codes on several
// threads: shape_variant touches only codes, s and, when v holds trio
// lists, out (the variant's entries; finder is the thread's own); then
// record_variant adds the variant in order. kind: the variant's
// chrom_kind, never X outside the PARs (its sex evidence is fed in order
// from the codes as read: add_variant does all of it).
// nonzero, when not null: the kept samples whose code is not 0, rising
// (the reader found them), so that most of the work skips the 0s.
void shape_variant(const StudyVariants& v, ChromKind kind, uint8_t* codes, VariantShape& s,
                   TrioFinder& finder, VariantTrios& out,
                   const std::vector<uint32_t>* nonzero = nullptr);
bool record_variant(StudyVariants& v, const VariantDesc& d, const VariantShape& s,
                    const uint8_t* codes, const VariantTrios& trios, Error& err);

// Writes out what is buffered and completes the store. The files stay open.
bool finish_variants(StudyVariants& v, Error& err);
