// The parts of orvane-prepare that the whole-run tests reach only in part:
// the 2-bit store across blocks and chunks, gene intervals at their edges,
// and the trio plan's order and skips.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "prepare/variants/sample_codes.h"
#include "prepare/genes/gene_regions.h"
#include "prepare/read/ped_file.h"
#include "prepare/trios/trio_plan.h"
#include "support/program_run.h"

namespace {

TEST(StudyCodeStore, GivesBackEveryCodeAcrossBlocksAndChunks)
{
    // Sizes around a block (32) and a chunk (256 variants) boundary.
    for (int32_t samples : {1, 3, 7}) {
        // One variant; one short of a block and one past it; exactly a full chunk; and 289 = 256 +
        // 32 + 1, which ends one variant into the second block of the second chunk.
        for (int64_t nvar : {int64_t{1}, int64_t{31}, int64_t{33}, int64_t{256}, int64_t{289}}) {
            CodeStore s;
            init_store(s, samples);
            std::vector<uint8_t> codes(static_cast<size_t>(samples));
            // The q / 5 term keeps neighbouring blocks apart: q * 7 alone repeats every 4
            // variants, so every block of 32 would hold the same codes and a mixed-up block would
            // pass.
            auto code = [](int64_t q, int32_t k) {
                return static_cast<uint8_t>((q * 7 + k * 3 + q / 5) % 4);
            };
            for (int64_t q = 0; q < nvar; ++q) {
                for (int32_t k = 0; k < samples; ++k)
                    codes[static_cast<size_t>(k)] = code(q, k);
                // Codes go in one variant at a time, across the samples, but are read back below
                // by sample, along the variants.
                store_variant(s, codes.data());
            }
            finish_store(s);
            ASSERT_EQ(s.variants, nvar);
            // A word holds 32 codes of 2 bits, the first variant in the lowest bits. Variant 33 is
            // in word 1, at bits 2 and 3.
            for (int32_t k = 0; k < samples; ++k)
                for (int64_t q = 0; q < nvar; ++q)
                    ASSERT_EQ((store_word(s, k, q / 32) >> (2 * (q % 32))) & 3, code(q, k))
                        << samples << " samples, " << nvar << " variants, at " << k << "," << q;
        }
    }
}

TEST(StudyGeneRegions, IntervalsHoldStartExclusiveEndInclusive)
{
    // chr1 at 10, 20, 20, 30; chr2 at 5.
    const std::vector<ChromSpan> chroms = {{"chr1", 0, 3}, {"chr2", 4, 4}};
    // The spans above are zero-based indices into this vector with both ends included: 0 to 3 are
    // chr1, 4 is chr2. Position 20 stands twice so that a region has to take in both variants.
    const std::vector<int64_t> pos = {10, 20, 20, 30, 5};
    // With the start left out and the end included, 9-10 holds position 10, 10-20 holds only the
    // two at 20, and 20-29 and 30-30 hold nothing. "2" and "CHR2" must both find chr2.
    const std::vector<Gene> genes = {
        {"chr1", 9, 10, "first", 1},   {"chr1", 10, 20, "both20", 2}, {"chr1", 20, 29, "gap", 3},
        {"chr1", 0, 100, "all", 4},    {"2", 4, 5, "bare", 5},        {"CHR2", 0, 5, "upper", 6},
        {"chrX", 0, 100, "absent", 7}, {"chr1", 30, 30, "empty", 8},
    };
    RegionMap m;
    map_genes(genes, chroms, pos, m);
    ASSERT_EQ(m.regions.size(), 5u);
    const std::vector<std::string> want = {"first 1 1", "both20 2 3", "all 1 4", "bare 5 5",
                                           "upper 5 5"};
    // Regions keep the order of the genes and number the variants from 1 through the whole study,
    // so chr2's only variant is 5.
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(m.regions[i].name + " " + std::to_string(m.regions[i].first) + " " +
                      std::to_string(m.regions[i].last),
                  want[i]);
    ASSERT_EQ(m.skipped.size(), 3u);
    EXPECT_EQ(m.skipped[0].gene->name, "gap");
    // A gene can be skipped for two reasons: its chromosome is there but no variant falls in the
    // interval, or the genotypes lack the chromosome.
    EXPECT_FALSE(m.skipped[0].chrom_absent);
    EXPECT_EQ(m.skipped[1].gene->name, "absent");
    EXPECT_TRUE(m.skipped[1].chrom_absent);
    EXPECT_EQ(m.skipped[2].gene->name, "empty");
    // Only spellings that differ from the genotypes' are listed, as pairs of gene file name and
    // genotype name; chrX, which matched nothing, is not among them.
    ASSERT_EQ(m.renamed.size(), 2u);
    EXPECT_EQ(m.renamed[0], (std::pair<std::string, std::string>("2", "chr2")));
    EXPECT_EQ(m.renamed[1], (std::pair<std::string, std::string>("CHR2", "chr2")));
}

TEST(StudyTrioPlan, PedOrderSharedParentsAndSkips)
{
    ScratchDir d;
    // kid2 has no phenotype, lone has no father, and kid4's mother is not among the samples. The
    // -1 of kid3 is an ordinary value, unlike -9 or NA.
    const std::string path = d.file("f.ped", "A kid2 dad mom 2 NA\n"
                                             "A kid1 dad mom 1 3\n"
                                             "B kid3 dad2 mom 1 -1\n"
                                             "A dad 0 0 1 -9 extra columns\n"
                                             "C lone 0 mum 1 1\n"
                                             "D kid4 dad gone 1 1\n");
    std::vector<PedRecord> ped;
    Error err;
    ASSERT_TRUE(read_ped(path, ped, err)) << err.text;
    const std::vector<std::string> samples = {"mom", "kid1", "dad", "kid2", "kid3", "dad2", "kid4", "other"};
    TrioPlan plan;
    ASSERT_TRUE(plan_trios(ped, path, samples, plan, err)) << err.text;
    ASSERT_EQ(plan.members.size(), 2u);
    // kid1 first (kid2 has no phenotype); the mother is shared.
    EXPECT_EQ(plan.prefixes[0][0], "A kid1 dad mom 1 3");
    // The extra columns of dad's PED line are not carried over.
    EXPECT_EQ(plan.prefixes[0][1], "A dad 0 0 1 -9");
    EXPECT_EQ(plan.prefixes[0][2], "A mom 0 0 2 -9");  // no PED line of her own
    EXPECT_EQ(plan.prefixes[1][0], "B kid3 dad2 mom 1 -1");
    // dad2 has no PED line either: he gets his child's family B, unknown parents, sex 1 from his
    // place as father, and a missing phenotype.
    EXPECT_EQ(plan.prefixes[1][1], "B dad2 0 0 1 -9");
    // The sample indices the kept trios need, ascending and each once: mom, kid1, dad, kid3, dad2.
    const std::vector<int32_t> cols = {0, 1, 2, 4, 5};
    EXPECT_EQ(plan.columns, cols);
    // kid1, dad, mom; kid3, dad2, mom.
    const std::array<int32_t, 3> first = {1, 2, 0}, second = {3, 4, 0};
    // Members index plan.columns, not samples: kid3 is sample 4 but entry 3, since kid2's column
    // is left out.
    EXPECT_EQ(plan.members[0], first);
    EXPECT_EQ(plan.members[1], second);
    EXPECT_EQ(plan.members[1][2], plan.members[0][2]);
    // kid2, kid1, kid3 and kid4 name both parents; two are kept and two skipped.
    EXPECT_EQ(plan.with_parents, 4);
    EXPECT_EQ(plan.skipped_no_phenotype, 1);
    EXPECT_EQ(plan.first_no_phenotype, "kid2 (phenotype NA)");
    EXPECT_EQ(plan.skipped_not_genotyped, 1);
    EXPECT_EQ(plan.first_not_genotyped, "kid4 (mother gone not among the samples)");
    // kid2, kid4 and other: 8 samples less the 5 columns used.
    EXPECT_EQ(plan.samples_ignored, 3);
}

// A phenotype is what the trio file reader will take: parse_float's decimal,
// so no hexadecimal (which strtod would pass on to a trio file orvane refuses),
// and finite, as --pheno has it (a NaN would make every statistic NaN).
TEST(StudyTrioPlan, PhenotypeIsADecimalAsTheTrioFileReaderTakesIt)
{
    ScratchDir d;
    const std::vector<std::string> samples = {"kid", "dad", "mom"};
    struct Case {
        const char* pheno;
        bool ok;
    };
    // 1e39 is beyond the largest float, about 3.4e38, and is refused, while -1e-50, too small for
    // a float, is accepted.
    const Case cases[] = {{"2.5", true}, {"-1e-50", true}, {"+.5", true}, {"nan", false}, {"-inf", false}, {"1e39", false},
                          {"0x10", false}, {"0x1p3", false}, {"1.5x", false}, {"+-1", false}};
    for (const Case& c : cases) {
        const std::string path =
            d.file("p.ped", std::string("F kid dad mom 1 ") + c.pheno + "\n");
        std::vector<PedRecord> ped;
        Error err;
        // read_ped must accept even the bad phenotypes; the refusal is left to plan_trios.
        ASSERT_TRUE(read_ped(path, ped, err)) << err.text;
        TrioPlan plan;
        EXPECT_EQ(plan_trios(ped, path, samples, plan, err), c.ok) << c.pheno;
        if (!c.ok) {
            EXPECT_EQ(err.text, path + " line 1: phenotype '" + c.pheno +
                                    "' of 'kid' is not a number (-9 or NA: missing)");
        }
    }
}

} // namespace
