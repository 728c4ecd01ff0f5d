// What a chromosome is to the transmission test: an autosome, X outside
// the pseudo-autosomal regions (PAR), the PAR of X (inherited like an
// autosome), Y outside its PAR (a son's from his father), the PAR of Y
// (checked like an autosome, never tested) or the mitochondrion. Names with or without "chr" (any
// case) and the PLINK codes 23 (X), 24 (Y), 25 (XY: the PAR, on X's
// coordinates) and 26 (MT) are known; every other name is an autosome.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

enum class ChromKind { autosome, x, x_par, y, y_par, mt };

enum class GenomeBuild { grch37 = 37, grch38 = 38 };

// One pseudo-autosomal region of X, 1-based, both ends included.
struct ParInterval {
    int64_t first = 0, last = 0;
};

// PAR1 and PAR2 of X in the build's coordinates.
const std::array<ParInterval, 2>& x_par_intervals(GenomeBuild build);
// The same regions on Y.
const std::array<ParInterval, 2>& y_par_intervals(GenomeBuild build);

// The name without a leading "chr", with the PLINK codes and the
// spellings of the sex chromosomes and the mitochondrion made one: X, Y,
// XY, MT ("23" and "chrX" are "X", "M" and "26" are "MT"). Other names
// come back without "chr" and otherwise as written.
std::string canonical_chrom(std::string_view name);

// The kind of the position pos (1-based) on chrom.
ChromKind chrom_kind(std::string_view chrom, int64_t pos, GenomeBuild build);

// "autosome", "X", "X PAR", "Y", "Y PAR", "MT".
const char* chrom_kind_name(ChromKind kind);
