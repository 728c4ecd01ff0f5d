// The word kernel of the trio counts against the code-by-code reference,
// and the reference against the usual error codes one case at a time.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "prepare/triocheck/trio_counts.h"
#include "prepare/triocheck/variant_marks.h"

namespace {

// Compares every count for both parents, so a kernel that mixes up father and mother fails even
// when the totals agree.
void expect_same(const TrioCounts& a, const TrioCounts& b)
{
    EXPECT_EQ(a.errors, b.errors);
    EXPECT_EQ(a.errors_parent[0], b.errors_parent[0]);
    EXPECT_EQ(a.errors_parent[1], b.errors_parent[1]);
    EXPECT_EQ(a.called, b.called);
    EXPECT_EQ(a.errors_called, b.errors_called);
    for (int p = 0; p < 2; ++p) {
        EXPECT_EQ(a.informative[p], b.informative[p]);
        EXPECT_EQ(a.ibs0[p], b.ibs0[p]);
    }
}

// Code q of a word takes bits 2q and 2q+1, so the codes 1, 3 pack to 1 + 3 * 4 = 13. Places past
// the end of the codes stay 0.
uint64_t pack(const std::vector<uint8_t>& codes, size_t word)
{
    uint64_t w = 0;
    for (size_t q = 0; q < 32 && word * 32 + q < codes.size(); ++q)
        w |= static_cast<uint64_t>(codes[word * 32 + q]) << (2 * q);
    return w;
}

} // namespace

TEST(TrioCounts, WordsAgreeWithTheReferenceOnEveryCodeTripleAndRandomMarks)
{
    std::mt19937 rng(7);
    // The lengths end inside, at and after a word boundary: 31 leaves one code unused, 32 and 64
    // fill their words, and 197 is six words and 5 codes.
    for (size_t n : {size_t{1}, size_t{31}, size_t{32}, size_t{64}, size_t{64 * 3 + 5}, size_t{2000}}) {
        std::vector<uint8_t> o(n), f(n), m(n);
        VariantMarks marks;
        std::vector<uint8_t> mendel(n), ibs(n);
        for (size_t i = 0; i < n; ++i) {
            // Every one of the 64 triples in turn, then at random.
            const unsigned triple = i < 64 ? static_cast<unsigned>(i) : rng() % 64;
            o[i] = triple & 3;
            f[i] = (triple >> 2) & 3;
            m[i] = (triple >> 4) & 3;
            mendel[i] = i < 64 || rng() % 4 != 0;
            ibs[i] = i < 64 || rng() % 3 != 0;
            mark_variant(marks, mendel[i], ibs[i]);
        }
        // Rounds up, so 197 codes take 7 words.
        const size_t words = (n + 31) / 32;
        std::vector<uint64_t> wo(words), wf(words), wm(words);
        for (size_t w = 0; w < words; ++w) {
            wo[w] = pack(o, w);
            wf[w] = pack(f, w);
            wm[w] = pack(m, w);
        }
        // The unused codes of the last word are 0, as the store leaves them.
        TrioCounts fast, portable, plain;
        // Holds pointers into the marks, so it is made after the last mark_variant, which may move
        // the arrays.
        const TrioMarks tm{marks.mendel.data(), marks.ibs.data()};
        // Both word versions get the same input and are each held to the reference, so a mismatch
        // tells which of the two is off.
        count_trio_words(wo.data(), wf.data(), wm.data(), tm, words, fast);
        count_trio_words_plain(wo.data(), wf.data(), wm.data(), tm, words, portable);
        count_trio_codes(o.data(), f.data(), m.data(), mendel.data(), ibs.data(), n, plain);
        SCOPED_TRACE(n);
        expect_same(fast, plain);
        expect_same(portable, plain);
    }
}

TEST(TrioCounts, ErrorsAreLaidToTheMembersTheyInvolve)
{
    // father, mother, offspring -> error, laid to father, laid to mother
    struct Case {
        uint8_t f, m, o;
        bool error, father, mother;
    };
    // Code 3 is a missing call. When both parents are 0 and the offspring is 1, either may be at
    // fault and both are charged. When both are 2 and the offspring is 0, neither is charged. With
    // 2 x 1 -> 0 the mother can give the allele, so the father alone is charged.
    const Case cases[] = {
        {0, 0, 1, true, true, true},    {2, 2, 1, true, true, true},
        {2, 2, 0, true, false, false},  {0, 0, 2, true, false, false},
        {2, 1, 0, true, true, false},   {2, 3, 0, true, true, false},   // mother missing
        {1, 2, 0, true, false, true},   {0, 2, 0, true, false, true},
        {0, 1, 2, true, true, false},   {3, 0, 2, true, false, true},
        {0, 2, 1, false, false, false}, {1, 1, 0, false, false, false},
        {1, 1, 2, false, false, false}, {3, 3, 2, false, false, false},
        {0, 0, 3, false, false, false}, {1, 0, 1, false, false, false},
    };
    for (const Case& c : cases) {
        const uint8_t one = 1;
        TrioCounts n;
        count_trio_codes(&c.o, &c.f, &c.m, &one, &one, 1, n);
        SCOPED_TRACE(testing::Message() << int(c.f) << " x " << int(c.m) << " -> " << int(c.o));
        EXPECT_EQ(n.errors, c.error);
        EXPECT_EQ(n.errors_parent[pair_father], c.father);
        EXPECT_EQ(n.errors_parent[pair_mother], c.mother);
        // An error does not need a complete trio: 2 x 3 -> 0 is counted as one although the mother
        // is missing, while called needs all three.
        EXPECT_EQ(n.called, c.o != 3 && c.f != 3 && c.m != 3);
    }
}

TEST(TrioCounts, IbsNeedsBothAllelesAndTheFrequencyFloor)
{
    // The first number counts alleles and the second samples, so the frequency is the first over
    // twice the second. Even a floor of 0 refuses a variant with a single allele.
    EXPECT_FALSE(informs_ibs0({0, 100}, 0));     // monomorphic
    EXPECT_FALSE(informs_ibs0({200, 100}, 0));   // all counted
    EXPECT_TRUE(informs_ibs0({1, 100}, 0));
    EXPECT_FALSE(informs_ibs0({9, 100}, 0.05));  // 9 of 200 alleles
    // The floor itself passes: 10 of 200 is exactly 0.05.
    EXPECT_TRUE(informs_ibs0({10, 100}, 0.05));
    EXPECT_TRUE(informs_ibs0({190, 100}, 0.05));  // the other allele is the rare one
    // With no sample called there is no frequency to compare, and the answer must be false.
    EXPECT_FALSE(informs_ibs0({0, 0}, 0));
}
