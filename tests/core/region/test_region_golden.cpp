// Whole runs of the program on small inputs written here. The expected bytes
// come either from hand derivation (degenerate regions) or from a reference
// model in this file that follows the documented arithmetic step by step and
// draws its signs from its own generator of the same type and seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gsl/gsl_randist.h>
#include <gsl/gsl_rng.h>

#include "support/program_run.h"

namespace {

// Positions are 1-based and both ends belong to the region. A start above the end, such as 3 and
// 2, is a valid region holding no variant.
struct RegionLine {
    std::string name;
    int start, end;
};

// Trio codes [trio][variant]; phenotypes, pass and weight values as written.
struct Dataset {
    // Kept as text so the pedigree file carries the exact spelling, including inf and nan; the
    // model parses the same string itself.
    std::vector<std::string> pheno;
    // Offspring, first parent, second parent. Codes 0 to 2 count allele copies and 9 means
    // missing.
    std::vector<std::vector<int>> x, p1, p2;
    std::vector<std::string> pass, weight;
    std::vector<RegionLine> regions;

    // The trio count comes from pheno and the variant count from weight, so x, p1 and p2 need one
    // row per phenotype, and pass needs one entry per weight.
    int n() const { return static_cast<int>(pheno.size()); }
    int nall() const { return static_cast<int>(weight.size()); }
};

// The bounds stay text because they reach the program verbatim as arguments; result_name and the
// model parse them through decimal_arg.
struct Settings {
    int n_perm = 10;
    std::string maf = "0.5";
    std::string mendel = "0.05";
    // 0 sums squared scores over the variants; any other value squares one weighted sum over all
    // of them, as in ref_statistic.
    int ro = 0;
    // A region with fewer selected variants is skipped. At 0 even a region without variants is
    // tested.
    int min_variants = 1;
    std::string rng_type = "mt19937";
    std::string seed = "1";
};

// Every code gets a leading space, so the result can follow the preceding field directly; an empty
// list adds nothing.
std::string join_codes(const std::vector<int>& codes)
{
    std::string s;
    for (int c : codes) {
        s += ' ';
        s += std::to_string(c);
    }
    return s;
}

// Each trio becomes three consecutive lines: the offspring, naming its parents, then the parents
// with p1 on the _A line and p2 on the _B line. Only the offspring line carries the phenotype, and
// without trios the pedigree file is empty.
void write_inputs(const std::string& dir, const Dataset& d)
{
    std::string ped;
    for (int t = 0; t < d.n(); ++t) {
        const std::string f = "F" + std::to_string(t + 1);
        ped += f + " " + f + "_O " + f + "_A " + f + "_B 1 " + d.pheno[static_cast<size_t>(t)] +
               join_codes(d.x[static_cast<size_t>(t)]) + "\n";
        ped += f + " " + f + "_A 0 0 1 -9" + join_codes(d.p1[static_cast<size_t>(t)]) + "\n";
        ped += f + " " + f + "_B 0 0 2 -9" + join_codes(d.p2[static_cast<size_t>(t)]) + "\n";
    }
    write_file(dir + "/ped.txt", ped);
    std::string pass, weight, genes;
    for (const std::string& v : d.pass)
        pass += v + "\n";
    for (const std::string& v : d.weight)
        weight += v + "\n";
    for (const RegionLine& g : d.regions)
        genes += g.name + " " + std::to_string(g.start) + " " + std::to_string(g.end) + "\n";
    write_file(dir + "/pass.txt", pass);
    write_file(dir + "/weights.txt", weight);
    write_file(dir + "/genes.txt", genes);
}

std::string fmt_f(double v)
{
    // The largest double needs 309 digits before the point, plus a sign, the point and six
    // decimals, so 512 bytes hold every value without truncation.
    char buf[512];
    std::snprintf(buf, sizeof buf, "%f", v);
    return buf;
}

// Parses as double and then rounds to float, unlike the strtof used for file values. The two
// roundings can land on a different float than one, which matters when a frequency equals the
// bound.
float decimal_arg(const std::string& s)
{
    return static_cast<float>(std::strtod(s.c_str(), nullptr));
}

// The name is built from the parsed bounds and not from their spelling: the default settings give
// res_0.500000_0.050000_0.txt, and 4.4444445e-1 appears as 0.444444.
std::string result_name(const Settings& s)
{
    return "res_" + fmt_f(static_cast<double>(decimal_arg(s.maf))) + "_" +
           fmt_f(static_cast<double>(decimal_arg(s.mendel))) + "_" + std::to_string(s.ro) +
           ".txt";
}

struct Outcome {
    // Stays -1 until a run or the model fills it in, so an untouched outcome cannot pass for a
    // successful one.
    int status = -1;
    std::string out;
    std::string result;
};

// Writes the inputs to a temporary directory, runs the program there and collects what it left. A
// non-zero exit records a failure but still returns the outcome, so the caller's comparisons show
// what was produced.
Outcome run_binary(const char* bin, const Dataset& d, const Settings& s)
{
    const std::string dir = make_temp_dir();
    write_inputs(dir, d);
    // Arguments are positional. File names are relative to the working directory because the
    // banner echoes them, and the res_ prefix must agree with result_name. Generator type and seed
    // travel only through the environment.
    ProgramResult r = run_program(
        bin,
        {"ped.txt", "pass.txt", "genes.txt", "weights.txt", "res_", "mend_",
         std::to_string(s.n_perm), s.maf, s.mendel, std::to_string(s.ro),
         std::to_string(s.min_variants)},
        dir, {{"GSL_RNG_TYPE", s.rng_type}, {"GSL_RNG_SEED", s.seed}});
    Outcome o;
    o.status = r.status;
    o.out = r.out;
    const std::string path = dir + "/" + result_name(s);
    // A missing file becomes a marker text, so it cannot be mistaken for the empty file of a run
    // that tested no region.
    o.result = file_exists(path) ? read_file(path) : std::string("<no result file>");
    // Standard error is not compared: the generator set-up of the GSL itself
    // reports the type and seed it takes from the environment there.
    if (r.status != 0)
        ADD_FAILURE() << "exit status " << r.status << ", standard error: " << r.err;
    // The result has already been read into memory; removing the directory earlier would lose it.
    std::filesystem::remove_all(dir);
    return o;
}

// The text expected before the first region is processed. Only the three counts depend on the
// data; the spaces before the first line breaks are part of the compared bytes.
std::string banner(const Dataset& d)
{
    return "Orvane Version 2 \nLast updated Mar 18, 2013 \nNumber of Variants = " +
           std::to_string(d.nall()) + "\nNumber of Regions = " + std::to_string(d.regions.size()) +
           "\nNumber of Trios = " + std::to_string(d.n()) +
           "\nPedigree file = ped.txt\nVariant Pass file = pass.txt\nGene file = genes.txt\n"
           "Weight file = weights.txt\nResult File = res_\nMendelian Error File = mend_\n";
}

// ---- Reference model ----------------------------------------------------

using Matrix = std::vector<std::vector<float>>;  // [trio][selected variant]

// Expects complete codes. Parents 0 and 2 allow only an offspring of 1: a 0 conflicts with the
// parent coded 2, and a 2 with the parent coded 0. Two parents coded 1 allow every offspring code.
bool inconsistent(int p1, int p2, int x)
{
    return (x == 1 && p1 == 0 && p2 == 0) || (x == 1 && p1 == 2 && p2 == 2) ||
           (x == 0 && (p1 == 2 || p2 == 2)) || (x == 2 && (p1 == 0 || p2 == 0));
}

// Computes the statistic from residuals, phenotypes and weights, in float throughout. The order of
// loops and the grouping of products decide the rounding, so an algebraically equal rewrite could
// change printed digits. With no variants or no trios the sums stay empty and the result is 0.
float ref_statistic(const Matrix& G, const std::vector<float>& pheno,
                    const std::vector<float>& w, float centre, int ro)
{
    const size_t n = G.size();
    const size_t m = w.size();
    if (ro == 0) {
        float Q = 0.0f;
        for (size_t c = 0; c < m; ++c) {
            // One score per variant, summed over the trios in file order.
            float S = 0.0f;
            for (size_t t = 0; t < n; ++t)
                S = (pheno[t] - centre) * G[t][c] + S;
            // Weight squared first, then the score twice: regrouping as the square of w times S
            // may round differently.
            Q = ((w[c] * w[c]) * S) * S + Q;
        }
        return Q;
    }
    float B = 0.0f;
    // Here the trio is the outer loop: its residuals are combined into one weighted burden before
    // the phenotype multiplies it. Swapping the loops would change the rounding.
    for (size_t t = 0; t < n; ++t) {
        float T = 0.0f;
        for (size_t c = 0; c < m; ++c)
            T = G[t][c] * w[c] + T;
        B = (pheno[t] - centre) * T + B;
    }
    return B * B;
}

// Derives the printed line from the observed statistic and the moments of the resampled ones. An
// empty Q makes the mean 0 / 0, and that NaN spreads to all four columns. Equal values give
// variance 0, so the first two columns are a division by zero and the kurtosis is 0 / 0.
std::string ref_line(const RegionLine& g, float q_obs, const std::vector<float>& Q)
{
    const float np = static_cast<float>(Q.size());
    float sum = 0.0f;
    for (float v : Q)
        sum = sum + v;
    const float mean = sum / np;
    float s2 = 0.0f, s4 = 0.0f;
    for (float v : Q) {
        const float dk = v - mean;
        s2 = s2 + dk * dk;
        // The fourth power is grouped as dk times its cube; squaring the square could round
        // differently.
        s4 = s4 + dk * ((dk * dk) * dk);
    }
    const float var = s2 / np;
    const float m4 = s4 / np;
    // Fourth moment over squared variance, less the 3 of a normal distribution; the degrees of
    // freedom below are 12 divided by this excess.
    const float excess = m4 / (var * var) - 3.0f;
    const float df = 12.0f / excess;
    const float col4 = ((q_obs + q_obs) * mean) / var;
    const float col5 = ((mean + mean) * mean) / var;
    const float diff = q_obs - mean;
    const float df2 = df + df;
    // Only this column is worked in double, with both square roots taken there. The difference and
    // the doubled degrees of freedom were already rounded to float.
    const double col6 = static_cast<double>(diff) * std::sqrt(static_cast<double>(df2)) /
                            std::sqrt(static_cast<double>(var)) +
                        static_cast<double>(df);
    return g.name + " " + std::to_string(g.start) + " " + std::to_string(g.end) + " " +
           fmt_f(static_cast<double>(col4)) + " " + fmt_f(static_cast<double>(col5)) + " " +
           fmt_f(col6) + " " + fmt_f(static_cast<double>(df)) + "\n";
}

// Searches the null-terminated GSL table for the type name and throws if it is absent. The caller
// owns the generator and must free it.
gsl_rng* ref_rng(const Settings& s)
{
    for (const gsl_rng_type** t = gsl_rng_types_setup(); *t; ++t)
        if (s.rng_type == (*t)->name) {
            gsl_rng* r = gsl_rng_alloc(*t);
            // gsl_rng_alloc seeds with the library's default seed, so the wanted seed has to be
            // set explicitly.
            gsl_rng_set(r, std::strtoul(s.seed.c_str(), nullptr, 10));
            return r;
        }
    throw std::runtime_error("unknown generator type " + s.rng_type);
}

// Models a whole run: error rates per variant, missing trios set to zero, the phenotype centre,
// then the regions in file order. One generator serves all regions, so each region's signs depend
// on how many were drawn before it.
Outcome reference(const Dataset& d, const Settings& s)
{
    const int n = d.n();
    const int nall = d.nall();
    // Copies, because the cleaning steps below overwrite codes and the dataset is reused by the
    // caller.
    auto x = d.x, p1 = d.p1, p2 = d.p2;
    std::vector<float> mend(static_cast<size_t>(nall), 0.0f);
    for (int q = 0; q < nall; ++q) {
        int m = 0;
        float errors = 0.0f;
        for (int t = 0; t < n; ++t) {
            int& a = x[t][q];
            int& b = p1[t][q];
            int& c = p2[t][q];
            // Complete codes sum to at most 2 + 2 + 2 = 6, while a single 9 already gives 9 or
            // more. Such a trio counts neither as an error nor in the denominator m.
            if (a + b + c > 8)
                continue;
            ++m;
            if (inconsistent(b, c, a)) {
                // Zeroing the whole trio through the references removes its alleles from the
                // parental count and makes its residual 0.
                a = b = c = 0;
                errors += 1.0f;
            }
        }
        // A variant with no complete trio keeps rate 0 and so passes any non-negative bound.
        if (m > 0)
            mend[static_cast<size_t>(q)] = static_cast<float>(static_cast<double>(errors) / m);
    }
    // Must follow the error pass: missing trios zeroed earlier would look complete and enlarge m,
    // lowering the error rates.
    for (int t = 0; t < n; ++t)
        for (int q = 0; q < nall; ++q)
            if (x[t][q] + p1[t][q] + p2[t][q] > 8)
                x[t][q] = p1[t][q] = p2[t][q] = 0;

    std::vector<float> pheno, pass, weight_ns;
    for (const std::string& v : d.pheno)
        pheno.push_back(std::strtof(v.c_str(), nullptr));
    for (const std::string& v : d.pass)
        pass.push_back(std::strtof(v.c_str(), nullptr));
    for (const std::string& v : d.weight)
        weight_ns.push_back(std::strtof(v.c_str(), nullptr));
    const float maf = decimal_arg(s.maf);
    const float mendel = decimal_arg(s.mendel);

    float psum = 0.0f;
    for (float v : pheno)
        psum = psum + v;
    // The mean is replaced by 0.05 when the sum equals n: phenotypes 2, 0, 1 give residuals near
    // 1.95, -0.05 and 0.95. With no trios 0 equals 0, so this branch also avoids 0 / 0.
    const float centre = psum == static_cast<float>(n) ? 0.05f : psum / static_cast<float>(n);

    gsl_rng* r = ref_rng(s);
    Outcome o;
    o.status = 0;
    o.out = banner(d);
    for (const RegionLine& g : d.regions) {
        std::vector<int> sel;
        std::vector<float> pf;
        // Turns the 1-based inclusive range into indices. A region 3 to 2 starts at 2 with last
        // index 1, so the loop does not run.
        for (int q = g.start - 1; q <= g.end - 1; ++q) {
            float count = 0.0f;
            for (int t = 0; t < n; ++t)
                count = (count + static_cast<float>(p1[t][q])) + static_cast<float>(p2[t][q]);
            // Worked in double and rounded once to float. Zeroed trios stay in the denominator: n
            // = 2 with count 3 gives 4 / 9 whatever was missing.
            const float f = static_cast<float>((static_cast<double>(count) + 1.0) /
                                               (4.0 * n + 1.0));
            const size_t uq = static_cast<size_t>(q);
            // A frequency or error rate equal to its bound is kept. Comparisons with NaN are
            // false, so a NaN pass or weight value drops the variant.
            if (f <= maf && mend[uq] <= mendel && pass[uq] > 0.0f && weight_ns[uq] > 0.0f) {
                sel.push_back(q);
                pf.push_back(f);
            }
        }
        // The skip comes before any draw and any output, so a skipped region leaves the sign
        // stream and the printed text untouched.
        if (static_cast<int>(sel.size()) < s.min_variants)
            continue;
        Matrix G(static_cast<size_t>(n));
        // The residual is the offspring code less the parents' average: offspring 1 from parents 0
        // and 1 gives 0.5. A zeroed trio gives 0.
        for (int t = 0; t < n; ++t)
            for (int q : sel)
                G[static_cast<size_t>(t)].push_back(
                    static_cast<float>(x[t][q]) -
                    static_cast<float>(p1[t][q] + p2[t][q]) / 2.0f);
        // Weights are the Beta(1, 25) density at the parental frequency, 25 (1 - f)^24, so rarer
        // variants weigh more. The weight file's values only decide selection and do not enter
        // here.
        std::vector<float> w;
        for (float f : pf)
            w.push_back(static_cast<float>(gsl_ran_beta_pdf(static_cast<double>(f), 1.0, 25.0)));
        const float q_obs = ref_statistic(G, pheno, w, centre, s.ro);
        std::vector<float> Q;
        for (int k = 0; k < s.n_perm; ++k) {
            // Each resample starts from the unsigned residuals, so signs of earlier resamples do
            // not carry over.
            Matrix Gp = G;
            for (int t = 0; t < n; ++t) {
                // One draw per trio maps 0 or 1 to -1 or +1, and all variants of the trio share
                // it. The draw happens even when no variant is selected, which keeps the count at
                // n per resample.
                const int sign = 2 * static_cast<int>(gsl_ran_binomial(r, 0.5, 1)) - 1;
                for (float& v : Gp[static_cast<size_t>(t)])
                    v = static_cast<float>(sign) * v;
            }
            Q.push_back(ref_statistic(Gp, pheno, w, centre, s.ro));
        }
        o.out += "Processing " + g.name + "\n";
        o.result += ref_line(g, q_obs, Q);
    }
    gsl_rng_free(r);
    return o;
}

// A random trio dataset: rare variants transmitted from the parents, with a
// few Mendelian errors, missing codes and ineligible variants.
Dataset random_dataset(unsigned seed, int n, int nall, const std::vector<RegionLine>& regions)
{
    // The standard fixes the output of mt19937 but not that of its distributions, so numbers are
    // taken as plain remainders of the raw output.
    std::mt19937 g(seed);
    auto below = [&g](unsigned k) { return static_cast<int>(g() % k); };
    static const double freqs[] = {0.0, 0.005, 0.01, 0.02, 0.04, 0.08, 0.2};
    static const char* const phenos[] = {"0", "1", "2", "0.5", "1.5", "3.25", "-1", "1"};
    // Three of the eight entries, 0, -1 and nan, fail the test for a value above 0; in the weights
    // below, 0 and -2 do.
    static const char* const passes[] = {"1", "1", "1", "1", "0.5", "0", "-1", "nan"};
    static const char* const weights[] = {"1", "1", "1", "1", "2.5", "1e-3", "0", "-2"};
    Dataset d;
    d.x.assign(static_cast<size_t>(n), std::vector<int>(static_cast<size_t>(nall)));
    d.p1 = d.x;
    d.p2 = d.x;
    for (int q = 0; q < nall; ++q) {
        const double f = freqs[below(7)];
        // One allele is 1 with probability f: at 0.04 the remainder must lie below 4000 of 100000.
        auto allele = [&]() { return (g() % 100000) < f * 100000 ? 1 : 0; };
        for (int t = 0; t < n; ++t) {
            const int a1 = allele(), a2 = allele(), b1 = allele(), b2 = allele();
            // Takes one allele from each parent, so the trio is consistent until the roll below
            // disturbs it.
            int x = (below(2) ? a1 : a2) + (below(2) ? b1 : b2);
            int pa = a1 + a2, pb = b1 + b2;
            // Rolls 0 to 2 replace the offspring code at random, 3 and 4 make the offspring
            // missing, 5 the second parent; the other 94 of 100 leave the trio as it is.
            const int roll = below(100);
            if (roll < 3)
                x = below(3);       // may be a Mendelian error
            else if (roll < 5)
                x = 9;              // missing offspring
            else if (roll < 6)
                pb = 9;             // missing parent
            d.x[t][q] = x;
            d.p1[t][q] = pa;
            d.p2[t][q] = pb;
        }
        d.pass.push_back(passes[below(8)]);
        d.weight.push_back(weights[below(8)]);
    }
    for (int t = 0; t < n; ++t)
        d.pheno.push_back(phenos[below(8)]);
    d.regions = regions;
    return d;
}

// Three trios, five variants: residuals of both signs, variant 3 failing the
// pass filter, variant 5 failing the error-rate bound (one error in three).
Dataset small_dataset()
{
    Dataset d;
    d.pheno = {"2", "0", "1"};  // sum 3 = n: centre 0.05
    d.x = {{1, 1, 1, 2, 1}, {0, 1, 1, 1, 1}, {2, 0, 0, 1, 0}};
    d.p1 = {{0, 1, 1, 1, 0}, {0, 0, 0, 0, 1}, {1, 0, 0, 1, 0}};
    d.p2 = {{1, 0, 0, 1, 0}, {1, 1, 1, 1, 1}, {1, 0, 0, 1, 0}};
    d.pass = {"1", "1", "0", "1", "1"};
    d.weight = {"1", "1", "1", "1", "1"};
    // Under the default settings A tests variants 1 and 2, B tests 2 and 4, and C tests 4. The
    // highest frequency among them is variant 4's, (5 + 1) / 13, still below 0.5.
    d.regions = {{"A", 1, 2}, {"B", 2, 5}, {"C", 4, 4}};
    return d;
}

// Non-fatal checks, so one failing run shows differences in status, output and result together.
void expect_same(const Outcome& got, const Outcome& want)
{
    EXPECT_EQ(got.status, want.status);
    EXPECT_EQ(got.out, want.out);
    EXPECT_EQ(got.result, want.result);
}

// ---- Hand-derived runs ----------------------------------------------------

TEST(RegionGolden, OneTrioHasZeroVarianceOverTwoResamples)
{
    // Every sign gives the same statistic q > 0, so the mean is (q + q) / 2 = q
    // exactly and the variance 0: columns 4 and 5 are +inf, 6 and 7 NaN.
    Dataset d;
    // The single phenotype 1 equals n, so the centre is 0.05 and the residual 0.95. Centring on
    // the mean would give 0 and turn every column into NaN.
    d.pheno = {"1"};
    d.x = {{1}};
    d.p1 = {{0}};
    d.p2 = {{1}};
    d.pass = {"1"};
    d.weight = {"1"};
    d.regions = {{"A", 1, 1}};
    for (int ro : {0, 1}) {
        Settings s;
        // Two is chosen because q + q and its half are exact in float; a longer sum could round
        // and leave a tiny variance.
        s.n_perm = 2;
        s.ro = ro;
        const Outcome o = run_binary(ORVANE_BIN, d, s);
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.out, banner(d) + "Processing A\n");
        // On x86 an invalid operation such as 0 / 0 yields a NaN with its sign bit set, which
        // glibc prints as -nan.
        EXPECT_EQ(o.result, "A 1 1 inf inf -nan -nan\n") << "ro=" << ro;
    }
}

