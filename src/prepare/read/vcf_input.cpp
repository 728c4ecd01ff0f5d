#include "prepare/read/vcf_input.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include <htslib/bgzf.h>
#include <htslib/hts.h>
#include <htslib/hts_log.h>
#include <htslib/kstring.h>
#include <htslib/vcf.h>

#include "base/memory/address_room.h"
#include "prepare/denovo/denovo_reads.h"
#include "prepare/denovo/denovo_tag.h"
#include "prepare/read/bcf_read_ahead.h"
#include "prepare/read/hts_messages.h"
#include "prepare/read/text_table.h"

// Owners of htslib's handles and buffers, each freed by its own call.
struct HtsClose {
    void operator()(htsFile* f) const { hts_close(f); }
};
struct HeaderDestroy {
    void operator()(bcf_hdr_t* h) const { bcf_hdr_destroy(h); }
};
struct RecordDestroy {
    void operator()(bcf1_t* r) const { bcf_destroy(r); }
};
struct CFree {
    void operator()(void* p) const { std::free(p); }
};

struct VcfSource {
    std::unique_ptr<htsFile, HtsClose> fp;
    std::unique_ptr<bcf_hdr_t, HeaderDestroy> hdr;
    std::unique_ptr<bcf1_t, RecordDestroy> rec;
    bool text = true;
    bool read_ahead = false;  // BCF records come from a reading thread
    HtsMessages messages;
    BcfReadAhead ahead;

    VcfSource() = default;
    VcfSource(const VcfSource&) = delete;
    VcfSource& operator=(const VcfSource&) = delete;
    // The reading thread stops before the handles it reads go; htslib's
    // messages are captured until the file is closed.
    ~VcfSource()
    {
        if (read_ahead)
            stop_read_ahead(ahead);
        rec.reset();
        hdr.reset();
        fp.reset();
        release_hts_messages(messages);
    }
};

