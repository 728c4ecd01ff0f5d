// The fuzz entry functions, one per target file targets_<name>.cpp. Each
// takes one input, returns 0, and reports a broken property through
// fuzz_fail(); the libFuzzer drivers and the regression test call them alike.
#pragma once
#include <cstddef>
#include <cstdint>

// The line counter, against the LF rule, with inputs pushed across its
// read-block boundary and inputs that are not regular files.
int fuzz_line_count(const uint8_t* data, size_t size);
// The trio genotype reader and the Mendelian classification (check_mendel),
// against an independent reading of the same bytes, with n and nall from the
// first two bytes; the record reader over a tiny buffer, and the threaded
// reader (2 to 16 threads), which must agree.
int fuzz_pedigree(const uint8_t* data, size_t size);
// The pass and weight file reader against an independent one.
int fuzz_values(const uint8_t* data, size_t size);
// The region file reader against an independent one.
int fuzz_regions(const uint8_t* data, size_t size);
// A whole run over four small files and settings from the first bytes: exit
// status, one message line on failure, output files consistent on success.
int fuzz_run(const uint8_t* data, size_t size);
// The report's readers (result file, Mendelian error report, variant table,
// tests.tsv, chosen by the first byte) and the page made from what they read: a
// message naming a line of the file, or a complete page without markup from
// the input.
int fuzz_report(const uint8_t* data, size_t size);

// The study readers (first byte odd: the BED gene reader, even: the PED
// reader, then the trio plan over some of the IIDs as samples) against an
// independent reading: records, fields, lines of errors.
int fuzz_study(const uint8_t* data, size_t size);

// The FID IID NAME... table reader (--pheno, --covar) against an
// independent reading, and the residual fit on the values it read.
int fuzz_covariate(const uint8_t* data, size_t size);

// The study store reader: every input refused with one line naming the
// file, or lists that hold together; the file path (pread) and the bytes in
// memory agree, and a window is the whole lists' slice.
int fuzz_store(const uint8_t* data, size_t size);

// The readers of a many-test study (annotation file, set list, mask
// definitions, the plan prepare writes; first byte chooses): a refusal names
// the file and a line of it, or what was read holds together.
int fuzz_plan(const uint8_t* data, size_t size);

// The readers of a de novo study run (the mutation rates, DIR/denovo.tsv,
// external case/control counts; first byte chooses): a message naming the
// file and a line of it, or records that hold together.
int fuzz_denovo_run(const uint8_t* data, size_t size);

// orvane-tada's readers (the count table, or the priors, by the first
// byte) and the scores of what they read: a message naming the file and a
// line of it, or finite factors, q-values in [0, 1] and genes in order.
int fuzz_tada(const uint8_t* data, size_t size);

// orvane-prepare's --denovo FILE reader: a one-line message naming the file
// and a line of it, or calls in line order with every field set, positions
// from 1, one ALT in capitals.
int fuzz_denovo(const uint8_t* data, size_t size);