TEST(RegionGolden, DegenerateRegionsWriteNaNLines)
{
    // Z: all codes 0, residuals 0. E: last bound below first, tested with no
    // variant at min_variants 0. P: only variant fails the pass filter.
    Dataset d;
    // The sum 3.5 differs from n = 3, so the centred phenotypes are not all 0 and the zero
    // statistics come from the genotypes or the empty selection.
    d.pheno = {"1", "2", "0.5"};
    d.x = {{0, 1, 1}, {0, 0, 1}, {0, 2, 1}};
    d.p1 = {{0, 0, 1}, {0, 1, 0}, {0, 1, 1}};
    d.p2 = {{0, 1, 0}, {0, 0, 1}, {0, 1, 1}};
    d.pass = {"1", "1", "0"};
    d.weight = {"1", "1", "1"};
    d.regions = {{"Z", 1, 1}, {"E", 3, 2}, {"P", 3, 3}};
    // With resamples the variance is 0 and the columns are 0 / 0; without them the mean itself is
    // 0 / 0. Either way the line is the same, and min_variants alone decides whether E and P
    // appear.
    const struct {
        const char* what;
        int n_perm, min_variants;
        std::string out, result;
    } cases[] = {
        {"min_variants 0", 7, 0, "Processing Z\nProcessing E\nProcessing P\n",
         "Z 1 1 -nan -nan -nan -nan\nE 3 2 -nan -nan -nan -nan\nP 3 3 -nan -nan -nan -nan\n"},
        {"min_variants 1", 7, 1, "Processing Z\n", "Z 1 1 -nan -nan -nan -nan\n"},
        {"no resamples", 0, 0, "Processing Z\nProcessing E\nProcessing P\n",
         "Z 1 1 -nan -nan -nan -nan\nE 3 2 -nan -nan -nan -nan\nP 3 3 -nan -nan -nan -nan\n"},
        {"no resamples, min_variants 1", 0, 1, "Processing Z\n",
         "Z 1 1 -nan -nan -nan -nan\n"},
    };
    for (const auto& k : cases)
        for (int ro : {0, 1}) {
            Settings s;
            s.n_perm = k.n_perm;
            s.min_variants = k.min_variants;
            s.ro = ro;
            const Outcome o = run_binary(ORVANE_BIN, d, s);
            EXPECT_EQ(o.status, 0) << k.what;
            EXPECT_EQ(o.out, banner(d) + k.out) << k.what << " ro=" << ro;
            EXPECT_EQ(o.result, k.result) << k.what << " ro=" << ro;
        }
}