namespace {

// " (htslib: WHAT)" when htslib said something.
std::string hts_said(const VcfSource& s)
{
    const std::string m = last_hts_message(s.messages);
    return m.empty() ? std::string() : " (htslib: " + m + ")";
}

// Damage that htslib only warns about but that loses or bends data. An
// undefined contig or tag is added to the header as it is, losing nothing.
const char* record_damage(int errcode)
{
    if (errcode & BCF_ERR_NCOLS)
        return "wrong number of columns";
    if (errcode & BCF_ERR_LIMITS)
        return "a value beyond htslib's limits";
    if (errcode & BCF_ERR_CHAR)
        return "invalid characters";
    if (errcode & BCF_ERR_CTG_INVALID)
        return "invalid chromosome name";
    if (errcode & BCF_ERR_TAG_INVALID)
        return "invalid tag";
    if (errcode & ~(BCF_ERR_CTG_UNDEF | BCF_ERR_TAG_UNDEF))
        return "unreadable record";
    return nullptr;
}

// The columns of a raw text line; htslib ignores any beyond the header's.
long text_columns(const kstring_t& line)
{
    long cols = 1;
    const char* p = line.s;
    const char* end = line.s + line.l;
    while ((p = static_cast<const char*>(std::memchr(p, '\t', static_cast<size_t>(end - p))))) {
        ++cols;
        ++p;
    }
    return cols;
}

// The common case read straight from the record's bytes: a biallelic
// record whose GT holds two 8-bit values per sample. Indexed by the two
// bytes (first in the low byte): the code 0, 1, 2 for ALT, code_missing,
// code_haploid + 0 or 1 for a haploid call, or the mark below.
constexpr uint8_t fast_other = 0x40;  // not an allele index: the general path says why

struct FastGt {
    uint8_t code[65536];
};

const FastGt& fast_gt_table()
{
    static const FastGt table = [] {
        FastGt t{};
        enum { end = -1, miss = -2, bad = -3 };
        auto decode = [](int8_t v) {
            if (v == bcf_int8_vector_end)
                return int{end};
            if (v == bcf_int8_missing || (v >= 0 && (v >> 1) == 0))
                return int{miss};
            const int allele = (v >> 1) - 1;
            return v < 0 || allele > 1 ? int{bad} : allele;
        };
        for (int i = 0; i < 65536; ++i) {
            const int a = decode(static_cast<int8_t>(i & 0xff));
            const int b = decode(static_cast<int8_t>(i >> 8));
            uint8_t c;
            if (a == end)
                c = code_missing;
            else if (a == bad || b == bad)
                c = fast_other;
            else if (b == end)
                c = a == miss ? code_missing : static_cast<uint8_t>(code_haploid + a);
            else if (a == miss || b == miss)
                c = code_missing;
            else
                c = static_cast<uint8_t>(a + b);
            t.code[i] = c;
        }
        return t;
    }();
    return table;
}

// Per genotype column its kept sample, or -1.
std::vector<int32_t> kept_of_columns(const TrioPlan& plan, size_t nsamples)
{
    std::vector<int32_t> kept(nsamples, -1);
    for (size_t k = 0; k < plan.columns.size(); ++k)
        kept[static_cast<size_t>(plan.columns[k])] = static_cast<int32_t>(k);
    return kept;
}

// Codes for a biallelic record from its GT bytes, with the kept samples
// whose code is not 0 in nonzero, rising; false when the general path must
// read it (another layout, or a kept call whose value is not an allele).
// Almost every call is 0/0 (the bytes 2 or 3, phased or not): those are
// passed over sixteen at a time, leaving the 0 the codes hold on entry.
// Only the codes listed in nonzero are written.
bool fast_codes(const bcf_fmt_t* fmt, const std::vector<int32_t>& kept_of, size_t nsamples,
                uint8_t* __restrict codes, std::vector<uint32_t>& nonzero)
{
    nonzero.clear();
    if (!fmt || fmt->type != BCF_BT_INT8 || fmt->n != 2 || fmt->size != 2)
        return false;
    const uint8_t* __restrict p = fmt->p;
    const uint8_t* table = fast_gt_table().code;
    const int32_t* kept_at = kept_of.data();
    // Samples [from, to) one by one.
    auto each = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            const uint8_t a = p[2 * i], b = p[2 * i + 1];
            if ((a & 0xfe) == 2 && (b & 0xfe) == 2)
                continue;
            const int32_t k = kept_at[i];
            if (k < 0)
                continue;
            const uint8_t code = table[a | b << 8];
            if (code == fast_other)
                return false;
            codes[k] = code;
            nonzero.push_back(static_cast<uint32_t>(k));
        }
        return true;
    };
    constexpr uint64_t low_clear = 0xfefefefefefefefeULL, hom_ref = 0x0202020202020202ULL;
    size_t i = 0;
    for (; i + 16 <= nsamples; i += 16) {
        uint64_t w[4];
        std::memcpy(w, p + 2 * i, sizeof w);
        const uint64_t other = ((w[0] & low_clear) ^ hom_ref) | ((w[1] & low_clear) ^ hom_ref) |
                               ((w[2] & low_clear) ^ hom_ref) | ((w[3] & low_clear) ^ hom_ref);
        if (other != 0 && !each(i, i + 16))
            return false;
    }
    return each(i, nsamples);
}

// Of a BCF's threads besides the caller's (one reads ahead, the others
// decompress or decode): the decoding ones, about as many as decompress,
// which measured fastest; below four, decompressing needs them all. The caller only gathers the decoded records and
// is not counted.
int decoding_threads(int threads)
{
    return threads >= 4 ? (threads - 1) / 2 : 0;
}

// What a reading thread needs beside its stack (BGZF blocks in flight, a
// record's buffers), and the rest of a run's reading (the header, the
// queues): measured runs stay well inside these.
constexpr size_t reading_thread_work = size_t{4} << 20;
constexpr size_t reading_reserve = size_t{16} << 20;

const bcf_fmt_t* gt_field(const bcf1_t* rec, int gt_id)
{
    for (int i = 0; i < rec->n_fmt; ++i)
        if (rec->d.fmt[i].id == gt_id)
            return &rec->d.fmt[i];
    return nullptr;
}

// The POS column of a raw text line when it is not all digits (htslib
// reads "12x" as 12), else "".
std::string odd_position(const kstring_t& line)
{
    const char* end = line.s + line.l;
    const char* p = static_cast<const char*>(std::memchr(line.s, '\t', line.l));
    if (!p)
        return "";
    const char* from = ++p;
    while (p < end && *p != '\t')
        ++p;
    for (const char* c = from; c < p; ++c)
        if (*c < '0' || *c > '9')
            return std::string(from, static_cast<size_t>(p - from));
    return "";
}

