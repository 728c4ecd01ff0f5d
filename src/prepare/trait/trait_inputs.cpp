/*
 * Brings phenotype and covariate tables into the PED records and the trio plan. apply_pheno_file
 * overwrites the PED phenotypes from one column. For covariates, read_covariates loads the table
 * and indexes its rows by IID, covariate_missing flags offspring lacking a value, and adjust_trait
 * swaps the trait for its regression residual. The last two find an offspring's row through the
 * IID in its prefix text. Flagged offspring must be out of the plan before adjust_trait runs.
 */
#include "prepare/trait/trait_inputs.h"

#include <cmath>
#include <cstdio>

#include "prepare/trait/residual_fit.h"
#include "base/text/fields.h"
#include "prepare/read/text_table.h"

namespace {

// Every row's IID must be a PED individual of the same family.
bool match_ped(const SampleTable& t, const std::vector<PedRecord>& ped, const std::string& ped_path,
               Error& err)
{
    std::unordered_map<std::string, size_t> record_of;
    for (size_t i = 0; i < ped.size(); ++i)
        record_of.emplace(ped[i].iid, i);
    // The check runs one way: a row without a PED individual is an error, while a PED individual
    // without a row passes and is dealt with by the callers. IID finds the record, then FID must
    // agree.
    for (size_t r = 0; r < t.iid.size(); ++r) {
        const auto it = record_of.find(t.iid[r]);
        if (it == record_of.end()) {
            set_error(err, t.path, t.line[r], "individual '%s' (IID) is not in the PED file %s",
                      shown(t.iid[r]).c_str(), ped_path.c_str());
            return false;
        }
        const PedRecord& p = ped[it->second];
        if (p.fid != t.fid[r]) {
            set_error(err, t.path, t.line[r], "individual '%s' has FID '%s' here, '%s' in %s line %ld",
                      shown(t.iid[r]).c_str(), shown(t.fid[r]).c_str(), shown(p.fid).c_str(),
                      ped_path.c_str(), p.line);
            return false;
        }
    }
    return true;
}

std::string joined(const std::vector<std::string>& names)
{
    std::string s;
    for (const std::string& n : names)
        s += (s.empty() ? "" : ", ") + n;
    return s;
}

// The offspring phenotype text: the last field of its prefix.
std::string phenotype_text(const std::string& prefix) { return prefix.substr(prefix.rfind(' ') + 1); }

} // namespace

bool apply_pheno_file(const PrepareConfig& cfg, std::vector<PedRecord>& ped,
                      std::string& summary, Error& err)
{
    SampleTable t;
    // Both checks finish before a record is changed, so ped is untouched on failure. Only one
    // column is asked for, hence index 0 in each row's text below.
    if (!read_sample_table(cfg.pheno, {cfg.pheno_name}, t, err) || !match_ped(t, ped, cfg.ped, err))
        return false;
    std::unordered_map<std::string, size_t> row_of;
    for (size_t r = 0; r < t.iid.size(); ++r)
        row_of.emplace(t.iid[r], r);
    size_t with_value = 0;
    for (PedRecord& r : ped) {
        const auto it = row_of.find(r.iid);
        // The PED's own phenotype is replaced for everyone: an individual without a row becomes
        // "-9", missing. The file's text is kept rather than the parsed double, so its spelling
        // survives.
        r.pheno = it == row_of.end() ? "-9" : t.text[it->second][0];
        if (it != row_of.end()) {
            // Points at the line the value came from. Individuals without a row keep the file and
            // line they had.
            r.pheno_file = cfg.pheno;
            r.pheno_line = t.line[it->second];
        }
        // Counts real values only: with 10 PED individuals, 8 rows and one NA among them, the
        // summary says 7 of the 10.
        with_value += it != row_of.end() && !value_missing(r.pheno);
    }
    char b[1024];
    std::snprintf(b, sizeof b,
                  "phenotype: column %s of %s (the PED's phenotype column is ignored); a value for "
                  "%zu of the %zu PED individuals\n",
                  cfg.pheno_name.c_str(), cfg.pheno.c_str(), with_value, ped.size());
    summary = b;
    return true;
}

bool read_covariates(const PrepareConfig& cfg, const std::vector<PedRecord>& ped,
                     Covariates& c, Error& err)
{
    if (!read_sample_table(cfg.covar, cfg.covar_names, c.table, err) ||
        !match_ped(c.table, ped, cfg.ped, err))
        return false;
    // emplace keeps an entry that is already there and the map is not cleared here, so c should
    // come in with row_of empty.
    for (size_t r = 0; r < c.table.iid.size(); ++r)
        c.row_of.emplace(c.table.iid[r], r);
    return true;
}