TEST(RegionGolden, AllPhenotypesTwoMakeEveryStatisticZero)
{
    Dataset d = small_dataset();
    // The sum 6 differs from n = 3, so the centre is the mean 2 and each residual 0. Three
    // phenotypes of 1 would instead be centred at 0.05.
    d.pheno = {"2", "2", "2"};
    for (int ro : {0, 1}) {
        Settings s;
        s.ro = ro;
        const Outcome o = run_binary(ORVANE_BIN, d, s);
        EXPECT_EQ(o.out, banner(d) + "Processing A\nProcessing B\nProcessing C\n");
        EXPECT_EQ(o.result, "A 1 2 -nan -nan -nan -nan\nB 2 5 -nan -nan -nan -nan\n"
                            "C 4 4 -nan -nan -nan -nan\n")
            << "ro=" << ro;
    }
}

TEST(RegionGolden, NoResamplesWritesNaNForEveryTestedRegion)
{
    const Dataset d = small_dataset();
    for (int ro : {0, 1}) {
        Settings s;
        s.ro = ro;
        // The observed statistics are not needed to be 0 here: the mean over no resamples is 0 / 0
        // and reaches every column.
        s.n_perm = 0;
        const Outcome o = run_binary(ORVANE_BIN, d, s);
        EXPECT_EQ(o.out, banner(d) + "Processing A\nProcessing B\nProcessing C\n");
        EXPECT_EQ(o.result, "A 1 2 -nan -nan -nan -nan\nB 2 5 -nan -nan -nan -nan\n"
                            "C 4 4 -nan -nan -nan -nan\n")
            << "ro=" << ro;
    }
}