// One record: for text, the line is read here so that its columns (and
// its POS) can be checked before htslib parses (and cuts) it. bcf_read's
// codes: 0, -1 at the end, below -1 for an error.
int next_record(VcfSource& s, long& columns, std::string& bad_pos)
{
    if (!s.text)
        return bcf_read(s.fp.get(), s.hdr.get(), s.rec.get());
    const int got = hts_getline(s.fp.get(), '\n', &s.fp->line);
    if (got < 0)
        return got == -1 ? -1 : -2;
    columns = text_columns(s.fp->line);
    bad_pos = odd_position(s.fp->line);
    return vcf_parse(&s.fp->line, s.hdr.get(), s.rec.get()) == 0 ? 0 : -2;
}

// bcf_get_genotypes' buffer: grown by htslib, freed here on every way out.
struct GtBuffer {
    int32_t* values = nullptr;
    int capacity = 0;
    GtBuffer() = default;
    GtBuffer(const GtBuffer&) = delete;
    GtBuffer& operator=(const GtBuffer&) = delete;
    ~GtBuffer() { std::free(values); }
};

// The general path's calls: per kept sample, a1 an allele index or a mark
// below 0, and a2 the second allele or haploid_mark (its allele in a1).
constexpr int32_t missing_mark = -1, non_diploid_mark = -2, haploid_mark = -3;
struct GtCalls {
    GtBuffer gt;
    std::vector<int32_t> a1, a2;
};

enum class GtRead { calls, no_gt_field, bad_field, bad_allele };

// Each kept sample's call at rec from its GT field, any ploidy. bad_allele
// leaves what was wrong in detail.
GtRead read_gt_calls(VcfSource& s, const VcfInput& in, const TrioPlan& plan, bcf1_t* rec,
                     GtCalls& c, std::string& detail)
{
    const int nsamples = static_cast<int>(in.samples.size());
    const int n_allele = rec->n_allele;
    const long mark = s.read_ahead ? hts_messages_mark(s.ahead) : 0;
    const int ngt = bcf_get_genotypes(s.hdr.get(), rec, &c.gt.values, &c.gt.capacity);
    if (s.read_ahead)
        note_decoder_messages(s.ahead, mark);
    if (ngt == -3) {
        std::fill(c.a1.begin(), c.a1.end(), missing_mark);
        return GtRead::no_gt_field;
    }
    if (ngt <= 0 || ngt % nsamples != 0)
        return GtRead::bad_field;
    const int ploidy = ngt / nsamples;
    for (size_t k = 0; k < plan.columns.size(); ++k) {
        const int32_t* g =
            c.gt.values + static_cast<size_t>(plan.columns[k]) * static_cast<size_t>(ploidy);
        int present = 0;
        bool missing = false;
        for (int j = 0; j < ploidy && g[j] != bcf_int32_vector_end; ++j) {
            ++present;
            if (bcf_gt_is_missing(g[j]) || g[j] == bcf_int32_missing) {
                missing = true;
                continue;
            }
            const int a = bcf_gt_allele(g[j]);
            if (a < 0 || a >= n_allele) {
                detail = ": sample " + in.samples[static_cast<size_t>(plan.columns[k])] +
                         " has allele " + std::to_string(a) + ", the record has " +
                         std::to_string(n_allele) + " alleles";
                return GtRead::bad_allele;
            }
        }
        if (missing || present == 0) {
            c.a1[k] = missing_mark;
        } else if (present == 1) {
            c.a1[k] = bcf_gt_allele(g[0]);
            c.a2[k] = haploid_mark;
        } else if (present != 2) {
            c.a1[k] = non_diploid_mark;
        } else {
            c.a1[k] = bcf_gt_allele(g[0]);
            c.a2[k] = bcf_gt_allele(g[1]);
        }
    }
    return GtRead::calls;
}

// What is done with each variant's codes as read, before add_variant.
using BeforeAdding = std::function<bool(const VariantDesc&, const uint8_t*)>;

