// Regions that the transmission test cannot score: on Y and on the
// mitochondrion, and on X outside the pseudo-autosomal regions unless
// orvane will read the sexes that its model needs (the study store has
// them, the text trio file does not). They are left out of regions.txt and
// counted; a region in a PAR (on X, or PLINK's XY) is tested like an
// autosome's.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "prepare/read/chrom_kind.h"
#include "prepare/genes/gene_regions.h"
#include "prepare/variants/study_variants.h"

struct LeftOutRegions {
    bool x_kept = false;  // regions on X outside the PARs written
    long x = 0, y = 0, mt = 0;
    std::vector<std::string> names;  // in gene file order
};

// A region's kind: Y or MT by its chromosome; X when any of its variants
// lies on X outside the PARs; else autosome or X PAR.
ChromKind region_kind(const GeneRegion& r, const std::vector<ChromSpan>& chroms,
                      const std::vector<int64_t>& pos, GenomeBuild build);

// Removes the regions of kind Y and MT from regions, and those of kind X
// unless keep_x, counting them.
void leave_out_sex_regions(std::vector<GeneRegion>& regions, const std::vector<ChromSpan>& chroms,
                           const std::vector<int64_t>& pos, GenomeBuild build, bool keep_x,
                           LeftOutRegions& left);