TEST(RegionGolden, NoTriosTestsEveryRegionAtFrequencyOne)
{
    // An empty trio file: every frequency is (0 + 1) / 1, the centre 0.05 and
    // every statistic 0; nothing is drawn.
    Dataset d;
    // Only the weights and pass values give the variant count, since there are no pedigree lines
    // to take codes from.
    d.pass = {"1", "1"};
    d.weight = {"1", "1"};
    d.regions = {{"R", 1, 2}, {"S", 2, 2}};
    for (int ro : {0, 1}) {
        Settings s;
        // The frequency is exactly 1, so the bound must be 1 for a variant to be selected.
        s.maf = "1";
        s.n_perm = 3;
        s.ro = ro;
        const Outcome o = run_binary(ORVANE_BIN, d, s);
        EXPECT_EQ(o.out, banner(d) + "Processing R\nProcessing S\n");
        EXPECT_EQ(o.result, "R 1 2 -nan -nan -nan -nan\nS 2 2 -nan -nan -nan -nan\n")
            << "ro=" << ro;
        // Below frequency 1 no variant is selected and no region tested.
        s.maf = "0.99";
        const Outcome none = run_binary(ORVANE_BIN, d, s);
        EXPECT_EQ(none.out, banner(d));
        // An empty string means that the file was created without lines; a file never written
        // would read as the marker text.
        EXPECT_EQ(none.result, "");
    }
}