// One variant per ALT of rec from the calls (a record of several ALTs is
// split), codes the scratch of one; before (when set) sees each first.
bool add_alt_variants(StudyVariants& v, VcfInput& in, const bcf1_t* rec, VariantDesc& d,
                      const GtCalls& c, std::vector<uint8_t>& codes, const BeforeAdding& before,
                      Error& err)
{
    const int n_allele = rec->n_allele;
    if (n_allele > 2) {
        ++in.records_split;
        in.split_variants += n_allele - 1;
    }
    for (int alt = 1; alt < n_allele; ++alt) {
        long non_diploid = 0;
        for (size_t k = 0; k < codes.size(); ++k) {
            if (c.a1[k] < 0) {
                codes[k] = code_missing;
                non_diploid += c.a1[k] == non_diploid_mark;
            } else if (c.a2[k] == haploid_mark) {
                codes[k] = static_cast<uint8_t>(code_haploid + (c.a1[k] == alt));
            } else {
                codes[k] = static_cast<uint8_t>((c.a1[k] == alt) + (c.a2[k] == alt));
            }
        }
        d.alt = rec->d.allele[alt];
        d.alt_index = alt;
        // Counted with the missing calls by add_variant; kept apart here.
        v.counts.calls_non_diploid += non_diploid;
        v.counts.calls_missing -= non_diploid;
        if ((before && !before(d, codes.data())) || !add_variant(v, d, codes.data(), err))
            return false;
    }
    return true;
}

// With decoding threads: what they made of each slot's record, and each
// one's own scratch. A record they leave (not biallelic, not the usual GT
// layout, on X outside the PARs, or before an error) is decoded by the
// reader itself.
struct DecodedRecord {
    bool ready = false;  // codes, shape and trios hold the variant
    bool out_of_memory = false;
    bool dense = false;  // codes other than those in nonzero may not be 0
    std::vector<uint8_t> codes;
    std::vector<uint32_t> nonzero;
    VariantShape shape;
    VariantTrios trios;
};

struct RecordDecoding {
    const StudyVariants& v;
    const VcfInput& in;
    const bcf_hdr_t* hdr;
    int gt_id;
    const std::vector<int32_t>& kept_of;
    std::vector<DecodedRecord> decoded;  // per slot of the read-ahead ring
    std::vector<TrioFinder> finders;     // per decoder

    RecordDecoding(const StudyVariants& variants, const VcfInput& input, const bcf_hdr_t* header,
                   int gt, const std::vector<int32_t>& kept_of_column, bool on, size_t kept)
        : v(variants), in(input), hdr(header), gt_id(gt), kept_of(kept_of_column),
          decoded(on ? BcfReadAhead::ring : 0),
          finders(on ? static_cast<size_t>(in.decoders) : 0)
    {
        for (DecodedRecord& d : decoded)
            d.codes.resize(kept);
    }

    // On decoder worker's thread: slot's record r, when the fast path takes it.
    void decode(int worker, unsigned slot, const ReadAheadRecord& r)
    {
        DecodedRecord& o = decoded[slot];
        o.ready = false;
        // The codes back to 0: the few the last record set, or all.
        if (o.dense)
            std::fill(o.codes.begin(), o.codes.end(), uint8_t{0});
        else
            for (uint32_t k : o.nonzero)
                o.codes[k] = 0;
        o.nonzero.clear();
        o.dense = v.mode != CountMode::alt;  // --count minor may flip every code
        const bcf1_t* q = r.rec;
        if (r.read_rc != 0 || !r.unpacked || r.unpack_rc != 0 || q->n_allele != 2 ||
            in.general_path_only)
            return;
        const ChromKind kind = chrom_kind(bcf_hdr_id2name(hdr, q->rid), q->pos + 1, v.build);
        // X's sex evidence goes in order; on Y every female call changes.
        if (kind == ChromKind::x || kind == ChromKind::y)
            return;
        try {
            if (!fast_codes(gt_field(q, gt_id), kept_of, in.samples.size(), o.codes.data(),
                            o.nonzero))
                return;
            shape_variant(v, kind, o.codes.data(), o.shape, finders[static_cast<size_t>(worker)],
                          o.trios, &o.nonzero);
            o.ready = true;
        } catch (const std::bad_alloc&) {
            o.out_of_memory = true;
        }
    }
};

} // namespace

