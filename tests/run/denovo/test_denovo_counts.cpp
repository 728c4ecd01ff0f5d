// Which region x class each de novo call counts in, the reader of the
// mutation-rates file on bad lines, and the Poisson numbers by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/denovo/poisson_enrichment.h"
#include "run/denovo/denovo_counts.h"
#include "run/denovo/denovo_study.h"
#include "run/denovo/mutation_rates.h"
#include "support/program_run.h"

namespace {

// Seven variants at chr1:10..70 (A>C); R1 spans 1-4, R2 3-6 (overlapping).
struct Study {
    RunData data;
    VariantTable variants;
    PlanFile plan;
    DenovoTrios trios;
    Study()
    {
        data.nall = 7;
        data.pass.assign(7, 1.0f);
        data.weight_ns.assign(7, 1.0f);
        data.pass[4] = 0.0f;  // variant 5 fails
        data.regions = {{"R1", 1, 4}, {"R2", 3, 6}};
        variants.chroms = {"chr1"};
        for (int q = 0; q < 7; ++q) {
            variants.chrom.push_back(0);
            variants.pos.push_back(10 * (q + 1));
            variants.id.push_back(".");
            variants.ref.push_back("A");
            variants.alt.push_back("C");
            variants.counted.push_back("C");
        }
        plan.masks = {"a", "b"};
        plan.regions = {{"R1", 1, 4, {1, 2, 4}, {"10", "11", "01"}}, {"R2", 3, 6, {3, 4, 6}, {"10", "11", "01"}}};
        trios.offspring = {"K0", "K1"};
        trios.affected = {1, 0};
        trios.n_affected = trios.n_unaffected = 1;
    }
};

DenovoCall call(const std::string& who, int64_t pos, const std::string& alt = "C")
{
    DenovoCall c;
    c.offspring = who;
    c.chrom = "chr1";
    c.pos = pos;
    c.ref = "A";
    c.alt = alt;
    c.evidence = "hard_call";
    return c;
}

} // namespace

TEST(DenovoCounts, EachCallCountsInTheRegionsAndMasksOfItsVariant)
{
    Study s;
    const std::vector<DenovoCall> calls = {
        call("K0", 20),       // variant 2: R1 a and b
        call("K1", 40),       // variant 4: R1 b, R2 a and b (overlapping regions)
        call("K0", 30),       // variant 3: in R1's span but not its member; R2 a
        call("K1", 50),       // variant 5: fails the pass filter
        call("X9", 10),       // not one of the trios
        call("K0", 99),       // no variant at 99
        call("K1", 10, "G"),  // variant 1's position, another ALT
        call("K0", 60),       // variant 6: R2 b
        call("K0", 70),       // variant 7: in no region
    };
    const DenovoCounts c = count_denovo(s.plan, s.data, s.variants, calls, s.trios);
    // [region x mask]: R1 a, R1 b, R2 a, R2 b.
    EXPECT_EQ(c.affected, (std::vector<int64_t>{1, 1, 1, 1}));
    EXPECT_EQ(c.unaffected, (std::vector<int64_t>{0, 1, 1, 1}));
    EXPECT_EQ(c.per_trio, (std::vector<int32_t>{3, 1}));
    EXPECT_EQ(c.match.calls, 9);
    EXPECT_EQ(c.match.counted, 4);
    EXPECT_EQ(c.match.no_trio, 1);
    EXPECT_EQ(c.match.no_variant, 2);
    EXPECT_EQ(c.match.filtered, 1);
    EXPECT_EQ(c.match.no_class, 1);
    // The plan of a study without tests.txt: every variant of a span, one mask.
    s.plan.all_members = true;
    s.plan.masks = {"all"};
    const DenovoCounts all = count_denovo(s.plan, s.data, s.variants, calls, s.trios);
    EXPECT_EQ(all.affected, (std::vector<int64_t>{2, 2}));    // R1: variants 2, 3; R2: 3, 6
    EXPECT_EQ(all.unaffected, (std::vector<int64_t>{1, 1}));  // variant 4 in both
    EXPECT_EQ(all.match.counted, 4);
}