bool check_covariate_trait(const PrepareConfig& cfg, const TrioPlan& plan, Error& err)
{
    if (cfg.covar.empty() || plan.trait.type != TraitType::binary)
        return true;
    set_error(err, cfg.covar, 0,
              "covariates are for a quantitative trait, and this one is binary: the test "
              "conditions on the parents, so a binary offspring trait is analysed unadjusted "
              "(leave out --covar, or give --trait quantitative)");
    return false;
}

// Returns one flag per plan member, in plan order: 1 when the offspring has no row in the table or
// has a NaN in any covariate read. The plan itself is not changed.
std::vector<char> covariate_missing(const Covariates& c, const TrioPlan& plan)
{
    std::vector<char> missing(plan.members.size(), 0);
    for (size_t t = 0; t < plan.members.size(); ++t) {
        const std::string& pre = plan.prefixes[t][0];
        // The IID is the second space-separated field of the prefix. In one beginning "F1 C3 ",
        // the first space is at 2, so a = 3, the next is at 5, and substr(3, 2) gives "C3".
        const size_t a = pre.find(' ') + 1;
        const std::string iid = pre.substr(a, pre.find(' ', a) - a);
        const auto it = c.row_of.find(iid);
        if (it == c.row_of.end()) {
            missing[t] = 1;
            continue;
        }
        for (double v : c.table.values[it->second])
            missing[t] = missing[t] || std::isnan(v);
    }
    return missing;
}

bool adjust_trait(const PrepareConfig& cfg, const Covariates& c, TrioPlan& plan, size_t dropped,
                  std::string& summary, Error& err)
{
    const size_t n = plan.members.size();
    const size_t p = c.table.names.size();
    std::vector<double> y(n);
    // One inner vector per covariate, as fit_residuals expects; the table is stored row by row, so
    // the indexes swap when x is filled.
    std::vector<std::vector<double>> x(p, std::vector<double>(n));
    for (size_t t = 0; t < n; ++t) {
        const std::string& pre = plan.prefixes[t][0];
        y[t] = 0;
        parse_double(phenotype_text(pre), y[t]);  // the plan took it as a number
        const size_t a = pre.find(' ') + 1;
        // at() throws for an offspring without a row. One with a NaN covariate would get through
        // here, but fit_residuals would then refuse the column as too large, a misleading message.
        // Both cases are what covariate_missing flags.
        const size_t row = c.row_of.at(pre.substr(a, pre.find(' ', a) - a));
        for (size_t j = 0; j < p; ++j)
            x[j][t] = c.table.values[row][j];
    }
    ResidualFit fit;
    std::string why;
    // Runs before the plan is touched, so a refused fit leaves every trait as it was.
    if (!fit_residuals(y, x, c.table.names, fit, why)) {
        set_error(err, cfg.covar, 0, "%s", why.c_str());
        return false;
    }
    for (size_t t = 0; t < n; ++t) {
        std::string& pre = plan.prefixes[t][0];
        char v[40];
        // 17 significant digits let the text be read back as the same double; plan.pheno holds the
        // residual rounded to float. The longest such number takes 24 characters, so v has room.
        std::snprintf(v, sizeof v, "%.17g", fit.residual[t]);
        // Keeps everything up to and including the last space and replaces what follows: a prefix
        // ending in " 2.5" with residual -0.5 then ends in " -0.5". The text and plan.pheno must
        // change together, as both hold the trait.
        pre = pre.substr(0, pre.rfind(' ') + 1) + v;
        plan.pheno[t] = static_cast<float>(fit.residual[t]);
    }
    char b[2048];
    // dropped is only reported here; n counts the offspring still in the plan. R^2 prints as nan
    // when the trait was constant, and snprintf cuts a long list of covariate names to fit the
    // buffer.
    std::snprintf(b, sizeof b,
                  "covariates: %s (%s); the offspring trait replaced by its residual from a "
                  "least-squares fit with intercept on %zu offspring, R^2 %.6f; trios dropped "
                  "for a missing covariate: %zu\n",
                  joined(c.table.names).c_str(), cfg.covar.c_str(), n, fit.r2, dropped);
    summary = b;
    return true;
}