// ---- Runs against the reference model ---------------------------------------

TEST(RegionGolden, ReferenceModelReproducesTheDocumentedLine)
{
    std::vector<float> Q(10, 0.0f);
    // One 10 among ten values gives mean 1, variance (81 + 9) / 10 = 9 and fourth moment (6561 +
    // 9) / 10 = 657. The excess is 657 / 81 - 3 = 5.1111, so the degrees of freedom are 12 /
    // 5.1111 = 2.347826. The observed 5 then gives 10 / 9, 2 / 9 and 5.237087.
    Q[3] = 10.0f;
    EXPECT_EQ(ref_line({"G1", 3, 7}, 5.0f, Q), "G1 3 7 1.111111 0.222222 5.237087 2.347826\n");
}

TEST(RegionGolden, SmallRunMatchesTheReference)
{
    const Dataset d = small_dataset();
    for (int ro : {0, 1})
        for (const char* seed : {"0", "1", "777"}) {
            Settings s;
            s.ro = ro;
            s.seed = seed;
            s.n_perm = 5;
            SCOPED_TRACE("ro=" + std::to_string(ro) + " seed=" + seed);
            const Outcome want = reference(d, s);
            // Makes sure that the model tested all three regions, so the comparison below is not
            // between empty results.
            ASSERT_EQ(want.out, banner(d) + "Processing A\nProcessing B\nProcessing C\n");
            expect_same(run_binary(ORVANE_BIN, d, s), want);
        }
}