TEST(MutationRates, BadLinesNameTheFileAndLine)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"name\tlof\nA\t1e-5\n", "rates line 1: the header's first column is 'name', not gene"},
        {"gene\nA\n", "rates line 1: the header names no class after gene"},
        {"gene,lof,lof\nA,1e-5,1e-5\n", "rates line 1: column 'lof' is named twice"},
        {"gene,lof,\nA,1e-5,1e-5\n", "rates line 1: column 3 has no class name"},
        {"gene\tlof\tmis\nA\t1e-5\n", "rates line 2: 2 fields where the header has 3"},
        {"gene\tlof\nA\t1e-5\nB\t1e-5\nA\t2e-5\n", "rates line 4: gene 'A' is also on line 2"},
        {"gene\tlof\n\t1e-5\n", "rates line 2: the gene has no name"},
        {"gene\tlof\nA\t0\n", "rates line 2: gene A, class lof: '0' is not a rate above 0 and below 1"},
        {"gene\tlof\nA\t1\n", "rates line 2: gene A, class lof: '1' is not a rate"},
        {"gene\tlof\nA\tnan\n", "rates line 2: gene A, class lof: 'nan' is not a rate"},
        {"gene\tlof\nA\t-1e-5\n", "rates line 2: gene A, class lof: '-1e-5' is not a rate"},
        {"gene\tlof\nA\t1e-5x\n", "rates line 2: gene A, class lof: '1e-5x' is not a rate"},
        {"gene,lof\n\"A,1e-5\n", "rates line 2: the quote opened at character 1 is not closed"},
        {"", "rates: is empty: no header line"},
        {"# a comment\ngene\tlof\n", "rates: has a header but no gene"},
    };
    for (const auto& c : cases) {
        ScratchDir d;
        const std::string path = d.file("rates", c.text);
        MutationRates r;
        Error err;
        EXPECT_FALSE(read_mutation_rates(path, r, err)) << c.text;
        EXPECT_NE(err.text.find(c.message), std::string::npos) << c.text << " -> " << err.text;
    }
    // Both separators, quotes, '#' lines before the header, blank lines.
    ScratchDir d;
    MutationRates r;
    Error err;
    ASSERT_TRUE(read_mutation_rates(d.file("ok", "# rates\ngene,lof,\"mis\"\n\"A\",1e-5,2e-5\n\nB,3e-6,4e-6\n"), r, err))
        << err.text;
    EXPECT_EQ(r.classes, (std::vector<std::string>{"lof", "mis"}));
    EXPECT_EQ(r.genes, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(r.rate, (std::vector<double>{1e-5, 2e-5, 3e-6, 4e-6}));
    EXPECT_EQ(r.line, (std::vector<long>{3, 5}));
    EXPECT_EQ(rate_class(r, "mis"), 1);
    EXPECT_EQ(rate_class(r, "syn"), -1);
}

TEST(PoissonEnrichment, TailsAndIntervalsByHand)
{
    EXPECT_DOUBLE_EQ(denovo_expected(6, 0.05), 2.0 * 6 * 0.05);
    // P(X >= 2 | 0.6) = 1 - e^-0.6 (1 + 0.6).
    EXPECT_NEAR(poisson_upper(2, 0.6), 1 - std::exp(-0.6) * 1.6, 1e-15);
    EXPECT_EQ(poisson_upper(0, 0.3), 1.0);
    EXPECT_EQ(poisson_upper(3, 0.0), 0.0);
    // Far in the tail the upper tail keeps its digits: sum_k>=10 e^-m m^k / k!.
    double sum = 0, term = std::exp(-0.01);
    for (int k = 1; k < 40; ++k) {
        term *= 0.01 / k;
        if (k >= 10)
            sum += term;
    }
    EXPECT_NEAR(poisson_upper(10, 0.01) / sum, 1.0, 1e-10);
    // The 99 % interval of a Poisson mean: obs 0 gives [0, -ln 0.005];
    // obs 1 gives [-ln 0.995, the 0.995 quantile of Gamma(2, 1)].
    const PoissonInterval zero = poisson_interval(0, 0.99);
    EXPECT_EQ(zero.lo, 0.0);
    EXPECT_NEAR(zero.hi, -std::log(0.005), 1e-9);
    const PoissonInterval one = poisson_interval(1, 0.99);
    EXPECT_NEAR(one.lo, -std::log(0.995), 1e-12);
    // Gamma(2, 1): P(X > x) = e^-x (1 + x) = 0.005 at the upper end.
    EXPECT_NEAR(std::exp(-one.hi) * (1 + one.hi), 0.005, 1e-12);
}

TEST(DenovoCounts, AQuantitativeTraitIsRefused)
{
    RunConfig cfg;
    cfg.pedigree_path = "st/trios.orv";
    RunData data;
    data.n = 2;
    data.pheno = {1.0f, 0.25f};
    DenovoInputs in;
    Error err;
    EXPECT_FALSE(read_denovo_inputs(cfg, data, nullptr, in, err));
    EXPECT_EQ(err.text, "st/trios.orv: --mutation-rates: the de novo counts need a binary trait (every offspring "
                        "phenotype 0 or 1); trio 2's is 0.25");
}
