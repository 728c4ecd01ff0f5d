// orvane_simulate --denovo-rate: the planted calls are exactly the de novo
// patterns of study.vcf's genotypes (with no other Mendelian errors), each
// kind has the reads it should, and the mutation rates predict the counts.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/program_run.h"

namespace {

// One sample's VCF field in numbers. The counts stay at -1 when the call carries no reads, so a
// missing call can't be mistaken for one with zero reads.
struct Call {
    std::string gt;
    long ref = -1, alt = -1, depth = -1, gq = -1;
};

// Expects fields in GT:AD:DP:GQ order, an order the test asserts for each record before calling
// this. "0/1:12,9:21:80" gives ref 12, alt 9, depth 21, gq 80. An AD of "." returns early with the
// -1 defaults, and a field that is too short throws from at().
Call parse_call(const std::string& field)
{
    const std::vector<std::string> f = split_on(field, ':');
    Call c;
    c.gt = f.at(0);
    if (f.at(1) != ".") {
        const std::vector<std::string> ad = split_on(f[1], ',');
        c.ref = std::stol(ad.at(0));
        c.alt = std::stol(ad.at(1));
        c.depth = std::stol(f.at(2));
        c.gq = std::stol(f.at(3));
    }
    return c;
}

// The order matters: the second test takes the leading 17 entries, up to the value of
// --common-rate, as its run without de novo options. Add new general options before --denovo-rate
// and adjust that count.
const std::vector<std::string> denovo_args = {
    "--vcf",        "--trios",         "40",    "--variants",    "900",   "--regions",
    "12",           "--seed",          "5",     "--error-rate",  "0",     "--bad-rate",
    "0",            "--missing-rate",  "0.003", "--common-rate", "0.1",   "--denovo-rate",
    "0.004",        "--denovo-error-rate", "0.004", "--denovo-genes", "2", "--denovo-ratio",
    "8"};

// The output directory goes last, as the positional argument. A failed run is reported with EXPECT
// because the ASSERT macros can't be used in a function that returns a value; the caller then goes
// on with the returned path.
std::string simulate_into(const std::string& dir, const std::vector<std::string>& args)
{
    std::vector<std::string> all = args;
    all.push_back("out");
    const ProgramResult r = run_program(ORVANE_SIMULATE_BIN, all, dir);
    EXPECT_EQ(r.status, 0) << r.err;
    return dir + "/out/";
}

} // namespace