TEST(RegionGolden, FrequencyEqualToTheBoundOnTheCommandLineIsSelected)
{
    // Parents (0, 1) and (1, 1): frequency 4 / 9, stored as 0.44444445.
    Dataset d;
    d.pheno = {"1.5", "0"};
    d.x = {{1}, {2}};
    d.p1 = {{0}, {1}};
    d.p2 = {{1}, {1}};
    d.pass = {"1"};
    d.weight = {"1"};
    d.regions = {{"R", 1, 1}};
    // Near 4 / 9 floats lie about 3e-8 apart: 0.4444444 rounds to the one just below the stored
    // frequency and rejects the variant, while the other two spellings round to the frequency
    // itself.
    const struct {
        const char* maf;
        bool tested;
    } cases[] = {{"0.44444445", true}, {"4.4444445e-1", true}, {"0.4444444", false}};
    for (const auto& k : cases) {
        Settings s;
        s.maf = k.maf;
        SCOPED_TRACE(k.maf);
        const Outcome o = run_binary(ORVANE_BIN, d, s);
        expect_same(o, reference(d, s));
        EXPECT_EQ(o.result.empty(), !k.tested);
    }
}

TEST(RegionGolden, SkippedRegionDrawsNothing)
{
    Dataset with_skip = small_dataset();
    // S has only the variant that fails the pass filter.
    with_skip.regions = {{"A", 1, 2}, {"S", 3, 3}, {"B", 2, 5}, {"C", 4, 4}};
    Dataset without = small_dataset();
    for (int ro : {0, 1}) {
        Settings s;
        s.ro = ro;
        s.seed = "4242";
        SCOPED_TRACE("ro=" + std::to_string(ro));
        const Outcome a = run_binary(ORVANE_BIN, with_skip, s);
        const Outcome b = run_binary(ORVANE_BIN, without, s);
        expect_same(a, reference(with_skip, s));
        EXPECT_EQ(a.result, b.result);
        // The banners differ in their number of regions, 4 against 3, so they are cut off before
        // comparing.
        EXPECT_EQ(a.out.substr(banner(with_skip).size()), b.out.substr(banner(without).size()));
    }
}

