#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/exact/exact_fixtures.h"
#include "core/exact/exact_skato.h"
#include "core/exact/exact_units.h"
#include "core/omnibus/skato.h"

namespace {

using namespace exact_fixtures;

// The selection against the clear loop (every rho ranks every pattern):
// the same p to the bit, the same best rho, the same degenerate flag, by
// each path: the first walk's brackets, the second walk's, brackets
// counted by bins then narrowed to one (few candidates), the counts of the
// bits with a few values gathered at the end, and with none (all 64 bits
// found by counting), and exact brackets from every pattern sampled.
void expect_as_plain(const ExactUnits& u, const std::string& what)
{
    ExactSkatoScratch a, b;
    const ExactSkato want = exact_skato_plain(u, 26, skato_rho, a);
    const ExactSkatoSettings ways[] = {
        {},
        {.candidates = size_t{1} << 20, .guess = false},
        {.candidates = 512, .guess = true, .sample = 256},
        {.candidates = 64, .guess = true},
        {.candidates = 0, .guess = true},
        {.candidates = size_t{1} << 20, .guess = true, .sample = uint64_t{1} << 26},
    };
    for (const ExactSkatoSettings& m : ways) {
        const ExactSkato got = exact_skato(u, 26, skato_rho, b, m);
        const std::string at = what + " k " + std::to_string(u.k) + " candidates " +
                               std::to_string(m.candidates) + (m.guess ? " guess" : "") +
                               " sample " + std::to_string(m.sample);
        EXPECT_EQ(std::bit_cast<uint64_t>(got.tail.p), std::bit_cast<uint64_t>(want.tail.p)) << at;
        EXPECT_EQ(got.tail.degenerate, want.tail.degenerate) << at;
        EXPECT_EQ(got.best_rho, want.best_rho) << at;
    }
}

TEST(ExactSkato, SelectionGivesTheClearLoopsP)
{
    struct Case {
        const char* what;
        int32_t n, reps;
        bool tied;
    };
    // Up to 12 units the mix was enumerated by the clear loop alone: those p
    // stay as they were; 13 to 17 in a few tests (the clear loop takes
    // 0.2 s at 18; bench/bench_exact.cpp compares at 20).
    const Case cases[] = {
        {"quantitative", 4, 6, false}, {"affected-only, ties", 4, 6, true},
        {"quantitative", 8, 6, false}, {"affected-only, ties", 8, 6, true},
        {"quantitative", 12, 4, false}, {"affected-only, ties", 12, 4, true},
        {"quantitative", 14, 2, false}, {"affected-only, ties", 14, 2, true},
        {"quantitative", 16, 1, false}, {"affected-only, ties", 16, 1, true},
        {"quantitative", 17, 1, false},
    };
    std::mt19937 rng(23);
    int enumerated = 0;
    for (const Case& c : cases) {
        for (int rep = 0; rep < c.reps; ++rep) {
            const int32_t m = 1 + static_cast<int32_t>(rng() % 5);
            // (Trios that carry nothing are dropped.)
            const Dense d = c.tied ? tied_test(rng, c.n, m) : random_test(rng, c.n, m, 0.8);
            const ExactUnits u = units_of(d);
            ASSERT_LE(u.k, c.n) << c.what;
            expect_as_plain(u, c.what);
            enumerated += u.k > 12;
        }
    }
    EXPECT_GE(enumerated, 6);
    // Tests whose p moves when the 1e-12 tie is dropped (found by search):
    // values that are one value but round apart, at the selected rank.
    for (const uint32_t seed : {22u, 32u, 40u, 46u, 89u}) {
        std::mt19937 at(seed);
        const int32_t n = 6 + static_cast<int32_t>(seed % 7), m = 2 + static_cast<int32_t>(seed % 3);
        expect_as_plain(units_of(tied_test(at, n, m)), "near ties, seed " + std::to_string(seed));
    }
}

TEST(ExactSkato, EdgeCases)
{
    auto dense = [](int32_t n, int32_t m, std::vector<float> g) {
        Dense d;
        d.n = n;
        d.m = m;
        d.geno = std::move(g);
        d.weight.assign(static_cast<size_t>(m), 1.0f);
        d.pheno.assign(static_cast<size_t>(n), 1.0f);
        d.centre = 0.05f;
        return d;
    };
    struct Case {
        const char* what;
        Dense d;
        bool degenerate;
        double p;  // NaN: whatever the clear loop says
    };
    const double any = std::nan("");
    const Case cases[] = {
        {"one informative trio", dense(3, 1, {0, 1, 0}), true, any},
        {"vc constant, burden not", dense(2, 2, {1, 0, 0, 1}), false, any},
        {"both constant", dense(2, 2, {1, 1, 1, -1}), true, any},
        // S = 0 observed: every pattern's Q is at least it, for every rho.
        {"the observed is the smallest", dense(2, 1, {1, -1}), false, 1.0},
        {"two trios of one variant", dense(2, 1, {1, 0.5f}), false, 0.5},
        {"three alike", dense(3, 1, {1, 1, 1}), false, 0.25},
    };
    for (const Case& c : cases) {
        const ExactUnits u = units_of(c.d);
        ExactSkatoScratch s;
        const ExactSkato r = exact_skato(u, 20, skato_rho, s);
        EXPECT_EQ(r.tail.degenerate, c.degenerate) << c.what;
        EXPECT_EQ(std::isnan(r.tail.p), c.degenerate) << c.what;
        if (!std::isnan(c.p)) {
            EXPECT_EQ(r.tail.p, c.p) << c.what;
        }
        expect_as_plain(u, c.what);
    }
    // Above max_units, or above 26 whatever it says: not enumerated.
    std::mt19937 rng(3);
    const ExactUnits many = units_of(random_test(rng, 40, 3, 0.5));
    ASSERT_GT(many.k, 26);
    const ExactUnits some = units_of(random_test(rng, 18, 3, 0.9));
    ASSERT_GT(some.k, 12);
    ExactSkatoScratch s;
    for (const ExactSkato& r : {exact_skato(many, 40, skato_rho, s),
                                 exact_skato(some, some.k - 1, skato_rho, s)}) {
        EXPECT_TRUE(std::isnan(r.tail.p));
        EXPECT_FALSE(r.tail.degenerate);
    }
    EXPECT_FALSE(std::isnan(exact_skato(some, some.k, skato_rho, s).tail.p));
}

} // namespace
