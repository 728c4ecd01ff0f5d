// Whole runs on data built to break a statistic summed over the carriers
// alone: each row of the table is run as shipped (carrier lists, one and
// three threads, two generator types) and with --plain (dense matrix,
// reference loops), and every output must be the same bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/program_run.h"

namespace {

using Env = std::vector<std::pair<std::string, std::string>>;

struct Codes {
    int x = 0, p1 = 0, p2 = 0;
};

// One data set: n trios, nall variants, codes and traits by rule.
struct SparseCase {
    const char* name;
    int32_t n;
    int32_t nall;
    std::function<Codes(std::mt19937&, int32_t t, int32_t q)> codes;
    std::function<std::string(std::mt19937&, int32_t t)> trait;
    std::string regions;  // the region file
};

// A rare carrier now and then: a heterozygous parent, transmitted or not.
Codes rare(std::mt19937& g, int32_t rate)
{
    if (static_cast<int32_t>(g() % 1000) >= rate)
        return {};
    const bool first = g() % 2;
    const int x = static_cast<int>(g() % 2);
    return first ? Codes{x, 1, 0} : Codes{x, 0, 1};
}

std::string ped_text(const SparseCase& c, std::mt19937& g)
{
    std::string out;
    std::vector<Codes> row(static_cast<size_t>(c.nall));
    for (int32_t t = 0; t < c.n; ++t) {
        for (int32_t q = 0; q < c.nall; ++q)
            row[static_cast<size_t>(q)] = c.codes(g, t, q);
        const std::string fam = std::to_string(t + 1);
        const auto codes = [&](int Codes::*member) {
            for (const Codes& k : row) {
                out += ' ';
                out += std::to_string(k.*member);
            }
            out += '\n';
        };
        out.append("F").append(fam).append(" O 1 2 1 ").append(c.trait(g, t));
        codes(&Codes::x);
        out.append("F").append(fam).append(" 1 0 0 1 -9");
        codes(&Codes::p1);
        out.append("F").append(fam).append(" 2 0 0 2 -9");
        codes(&Codes::p2);
    }
    return out;
}

std::string fixed3(double v)
{
    char b[32];
    std::snprintf(b, sizeof b, "%.3f", v);
    return b;
}

std::vector<SparseCase> cases()
{
    auto negative = [](std::mt19937& g, int32_t) {
        return fixed3(-0.1 - static_cast<double>(g() % 2000) / 1000.0);
    };
    auto normalish = [](std::mt19937& g, int32_t) {
        return fixed3(static_cast<double>(g() % 4001) / 1000.0 - 2.0);
    };
    const std::string plain_regions = "A 1 6\nONE 7 7\nB 8 12\nALL 1 12\n";
    return {
        {"negative_traits", 40, 12, [](std::mt19937& g, int32_t, int32_t) { return rare(g, 60); },
         negative, plain_regions},
        // Every variant carried by exactly one trio, in a different place.
        {"one_carrier_a_column", 37, 12,
         [](std::mt19937&, int32_t t, int32_t q) {
             return t == (q * 7) % 37 ? Codes{1, 1, 0} : Codes{};
         },
         normalish, plain_regions},
        // Regions with no carrier at all (the variants are 0/0/0, or
        // missing or inconsistent in every trio: cleared), beside one with.
        {"all_zero_regions", 30, 12,
         [](std::mt19937& g, int32_t t, int32_t q) {
             if (q < 4)
                 return Codes{};
             if (q < 6)
                 return t % 2 ? Codes{9, 0, 0} : Codes{1, 0, 0};
             return rare(g, 100);
         },
         normalish, "ZERO 1 4\nCLEARED 5 6\nMIXED 3 9\nALL 1 12\n"},
        // Sums that cancel exactly: pairs of trios with the same trait and
        // residuals +1/2 and -1/2; traits equal to the centre (r = 0, a zero
        // product of either sign); two columns with the same frequency, so the
        // same weight, whose residuals cancel in a trio's row total.
        {"zero_sums", 24, 8,
         [](std::mt19937&, int32_t t, int32_t q) {
             if (q == 0 || q == 1)
                 return t < 4 ? (t % 2 ? Codes{0, 1, 0} : Codes{1, 1, 0}) : Codes{};
             if (q == 2)
                 return t < 6 ? Codes{t % 2 ? 0 : 1, 0, 1} : Codes{};
             if (q == 3)
                 return t < 6 ? Codes{t % 2 ? 1 : 0, 0, 1} : Codes{};
             if (q == 4)
                 return t == 8 ? Codes{1, 0, 2} : Codes{};   // residual 0
             return t == 9 + q ? Codes{2, 1, 1} : Codes{};
         },
         [](std::mt19937&, int32_t t) {
             // Pairs (0, 1), (2, 3), ... share a trait; the traits sum to n, so
             // the centre is 0.05 and the trios with trait 0.05 have r = 0.
             static const char* const v[] = {"0.05", "0.05", "-1.5", "-1.5", "2.25", "2.25"};
             return std::string(t < 6 ? v[t] : (t % 2 ? "1.25" : "0.75"));
         },
         "PAIR 1 2\nROW 3 4\nR0 5 5\nALL 1 8\nLAST 8 8\n"},
        // Large traits whose products with the residuals overflow.
        {"overflowing_products", 20, 6, [](std::mt19937& g, int32_t, int32_t) { return rare(g, 300); },
         [](std::mt19937& g, int32_t t) {
             return t % 2 ? std::string("3.3e38") : fixed3(-static_cast<double>(g() % 100) / 50.0);
         },
         "A 1 6\nB 2 3\n"},
        {"infinite_trait", 20, 6, [](std::mt19937& g, int32_t, int32_t) { return rare(g, 200); },
         [](std::mt19937& g, int32_t t) {
             return t == 5 ? std::string("-inf") : fixed3(static_cast<double>(g() % 100) / 50.0);
         },
         "A 1 6\nB 2 3\n"},
        {"nan_trait", 20, 6, [](std::mt19937& g, int32_t, int32_t) { return rare(g, 200); },
         [](std::mt19937& g, int32_t t) {
             return t == 0 ? std::string("nan") : fixed3(static_cast<double>(g() % 100) / 50.0);
         },
         "A 1 6\nB 2 3\n"},
        // More trios than a block of lane words, common and rare variants.
        {"many_trios", 700, 10,
         [](std::mt19937& g, int32_t, int32_t q) {
             if (q == 9) {
                 const int a = static_cast<int>(g() % 3), b = static_cast<int>(g() % 3);
                 return Codes{(a + b) / 2, a, b};
             }
             return rare(g, 5 + 20 * q);
         },
         normalish, "A 1 4\nONE 5 5\nB 5 9\nALL 1 10\n"},
    };
}

struct Outputs {
    int status = -1;
    std::string out, err, report, result;
};

Outputs run_case(const std::string& dir, std::vector<std::string> opts, const std::string& ro,
                 const std::string& n_perm, const Env& env, const char* bin = ORVANE_BIN)
{
    const std::vector<std::string> args = {"ped.txt", "pass.txt", "regions.txt", "weights.txt",
                                           "res_",    "men_",     n_perm,        "1",
                                           "1",       ro,         "0"};
    opts.insert(opts.end(), args.begin(), args.end());
    const ProgramResult r = run_program(bin, opts, dir, env);
    Outputs o;
    o.status = r.status;
    o.out = r.out;
    o.err = r.err;
    o.report = read_file(dir + "/men_1.000000_1.000000_" + ro + ".txt");
    o.result = read_file(dir + "/res_1.000000_1.000000_" + ro + ".txt");
    return o;
}

TEST(SparseRuns, EdgeCasesGiveTheBytesOfTheDenseReference)
{
    for (const SparseCase& c : cases()) {
        SCOPED_TRACE(c.name);
        const ScratchDir dir;
        std::mt19937 g(11);
        write_file(dir.path + "/ped.txt", ped_text(c, g));
        std::string ones;
        for (int32_t q = 0; q < c.nall; ++q)
            ones += "1\n";
        write_file(dir.path + "/pass.txt", ones);
        write_file(dir.path + "/weights.txt", ones);
        write_file(dir.path + "/regions.txt", c.regions);
        for (const char* type : {"mt19937", "taus2"}) {
            const Env env = {{"GSL_RNG_TYPE", type}, {"GSL_RNG_SEED", "5"}};
            for (const std::string ro : {"0", "1"})
                for (const std::string n_perm : {"1", "77"}) {
                    SCOPED_TRACE(std::string(type) + " ro " + ro + " n_perm " + n_perm);
                    const Outputs want = run_case(dir.path, {"--plain"}, ro, n_perm, env);
                    ASSERT_EQ(want.status, 0) << want.err;
                    ASSERT_NE(want.result, "");
                    for (const char* threads : {"1", "3"}) {
                        const Outputs got =
                            run_case(dir.path, {"--threads", threads}, ro, n_perm, env);
                        EXPECT_EQ(got.status, 0) << got.err;
                        EXPECT_EQ(got.out, want.out) << threads << " threads";
                        EXPECT_EQ(got.report, want.report) << threads << " threads";
                        EXPECT_EQ(got.result, want.result) << threads << " threads";
                    }
                }
        }
    }
}

} // namespace
