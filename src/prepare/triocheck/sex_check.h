// Sex from X outside the pseudo-autosomal regions: a man has one X, so his
// calls there are haploid or homozygous. F = 1 - observed / expected
// heterozygous calls (expected 2pq per called variant, p from the study's
// diploid calls; a haploid call counts as homozygous): about 0 for a woman,
// about 1 for a man.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The per-variant codes fed here: 0, 1, 2 copies, 3 missing, or 4 and 5
// for a haploid call (a man's on X) of 0 or 1 copies: called, homozygous.

struct SexEvidence {
    int64_t variants = 0;  // X variants outside the PAR fed
    std::vector<double> expected;  // per sample, summed in variant order
    std::vector<int64_t> het, called;
};

enum class Sex { unknown, male, female };

struct SexRule {
    double female_below = 0.2;  // F below: a woman
    double male_above = 0.8;    // F above: a man
    double min_expected = 10;   // fewer expected heterozygous calls: undecided
};

void init_sex_evidence(SexEvidence& e, size_t samples);

// One X variant outside the PAR: codes[k] for sample k.
void add_x_variant(SexEvidence& e, const uint8_t* codes);

// Sample k's F (NaN when nothing is expected) and the sex it says.
Sex inferred_sex(const SexEvidence& e, size_t k, const SexRule& rule, double& f);
