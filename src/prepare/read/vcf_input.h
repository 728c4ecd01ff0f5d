// VCF, bgzipped VCF and BCF through htslib. Anything htslib would skip or
// repair with only a warning where data is lost is an error here.
#pragma once
#include <string>
#include <vector>

#include "base/diag/diag.h"
#include "prepare/denovo/denovo_record.h"
#include "prepare/variants/study_variants.h"

struct VcfSource;  // htslib handles, private to the reader

struct VcfInput {
    std::string path;
    std::string format;  // "VCF", "bgzipped VCF", "BCF"
    std::vector<std::string> samples;
    VcfSource* src = nullptr;
    long records = 0;
    long records_no_alt = 0;  // ALT "." : nothing to count, dropped
    long records_split = 0;   // multi-allelic
    long split_variants = 0;  // the variants they became
    long records_no_gt = 0;   // no GT field: every call missing
    // Read every record the general way (bcf_get_genotypes), for the test
    // that the direct biallelic path agrees with it.
    bool general_path_only = false;
    // BCF: threads that decode records beside the reading one (0: the
    // caller decodes each in turn).
    int decoders = 0;
    // When set, the de novo candidates are recorded there as read.
    DenovoRecord* denovo = nullptr;
};

// Opens path, checks its format and completeness, and reads the header.
// threads: besides the caller's; for a BCF one of them reads records ahead
// of the decoding (see bcf_read_ahead.h), the others decompress and, from
// four on, some decode records (the caller then only gathers them).
bool open_vcf(const std::string& path, int threads, VcfInput& in, Error& err);

// Reads every record into v.
bool read_vcf(VcfInput& in, StudyVariants& v, Error& err);

void close_vcf(VcfInput& in);
