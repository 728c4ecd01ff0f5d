/*
 * Turns per-variant transmission counts into tab-separated lines. write_variant_lines picks the
 * variants, sorts them by owning region and number, counts each one just before its line is made,
 * and writes the text in chunks. variant_line appends the fields in the order of the header's
 * names, so a column added to one must be added at the same place in the other.
 */
#include "run/counts/variant_lines.h"

#include <algorithm>
#include <cstdio>

#include "core/counts/tu_stats.h"
#include "core/counts/count_columns.h"

namespace {

// Puts the tab in front, so the first column is written without it and the line ends with no stray
// tab. An empty value shows as NA.
void put(std::string& s, const std::string& v)
{
    s += '\t';
    s += v.empty() ? std::string("NA") : v;
}

std::string number(const char* fmt, double v)
{
    return count_number(v, fmt);
}

} // namespace

std::string variant_lines_header()
{
    return "variant\tchrom\tpos\tid\tref\talt\tcounted\tregions\tparental_freq\tmendel_errors\t"
           "mendel_rate\tn_complete_trios\tT\tU\tT_affected\tU_affected\tT_unaffected\t"
           "U_unaffected\tT_paternal\tU_paternal\tT_maternal\tU_maternal\ttdt_chisq\ttdt_p\t"
           "tdt_exact_p\tscore\tn_carriers\n";
}

std::string variant_line(const VariantLineInputs& in, int32_t q, const VariantCounts& c)
{
    const RunData& data = *in.data;
    const size_t uq = static_cast<size_t>(q);
    std::string s = std::to_string(q + 1);
    const VariantTable* v = in.variants;
    if (v && has_variant(*v, q + 1)) {
        put(s, v->chroms[static_cast<size_t>(v->chrom[uq])]);
        put(s, std::to_string(v->pos[uq]));
        put(s, v->id[uq]);
        put(s, v->ref[uq]);
        put(s, v->alt[uq]);
        put(s, v->counted[uq]);
    } else {
        // Six fillers for chrom to counted, so the later columns stay in place.
        for (int k = 0; k < 6; ++k)
            put(s, "");
    }
    std::string names;
    const VariantRegions& r = *in.regions;
    // An empty range leaves names empty, which put writes as NA.
    for (uint64_t e = r.start[uq]; e < r.start[uq + 1]; ++e) {
        if (!names.empty())
            names += ',';
        names += data.regions[static_cast<size_t>(r.region[e])].gene;
    }
    put(s, names);
    put(s, number("%.9g", static_cast<double>((*in.freq)[uq])));
    const int32_t errors = data.mend_errors.empty() ? 0 : data.mend_errors[uq];
    put(s, std::to_string(errors));
    put(s, number("%.9g", static_cast<double>(data.mend[uq])));
    // Complete trios less the inconsistent ones: 500 with 3 errors gives 497. Without the
    // per-variant totals the field is 0.
    put(s, std::to_string(data.complete_trios.empty() ? 0 : data.complete_trios[uq] - errors));
    const TransmissionCounts& tu = c.tu;
    const bool binary = in.ctx->binary;
    put(s, std::to_string(tu.t));
    put(s, std::to_string(tu.u));
    for (int64_t x : {tu.t_affected, tu.u_affected, tu.t_unaffected, tu.u_unaffected})
        put(s, binary ? std::to_string(x) : std::string());
    for (int64_t x : {tu.t_paternal, tu.u_paternal, tu.t_maternal, tu.u_maternal})
        put(s, std::to_string(x));
    // The tests may use other counts than the T and U columns: tested_t and tested_u choose by the
    // kind of trait.
    const int64_t t = tested_t(tu, binary), u = tested_u(tu, binary);
    put(s, number("%.6g", tdt_chisq(t, u)));
    put(s, number("%.6e", tdt_p(t, u)));
    put(s, number("%.6e", tdt_exact_p(t, u)));
    put(s, number("%.9g", static_cast<double>(c.score)));
    put(s, std::to_string(c.n_carriers));
    s += '\n';
    return s;
}

bool write_variant_lines(OutputFile& out, const VariantLineInputs& in, Error& err)
{
    const RunData& data = *in.data;
    std::vector<std::pair<int32_t, int32_t>> order;  // (owner region, variant)
    for (int32_t q = 0; q < data.nall; ++q) {
        const size_t uq = static_cast<size_t>(q);
        // One shared owner, 0, makes the sort below go by variant number alone; the owner range is
        // not looked at.
        if (in.every_variant)
            order.emplace_back(0, q);
        else if (in.regions->any(uq) && in.regions->owner(uq) >= in.owner_lo &&
                 in.regions->owner(uq) < in.owner_hi)
            order.emplace_back(in.regions->owner(uq), q);
    }
    // Pairs compare by region first: (3,10), (2,41), (2,40) become (2,40), (2,41), (3,10).
    std::sort(order.begin(), order.end());
    constexpr size_t flush_at = 64 * 1024;
    std::string buf = in.header ? variant_lines_header() : std::string();
    for (const auto& [owner, q] : order) {
        buf += variant_line(in, q, count_variant(*in.ctx, *in.resid, q));
        // Keeps memory bounded on long tables; the header travels with the first chunk.
        if (buf.size() >= flush_at) {
            if (!write_output_bytes(out, buf.data(), buf.size(), err))
                return false;
            buf.clear();
        }
    }
    // Writes the remainder, or the header alone when no variant was picked.
    return write_output_bytes(out, buf.data(), buf.size(), err);
}
