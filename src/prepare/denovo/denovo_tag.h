// The offspring's de novo posterior from a per-sample FORMAT field (as
// `bcftools +trio-dnm2 --dnm-tag DNM:prob` writes it): read only at the
// records where a trio's calls make a candidate.
#pragma once
#include <string>

#include <htslib/vcf.h>

#include "base/diag/diag.h"

// bcf_get_format_float's buffer, freed on every way out.
struct DenovoTagValues {
    float* values = nullptr;
    int capacity = 0;
    int per_sample = 0;  // 0: the record has no such field
    DenovoTagValues() = default;
    DenovoTagValues(const DenovoTagValues&) = delete;
    DenovoTagValues& operator=(const DenovoTagValues&) = delete;
    ~DenovoTagValues();
};

// The header must declare FORMAT/tag as a Float (a probability).
bool check_denovo_tag(const bcf_hdr_t* hdr, const std::string& tag, const std::string& path,
                      Error& err);

// The record's values of tag; false with what was wrong in detail.
bool read_denovo_tag(const bcf_hdr_t* hdr, bcf1_t* rec, const std::string& tag, int samples,
                     DenovoTagValues& v, std::string& detail);

enum class DenovoValue { kept, below, missing, not_probability };

// Sample column's value against min_p; evidence is "TAG=VALUE" (unless
// missing).
DenovoValue judge_denovo_value(const DenovoTagValues& v, int column, const std::string& tag,
                               double min_p, std::string& evidence);
