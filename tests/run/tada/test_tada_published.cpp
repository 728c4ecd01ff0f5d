// orvane-tada's arithmetic on the published autism table of He et al. 2013
// (tests/run/tada/README.md): 18 735 genes, LoF and mis3, with the Bayes
// factors and q-values TADA published for them.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <zlib.h>

#include "base/text/delimited.h"
#include "core/tada/bayes_fdr.h"
#include "core/tada/tada_reference.h"
#include "run/tada/tada_genes.h"
#include "run/tada/tada_tables.h"
#include "support/program_run.h"

namespace {

const std::string fixture_dir = ORVANE_SOURCE_DIR "/tests/run/tada/";

std::string gunzip(const std::string& path)
{
    gzFile f = gzopen(path.c_str(), "rb");
    std::string text;
    if (!f)
        return text;
    char buf[1 << 16];
    int n = 0;
    while ((n = gzread(f, buf, sizeof buf)) > 0)
        text.append(buf, static_cast<size_t>(n));
    gzclose(f);
    return text;
}

// The genes whose published factor is not the integral: their mis3 (or LoF)
// case/control integrand is a narrow peak that the published run's
// quadrature at its default tolerances stepped over or under-resolved.
// Each is checked against a plain quadrature instead.
const std::set<std::string> published_off = {
    "KRTAP12-2", "SEC22A",  "TNS1",    "LAMC2",   "NCOA2",   "GPR124",  "PCDHGB2",
    "PCDHA4",    "PCDHGB3", "PCDHA3",  "PCDHGA2", "PCDHGA4", "PCDHGA1", "PCDHA6",
    "PCDHGB1",   "PCDHGA3", "ZACN",    "PCDHGA5", "TTN"};

struct Published {
    std::vector<double> bf, q;
};

} // namespace

TEST(TadaPublished, HeEtAl2013Asc)
{
    ScratchDir dir;
    const std::string text = gunzip(fixture_dir + "he2013_asc_tada.csv.gz");
    ASSERT_FALSE(text.empty());
    const std::string counts = dir.file("counts.csv", text);
    std::vector<TadaClassPrior> classes;
    Error err;
    ASSERT_TRUE(read_tada_hyper(fixture_dir + "he2013_hyper.csv", classes, err)) << err.text;
    // 2 231 trios; 1 601 cases with the 1 333 families' transmitted copies,
    // 5 397 controls with their untransmitted ones.
    const TadaSizes sizes{2231, 1601 + 1333, 5397 + 1333};
    TadaTable table;
    ASSERT_TRUE(read_tada_counts(counts, classes, sizes, table, err)) << err.text;
    ASSERT_EQ(table.genes.size(), 18735u);

    // The published columns, gene by gene in the same order.
    Published pub;
    std::vector<std::string> fields;
    std::string why;
    size_t start = text.find('\n') + 1;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        ASSERT_TRUE(split_delimited(std::string_view(text).substr(start, end - start), ',', fields, why));
        pub.bf.push_back(std::stod(fields[8]));
        pub.q.push_back(std::stod(fields[9]));
        start = end + 1;
    }
    ASSERT_EQ(pub.bf.size(), table.genes.size());

    TadaGenes genes;
    ASSERT_TRUE(tada_genes(table, classes, sizes, 0.94, counts, genes, err)) << err.text;
    // Each count pair is integrated once for all its genes: the value of
    // integrating it for the gene alone.
    TadaWork work;
    for (size_t g = 0; g < table.genes.size(); g += 37)
        for (size_t c = 0; c < classes.size(); ++c) {
            const TadaCounts& x = table.counts[g * classes.size() + c];
            double log_cc = 0;
            ASSERT_TRUE(tada_log_bf_cc(x.cases, x.ctrls, sizes.n_case, sizes.n_ctrl, classes[c], work, log_cc));
            EXPECT_EQ(genes.per_class[g * classes.size() + c].log_cc, log_cc) << table.genes[g];
        }
    size_t off_seen = 0;
    std::vector<double> log_bf_mixed = genes.log_bf;
    for (size_t g = 0; g < table.genes.size(); ++g) {
        const double bf = std::exp(genes.log_bf[g]);
        if (!published_off.count(table.genes[g])) {
            EXPECT_NEAR(bf / pub.bf[g], 1, 1e-6) << table.genes[g];
            continue;
        }
        ++off_seen;
        EXPECT_GT(std::fabs(bf / pub.bf[g] - 1), 1e-6) << table.genes[g] << " now matches: drop it from the list";
        // Ours is the integral, as a plain quadrature has it.
        double want = 1;
        for (size_t c = 0; c < classes.size(); ++c) {
            const TadaCounts& x = table.counts[g * classes.size() + c];
            want *= reference_bf_dn(x.dn, sizes.n_dn, table.mut_rate[g] * classes[c].mu_frac, classes[c]) *
                    reference_bf_cc(x.cases, x.ctrls, sizes.n_case, sizes.n_ctrl, classes[c]);
        }
        EXPECT_NEAR(bf / want, 1, 1e-7) << table.genes[g];
        log_bf_mixed[g] = std::log(pub.bf[g]);
    }
    EXPECT_EQ(off_seen, published_off.size());

    // The q-values: from the published factors, the published q-values and
    // order; from ours with the published factors of the genes above put
    // back, the published q-values too (those genes' ranks move all the
    // q-values between their two places).
    const BayesFdr mixed = bayes_fdr(log_bf_mixed, 0.94);
    for (size_t g = 0; g < table.genes.size(); ++g)
        EXPECT_NEAR(mixed.qvalue[g] / pub.q[g], 1, 1e-6) << table.genes[g];
    std::vector<double> log_pub(pub.bf.size());
    for (size_t g = 0; g < pub.bf.size(); ++g)
        log_pub[g] = std::log(pub.bf[g]);
    const BayesFdr fdr = bayes_fdr(log_pub, 0.94);
    for (size_t g = 0; g < table.genes.size(); ++g)
        EXPECT_NEAR(fdr.qvalue[g] / pub.q[g], 1, 1e-7) << table.genes[g];
    // TADA's table is sorted by factor, ours the same way.
    for (size_t i = 1; i < fdr.order.size(); ++i)
        EXPECT_GE(pub.bf[fdr.order[i - 1]], pub.bf[fdr.order[i]]);
}
