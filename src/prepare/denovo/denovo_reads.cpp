#include "prepare/denovo/denovo_reads.h"

#include <charconv>
#include <cstdlib>

DenovoReadValues::~DenovoReadValues()
{
    std::free(ad);
    std::free(gq);
    std::free(gq_real);
}

bool check_denovo_reads(const bcf_hdr_t* hdr, DenovoRule rule, const std::string& path,
                        DenovoReadsFields& f, Error& err)
{
    f = {};
    if (rule == DenovoRule::gt)
        return true;
    const auto declared = [&](const char* tag, int& type) {
        const int id = bcf_hdr_id2int(hdr, BCF_DT_ID, tag);
        if (id < 0 || !bcf_hdr_idinfo_exists(hdr, BCF_HL_FMT, id))
            return false;
        type = bcf_hdr_id2type(hdr, BCF_HL_FMT, id);
        return true;
    };
    int type = 0;
    if (!declared("AD", type)) {
        if (rule == DenovoRule::reads) {
            set_error(err, path, 0, "--dnm-rule ad: the header declares no FORMAT/AD");
            return false;
        }
        return true;
    }
    if (type != BCF_HT_INT) {
        // A caller's own AD of another type is not the reads per allele.
        if (rule == DenovoRule::reads) {
            set_error(err, path, 0, "--dnm-rule ad: FORMAT/AD is not an Integer");
            return false;
        }
        return true;
    }
    f.ad = true;
    if (declared("GQ", type))
        f.gq = type == BCF_HT_INT ? GqField::integer
               : type == BCF_HT_REAL ? GqField::real
                                     : GqField::none;
    return true;
}

bool read_denovo_reads(const bcf_hdr_t* hdr, bcf1_t* rec, const DenovoReadsFields& f,
                       int samples, DenovoReadValues& v, std::string& detail)
{
    v.n_allele = rec->n_allele;
    v.ad_per_sample = 0;
    v.gq_per_sample = 0;
    int n = bcf_get_format_int32(hdr, rec, "AD", &v.ad, &v.ad_capacity);
    if (n != -3) {  // -3: not at this record
        if (n <= 0 || n % samples != 0) {
            detail = ": cannot read FORMAT/AD";
            return false;
        }
        v.ad_per_sample = n / samples;
    }
    if (f.gq == GqField::none)
        return true;
    n = f.gq == GqField::integer ? bcf_get_format_int32(hdr, rec, "GQ", &v.gq, &v.gq_capacity)
                                 : bcf_get_format_float(hdr, rec, "GQ", &v.gq_real,
                                                        &v.gq_capacity);
    if (n != -3) {
        if (n <= 0 || n % samples != 0) {
            detail = ": cannot read FORMAT/GQ";
            return false;
        }
        v.gq_per_sample = n / samples;
    }
    return true;
}

namespace {

// One sample's reads of REF and of alt, and its depth (the sum of its AD);
// false when its AD lacks a value (missing, or fewer than the alleles).
struct SampleReads {
    int64_t ref = 0, alt = 0, depth = 0;
};

bool sample_reads(const DenovoReadValues& v, int column, int alt, SampleReads& r)
{
    if (v.ad_per_sample < v.n_allele)
        return false;
    const int32_t* a = v.ad + static_cast<size_t>(column) * static_cast<size_t>(v.ad_per_sample);
    r = {};
    for (int i = 0; i < v.n_allele; ++i) {
        if (a[i] == bcf_int32_missing || a[i] == bcf_int32_vector_end || a[i] < 0)
            return false;
        r.depth += a[i];
    }
    r.ref = a[0];
    r.alt = a[alt];
    return true;
}

// The offspring's GQ as text, or "" when it has none.
std::string gq_text(const DenovoReadValues& v, int column, double& gq)
{
    if (v.gq_per_sample == 0)
        return "";
    const size_t at = static_cast<size_t>(column) * static_cast<size_t>(v.gq_per_sample);
    char b[32];
    if (v.gq) {
        const int32_t x = v.gq[at];
        if (x == bcf_int32_missing || x == bcf_int32_vector_end)
            return "";
        gq = x;
        return std::to_string(x);
    }
    const float x = v.gq_real[at];
    if (bcf_float_is_missing(x) || bcf_float_is_vector_end(x) || x != x)
        return "";
    gq = static_cast<double>(x);
    const auto end = std::to_chars(b, b + sizeof b, x).ptr;
    return std::string(b, end);
}

double fraction(const SampleReads& r)
{
    return r.depth == 0 ? 0.0 : static_cast<double>(r.alt) / static_cast<double>(r.depth);
}

void append_reads(std::string& s, const SampleReads* r)
{
    if (!r) {
        s += '.';
        return;
    }
    s += std::to_string(r->ref);
    s += ',';
    s += std::to_string(r->alt);
}

} // namespace

ReadsVerdict judge_denovo_reads(const DenovoReadValues& v, const DenovoThresholds& t, int child,
                                int father, int mother, bool father_seen, int alt,
                                std::string& evidence)
{
    SampleReads o, f, m;
    if (!sample_reads(v, child, alt, o) || !sample_reads(v, mother, alt, m))
        return ReadsVerdict::no_reads;
    const bool father_has = sample_reads(v, father, alt, f);
    if (father_seen && !father_has)
        return ReadsVerdict::no_reads;
    if (o.depth < t.min_dp || m.depth < t.min_dp || (father_seen && f.depth < t.min_dp))
        return ReadsVerdict::low_depth;
    if (fraction(o) < t.min_ab)
        return ReadsVerdict::offspring_fraction;
    if (fraction(m) > t.max_parent_ab || (father_seen && fraction(f) > t.max_parent_ab))
        return ReadsVerdict::parent_reads;
    double gq = 0;
    const std::string gq_said = gq_text(v, child, gq);
    if (!gq_said.empty() && gq < static_cast<double>(t.min_gq))
        return ReadsVerdict::low_gq;
    evidence = "AD=";
    append_reads(evidence, &o);
    evidence += ':';
    // A father not looked at shows his reads where he has them.
    append_reads(evidence, father_has ? &f : nullptr);
    evidence += ':';
    append_reads(evidence, &m);
    if (!gq_said.empty())
        evidence += ";GQ=" + gq_said;
    return ReadsVerdict::kept;
}
