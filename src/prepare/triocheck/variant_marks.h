// Which variants each trio check uses, marked one variant at a time as the
// study is read, in the mark words of trio_counts.h.
#pragma once
#include <cstdint>
#include <vector>

struct VariantMarks {
    int64_t variants = 0;
    std::vector<uint64_t> mendel;  // autosomes and the PAR of X
    std::vector<uint64_t> ibs;     // those, where IBS0 can tell relatives apart (below)
    int64_t mendel_count = 0, ibs_count = 0;
};

// The allele counts at one variant over the study's called diploid genotypes.
struct AlleleTally {
    int64_t counted = 0;  // copies of the counted allele
    int64_t called = 0;   // diploid genotypes called
};

// A variant informs IBS0 when both alleles are in the study and the rarer
// of them has a frequency of at least min_maf: opposite homozygotes at rare
// variants are rare among unrelated people too, so counting those would
// make any pair look like parent and offspring.
bool informs_ibs0(const AlleleTally& t, double min_maf);

void mark_variant(VariantMarks& m, bool mendel, bool ibs);