TEST(RegionGolden, TestedRegionWithoutVariantsStillDraws)
{
    // With min_variants 0 the empty region E is tested: it draws n signs per
    // resample, so the region after it sees a later part of the stream.
    Dataset with_empty = small_dataset();
    // E draws 3 signs for each of 20 resamples, so A starts 60 draws into the stream instead of at
    // its beginning.
    with_empty.regions = {{"E", 3, 2}, {"A", 1, 2}};
    Dataset alone = small_dataset();
    alone.regions = {{"A", 1, 2}};
    for (int ro : {0, 1}) {
        Settings s;
        s.ro = ro;
        s.n_perm = 20;
        s.min_variants = 0;
        SCOPED_TRACE("ro=" + std::to_string(ro));
        const Outcome a = run_binary(ORVANE_BIN, with_empty, s);
        const Outcome b = run_binary(ORVANE_BIN, alone, s);
        expect_same(a, reference(with_empty, s));
        expect_same(b, reference(alone, s));
        // The first line belongs to E; what follows its line break is A's line, which must differ
        // from A run alone.
        EXPECT_EQ(a.result.substr(0, a.result.find('\n') + 1), "E 3 2 -nan -nan -nan -nan\n");
        EXPECT_NE(a.result.substr(a.result.find('\n') + 1), b.result);
    }
}

TEST(RegionGolden, RemovingAnEarlierTestedRegionChangesLaterDraws)
{
    const Dataset both = small_dataset();
    Dataset later_only = small_dataset();
    later_only.regions = {{"B", 2, 5}, {"C", 4, 4}};
    for (int ro : {0, 1}) {
        Settings s;
        s.ro = ro;
        s.n_perm = 20;
        SCOPED_TRACE("ro=" + std::to_string(ro));
        const Outcome full = run_binary(ORVANE_BIN, both, s);
        const Outcome part = run_binary(ORVANE_BIN, later_only, s);
        expect_same(part, reference(later_only, s));
        // Cuts off A's line and keeps those of B and C, the regions that both runs share.
        const std::string full_b = full.result.substr(full.result.find("B "));
        EXPECT_NE(part.result, full_b);
    }
}

