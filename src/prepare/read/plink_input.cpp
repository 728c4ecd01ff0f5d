/*
 * Loads a PLINK 1 binary set in two steps that share one PlinkInput. open_plink fills it from the
 * two text tables and holds the .bed's size against their counts. read_plink must come after,
 * since it takes the row width and the variant order from those tables. It cuts each .bed row down
 * to the plan's kept columns, recodes it as copies of A1 and, unless A1 is "0", hands it to
 * add_variant.
 */
#include "prepare/read/plink_input.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unordered_set>

#include "prepare/read/text_table.h"

namespace {

constexpr unsigned char bed_magic[3] = {0x6c, 0x1b, 0x01};

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

bool read_bim(const std::string& path, std::vector<BimRecord>& bim, Error& err)
{
    return read_text_table(path, err, [&](const TextLine& l) {
        if (l.fields.size() < 6) {
            set_error(err, path, l.number,
                      "%zu columns; a .bim line needs 6 (chromosome, ID, cM, position, A1, A2)",
                      l.fields.size());
            return false;
        }
        BimRecord b;
        b.chrom = l.fields[0];
        b.id = l.fields[1];
        b.a1 = l.fields[4];
        b.a2 = l.fields[5];
        b.line = l.number;
        if (!parse_whole(l.fields[3], int64_t{1} << 62, b.pos) || b.pos == 0) {
            set_error(err, path, l.number, "position '%s' is not a number from 1 up",
                      shown(l.fields[3]).c_str());
            return false;
        }
        bim.push_back(std::move(b));
        return true;
    });
}

std::string bed_path(const PlinkInput& in) { return in.prefix + ".bed"; }

// Four samples share a byte and each variant starts on a new one, so the count rounds up: 5
// samples take (5 + 3) / 4 = 2 bytes.
uint64_t bytes_per_variant(const PlinkInput& in) { return (in.samples.size() + 3) / 4; }

} // namespace

bool open_plink(const std::string& prefix, PlinkInput& in, Error& err,
                const std::vector<PedRecord>& families)
{
    in.prefix = prefix;
    std::unordered_set<std::string> named;
    // Parents count as named too. Their "0" for unknown does no harm here, as the joined names
    // looked up below contain "_".
    for (const PedRecord& r : families)
        for (const std::string* id : {&r.iid, &r.pat, &r.mat})
            named.insert(*id);
    // Sample names F1_A and F2_A split at "_" give IID A twice, under FIDs F1 and F2; if the
    // families name F1_A, the split is the likely cause. With equal FIDs the line is a plain
    // repeat and gets no hint.
    auto split_hint = [&](const PedRecord& earlier, const PedRecord& again) -> std::string {
        if (earlier.fid == again.fid)
            return "";
        for (const PedRecord* r : {&earlier, &again}) {
            const std::string joined = r->fid + "_" + r->iid;
            if (named.count(joined))
                return "; the IIDs look split from the FIDs at \"_\" (the PED names " +
                       shown(joined) + "): make the set again with plink1.9 --double-id";
        }
        return "";
    };
    if (!read_ped(prefix + ".fam", in.fam, err, split_hint) ||
        !read_bim(prefix + ".bim", in.bim, err))
        return false;
    // Samples are appended, as are the .bim records, so in must arrive with both lists empty.
    for (const PedRecord& r : in.fam)
        in.samples.push_back(r.iid);
    if (in.samples.empty()) {
        set_error(err, prefix + ".fam", 0, "no samples");
        return false;
    }
    const std::string bed = bed_path(in);
    std::unique_ptr<FILE, FileCloser> f(std::fopen(bed.c_str(), "rb"));
    struct stat st;
    if (!f || ::fstat(fileno(f.get()), &st) != 0) {
        set_error(err, bed, 0, "cannot open: %s", std::strerror(errno));
        return false;
    }
    unsigned char magic[3] = {0, 0, 0};
    const size_t got = std::fread(magic, 1, 3, f.get());
    if (got < 3 || magic[0] != bed_magic[0] || magic[1] != bed_magic[1]) {
        set_error(err, bed, 0, "not a PLINK .bed file (its first bytes are not 6c 1b)");
        return false;
    }
    if (magic[2] != bed_magic[2]) {
        set_error(err, bed, 0, "sample-major .bed (mode byte %02x); only variant-major (01) is read",
                  magic[2]);
        return false;
    }
    // For 5 samples and 10 variants this is 3 + 2 * 10 = 23 bytes. The rows carry no marks of
    // their own, so a .fam or .bim from another set would otherwise shift genotypes unnoticed.
    const uint64_t want = 3 + bytes_per_variant(in) * in.bim.size();
    if (static_cast<uint64_t>(st.st_size) != want) {
        set_error(err, bed, 0,
                  "%lld bytes, but %zu variants (.bim) x %zu samples (.fam) need %llu; the "
                  "set is truncated or its files do not belong together",
                  static_cast<long long>(st.st_size), in.bim.size(), in.samples.size(),
                  static_cast<unsigned long long>(want));
        return false;
    }
    return true;
}

