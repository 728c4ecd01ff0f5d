/*
 * Computes log Bayes factors for each gene and class, sums them per gene, derives the false
 * discovery results and formats them as text. tada_genes fills a TadaGenes in the gene order of
 * the table, and tada_gene_table prints it in the order found in fdr. Both index by gene * classes
 * + class, so they need the same table and the same class list. Values stay in logs until they are
 * printed, because the factors themselves can leave the range of a double.
 */
#include "run/tada/tada_genes.h"

#include <charconv>
#include <cmath>
#include <map>
#include <tuple>

bool tada_genes(const TadaTable& table, const std::vector<TadaClassPrior>& classes, const TadaSizes& sizes,
                double pi0, const std::string& counts_path, TadaGenes& out, Error& err)
{
    const size_t nc = classes.size();
    const size_t ng = table.genes.size();
    out.per_class.resize(ng * nc);
    out.log_bf.assign(ng, 0);
    TadaWork work;
    // The case/control factor depends on the class and its two counts
    // only, and most genes share a few small pairs: each pair is
    // integrated once (the same value as integrating it again).
    std::map<std::tuple<size_t, double, double>, double> cc_of;
    for (size_t g = 0; g < ng; ++g)
        for (size_t c = 0; c < nc; ++c) {
            // With 3 classes, gene 2 and class 1 share index 2 * 3 + 1 = 7 in per_class, counts
            // and class_rate.
            TadaClassBF& bf = out.per_class[g * nc + c];
            const TadaCounts& x = table.counts[g * nc + c];
            // A table with its own class rates overrides the product. Otherwise a gene rate of
            // 1e-5 and a mu_frac of 0.1 give the class 1e-6.
            const double mu = table.class_rate.empty() ? table.mut_rate[g] * classes[c].mu_frac
                                                        : table.class_rate[g * nc + c];
            bf.log_dn = tada_log_bf_dn(x.dn, sizes.n_dn, mu, classes[c]);
            // The sizes are the same for the whole call and so stay out of the key. A cache kept
            // across calls would need them in it.
            const auto key = std::make_tuple(c, x.cases, x.ctrls);
            if (const auto it = cc_of.find(key); it != cc_of.end()) {
                bf.log_cc = it->second;
            } else if (tada_log_bf_cc(x.cases, x.ctrls, sizes.n_case, sizes.n_ctrl, classes[c], work, bf.log_cc)) {
                cc_of.emplace(key, bf.log_cc);
            } else {
                set_error(err, counts_path, table.line[g],
                          "gene %s, class %s: the integral over the frequency q does not converge",
                          table.genes[g].c_str(), classes[c].name.c_str());
                return false;
            }
            // Priors or counts at the ends of the double range can leave no
            // number: refused, not written as NaN.
            if (std::isnan(bf.log_dn) || std::isnan(bf.log_cc) || std::isinf(bf.log_dn + bf.log_cc)) {
                set_error(err, counts_path, table.line[g],
                          "gene %s, class %s: the Bayes factor is out of range (counts or priors too large)",
                          table.genes[g].c_str(), classes[c].name.c_str());
                return false;
            }
            // Adding logs multiplies the factors: classes with factors 2 and 3 give the gene log
            // 6.
            out.log_bf[g] += bf.log_dn + bf.log_cc;
        }
    // This waits until the loop has finished, as it needs the total of every gene at once.
    out.fdr = bayes_fdr(out.log_bf, pi0);
    return true;
}

namespace {

// The shortest text that reads back as the same double.
void add_number(std::string& s, double v)
{
    // The shortest exact form of a double takes at most 24 characters, so 32 are enough and the
    // result needs no error check.
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    s.append(buf, r.ptr);
}

// exp(log_v), also beyond the range of a double: "MANTISSAeEXPONENT".
void add_exp(std::string& s, double log_v)
{
    // exp gives infinity above about 709.8 and 0 below about -745; both cases go on to the split
    // form below.
    const double v = std::exp(log_v);
    if (std::isfinite(v) && v > 0) {
        add_number(s, v);
        return;
    }
    const double log10_v = log_v / std::log(10.0);
    // Rounding down keeps the mantissa from 1 up to 10 for negative logs too. For log_v = -1000,
    // log10_v is about -434.29, e is -435 and the text starts 5.07 and ends e-435.
    const double e = std::floor(log10_v);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.15ge%.0f", std::pow(10.0, log10_v - e), e);
    s += buf;
}

} // namespace

std::string tada_gene_table(const TadaTable& table, const std::vector<TadaClassPrior>& classes,
                            const TadaGenes& genes)
{
    const size_t nc = classes.size();
    std::string s = "gene\tmut.rate";
    // These six prefixes must keep the order of the two value loops in the rows below, or values
    // land under the wrong heading.
    for (const TadaClassPrior& c : classes)
        for (const char* col : {"dn.", "case.", "ctrl.", "BF.dn.", "BF.cc.", "BF."})
            s += '\t' + (col + c.name);
    s += "\tBF\tPPA\tqvalue\n";
    // The order holds gene indexes, so the rows come out ranked while the arrays stay in table
    // order.
    for (const size_t g : genes.fdr.order) {
        s += table.genes[g];
        s += '\t';
        add_number(s, table.mut_rate[g]);
        for (size_t c = 0; c < nc; ++c) {
            const TadaCounts& x = table.counts[g * nc + c];
            const TadaClassBF& bf = genes.per_class[g * nc + c];
            for (const double v : {x.dn, x.cases, x.ctrls}) {
                s += '\t';
                add_number(s, v);
            }
            for (const double v : {bf.log_dn, bf.log_cc, bf.log_dn + bf.log_cc}) {
                s += '\t';
                add_exp(s, v);
            }
        }
        s += '\t';
        add_exp(s, genes.log_bf[g]);
        s += '\t';
        add_number(s, genes.fdr.ppa[g]);
        s += '\t';
        add_number(s, genes.fdr.qvalue[g]);
        s += '\n';
    }
    return s;
}
