/*
 * Loads a table of per-gene mutation rates into flat vectors and looks classes up by name. The
 * header fixes the classes and the width that each later line must have, so the rates can be
 * appended in reading order and found again as gene * classes + class. Reading stops at the first
 * bad line with a message, and rates may then be partly filled.
 */
#include "run/denovo/mutation_rates.h"

#include <cmath>
#include <unordered_map>

#include "base/text/fields.h"
#include "run/tada/delimited_table.h"

bool read_mutation_rates(const std::string& path, MutationRates& rates, Error& err)
{
    // Clears what an earlier read left, since everything below appends.
    rates = MutationRates{};
    DelimitedReader r;
    if (!read_header(r, path, err))
        return false;
    std::unordered_map<std::string, size_t> at;
    // Nothing below reads the map; only the call's success matters here.
    if (!index_columns(r, at, err))
        return false;
    if (r.fields[0] != "gene") {
        set_error(err, path, r.in.line, "the header's first column is '%s', not gene",
                  shown_token(r.fields[0]).c_str());
        return false;
    }
    if (r.fields.size() < 2) {
        set_error(err, path, r.in.line, "the header names no class after gene");
        return false;
    }
    for (size_t k = 1; k < r.fields.size(); ++k) {
        if (r.fields[k].empty()) {
            set_error(err, path, r.in.line, "column %zu has no class name", k + 1);
            return false;
        }
        rates.classes.push_back(r.fields[k]);
    }
    const size_t width = r.fields.size();
    // Maps each gene to its first line, which emplace keeps, so a repeat can be reported with both
    // places.
    std::unordered_map<std::string, long> seen;
    while (next_record(r, false, err)) {
        if (!field_count(r, width, err))
            return false;
        const std::string& gene = r.fields[0];
        if (gene.empty()) {
            set_error(err, path, r.in.line, "the gene has no name");
            return false;
        }
        if (const auto [it, fresh] = seen.emplace(gene, r.in.line); !fresh) {
            set_error(err, path, r.in.line, "gene '%s' is also on line %ld", shown_token(gene).c_str(),
                      it->second);
            return false;
        }
        for (size_t k = 1; k < width; ++k) {
            double v = 0;
            // The isfinite test is needed for NaN, which would pass both range comparisons. A rate
            // of 0.5 is accepted, while 0 and 1 are refused.
            if (!parse_double(r.fields[k], v) || !std::isfinite(v) || v <= 0 || v >= 1) {
                set_error(err, path, r.in.line, "gene %s, class %s: '%s' is not a rate above 0 and below 1",
                          shown_token(gene).c_str(), shown_token(rates.classes[k - 1]).c_str(),
                          shown_token(r.fields[k]).c_str());
                return false;
            }
            rates.rate.push_back(v);
        }
        rates.genes.push_back(gene);
        rates.line.push_back(r.in.line);
    }
    // The loop ends at the end of the file and on a read error alike, so err must be checked
    // before an empty table is reported.
    if (err.failed())
        return false;
    if (rates.genes.empty()) {
        set_error(err, path, 0, "has a header but no gene");
        return false;
    }
    return true;
}

// The match is exact, including case. Callers must test for -1 before using the result as an
// index.
int rate_class(const MutationRates& rates, const std::string& name)
{
    for (size_t c = 0; c < rates.classes.size(); ++c)
        if (rates.classes[c] == name)
            return static_cast<int>(c);
    return -1;
}