bool read_plink(PlinkInput& in, StudyVariants& v, Error& err)
{
    const std::string bed = bed_path(in);
    const std::string bim = in.prefix + ".bim";
    std::unique_ptr<FILE, FileCloser> f(std::fopen(bed.c_str(), "rb"));
    // Skips the three leading bytes that open_plink has checked; the rows follow directly.
    if (!f || std::fseek(f.get(), 3, SEEK_SET) != 0) {
        set_error(err, bed, 0, "cannot open: %s", std::strerror(errno));
        return false;
    }
    std::setvbuf(f.get(), nullptr, _IOFBF, size_t{1} << 20);
    const TrioPlan& plan = *v.plan;
    const size_t kept = plan.columns.size();
    std::vector<unsigned char> row(bytes_per_variant(in));
    std::vector<uint8_t> codes(kept);
    // .bed 2-bit values: 00 two copies of A1, 01 missing, 10 one, 11 none.
    static const uint8_t a1_copies[4] = {2, code_missing, 1, 0};
    for (size_t q = 0; q < in.bim.size(); ++q) {
        const BimRecord& b = in.bim[q];
        // Passed as a callable, so the text is built only when it is called for.
        auto place = [&]() {
            return bim + " line " + std::to_string(b.line) + " (" + b.chrom + ":" +
                   std::to_string(b.pos) + ")";
        };
        if (!start_record(v, b.chrom, b.pos, place, err))
            return false;
        // The row is read even for a variant dropped below: rows are found by order alone, and
        // skipping one would give its genotypes to the next variant.
        if (std::fread(row.data(), 1, row.size(), f.get()) != row.size()) {
            set_error(err, bed, 0, "read failed at variant %zu: %s", q + 1,
                      std::ferror(f.get()) ? std::strerror(errno) : "the file ends early");
            return false;
        }
        for (size_t k = 0; k < kept; ++k) {
            // The first sample sits in a byte's lowest two bits. Column 6 is in byte 6 >> 2 = 1,
            // shifted down by 2 * (6 & 3) = 4.
            const uint32_t c = static_cast<uint32_t>(plan.columns[k]);
            codes[k] = a1_copies[(row[c >> 2] >> (2 * (c & 3))) & 3];
        }
        if (b.a1 == "0") {
            ++in.records_no_a1;
            continue;
        }
        VariantDesc d;
        d.chrom = &b.chrom;
        d.pos = b.pos;
        d.id = b.id;
        // The codes count A1, so A1 must be the ALT here; swapping the two would turn every count
        // round.
        d.ref = b.a2;
        d.alt = b.a1;
        if (!add_variant(v, d, codes.data(), err))
            return false;
    }
    return true;
}