bool open_vcf(const std::string& path, int threads, VcfInput& in, Error& err)
{
    in.path = path;
    in.src = new VcfSource;
    VcfSource& s = *in.src;
    hts_set_log_level(HTS_LOG_WARNING);
    capture_hts_messages(s.messages);
    errno = 0;
    s.fp.reset(hts_open(path.c_str(), "r"));
    if (!s.fp.get()) {
        set_error(err, path, 0, "cannot open: %s", std::strerror(errno ? errno : EINVAL));
        return false;
    }
    const htsFormat* f = hts_get_format(s.fp.get());
    if (f->format != vcf && f->format != bcf) {
        const std::unique_ptr<char, CFree> what(hts_format_description(f));
        set_error(err, path, 0, "not a VCF or BCF file (%s)%s", what ? what.get() : "unknown",
                  hts_said(s).c_str());
        return false;
    }
    s.text = f->format == vcf;
    in.format = !s.text ? "BCF" : f->compression == bgzf ? "bgzipped VCF" : "VCF";
    if (f->compression == bgzf) {
        // A BGZF file cut at a block boundary reads as complete otherwise.
        const int eof = bgzf_check_EOF(s.fp->fp.bgzf);
        if (eof == 0) {
            set_error(err, path, 0,
                      "truncated: the BGZF end-of-file block is missing (the file was cut short)");
            return false;
        }
    }
    // One of the threads reads BCF records ahead; the rest decompress and
    // decode.
    s.read_ahead = !s.text && threads > 0;
    in.decoders = s.read_ahead ? decoding_threads(threads) : 0;
    const int pool = s.read_ahead ? threads - 1 - in.decoders : threads;
    // Under a memory limit htslib's pool can start with workers that never
    // get their memory, and then waits for them for ever: every reading
    // thread (the pool's, its dispatcher, the read-ahead and the decoders)
    // must have room for its stack and buffers before any is started.
    // (htslib starts a pool only for compressed input.)
    const bool pooled = pool > 0 && f->compression != no_compression;
    const int starting = (pooled ? pool + 1 : 0) + (s.read_ahead ? 1 + in.decoders : 0);
    const size_t room = thread_room(starting, reading_thread_work) + reading_reserve;
    if (starting > 0 && !address_room(room)) {
        set_error(err, path, 0,
                  "out of memory: no room for %d reading threads (%zu MB of address space); "
                  "give fewer --threads or more memory",
                  starting, room >> 20);
        return false;
    }
    if (pool > 0 && hts_set_threads(s.fp.get(), pool) != 0) {
        const std::string said = hts_said(s);
        set_error(err, path, 0, "%scannot start %d decoding threads%s",
                  said.find("allocate memory") != std::string::npos ? "out of memory: " : "",
                  pool, said.c_str());
        return false;
    }
    s.hdr.reset(bcf_hdr_read(s.fp.get()));
    if (!s.hdr.get()) {
        set_error(err, path, 0, "cannot read the header%s", hts_said(s).c_str());
        return false;
    }
    const int n = bcf_hdr_nsamples(s.hdr.get());
    if (n == 0) {
        set_error(err, path, 0, "no sample columns");
        return false;
    }
    for (int i = 0; i < n; ++i)
        in.samples.emplace_back(s.hdr->samples[i]);
    s.rec.reset(bcf_init());
    if (!s.rec.get())
        throw std::bad_alloc();
    // Reading starts now, beside the rest of the set-up.
    if (s.read_ahead)
        start_read_ahead(s.ahead, s.fp.get(), s.hdr.get(), s.messages, n);
    return true;
}

