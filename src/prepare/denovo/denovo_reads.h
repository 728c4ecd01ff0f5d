// The reads rule of the tag-less path: a candidate (denovo_rule.h) is kept
// when the trio's FORMAT/AD shows a balanced offspring and clean parents,
// with depth enough, and the offspring's FORMAT/GQ (where the header
// declares it) is high enough. A trio member the rule looks at without AD
// at the record leaves the call to GT alone (a hard_call).
#pragma once
#include <cstdint>
#include <string>

#include <htslib/vcf.h>

#include "base/diag/diag.h"
#include "prepare/denovo/denovo_settings.h"

enum class GqField { none, integer, real };

// The header's FORMAT/AD and FORMAT/GQ as the rule reads them.
struct DenovoReadsFields {
    bool ad = false;  // the reads rule is in use
    GqField gq = GqField::none;
};

// What the header gives the rule (rule automatic: AD when it is declared);
// false with the message in err when --dnm-rule ad finds no usable AD.
bool check_denovo_reads(const bcf_hdr_t* hdr, DenovoRule rule, const std::string& path,
                        DenovoReadsFields& f, Error& err);

// A record's AD and GQ values (htslib's buffers, freed on every way out).
struct DenovoReadValues {
    int32_t* ad = nullptr;
    int ad_capacity = 0;
    int ad_per_sample = 0;  // 0: the record has no AD
    int32_t* gq = nullptr;
    float* gq_real = nullptr;
    int gq_capacity = 0;
    int gq_per_sample = 0;  // 0: no GQ
    int n_allele = 0;
    DenovoReadValues() = default;
    DenovoReadValues(const DenovoReadValues&) = delete;
    DenovoReadValues& operator=(const DenovoReadValues&) = delete;
    ~DenovoReadValues();
};

// The record's values; false with what was wrong in detail.
bool read_denovo_reads(const bcf_hdr_t* hdr, bcf1_t* rec, const DenovoReadsFields& f,
                       int samples, DenovoReadValues& v, std::string& detail);

enum class ReadsVerdict { kept, no_reads, low_depth, offspring_fraction, parent_reads, low_gq };
constexpr int reads_verdicts = 6;

// One trio's call of ALT alt (1-based) by its sample columns; father_seen
// false when the rule does not look at him (a son on X). evidence, when kept:
// "AD=R,A:R,A:R,A" (offspring, father, mother: reads of REF and of the
// ALT; "." for a father not looked at without AD) and ";GQ=N" when the
// offspring has one.
ReadsVerdict judge_denovo_reads(const DenovoReadValues& v, const DenovoThresholds& t, int child,
                                int father, int mother, bool father_seen, int alt,
                                std::string& evidence);
