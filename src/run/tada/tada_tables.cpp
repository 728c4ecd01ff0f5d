/*
 * Reads the class priors and the per-gene counts into the structures the Bayes factor step works
 * on. Both readers follow one path: read the header, index its names, find the needed columns,
 * then check and store record by record. The priors come first, because the class names form the
 * column names looked up in the count table. The two public count readers share read_counts and
 * differ only in whether rates and de novo counts are required. Results are complete only when a
 * reader returns true.
 */
#include "run/tada/tada_tables.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <unordered_map>

#include "base/text/fields.h"
#include "run/tada/delimited_table.h"

bool read_tada_hyper(const std::string& path, std::vector<TadaClassPrior>& classes, Error& err)
{
    classes.clear();
    DelimitedReader r;
    if (!read_header(r, path, err))
        return false;
    std::unordered_map<std::string, size_t> at;
    if (!index_columns(r, at, err))
        return false;
    // idx[k] is where the k-th expected name stands in this file, which lets the columns come in
    // any order.
    size_t idx[std::size(tada_hyper_columns)];
    for (size_t k = 0; k < std::size(tada_hyper_columns); ++k)
        if (!column(r, at, tada_hyper_columns[k], idx[k], err))
            return false;
    // All expected names were found and none is repeated, so a differing number of fields means at
    // least one extra name, and the loop finds the first.
    if (r.fields.size() != std::size(tada_hyper_columns)) {
        for (const std::string& name : r.fields)
            if (std::find(std::begin(tada_hyper_columns), std::end(tada_hyper_columns), name) ==
                std::end(tada_hyper_columns)) {
                set_error(err, path, r.in.line, "column '%s' is not a hyperparameter", shown_token(name).c_str());
                return false;
            }
    }
    // The next record overwrites r.fields, so the header's width is kept here.
    const size_t width = r.fields.size();
    std::unordered_map<std::string, long> seen;
    while (next_record(r, false, err)) {
        if (!field_count(r, width, err))
            return false;
        TadaClassPrior c;
        c.name = r.fields[idx[0]];
        if (c.name.empty()) {
            set_error(err, path, r.in.line, "the class has no name");
            return false;
        }
        // emplace leaves an existing entry alone, so the message gives the line where the name
        // first stood.
        if (const auto [it, fresh] = seen.emplace(c.name, r.in.line); !fresh) {
            set_error(err, path, r.in.line, "class '%s' is also on line %ld", shown_token(c.name).c_str(),
                      it->second);
            return false;
        }
        // This order must follow tada_hyper_columns without its first entry, the class name. For k
        // = 3, "beta.dn" goes to values[2], which is beta_dn.
        double* values[] = {&c.mu_frac, &c.gamma_mean_dn, &c.beta_dn, &c.gamma_mean_cc, &c.beta_cc,
                            &c.rho1,    &c.nu1,           &c.rho0,    &c.nu0};
        for (size_t k = 1; k < std::size(tada_hyper_columns); ++k)
            if (!positive(r, idx[k], tada_hyper_columns[k], *values[k - 1], err))
                return false;
        classes.push_back(std::move(c));
    }
    // The loop ends the same way on a read or split error as at the end of the file; without this
    // test a cut-off list would be accepted.
    if (err.failed())
        return false;
    if (classes.empty()) {
        set_error(err, path, 0, "has a header but no class");
        return false;
    }
    return true;
}

