#include "prepare/denovo/denovo_record.h"

#include <algorithm>
#include <cstdio>

#include "prepare/denovo/denovo_rule.h"
#include "prepare/variants/study_variants.h"

const char* const denovo_header = "offspring\tchrom\tpos\tref\talt\tevidence\n";

namespace {

// Lines gather up to this size before they are written.
constexpr size_t denovo_flush = size_t{1} << 20;

} // namespace

void init_denovo(DenovoRecord& r, const TrioPlan& plan, const std::vector<std::string>& samples,
                 const DenovoSettings& s)
{
    r.tag = s.tag;
    r.min_p = s.min_p;
    const size_t n = plan.members.size();
    r.trios.resize(n);
    r.offspring.resize(n);
    r.calls.assign(n, 0);
    const size_t kept = plan.columns.size();
    r.first.assign(kept + 1, 0);
    for (size_t t = 0; t < n; ++t) {
        const auto& m = plan.members[t];
        DenovoTrio& d = r.trios[t];
        d.child = m[role_offspring];
        d.father = m[role_father];
        d.mother = m[role_mother];
        const auto k = [&](int32_t i) { return plan.sex[static_cast<size_t>(i)]; };
        const XTrio x = x_trio(k(d.child), k(d.father), k(d.mother));
        d.x = x.offspring;
        if (x.mother_first)
            std::swap(d.father, d.mother);
        r.offspring[t] = samples[static_cast<size_t>(plan.columns[static_cast<size_t>(d.child)])];
        ++r.first[static_cast<size_t>(d.child) + 1];
    }
    for (size_t k = 0; k < kept; ++k)
        r.first[k + 1] += r.first[k];
    r.of_child.resize(n);
    std::vector<int32_t> at(r.first.begin(), r.first.end() - 1);
    for (size_t t = 0; t < n; ++t)
        r.of_child[static_cast<size_t>(at[static_cast<size_t>(r.trios[t].child)]++)] =
            static_cast<int32_t>(t);
}

void find_denovo(DenovoRecord& r, ChromKind kind, const uint8_t* codes, bool flipped,
                 const std::vector<uint32_t>* nonzero)
{
    r.found.clear();
    const auto code = [&](int32_t k) {
        const uint8_t c = codes[static_cast<size_t>(k)];
        return flipped && c <= 2 ? static_cast<uint8_t>(2 - c) : c;
    };
    const auto check = [&](int32_t t) {
        const DenovoTrio& d = r.trios[static_cast<size_t>(t)];
        if (denovo_candidate(kind, d.x, code(d.child), code(d.father), code(d.mother)))
            r.found.push_back(t);
    };
    if (!nonzero) {
        for (size_t t = 0; t < r.trios.size(); ++t)
            check(static_cast<int32_t>(t));
        return;
    }
    // Only an offspring with a copy of ALT can be one.
    for (uint32_t k : *nonzero)
        for (int32_t i = r.first[k]; i < r.first[k + 1]; ++i)
            check(r.of_child[static_cast<size_t>(i)]);
    std::sort(r.found.begin(), r.found.end());
}

bool keep_denovo(DenovoRecord& r, int32_t t, const std::string& chrom, int64_t pos,
                 std::string_view ref, std::string_view alt, const std::string& evidence, Error& err)
{
    ++r.kept;
    ++r.calls[static_cast<size_t>(t)];
    std::string& b = r.buf;
    b += r.offspring[static_cast<size_t>(t)];
    b += '\t';
    b += chrom;
    b += '\t';
    b += std::to_string(pos);
    b += '\t';
    b += ref;
    b += '\t';
    b += alt;
    b += '\t';
    b += evidence;
    b += '\n';
    return b.size() < denovo_flush || finish_denovo(r, err);
}

bool finish_denovo(DenovoRecord& r, Error& err)
{
    const bool ok = write_output_bytes(*r.out, r.buf.data(), r.buf.size(), err);
    r.buf.clear();
    return ok;
}

namespace {

// The median of the calls per offspring, as text and value.
double median_calls(std::vector<long> c)
{
    std::sort(c.begin(), c.end());
    const size_t n = c.size();
    return n % 2 ? static_cast<double>(c[n / 2])
                 : (static_cast<double>(c[n / 2 - 1]) + static_cast<double>(c[n / 2])) / 2;
}

std::string number(double x)
{
    char b[32];
    std::snprintf(b, sizeof b, "%g", x);
    return b;
}

} // namespace

std::string denovo_summary(const DenovoRecord& r, size_t list)
{
    std::string s = "de novo candidates (denovo.tsv): " + std::to_string(r.kept) + " kept";
    if (r.tag.empty()) {
        s += ", each a hard_call (GT alone: it cannot tell a de novo mutation from a "
             "genotyping error)\n";
    } else {
        s += " with FORMAT/" + r.tag + " of at least " + number(r.min_p) + "; " +
             std::to_string(r.below) + " below it, " + std::to_string(r.no_value) +
             " without a value\n";
    }
    if (r.calls.empty())
        return s;
    const double median = median_calls(r.calls);
    size_t most = 0;
    for (size_t t = 1; t < r.calls.size(); ++t)
        if (r.calls[t] > r.calls[most])
            most = t;
    s += "de novo calls per offspring: median " + number(median) + ", most " +
         std::to_string(r.calls[most]) + " (" + r.offspring[most] + ")\n";
    // A median of 0 would flag every offspring with one call.
    const double limit = 5 * std::max(median, 1.0);
    std::vector<size_t> flagged;
    for (size_t t = 0; t < r.calls.size(); ++t)
        if (static_cast<double>(r.calls[t]) > limit)
            flagged.push_back(t);
    s += "offspring with more than " + number(limit) + " de novo calls (5 times the median" +
         (median < 1 ? std::string(", taken as 1") : std::string()) +
         "; a bad sample or a cell line?): " + std::to_string(flagged.size());
    for (size_t i = 0; i < flagged.size() && i < list; ++i)
        s += (i ? ", " : ": ") + r.offspring[flagged[i]] + " (" +
             std::to_string(r.calls[flagged[i]]) + ")";
    if (flagged.size() > list)
        s += ", ...";
    s += '\n';
    return s;
}