bool read_vcf(VcfInput& in, StudyVariants& v, Error& err)
{
    VcfSource& s = *in.src;
    const TrioPlan& plan = *v.plan;
    const size_t kept = plan.columns.size();
    const int nsamples = static_cast<int>(in.samples.size());
    GtCalls calls;
    calls.a1.resize(kept);
    calls.a2.resize(kept);
    std::vector<uint8_t> codes(kept);
    std::vector<uint32_t> nonzero;
    std::string chrom;
    bcf1_t* rec = s.rec.get();
    const int gt_id = bcf_hdr_id2int(s.hdr.get(), BCF_DT_ID, "GT");
    const std::vector<int32_t> kept_of = kept_of_columns(plan, static_cast<size_t>(nsamples));
    const bool decoding = s.read_ahead && in.decoders > 0;
    RecordDecoding decoding_work{v, in, s.hdr.get(), gt_id, kept_of, decoding, kept};
    std::vector<DecodedRecord>& decoded = decoding_work.decoded;
    // Stopped here on every way out: the rest of the run needs no reader.
    // Set up before the decoders start, so that decoders started before one
    // that could not be (no memory for its stack) are joined before the
    // scratch they use goes.
    struct StopReading {
        VcfSource& s;
        ~StopReading()
        {
            if (s.read_ahead)
                stop_read_ahead(s.ahead);
        }
    } stop_reading{s};
    if (decoding)
        start_decoders(s.ahead, in.decoders,
                       [&decoding_work](int worker, unsigned slot,
                                                const ReadAheadRecord& r) {
                           decoding_work.decode(worker, slot, r);
                       });
    // What htslib last said as of this point of the serial reading.
    auto said = [&](bool after_decoding) {
        if (!s.read_ahead)
            return hts_said(s);
        const std::string m = read_ahead_message(s.ahead, after_decoding);
        return m.empty() ? std::string() : " (htslib: " + m + ")";
    };

    auto place = [&]() {
        std::string p = in.path;
        p += s.text ? " line " + std::to_string(s.fp->lineno)
                    : " record " + std::to_string(in.records);
        if (!chrom.empty())
        {
            p += " (";
            p += chrom;
            if (rec->pos >= 0) {
                p += ':';
                p += std::to_string(rec->pos + 1);
            }
            p += ')';
        }
        return p;
    };
    auto fail = [&](const char* what, const std::string& detail) {
        set_error(err, place(), 0, "%s%s", what, detail.c_str());
        return false;
    };

    // The de novo candidates of a variant (codes as read, or flipped by
    // --count minor), with their evidence.
    DenovoTagValues tag_values;
    DenovoReadValues read_values;
    if (in.denovo && !in.denovo->tag.empty() &&
        !check_denovo_tag(s.hdr.get(), in.denovo->tag, in.path, err))
        return false;
    if (in.denovo && in.denovo->tag.empty() && in.denovo->list_path.empty() &&
        !check_denovo_reads(s.hdr.get(), in.denovo->rule, in.path, in.denovo->reads, err))
        return false;
    auto note_denovo = [&](const VariantDesc& d, const uint8_t* c, bool flipped,
                           const std::vector<uint32_t>* nz) {
        DenovoRecord& r = *in.denovo;
        const ChromKind kind = chrom_kind(chrom, d.pos, v.build);
        if (!r.list_path.empty())
            return note_listed_calls(r, kind, chrom, d.pos, d.ref, d.alt, c, flipped, err);
        find_denovo(r, kind, c, flipped, nz);
        if (r.found.empty())
            return true;
        std::string detail;
        if (!r.tag.empty() && !read_denovo_tag(s.hdr.get(), rec, r.tag, nsamples, tag_values,
                                               detail))
            return fail("a de novo posterior that cannot be read", detail);
        if (r.reads.ad &&
            !read_denovo_reads(s.hdr.get(), rec, r.reads, nsamples, read_values, detail))
            return fail("de novo evidence that cannot be read", detail);
        for (int32_t t : r.found) {
            std::string evidence = "hard_call";
            if (r.reads.ad) {
                if (!judge_trio_reads(r, t, kind, plan, read_values, d.alt_index, evidence))
                    continue;
            } else if (!r.tag.empty()) {
                const int32_t child = r.trios[static_cast<size_t>(t)].child;
                switch (judge_denovo_value(tag_values, plan.columns[static_cast<size_t>(child)],
                                           r.tag, r.min_p, evidence)) {
                case DenovoValue::below:
                    ++r.below;
                    continue;
                case DenovoValue::missing:
                    ++r.no_value;
                    continue;
                case DenovoValue::not_probability:
                    return fail("a de novo posterior that is not a probability from 0 to 1",
                                ": " + r.offspring[static_cast<size_t>(t)] + " has " + evidence +
                                    " (bcftools +trio-dnm2 --dnm-tag " + r.tag +
                                    ":prob writes probabilities)");
                case DenovoValue::kept:
                    break;
                }
            }
            if (!keep_denovo(r, t, chrom, d.pos, d.ref, d.alt, evidence, err))
                return false;
        }
        return true;
    };
    BeforeAdding before;
    if (in.denovo)
        before = [&](const VariantDesc& d, const uint8_t* c) {
            return note_denovo(d, c, false, nullptr);
        };

    for (;;) {
        chrom.clear();
        long text_cols = 0;
        std::string bad_pos;
        int rc, unpack_rc = 0;
        bool unpacked = false;
        DecodedRecord* dec = nullptr;
        if (s.read_ahead) {
            ReadAheadRecord& r = next_read_ahead(s.ahead);
            if (decoding)
                dec = &decoded[(s.ahead.taken - 1) % BcfReadAhead::ring];
            rec = r.rec;
            rc = r.read_rc;
            unpack_rc = r.unpack_rc;
            unpacked = r.unpacked;
        } else {
            rc = next_record(s, text_cols, bad_pos);
        }
        if (rc == -1)
            break;
        ++in.records;
        if (rc < -1)
            return fail("cannot read the record", said(false));
        if (const char* damage = record_damage(rec->errcode))
            return fail(damage, said(false));
        chrom = bcf_hdr_id2name(s.hdr.get(), rec->rid);
        if (rec->pos < 0)
            return fail("the position is not a number from 1 up", "");
        if (!bad_pos.empty()) {
            rec->pos = -1;  // the place shows no position
            std::string what = shown(bad_pos);
            what.insert(0, 1, '\'');
            what += '\'';
            return fail("the position is not a number from 1 up: ", what);
        }
        const long cols = s.text ? text_cols - 9 : rec->n_sample;
        if (cols != nsamples) {
            const std::string d = ": " + std::to_string(cols < 0 ? 0 : cols) +
                                  " sample columns, the header names " +
                                  std::to_string(nsamples);
            return fail("wrong number of sample columns", d);
        }
        if (!start_record(v, chrom, rec->pos + 1, place, err))
            return false;
        if (!unpacked)
            unpack_rc = bcf_unpack(rec, BCF_UN_ALL);
        if (unpack_rc != 0)
            return fail("cannot unpack the record", said(false));
        const int n_allele = rec->n_allele;
        if (n_allele < 2) {
            ++in.records_no_alt;
            continue;
        }
        const bool pass = rec->d.n_flt == 0 || bcf_has_filter(s.hdr.get(), rec, const_cast<char*>("PASS")) == 1;
        const char* id = rec->d.id;
        VariantDesc d;
        d.chrom = &chrom;
        d.pos = rec->pos + 1;
        d.id = id;
        d.ref = rec->d.allele[0];
        d.pass = pass;
        d.n_alt = n_allele - 1;
        if (dec && dec->out_of_memory)
            throw std::bad_alloc();
        if (dec && dec->ready) {
            d.alt = rec->d.allele[1];
            if (in.denovo &&
                !note_denovo(d, dec->codes.data(), dec->shape.count_ref, &dec->nonzero))
                return false;
            if (!record_variant(v, d, dec->shape, dec->codes.data(), dec->trios, err))
                return false;
            continue;
        }
        if (n_allele == 2 && !in.general_path_only &&
            (std::fill(codes.begin(), codes.end(), uint8_t{0}),
             fast_codes(gt_field(rec, gt_id), kept_of, static_cast<size_t>(nsamples),
                        codes.data(), nonzero))) {
            d.alt = rec->d.allele[1];
            if (in.denovo && !note_denovo(d, codes.data(), false, &nonzero))
                return false;
            if (!add_variant(v, d, codes.data(), err, &nonzero))
                return false;
            continue;
        }
        // The general path: any ALT count and ploidy.
        std::string detail;
        switch (read_gt_calls(s, in, plan, rec, calls, detail)) {
        case GtRead::no_gt_field:
            ++in.records_no_gt;
            break;
        case GtRead::bad_field:
            return fail("cannot read the GT field", said(true));
        case GtRead::bad_allele:
            return fail("a genotype that is not an allele index", detail);
        case GtRead::calls:
            break;
        }
        if (!add_alt_variants(v, in, rec, d, calls, codes, before, err))
            return false;
    }
    return true;
}

void close_vcf(VcfInput& in)
{
    delete in.src;
    in.src = nullptr;
}