namespace {

// The count table (with_rate: its mut.rate and dn.C columns too) or the
// case/control table alone.
bool read_counts(const std::string& path, const std::vector<TadaClassPrior>& classes, const TadaSizes& sizes,
                 bool with_rate, TadaTable& table, Error& err)
{
    // The reset also empties class_rate, so tada_genes falls back to the gene rate times mu_frac
    // unless the caller fills it afterwards.
    table = TadaTable{};
    DelimitedReader r;
    if (!read_header(r, path, err))
        return false;
    std::unordered_map<std::string, size_t> at;
    if (!index_columns(r, at, err))
        return false;
    // Without rates, rate_at stays 0 and is not used: the rate checks below cannot then fail.
    size_t gene_at = 0, rate_at = 0;
    if (!column(r, at, "Gene", gene_at, err) || (with_rate && !column(r, at, "mut.rate", rate_at, err)))
        return false;
    // Per class: dn, case, ctrl columns, their names and sizes.
    const size_t nc = classes.size();
    // Flat layout of three slots per class: class 1's ctrl column is at 3 * 1 + 2 = 5. Without
    // rates the dn slots stay unused.
    std::vector<size_t> count_at(3 * nc);
    std::vector<std::string> count_name(3 * nc);
    // These three arrays share the index k: 0 de novo, 1 case, 2 control. Their order must stay
    // the same.
    const char* kinds[] = {"dn.", "case.", "ctrl."};
    const double kind_size[] = {sizes.n_dn, sizes.n_case, sizes.n_ctrl};
    const char* size_option[] = {"--n-dn", "--n-case", "--n-ctrl"};
    for (size_t c = 0; c < nc; ++c)
        for (size_t k = with_rate ? 0 : 1; k < 3; ++k) {
            count_name[3 * c + k] = kinds[k] + classes[c].name;
            if (!column(r, at, count_name[3 * c + k], count_at[3 * c + k], err))
                return false;
        }
    const size_t width = r.fields.size();
    std::unordered_map<std::string, long> seen;
    while (next_record(r, false, err)) {
        if (!field_count(r, width, err))
            return false;
        // The reference points into the current record and holds only until next_record is called
        // again.
        const std::string& gene = r.fields[gene_at];
        if (gene.empty()) {
            set_error(err, path, r.in.line, "the gene has no name");
            return false;
        }
        if (const auto [it, fresh] = seen.emplace(gene, r.in.line); !fresh) {
            set_error(err, path, r.in.line, "gene '%s' is also on line %ld", shown_token(gene).c_str(), it->second);
            return false;
        }
        // Stays 0 when no rate is read, and that 0 is what mut_rate then stores.
        double rate = 0;
        if (with_rate && !positive(r, rate_at, "mut.rate", rate, err))
            return false;
        if (rate >= 1) {
            set_error(err, path, r.in.line, "mut.rate '%s' is not below 1 (a rate per haploid genome per generation)",
                      shown_token(r.fields[rate_at]).c_str());
            return false;
        }
        // The gene is stored before its counts are checked, so after a refused count the arrays
        // have different lengths and the table must not be used.
        table.genes.push_back(gene);
        table.mut_rate.push_back(rate);
        table.line.push_back(r.in.line);
        for (size_t c = 0; c < nc; ++c) {
            // The de novo slot keeps this 0 when the loop starts at 1.
            double v[3] = {0, 0, 0};
            for (size_t k = with_rate ? 0 : 1; k < 3; ++k) {
                if (!count_value(r, count_at[3 * c + k], count_name[3 * c + k], v[k], err))
                    return false;
                // A count needs someone it was counted in: case.C of 2 with --n-case 0 is refused,
                // while a count of 0 passes.
                if (v[k] > 0 && kind_size[k] == 0) {
                    set_error(err, path, r.in.line, "%s is %s but %s is 0", count_name[3 * c + k].c_str(),
                              r.fields[count_at[3 * c + k]].c_str(), size_option[k]);
                    return false;
                }
            }
            // One push per class, in class order, gives the gene-major layout that tada_genes
            // indexes.
            table.counts.push_back(TadaCounts{v[0], v[1], v[2]});
        }
    }
    if (err.failed())
        return false;
    if (table.genes.empty()) {
        set_error(err, path, 0, "has a header but no gene");
        return false;
    }
    return true;
}

} // namespace

bool read_tada_counts(const std::string& path, const std::vector<TadaClassPrior>& classes,
                      const TadaSizes& sizes, TadaTable& table, Error& err)
{
    return read_counts(path, classes, sizes, true, table, err);
}

bool read_tada_case_control(const std::string& path, const std::vector<TadaClassPrior>& classes,
                            const TadaSizes& sizes, TadaTable& table, Error& err)
{
    // Only Gene, case.C and ctrl.C are looked up here, so n_dn has no effect, and a mut.rate or
    // dn.C column in the file is ignored.
    return read_counts(path, classes, sizes, false, table, err);
}
