// A small study, written out by hand: two trios (one mother without a PED
// line of her own), one unrelated sample, a trio whose members were not
// genotyped; a multi-allelic record, a failing FILTER, a haploid call;
// genes that overlap, one without a variant and one on a chromosome the
// genotypes do not have.
#pragma once
#include <string>

// Samples: m1 o1 f1 x1 f2 m2 o2. Header lines 1-6, records on lines 7-10.
inline const char* const study_vcf =
    "##fileformat=VCFv4.2\n"
    "##contig=<ID=chr1>\n"
    "##contig=<ID=chr2>\n"
    "##FILTER=<ID=LowQual,Description=\"low\">\n"
    "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
    "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tm1\to1\tf1\tx1\tf2\tm2\to2\n"
    "chr1\t100\trs1\tA\tC\t.\tPASS\t.\tGT\t0/1\t0/1\t0/0\t./.\t1/1\t0/1\t0/1\n"
    "chr1\t200\trs2\tG\tT,A\t.\tPASS\t.\tGT\t0/1\t1/2\t0/2\t0/0\t0/0\t0/1\t0/0\n"
    "chr1\t300\t.\tC\tG\t.\tLowQual\t.\tGT\t1/1\t1|1\t0/1\t0/0\t0/1\t1/1\t0/1\n"
    "chr2\t50\trs4\tT\tG\t.\t.\t.\tGT\t0/0\t0/0\t0/0\t0/0\t0/0\t0/0\t1\n";

inline const char* const study_ped = "F1 f1 0 0 1 -9\n"
                                     "F1 m1 0 0 2 -9\n"
                                     "F1 o1 f1 m1 1 0.5\n"
                                     "F2 o2 f2 m2 2 -1.25\n"
                                     "F2 f2 0 0 1 -9\n"
                                     "F3 o3 f3 m3 1 1\n";

inline const char* const study_genes = "track name=genes\n"
                                       "chr1\t99\t200\tGENE_A\n"
                                       "chr1\t150\t300\tGENE_B\n"
                                       "chr2\t0\t10\tGENE_EMPTY\n"
                                       "chr3\t0\t100\tGENE_NOCHR\n"
                                       "chr2\t0\t100\tGENE_C\n";

inline const char* const study_mask = "rs1\nchr1:200:G:A\n1:300:C:G\nnope\n";

// What orvane-prepare makes of them (counted allele ALT).
inline const char* const study_pedigree = "F1 o1 f1 m1 1 0.5 1 1 1 2 0\n"
                                          "F1 f1 0 0 1 -9 0 0 1 1 0\n"
                                          "F1 m1 0 0 2 -9 1 1 0 2 0\n"
                                          "F2 o2 f2 m2 2 -1.25 1 0 0 1 9\n"
                                          "F2 f2 0 0 1 -9 2 0 0 1 0\n"
                                          "F2 m2 0 0 2 -9 1 1 0 2 0\n";
inline const char* const study_regions = "GENE_A 1 3\nGENE_B 2 4\nGENE_C 5 5\n";
