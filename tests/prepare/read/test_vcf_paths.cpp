// The direct path for biallelic 8-bit GT and the general path through
// bcf_get_genotypes must store the same codes and counts, on data with
// missing, partly missing, phased, haploid and triploid calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prepare/read/ped_file.h"
#include "prepare/trios/trio_plan.h"
#include "prepare/read/vcf_input.h"
#include "support/program_run.h"

namespace {

// What two reads of the same input are compared on; both members are taken out of the reading
// state before it goes away.
struct Read {
    CodeStore store;
    VariantCounts counts;
};

// Takes one VCF and PED through the whole read: PED, header, trio plan, outputs, records, finish.
// With general set the direct path is held off, so two calls differ in nothing but the genotype
// path. A function that returns a value cannot use the ASSERT_ macros, so a failed step is
// recorded and the later steps still run.
Read read_with(const ScratchDir& d, const std::string& vcf, const std::string& ped, bool general)
{
    Read r;
    std::vector<PedRecord> records;
    Error err;
    EXPECT_TRUE(read_ped(ped, records, err)) << err.text;
    VcfInput in;
    in.general_path_only = general;
    EXPECT_TRUE(open_vcf(vcf, 0, in, err)) << err.text;
    TrioPlan plan;
    EXPECT_TRUE(plan_trios(records, ped, in.samples, plan, err)) << err.text;
    Mask mask;
    StudyVariants v;
    init_variants(v, plan, CountMode::alt, mask);
    EXPECT_TRUE(open_output(v.pass_out, d.path + "/pass", err) &&
                open_output(v.weight_out, d.path + "/weights", err) &&
                open_output(v.variant_out, d.path + "/variants", err));
    EXPECT_TRUE(read_vcf(in, v, err)) << err.text;
    EXPECT_TRUE(finish_variants(v, err));
    close_output(v.pass_out, err);
    close_output(v.weight_out, err);
    close_output(v.variant_out, err);
    close_vcf(in);
    r.store = std::move(v.store);
    r.counts = v.counts;
    return r;
}

TEST(StudyVcfPaths, DirectAndGeneralGenotypePathsAgree)
{
    ScratchDir d;
    // Columns: o, f, m, u (unrelated, with values the kept samples never show).
    std::string vcf = "##fileformat=VCFv4.2\n##contig=<ID=1>\n"
                      "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
                      "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\to\tf\tm\tu\n";
    const char* calls[] = {"0/0", "0/1", "1/0", "1/1", "0|1", "1|1", "./.", ".|.", "./1",
                           "1/.", ".",   "0",   "1",   "0/1/1", "./0"};
    const size_t nc = sizeof calls / sizeof calls[0];
    long pos = 0;
    for (size_t a = 0; a < nc; ++a)
        for (size_t b = 0; b < nc; ++b) {
            // o and f run through all 15 * 15 = 225 pairs of calls, while m and u follow from the
            // indices. With a = 2 and b = 3, record 34 has o 1/0, f 1/1, m calls[5] = 1|1 and u
            // calls[17 % 15] = 1/0.
            vcf += "1\t" + std::to_string(++pos) + "\t.\tA\tC\t.\tPASS\t.\tGT\t" + calls[a] +
                   "\t" + calls[b] + "\t" + calls[(a + b) % nc] + "\t" + calls[(a * 7 + b) % nc] +
                   "\n";
        }
    const std::string path = d.file("paths.vcf", vcf);
    const std::string ped = d.file("paths.ped", "F o f m 1 1\n");
    const Read fast = read_with(d, path, ped, false);
    const Read general = read_with(d, path, ped, true);
    ASSERT_EQ(fast.store.variants, static_cast<int64_t>(nc * nc));
    ASSERT_EQ(general.store.variants, fast.store.variants);
    // Three members, 32 variants to a word: 225 variants take words 0 to 7, the last holding one
    // variant.
    for (int32_t k = 0; k < 3; ++k)
        for (int64_t w = 0; w * 32 < fast.store.variants; ++w)
            EXPECT_EQ(store_word(fast.store, k, w), store_word(general.store, k, w)) << k << " " << w;
    EXPECT_EQ(fast.counts.calls_missing, general.counts.calls_missing);
    EXPECT_EQ(fast.counts.calls_non_diploid, general.counts.calls_non_diploid);
    // Two counts of 0 would also agree, so the data must have reached both counters.
    EXPECT_GT(fast.counts.calls_missing, 0);
    EXPECT_GT(fast.counts.calls_non_diploid, 0);
}

} // namespace
