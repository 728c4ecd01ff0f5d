// Chromosome kinds: every spelling of the sex chromosomes and the
// mitochondrion, and the PAR edges of both builds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prepare/read/chrom_kind.h"
#include "prepare/genes/sex_regions.h"

namespace {

// Checks the kind of a chromosome from its name, position and build. PAR ranges include both ends,
// so each edge is tested from both sides: on GRCh38, X 10000 is x and 10001 is x_par, 2781479 is
// x_par and 2781480 is x.
TEST(ChromKind, NamesCodesAndParEdges)
{
    constexpr GenomeBuild b37 = GenomeBuild::grch37, b38 = GenomeBuild::grch38;
    struct Case {
        const char* chrom;
        int64_t pos;
        // Decides which PAR ranges apply: X 2781479 is x_par on GRCh38 and plain x on GRCh37.
        GenomeBuild build;
        ChromKind want;
    };
    // Number codes must match as whole names: 23 is X, but 230 is an autosome. They go through the
    // same PAR ranges as the letters, so 23 at 70000 on GRCh37 is x_par.
    const Case cases[] = {
        {"1", 5000000, b38, ChromKind::autosome},
        {"chr22", 10, b38, ChromKind::autosome},
        {"chr2_KI270715v1_random", 10, b38, ChromKind::autosome},
        {"chrUn", 10, b38, ChromKind::autosome},
        {"CHR", 10, b38, ChromKind::autosome},  // only "chr": a name of its own
        {"230", 10, b38, ChromKind::autosome},
        {"X", 5000000, b38, ChromKind::x},
        {"chrX", 5000000, b38, ChromKind::x},
        {"x", 5000000, b38, ChromKind::x},
        {"23", 5000000, b38, ChromKind::x},
        {"chr23", 5000000, b38, ChromKind::x},
        {"Y", 5000000, b38, ChromKind::y},
        // Y's PARs (GRCh38 10001-2781479, 56887903-57217415; GRCh37 10001-2649520,
        // 59034050-59363566) are checked like an autosome and left out with Y.
        {"chrY", 20000, b38, ChromKind::y_par},
        {"chrY", 10000, b38, ChromKind::y},
        {"chrY", 2781479, b38, ChromKind::y_par},
        {"chrY", 2781480, b38, ChromKind::y},
        {"Y", 2700000, b37, ChromKind::y},
        {"Y", 56887903, b38, ChromKind::y_par},
        {"Y", 59363566, b37, ChromKind::y_par},
        {"24", 5000000, b38, ChromKind::y},
        {"MT", 100, b38, ChromKind::mt},
        {"chrM", 100, b38, ChromKind::mt},
        {"chrMT", 100, b38, ChromKind::mt},
        {"26", 100, b38, ChromKind::mt},
        {"chr26", 100, b38, ChromKind::mt},
        {"XY", 5000000, b38, ChromKind::x_par},  // PLINK's PAR code, at any position
        {"25", 100, b37, ChromKind::x_par},
        // GRCh38 PAR1 10001-2781479, PAR2 155701383-156030895.
        {"chrX", 10000, b38, ChromKind::x},
        {"chrX", 10001, b38, ChromKind::x_par},
        {"chrX", 2781479, b38, ChromKind::x_par},
        {"chrX", 2781480, b38, ChromKind::x},
        {"chrX", 155701382, b38, ChromKind::x},
        {"chrX", 155701383, b38, ChromKind::x_par},
        {"chrX", 156030895, b38, ChromKind::x_par},
        {"chrX", 156030896, b38, ChromKind::x},
        // GRCh37 PAR1 60001-2699520, PAR2 154931044-155260560.
        {"X", 60000, b37, ChromKind::x},
        {"X", 60001, b37, ChromKind::x_par},
        {"X", 2699520, b37, ChromKind::x_par},
        {"X", 2699521, b37, ChromKind::x},
        {"X", 2781479, b37, ChromKind::x},  // PAR in 38, not in 37
        {"X", 154931043, b37, ChromKind::x},
        {"X", 154931044, b37, ChromKind::x_par},
        {"X", 155260560, b37, ChromKind::x_par},
        {"X", 155260561, b37, ChromKind::x},
        {"23", 20000, b37, ChromKind::x},
        {"23", 70000, b37, ChromKind::x_par},
    };
    // The second call only puts the name of the kind actually found into the failure message.
    for (const Case& c : cases)
        EXPECT_EQ(chrom_kind(c.chrom, c.pos, c.build), c.want)
            << c.chrom << ":" << c.pos << " build " << static_cast<int>(c.build) << " is "
            << chrom_kind_name(chrom_kind(c.chrom, c.pos, c.build));
}

// Different spellings of a chromosome must come out as one name, or files that spell it
// differently would not match.
TEST(ChromKind, CanonicalNamesMatchEverySpelling)
{
    // The prefix goes in any case, as in Chr7, and the codes 23 to 26 become X, Y, XY and MT.
    // Other names keep their case, so chrUn_x gives Un_x, and a bare chr stays whole rather than
    // becoming empty.
    const std::pair<const char*, const char*> cases[] = {
        {"chr1", "1"},  {"1", "1"},     {"Chr7", "7"},   {"chrX", "X"}, {"23", "X"},
        {"chr23", "X"}, {"y", "Y"},     {"24", "Y"},     {"XY", "XY"},  {"25", "XY"},
        {"chrM", "MT"}, {"MT", "MT"},   {"26", "MT"},    {"chrUn_x", "Un_x"},
        {"chr", "chr"}, {"scaffold", "scaffold"},
    };
    for (const auto& [name, want] : cases)
        EXPECT_EQ(canonical_chrom(name), want) << name;
}

// Regions are judged by where their variants lie, not by their names, and the list is shortened in
// place while the names and counts of what went are collected.
TEST(ChromKind, RegionsLeftOutByTheirVariants)
{
    // Variants 1-2 on 1; 3-6 on X (two in GRCh38's PAR1, then past its
    // end); 7 on Y; 8 on MT.
    const std::vector<ChromSpan> chroms = {
        {"1", 0, 1}, {"X", 2, 5}, {"Y", 6, 6}, {"MT", 7, 7}};
    // One position per variant, in order. Spans count variants from 0 and regions from 1, both
    // with the last one included: the span X 2 to 5 is variants 3 to 6.
    const std::vector<int64_t> pos = {100, 200, 2781000, 2781479, 2781480, 5000000, 9, 9};
    // EDGE has two variants inside GRCh38's PAR1 and a third at 2781480, one past its end. That
    // single variant is enough to leave out the whole region.
    const std::vector<GeneRegion> regions = {
        {"AUTO", 1, 2}, {"PAR", 3, 4}, {"EDGE", 3, 5}, {"X", 5, 6}, {"Y", 7, 7}, {"MT", 8, 8}};
    struct Case {
        GenomeBuild build;
        bool keep_x;
        // Both lists keep the order of the regions above.
        std::vector<std::string> kept, left;
        // Number of regions left out because of X: EDGE and X on GRCh38, PAR as well on GRCh37,
        // none when X is kept.
        long x;
    };
    const Case cases[] = {
        {GenomeBuild::grch38, false, {"AUTO", "PAR"}, {"EDGE", "X", "Y", "MT"}, 2},
        // 2781000 lies beyond GRCh37's PAR1 (60001-2699520).
        {GenomeBuild::grch37, false, {"AUTO"}, {"PAR", "EDGE", "X", "Y", "MT"}, 3},
        // With X's own model only Y and MT are left out.
        {GenomeBuild::grch38, true, {"AUTO", "PAR", "EDGE", "X"}, {"Y", "MT"}, 0},
        {GenomeBuild::grch37, true, {"AUTO", "PAR", "EDGE", "X"}, {"Y", "MT"}, 0},
    };
    for (const Case& c : cases) {
        // A copy for each case, since the call removes entries from the list it is given.
        std::vector<GeneRegion> r = regions;
        LeftOutRegions left;
        leave_out_sex_regions(r, chroms, pos, c.build, c.keep_x, left);
        EXPECT_EQ(left.x_kept, c.keep_x);
        std::vector<std::string> kept;
        for (const GeneRegion& g : r)
            kept.push_back(g.name);
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(left.names, c.left);
        EXPECT_EQ(left.x, c.x);
        // Y and MT go in every case, whatever the build and whether or not X is kept.
        EXPECT_EQ(left.y, 1);
        EXPECT_EQ(left.mt, 1);
        // AUTO is still first and still spans variants 1 to 2: leaving regions out does not
        // renumber the variants of those that stay.
        EXPECT_EQ(r[0].first, 1);
        EXPECT_EQ(r[0].last, 2);
    }
}

} // namespace
