/*
 * Produces the per-region table and the counts of skipped and uninformative regions. write_table
 * and count_regions share each_region, which walks a span in file order and pairs each region with
 * its facts, or with null when it was not planned. table_row turns that pair into a row, and
 * write_table collects the formatted rows in a buffer before writing. table_span sets which rows a
 * shard writes, and check_variant_table compares the variant table with the run's inputs.
 */
#include "run/table/region_table.h"

#include <algorithm>

#include "core/counts/count_columns.h"

TableSpan table_span(const ShardRange* range, const ShardSpec& s, int32_t n_regions)
{
    if (!range)
        return {0, n_regions};
    TableSpan t{range->region_lo, range->region_hi};
    // With 10 regions, 3 shards and cuts at regions 4 and 7, the spans are [0, 4), [4, 7) and [7,
    // 10). Without candidates the first shard takes all the rows and the others none.
    if (s.k == 1)
        t.lo = 0;
    if (s.k == s.n)
        t.hi = n_regions;
    t.hi = std::max(t.lo, t.hi);
    return t;
}

bool check_variant_table(const VariantTable& v, const RunData& data, const RunConfig& cfg,
                         Error& err)
{
    // Index q holds variant q + 1, so the first index past the weight file's variants is nall. A
    // negative chrom entry counts as not listed.
    for (size_t q = static_cast<size_t>(data.nall); q < v.chrom.size(); ++q) {
        if (v.chrom[q] >= 0) {
            set_error(err, cfg.variants_path, 0,
                      "lists variant %zu, but the weight file %s has %d variants", q + 1,
                      cfg.weight_path.c_str(), data.nall);
            return false;
        }
    }
    for (size_t j = 0; j < data.regions.size(); ++j) {
        const Region& g = data.regions[j];
        // Only the two bounds are checked; a variant missing between them is accepted.
        for (int32_t q : {g.start_gene, g.end_gene}) {
            if (!has_variant(v, q)) {
                set_error(err, cfg.variants_path, 0,
                          "does not list variant %d, a bound of region %s (region %zu of %s)",
                          q, g.gene.c_str(), j + 1, cfg.region_path.c_str());
                return false;
            }
        }
    }
    return true;
}

TableRow table_row(const TableInputs& in, int32_t j, const RegionFacts* f)
{
    const RunData& data = *in.data;
    const Region& g = data.regions[static_cast<size_t>(j)];
    TableRow row;
    row.region = g.gene;
    row.first = g.start_gene;
    row.last = g.end_gene;
    if (in.variants) {
        const RegionPlace p = region_place(*in.variants, g.start_gene, g.end_gene);
        row.chrom = p.chrom;
        row.start = p.start;
        row.end = p.end;
    }
    row.n_variants = g.end_gene >= g.start_gene ? g.end_gene - g.start_gene + 1 : 0;
    row.n_selected = in.plan->n_selected[static_cast<size_t>(j)];
    // The selection again, for the allele count, with the frequencies the
    // plan selected with.
    const RunConfig& cfg = *in.cfg;
    // The 64-bit counter cannot overflow at the largest end_gene, and reversed bounds give no
    // iterations.
    for (int64_t q1 = g.start_gene; q1 <= g.end_gene; ++q1) {
        const size_t q = static_cast<size_t>(q1 - 1);
        if (variant_selected(data, cfg, q, (*in.freq)[q]))
            row.selected_mac += data.parent_alleles[q];
    }
    // A skipped region leaves here, so the fields for tested regions keep their defaults.
    if (!f) {
        row.status = row.n_variants == 0 ? RegionStatus::no_variants : RegionStatus::few_selected;
        return row;
    }
    row.status = f->degenerate ? RegionStatus::degenerate : RegionStatus::tested;
    row.n_informative_trios = f->n_informative_trios;
    row.q_obs = f->q_obs;
    row.cols = f->cols;
    row.p = f->p;
    row.p_analytic = f->p_analytic;
    row.p_exact = f->p_exact;
    row.n_resamples = cfg.n_perm;
    // resid, work and count_scratch must be set whenever counts is. If the region cannot be
    // assembled, row.counts stays empty and prints as NA.
    if (in.counts && assemble_region(data, cfg, *in.resid, j, *in.work))
        row.counts = count_columns_text(
            count_work_test(*in.counts, *in.resid, *in.work, nullptr, *in.count_scratch),
            in.counts->binary);
    return row;
}

namespace {

// Calls visit(j, facts or null) for every region of span in file order.
template <typename Visit>
bool each_region(const TableInputs& in, TableSpan span, Visit visit)
{
    size_t next = 0;   // the next planned region of in.tested
    const auto& tested = in.tested;
    // Passes over planned regions before the span, so that next keeps indexing tested and facts
    // together.
    while (next < tested.size() && tested[next].region < span.lo)
        ++next;
    for (int32_t j = span.lo; j < span.hi; ++j) {
        const RegionFacts* f = nullptr;
        if (next < tested.size() && tested[next].region == j)
            f = &(*in.facts)[next++];
        // A false from visit ends the walk; write_table uses this to stop at the first failed
        // write.
        if (!visit(j, f))
            return false;
    }
    return true;
}

} // namespace

bool write_table(OutputFile& out, bool header, const TableInputs& in, TableSpan span,
                 Error& err)
{
    constexpr size_t flush_at = 64 * 1024;
    std::string buf;
    if (header)
        buf = table_header();
    const bool ok = each_region(in, span, [&](int32_t j, const RegionFacts* f) {
        buf += format_table_row(table_row(in, j, f));
        if (buf.size() < flush_at)
            return true;
        const bool written = write_output_bytes(out, buf.data(), buf.size(), err);
        buf.clear();
        return written;
    });
    // Writes what is left below the flush size, unless an earlier write failed.
    return ok && write_output_bytes(out, buf.data(), buf.size(), err);
}

RegionCounts count_regions(const TableInputs& in, TableSpan span)
{
    RegionCounts c;
    each_region(in, span, [&](int32_t, const RegionFacts* f) {
        if (!f)
            ++c.skipped;
        else if (f->n_informative_trios == 0)
            ++c.uninformative;
        return true;
    });
    return c;
}