TEST(RegionGolden, SameSeedSameBytesOtherSeedOtherDraws)
{
    const Dataset d = random_dataset(11, 30, 15, {{"R1", 1, 8}, {"R2", 6, 15}});
    Settings s;
    s.maf = "0.3";
    s.n_perm = 30;
    const Outcome first = run_binary(ORVANE_BIN, d, s);
    const Outcome second = run_binary(ORVANE_BIN, d, s);
    // If R1 were not tested, equal empty results would satisfy the checks below without showing
    // anything.
    ASSERT_NE(first.result.find("R1 "), std::string::npos);
    EXPECT_EQ(first.out, second.out);
    EXPECT_EQ(first.result, second.result);
    s.seed = "2";
    EXPECT_NE(run_binary(ORVANE_BIN, d, s).result, first.result);
}

TEST(RegionGolden, GeneratorTypeAndSeedComeFromTheEnvironment)
{
    const Dataset d = small_dataset();
    for (const char* type : {"mt19937", "taus2", "ranlxs0", "ran3"}) {
        Settings s;
        s.rng_type = type;
        s.seed = "99";
        SCOPED_TRACE(type);
        expect_same(run_binary(ORVANE_BIN, d, s), reference(d, s));
    }
}

// The fast paths must give the bytes of the reference loops, and both the
// bytes of the reference model, on data large enough to exercise them.
TEST(RegionGolden, FastAndPlainAgreeWithTheReferenceOnRandomData)
{
    // The ranges overlap, nest and include one single-variant region and one empty range, so the
    // same variant is used by several regions.
    const std::vector<RegionLine> regions = {
        {"GENE1", 1, 10},  {"GENE2", 5, 20},  {"GENE3", 21, 30}, {"EMPTY", 40, 35},
        {"GENE5", 31, 60}, {"GENE6", 10, 10}, {"GENE7", 50, 55}, {"GENE8", 2, 59},
    };
    // The last case has min_variants 0, so EMPTY is tested there and consumes 50 signs for each of
    // its 200 resamples.
    const struct {
        unsigned data_seed;
        const char* rng_type;
        const char* seed;
        const char* maf;
        int min_variants;
    } cases[] = {
        {1, "mt19937", "0", "0.05", 1},
        {2, "taus2", "12345", "0.1", 2},
        {3, "ranlxd1", "31", "0.3", 0},
    };
    for (const auto& k : cases) {
        const Dataset d = random_dataset(k.data_seed, 50, 60, regions);
        for (int ro : {0, 1}) {
            Settings s;
            s.n_perm = 200;
            s.ro = ro;
            s.rng_type = k.rng_type;
            s.seed = k.seed;
            s.maf = k.maf;
            s.min_variants = k.min_variants;
            SCOPED_TRACE(std::string(k.rng_type) + " seed " + k.seed + " ro " +
                         std::to_string(ro));
            const Outcome want = reference(d, s);
            // At least a few regions are tested, or the case proves little.
            ASSERT_GE(std::count(want.result.begin(), want.result.end(), '\n'), 3);
            const Outcome fast = run_binary(ORVANE_BIN, d, s);
            const Outcome plain = run_binary(ORVANE_PLAIN_BIN, d, s);
            // The plain binary is held to the model first and the fast one to the plain one, so a
            // failure shows which of the two departs.
            expect_same(plain, want);
            expect_same(fast, plain);
        }
    }
}

TEST(RegionGolden, FastAndPlainAgreeOnOddSizesAndNonFinitePhenotypes)
{
    // Odd trio counts leave partial vector blocks; an infinite phenotype makes
    // the products non-finite, where the fast path must fall back exactly.
    const std::vector<RegionLine> regions = {
        {"ONE", 7, 7}, {"WIDE", 1, 60}, {"EMPTY", 9, 8}, {"MID", 20, 41},
    };
    for (int n : {1, 37}) {
        for (const char* odd_pheno : {"", "inf", "-inf", "nan"}) {
            Dataset d = random_dataset(7 + static_cast<unsigned>(n), n, 60, regions);
            // Only the first trio is changed, yet it affects all: with inf the sum and centre are
            // inf, that trio's residual is inf - inf = NaN and every finite phenotype's is -inf.
            if (*odd_pheno)
                d.pheno[0] = odd_pheno;
            for (int ro : {0, 1}) {
                Settings s;
                s.n_perm = 77;
                s.ro = ro;
                s.rng_type = n == 1 ? "mt19937" : "gfsr4";
                s.seed = "4242";
                s.maf = "0.5";
                s.min_variants = 0;
                SCOPED_TRACE("n " + std::to_string(n) + " pheno '" + odd_pheno + "' ro " +
                             std::to_string(ro));
                const Outcome fast = run_binary(ORVANE_BIN, d, s);
                const Outcome plain = run_binary(ORVANE_PLAIN_BIN, d, s);
                // Two runs failing alike would compare as equal, so the plain one must have
                // succeeded first.
                ASSERT_EQ(plain.status, 0);
                expect_same(fast, plain);
                if (!*odd_pheno)
                    expect_same(plain, reference(d, s));
            }
        }
    }
}

} // namespace
