/*
 * Takes a posterior probability per offspring from a FORMAT field the user names. check_denovo_tag
 * vets the header once, read_denovo_tag loads a record's values into a buffer reused from record
 * to record, and judge_denovo_value then compares one sample's value with the threshold.
 */
#include "prepare/denovo/denovo_tag.h"

#include <charconv>
#include <cstdlib>

DenovoTagValues::~DenovoTagValues()
{
    std::free(values);
}

bool check_denovo_tag(const bcf_hdr_t* hdr, const std::string& tag, const std::string& path,
                      Error& err)
{
    const int id = bcf_hdr_id2int(hdr, BCF_DT_ID, tag.c_str());
    // IDs share one dictionary with INFO and FILTER, so a known name need not be a FORMAT field.
    if (id < 0 || !bcf_hdr_idinfo_exists(hdr, BCF_HL_FMT, id)) {
        set_error(err, path, 0, "--dnm-tag %s: the header declares no FORMAT/%s", tag.c_str(),
                  tag.c_str());
        return false;
    }
    if (bcf_hdr_id2type(hdr, BCF_HL_FMT, id) != BCF_HT_REAL) {
        set_error(err, path, 0,
                  "--dnm-tag %s: FORMAT/%s is not a Float; it must hold a probability "
                  "(bcftools +trio-dnm2 --dnm-tag %s:prob writes one)",
                  tag.c_str(), tag.c_str(), tag.c_str());
        return false;
    }
    return true;
}

bool read_denovo_tag(const bcf_hdr_t* hdr, bcf1_t* rec, const std::string& tag, int samples,
                     DenovoTagValues& v, std::string& detail)
{
    const int n = bcf_get_format_float(hdr, rec, tag.c_str(), &v.values, &v.capacity);
    v.per_sample = 0;
    if (n == -3)  // not in this record: every value missing
        return true;
    // The values must divide evenly among the samples: 6 for 3 samples makes 2 each. samples must
    // not be 0.
    if (n <= 0 || n % samples != 0) {
        detail = ": cannot read FORMAT/" + tag;
        return false;
    }
    v.per_sample = n / samples;
    return true;
}

DenovoValue judge_denovo_value(const DenovoTagValues& v, int column, const std::string& tag,
                               double min_p, std::string& evidence)
{
    if (v.per_sample == 0)
        return DenovoValue::missing;
    // Only a sample's first value counts: column 4 with 2 per sample reads index 8.
    const float x = v.values[static_cast<size_t>(column) * static_cast<size_t>(v.per_sample)];
    if (bcf_float_is_missing(x) || bcf_float_is_vector_end(x))
        return DenovoValue::missing;
    char b[32];
    const auto r = std::to_chars(b, b + sizeof b, x);
    // Set before the range test, so the text is there for rejected values too.
    evidence = tag + "=" + std::string(b, r.ptr);
    if (!(x >= 0 && x <= 1))
        return DenovoValue::not_probability;
    return static_cast<double>(x) < min_p ? DenovoValue::below : DenovoValue::kept;
}
