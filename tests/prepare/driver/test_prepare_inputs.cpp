// What orvane-prepare makes of a PED header line and of a genes file with
// nothing to test: the header names the columns (with or without '#'), and
// a genes file without a gene, or without one on the genotypes'
// chromosomes, is refused in one line as a study without a trio is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prepare/study_files.h"
#include "support/program_run.h"

namespace {

ProgramResult prepare(const ScratchDir& d, const std::string& out)
{
    return run_program(ORVANE_PREPARE_BIN,
                       {"--text", "--vcf", "study.vcf", "--ped", "study.ped", "--genes",
                        "genes.bed", "--out", out},
                       d.path);
}

TEST(PrepareInputs, APedHeaderLineIsSkipped)
{
    ScratchDir d;
    d.file("study.vcf", study_vcf);
    d.file("genes.bed", study_genes);
    for (const char* header : {"FID IID PAT MAT SEX PHENO\n", "#FID IID PAT MAT SEX PHENO\n",
                               "fid\tiid\tfather\tmother\tsex\tpheno\n"}) {
        SCOPED_TRACE(header);
        d.file("study.ped", std::string(header) + study_ped);
        const ProgramResult r = prepare(d, "out");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(read_file(d.path + "/out/pedigree.txt"), study_pedigree);
        EXPECT_NE(r.out.find("families: study.ped, 6 individuals, 3 with both parents named"),
                  std::string::npos)
            << r.out;
    }
}

TEST(PrepareInputs, GenesWithNothingToTestAreRefused)
{
    ScratchDir d;
    d.file("study.vcf", study_vcf);
    d.file("study.ped", study_ped);
    struct Case {
        const char* genes;
        const char* message;
    };
    const Case cases[] = {
        {"", "genes.bed: no gene: the file holds no line CHROM START END NAME"},
        {"track name=genes\n# none yet\n",
         "genes.bed: no gene: the file holds no line CHROM START END NAME"},
        {"chr9\t0\t100\tG1\nchr10\t0\t100\tG2\nchr9\t200\t300\tG3\n",
         "genes.bed: no gene on a chromosome of the genotypes: the genes are on chr9, chr10, "
         "the genotypes on chr1, chr2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        d.file("genes.bed", c.genes);
        const ProgramResult r = prepare(d, "out");
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, std::string("orvane-prepare: error: ") + c.message + "\n");
        EXPECT_FALSE(file_exists(d.path + "/out"));
    }
}

} // namespace