TEST(SimulateDenovo, PlantedCallsAreTheVcfsDeNovoPatternsWithTheirReads)
{
    const std::string dir = make_temp_dir();
    const std::string out = simulate_into(dir, denovo_args);
    // The truth: "FAMt_3 chrom pos ref alt" -> kind.
    std::map<std::string, std::string> truth;
    {
        const std::vector<std::string> lines = split_on(read_file(out + "denovo_truth.tsv"), '\n');
        ASSERT_EQ(lines.at(0), "offspring\tchrom\tpos\tref\talt\tkind");
        for (size_t i = 1; i < lines.size(); ++i) {
            // Splitting at the last tab keeps the first five columns, tabs included, as the key;
            // the VCF loop builds its keys in the same form.
            const size_t tab = lines[i].rfind('\t');
            truth[lines[i].substr(0, tab)] = lines[i].substr(tab + 1);
        }
    }
    std::map<std::string, int> kinds;
    for (const auto& [k, kind] : truth)
        ++kinds[kind];
    // These minimums keep the read checks below from passing merely because a kind hardly occurs.
    EXPECT_GE(kinds["denovo"], 80);
    EXPECT_GE(kinds["child_false_het"], 20);
    EXPECT_GE(kinds["parent_dropout"], 10);
    // The lookups above insert any absent kind with a count of 0, so this check catches a fourth,
    // unexpected kind; an absent one already fails its minimum.
    EXPECT_EQ(kinds.size(), 3u);

    std::set<std::string> patterns;
    std::vector<std::string> samples;
    long records = 0;
    for (const std::string& line : split_on(read_file(out + "study.vcf"), '\n')) {
        if (line.empty() || line.compare(0, 2, "##") == 0)
            continue;
        const std::vector<std::string> f = split_on(line, '\t');
        if (f[0] == "#CHROM") {
            // Sample names start at the tenth column, so samples[k] lines up with c[k] in the
            // records that follow.
            samples.assign(f.begin() + 9, f.end());
            continue;
        }
        ++records;
        ASSERT_EQ(f[8], "GT:AD:DP:GQ:PL");
        std::vector<Call> c;
        for (size_t k = 9; k < f.size(); ++k) {
            c.push_back(parse_call(f[k]));
            const Call& x = c.back();
            if (x.gt == "./.")
                continue;
            EXPECT_EQ(x.ref + x.alt, x.depth) << f[k];
            EXPECT_TRUE(x.depth >= 4 && x.depth <= 54 && x.gq >= 0 && x.gq <= 99) << f[k];
        }
        // Columns come in threes, two parents and then their offspring: trio 1 uses c[3], c[4] and
        // c[5].
        for (size_t t = 0; 3 * t + 2 < c.size(); ++t) {
            const Call &p1 = c[3 * t], &p2 = c[3 * t + 1], &o = c[3 * t + 2];
            // Only a het offspring of two hom-ref parents counts, so a trio with a missing call
            // never enters the set.
            if (o.gt != "0/1" || p1.gt != "0/0" || p2.gt != "0/0")
                continue;
            const std::string key =
                samples[3 * t + 2] + "\t" + f[0] + "\t" + f[1] + "\t" + f[3] + "\t" + f[4];
            patterns.insert(key);
            const auto it = truth.find(key);
            if (it == truth.end())
                continue;  // reported by the set comparison below
            SCOPED_TRACE(key + " " + it->second);
            const long parent_alt = std::max(p1.alt, p2.alt);
            if (it->second == "denovo") {
                EXPECT_LE(parent_alt, 1);  // a stray read at most
            } else if (it->second == "child_false_het") {
                // The division is integral: depth 30 allows up to 7 alt reads, while depths 4 to 7
                // allow just 1.
                EXPECT_TRUE(o.alt >= 1 && o.alt <= std::max(1L, o.depth / 4)) << o.alt;
                EXPECT_LE(parent_alt, 1);
            } else {
                // In parent_dropout, a parent called 0/0 must still show an alt read, which
                // betrays the missed het.
                EXPECT_GE(parent_alt, 1);
            }
        }
    }
    EXPECT_EQ(records, 900);
    // With no other Mendelian errors, every de novo pattern was planted.
    std::set<std::string> planted;
    for (const auto& [k, kind] : truth)
        planted.insert(k);
    // Set equality works both ways: it fails on an unplanted pattern and on a planted call absent
    // from the VCF.
    EXPECT_EQ(patterns, planted);

    // The rates are the background ones, the enriched genes (3 and 4, after
    // the 2 signal regions) included: 2 N mu over the genes, with those two
    // at 8 times, is the expected count of planted mutations, and per variant
    // the enriched genes' rates are like the others'.
    const std::vector<std::string> rates = split_on(read_file(out + "mutation_rates.tsv"), '\n');
    ASSERT_EQ(rates.at(0), "gene\tall");
    ASSERT_EQ(rates.size(), 12u + 1);
    double total = 0;
    std::vector<double> mu;
    for (size_t j = 1; j <= 12; ++j) {
        const std::vector<std::string> f = split_on(rates[j], '\t');
        ASSERT_EQ(f.size(), 2u);
        EXPECT_EQ(f[0], "GENE" + std::to_string(j));
        mu.push_back(std::stod(f[1]));
        // With 40 trios, a rate of 0.01 adds 0.8 expected mutations, or 6.4 in gene 3 or 4.
        total += 2 * 40 * mu.back() * (j == 3 || j == 4 ? 8 : 1);
    }
    const double seen = kinds["denovo"];
    // The tolerance is four Poisson standard deviations: an expected 100 accepts counts strictly
    // between 60 and 140.
    EXPECT_LT(std::fabs(seen - total), 4 * std::sqrt(total)) << seen << " vs " << total;
    const std::vector<std::string> regions = split_on(read_file(out + "regions.txt"), '\n');
    // Here j is zero-based, unlike in the loop above, so index 2 is GENE3. The region's ends are
    // inclusive, hence the + 1.
    auto per_variant = [&](size_t j) {
        const std::vector<std::string> f = split_on(regions[j], ' ');
        return mu[j] / static_cast<double>(std::stol(f[2]) - std::stol(f[1]) + 1);
    };
    // If the eightfold enrichment leaked into the written rates, these ratios would be near 8 and
    // break the twofold bound.
    for (size_t j : {2u, 3u})
        for (size_t other : {0u, 1u, 4u, 7u, 11u}) {
            EXPECT_LT(per_variant(j), 2 * per_variant(other)) << j << " " << other;
            EXPECT_GT(2 * per_variant(j), per_variant(other)) << j << " " << other;
        }
}

TEST(SimulateDenovo, SameSeedSameBytesAndTheRateLeavesTheOtherDraws)
{
    const std::string a = simulate_into(make_temp_dir(), denovo_args);
    const std::string b = simulate_into(make_temp_dir(), denovo_args);
    for (const char* f : {"study.vcf", "denovo_truth.tsv", "mutation_rates.tsv", "pedigree.txt"})
        EXPECT_EQ(read_file(a + f), read_file(b + f)) << f;
    // Without the de novo options the genotypes are those of the same
    // seed: the plants change the offspring codes they name, nothing else.
    std::vector<std::string> plain(denovo_args.begin(), denovo_args.begin() + 17);
    const std::string c = simulate_into(make_temp_dir(), plain);
    const std::vector<std::string> with = split_on(read_file(a + "pedigree.txt"), '\n');
    const std::vector<std::string> without = split_on(read_file(c + "pedigree.txt"), '\n');
    ASSERT_EQ(with.size(), without.size());
    long differ = 0;
    // Compares character by character up to the shorter line, so each planted call has to account
    // for one changed character.
    for (size_t i = 0; i < with.size(); ++i)
        for (size_t k = 0; k < with[i].size() && k < without[i].size(); ++k)
            differ += with[i][k] != without[i][k];
    // Subtracts the header line.
    const long planted =
        static_cast<long>(split_on(read_file(a + "denovo_truth.tsv"), '\n').size()) - 1;
    EXPECT_EQ(differ, planted);
    EXPECT_EQ(read_file(a + "regions.txt"), read_file(c + "regions.txt"));
    EXPECT_FALSE(file_exists(c + "denovo_truth.tsv"));
}
