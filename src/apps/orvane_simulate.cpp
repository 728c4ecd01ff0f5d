// Seeded simulator of parent-offspring trio data: writes a trio genotype
// file, a variant pass file, a region file and a weight file that the
// program reads. Used for the shipped example, the tests and the benchmark
// inputs, so it is exact (its own generator and integer-only formatting give
// the same bytes for a seed on every machine) and fast (codes go straight
// into preformatted line buffers, written in large blocks).
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/diag/diag.h"
#include "base/io/output_file.h"
#include "base/text/fields.h"
#include "base/threads/cpu_count.h"
#include "base/threads/task_threads.h"
#include "base/version/version.h"
#include "core/qc/mendel.h"
#include "core/qc/trio_state.h"
#include "store/store_parts.h"
#include "store/store_writer.h"
#include "store/study_manifest.h"

namespace {

constexpr int exit_failure = 2;
constexpr const char* prog = "orvane_simulate";

// The program counts trio lines in a 32-bit integer.
constexpr uint64_t max_trios = 715827882;  // INT32_MAX / 3
// Keeps one genotype line (2 bytes per code) and the region arithmetic small.
constexpr uint64_t max_variants = 100000000;
// Chance of a Mendelian error per trio at an error-prone variant.
constexpr double bad_variant_error_rate = 0.1;
// Chance that a region's end reaches into the next region.
constexpr double overlap_rate = 0.1;
// Variants on X sit from just past PAR1 (GRCh38: 2781479) at steps of at
// most 20, so this many stay below PAR2 (GRCh38: 155701383) in both builds.
constexpr uint64_t max_x_variants = 7000000;
constexpr uint64_t x_first_position = 2800000;
constexpr uint32_t x_chrom = 23;  // "chrX" in the study files

// Prints "orvane_simulate: error: WHAT: TEXT" as one line on stderr.
__attribute__((format(printf, 2, 3))) void print_error(const std::string& what,
                                                       const char* fmt, ...)
{
    char text[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    std::fprintf(stderr, "%s: error: %s: %s\n", prog, what.c_str(), text);
}

// ---------------------------------------------------------------- generator

// xoshiro256**, seeded through splitmix64.
struct Rng {
    uint64_t s[4];
};

uint64_t splitmix64(uint64_t& x)
{
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Independent streams per part of the data set, so that for example the
// number of regions does not change the genotypes.
enum Stream : uint64_t {
    variant_stream = 1,
    region_stream = 2,
    trio_stream = 3,
    study_stream = 4,     // positions and alleles of the study files
    unrelated_stream = 5, // genotypes of the unrelated samples
    store_stream = 6,     // --store: the sparse draws, one generator per block
    denovo_stream = 7,    // --denovo-rate: planted de novo mutations and look-alike errors
    reads_stream = 8      // --denovo-rate: the read counts of study.vcf
};

Rng make_rng(uint64_t seed, Stream stream)
{
    uint64_t x = seed ^ (static_cast<uint64_t>(stream) * 0xD1B54A32D192ED03ull);
    Rng r;
    for (uint64_t& w : r.s)
        w = splitmix64(x);
    return r;
}

inline uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

inline uint64_t next_u64(Rng& r)
{
    uint64_t* s = r.s;
    const uint64_t result = rotl(s[1] * 5, 7) * 9;
    const uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = rotl(s[3], 45);
    return result;
}

// Uniform in [0, 1), exact multiples of 2^-53.
double next_unit(Rng& r) { return static_cast<double>(next_u64(r) >> 11) * 0x1p-53; }

// Uniform integer in [0, bound); precondition: 0 < bound <= 2^32.
uint64_t next_below(Rng& r, uint64_t bound) { return ((next_u64(r) >> 32) * bound) >> 32; }

// A probability in [0, 1] as a threshold on 32 random bits: an event
// happens when the bits are below it.
uint64_t threshold32(double p) { return static_cast<uint64_t>(p * 4294967296.0); }

inline uint64_t low32(uint64_t r) { return r & 0xFFFFFFFFull; }
inline uint64_t high32(uint64_t r) { return r >> 32; }

// The natural logarithm and exponential from additions, multiplications
// and divisions alone, which round the same on every machine (a library's
// log and pow may differ in the last place, and a frequency's threshold
// with it). Accurate to a few units in the last place; x > 0 for ln.
double exact_ln(double x)
{
    int e = 0;
    double m = std::frexp(x, &e);  // x = m 2^e, m in [0.5, 1): exact
    if (m < 0.70710678118654752) {
        m *= 2.0;
        --e;
    }
    // ln m = 2 atanh(z), z = (m - 1) / (m + 1), |z| < 0.172.
    const double z = (m - 1.0) / (m + 1.0);
    const double z2 = z * z;
    double term = z, sum = 0.0;
    for (int k = 1; k < 40; k += 2) {
        sum += term / k;
        term *= z2;
    }
    return 2.0 * sum + e * 0.69314718055994531;
}

double exact_exp(double x)
{
    // x = k ln 2 + r with |r| <= ln 2 / 2, then e^r by its series and 2^k exactly.
    const double k = std::nearbyint(x / 0.69314718055994531);
    const double r = x - k * 0.69314718055994531;
    double term = 1.0, sum = 1.0;
    for (int n = 1; n < 25; ++n) {
        term *= r / n;
        sum += term;
    }
    return std::ldexp(sum, static_cast<int>(k));
}

// ------------------------------------------------------------------ options

// How the frequencies of the rare variants are spread.
enum class Spectrum {
    skewed,  // maf_max * (0.02 + 0.98 u^2): the long-standing default
    neutral  // density 1/p from one parental copy, 1/(4 trios), to maf_max
};

struct Options {
    uint64_t trios = 100;
    uint64_t variants = 400;
    uint64_t regions = 30;
    uint64_t seed = 1;
    double maf_max = 0.02;
    double common_rate = 0.03;
    double error_rate = 0.001;
    double bad_rate = 0.01;
    double missing_rate = 0.001;
    double fail_rate = 0.05;
    double zero_weight_rate = 0.02;
    uint64_t signal_regions = 2;
    double bias = 0.4;
    // Planted signals of chosen strength (--signal-bias): region j of the
    // first ones has bias signal_bias[j], in place of --signal-regions and
    // --bias; empty: those two as they are.
    std::vector<double> signal_bias;
    Spectrum spectrum = Spectrum::skewed;
    uint64_t x_variants = 0;
    bool vcf = false;
    bool store = false;  // trios.orv from sparse draws in place of pedigree.txt
    bool text = false;   // with store: pedigree.txt of the same draws as well
    uint64_t threads = 1;
    uint64_t unrelated = 0;
    // De novo mutations (--denovo-rate given): planted in the offspring,
    // look-alike genotyping errors, read counts in study.vcf, the truth
    // and the mutation rates.
    bool denovo = false;
    double denovo_rate = 0.0;        // per offspring and variant
    double denovo_error_rate = 0.0;  // per offspring and variant
    uint64_t denovo_genes = 0;       // regions with an enriched rate
    double denovo_ratio = 10.0;      // their rate over denovo_rate
    // The phenotype written for the offspring: the trait itself, 1 for
    // every offspring (affected-only), or 1 above 0 and 0 otherwise (case and
    // control offspring). The trait drives the over-transmission in all three.
    enum class Design { quantitative, affected, case_control } design = Design::quantitative;
    std::string outdir;
};

void print_usage(const Options& d)
{
    std::printf(
        "Usage: %s [options] OUTDIR\n"
        "\n"
        "Writes a simulated trio data set into OUTDIR (created if missing):\n"
        "pedigree.txt, pass.txt, regions.txt and weights.txt. The same options and\n"
        "seed give the same bytes on every machine.\n"
        "\n"
        "Parents are drawn under Hardy-Weinberg equilibrium, offspring by Mendelian\n"
        "transmission; the offspring trait is about standard normal (3 decimals),\n"
        "the parents' phenotype column is -9.\n"
        "\n"
        "Options (default in brackets):\n"
        "  --trios N             parent-offspring trios [%llu]\n"
        "  --variants N          variants [%llu]\n"
        "  --regions N           regions: blocks of varying size covering the variants\n"
        "                        in order, a few reaching into the next; N <= variants [%llu]\n"
        "  --seed S              seed, 0 to 2^64-1 [%llu]\n"
        "  --maf-max F           largest allele frequency of a rare variant [%g]\n"
        "  --spectrum S          frequencies of the rare variants [skewed]: skewed,\n"
        "                        maf-max * (0.02 + 0.98 u^2) for u uniform; or neutral,\n"
        "                        density proportional to 1/p from 1/(4 * trios), one\n"
        "                        parental copy, to maf-max\n"
        "  --common-rate F       fraction of common variants, frequency 0.05 to 0.5 [%g]\n"
        "  --error-rate F        chance of a Mendelian error per trio and variant [%g]\n"
        "  --bad-rate F          fraction of variants with errors in 10%% of trios [%g]\n"
        "  --missing-rate F      chance of a missing code (9) per trio and variant [%g]\n"
        "  --fail-rate F         fraction of variants failing the pass file (0) [%g]\n"
        "  --zero-weight-rate F  fraction of variants with weight 0 [%g]\n"
        "  --signal-regions K    the first K regions (all if fewer) carry\n"
        "                        over-transmission [%llu]\n"
        "  --bias F              in those regions a heterozygous parent transmits the\n"
        "                        counted allele to an offspring whose trait is above 0\n"
        "                        with chance 0.5 + F, F from 0 to 0.5 [%g]\n"
        "  --signal-bias F,...   in place of the two above: the first regions carry\n"
        "                        over-transmission, the j-th with the j-th bias F\n"
        "                        (at most 255 values, each from 0 to 0.5)\n"
        "  --design D            offspring phenotype: quantitative (the trait),\n"
        "                        affected (1 for every offspring) or case-control\n"
        "                        (1 when the trait is above 0, else 0) [quantitative];\n"
        "                        study.ped gives a binary one as 2 and 1\n"
        "  --x-variants N        the last N variants lie on X outside the pseudo-\n"
        "                        autosomal regions: a father's and a son's code is one\n"
        "                        allele (0 or 1, haploid calls in study.vcf), a son has\n"
        "                        his mother's allele, a daughter her father's and one of\n"
        "                        her mother's; regions end at the boundary [%llu]\n"
        "  --vcf                 also write the same data as a study would hold it:\n"
        "                        study.vcf (samples FAMt_1, FAMt_2 parents, FAMt_3\n"
        "                        offspring; failing variants FILTER LowQual; missing\n"
        "                        codes ./.), study.ped, genes.bed (one BED4 line per\n"
        "                        region) and mask.txt (the variants of weight above 0)\n"
        "  --unrelated N         with --vcf: N more samples UNRk, not in any trio [0]\n"
        "  --store               write the genotypes as a study store, trios.orv, in\n"
        "                        place of pedigree.txt, drawn sparsely (per variant the\n"
        "                        carrier parents, the Mendelian errors and the missing\n"
        "                        codes by their rates; common variants trio by trio), so\n"
        "                        a cohort of any size needs no text. Seeded and the same\n"
        "                        on every machine and thread count, but other draws than\n"
        "                        pedigree.txt's: the same options give another data set.\n"
        "                        Not with --vcf or --x-variants\n"
        "  --text                with --store: also pedigree.txt of the same draws\n"
        "  --threads N           with --store: threads drawing the blocks, 0 for one per\n"
        "                        CPU this process may run on [1]\n"
        "  --denovo-rate R       with --vcf: plant de novo mutations, each offspring\n"
        "                        and passing variant of weight above 0 where both\n"
        "                        parents are REF (autosomes) with chance R, 0 to 1; also\n"
        "                        write FORMAT AD:DP:GQ:PL in study.vcf, the planted calls\n"
        "                        in denovo_truth.tsv and the background rates per gene\n"
        "                        (--denovo-genes not raised) in mutation_rates.tsv [off]\n"
        "  --denovo-error-rate E with --denovo-rate: genotyping errors that look like de\n"
        "                        novo calls, chance E per offspring and variant: half\n"
        "                        an offspring REF called 0/1 with few alt reads, half a\n"
        "                        parent's transmitted 0/1 (the next one on) called 0/0\n"
        "                        though some of its reads are alt [0]\n"
        "  --denovo-genes N      with --denovo-rate: the N regions after the\n"
        "                        --signal-regions ones have --denovo-ratio times the\n"
        "                        rate [0]\n"
        "  --denovo-ratio X      their rate over R, 0 to 1000, R * X at most 1 [%g]\n"
        "  --help                show this text\n"
        "  --version             show the version\n",
        prog, static_cast<unsigned long long>(d.trios),
        static_cast<unsigned long long>(d.variants), static_cast<unsigned long long>(d.regions),
        static_cast<unsigned long long>(d.seed), d.maf_max, d.common_rate, d.error_rate,
        d.bad_rate, d.missing_rate, d.fail_rate, d.zero_weight_rate,
        static_cast<unsigned long long>(d.signal_regions), d.bias,
        static_cast<unsigned long long>(d.x_variants), d.denovo_ratio);
}

// Whole decimal number, digits only, at most max.
bool parse_count(const char* s, uint64_t max, uint64_t& out)
{
    if (*s < '0' || *s > '9')
        return false;
    uint64_t v = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        const uint64_t d = static_cast<uint64_t>(*s - '0');
        if (v > (UINT64_MAX - d) / 10)
            return false;
        v = v * 10 + d;
    }
    if (*s != '\0' || v > max)
        return false;
    out = v;
    return true;
}

// Decimal number in [lo, hi]; lo itself excluded when open_lo.
bool parse_fraction(const char* s, double lo, double hi, bool open_lo, double& out)
{
    // Plain decimal notation only: no leading blanks, no "inf" or "nan".
    if (std::strchr("0123456789.+-", *s) == nullptr || *s == '\0')
        return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(s, &end);
    if (*end != '\0' || errno != 0 || !(v >= lo && v <= hi) || (open_lo && v == lo))
        return false;
    out = v;
    return true;
}

struct CountOption {
    const char* name;
    uint64_t Options::*field;
    uint64_t max;
};

struct FractionOption {
    const char* name;
    double Options::*field;
    double lo, hi;
    bool open_lo;
    const char* range;
};

const CountOption count_options[] = {
    {"--trios", &Options::trios, max_trios},
    {"--variants", &Options::variants, max_variants},
    {"--regions", &Options::regions, max_variants},
    {"--seed", &Options::seed, UINT64_MAX},
    {"--signal-regions", &Options::signal_regions, max_variants},
    {"--unrelated", &Options::unrelated, max_trios},
    {"--x-variants", &Options::x_variants, max_x_variants},
    {"--threads", &Options::threads, 1024},
    {"--denovo-genes", &Options::denovo_genes, max_variants},
};

const FractionOption fraction_options[] = {
    {"--maf-max", &Options::maf_max, 0.0, 0.5, true, "above 0 and at most 0.5"},
    {"--common-rate", &Options::common_rate, 0.0, 1.0, false, "from 0 to 1"},
    {"--error-rate", &Options::error_rate, 0.0, 1.0, false, "from 0 to 1"},
    {"--bad-rate", &Options::bad_rate, 0.0, 1.0, false, "from 0 to 1"},
    {"--missing-rate", &Options::missing_rate, 0.0, 1.0, false, "from 0 to 1"},
    {"--fail-rate", &Options::fail_rate, 0.0, 1.0, false, "from 0 to 1"},
    {"--zero-weight-rate", &Options::zero_weight_rate, 0.0, 1.0, false, "from 0 to 1"},
    {"--bias", &Options::bias, 0.0, 0.5, false, "from 0 to 0.5"},
    {"--denovo-rate", &Options::denovo_rate, 0.0, 1.0, false, "from 0 to 1"},
    {"--denovo-error-rate", &Options::denovo_error_rate, 0.0, 1.0, false, "from 0 to 1"},
    {"--denovo-ratio", &Options::denovo_ratio, 0.0, 1000.0, false, "from 0 to 1000"},
};

// Sets one option from its value; false (message printed) when the value
// does not fit.
bool set_option(Options& o, const std::string& name, const char* value, bool& known)
{
    known = true;
    for (const CountOption& c : count_options) {
        if (name != c.name)
            continue;
        if (parse_count(value, c.max, o.*c.field))
            return true;
        print_error(name, "'%s' is not a whole number from 0 to %llu", value,
                    static_cast<unsigned long long>(c.max));
        return false;
    }
    for (const FractionOption& f : fraction_options) {
        if (name != f.name)
            continue;
        if (parse_fraction(value, f.lo, f.hi, f.open_lo, o.*f.field))
            return true;
        print_error(name, "'%s' is not a number %s", value, f.range);
        return false;
    }
    known = false;
    return false;
}

// --signal-bias: comma-separated biases, each as --bias takes it.
bool parse_signal_bias(const std::string& value, std::vector<double>& out)
{
    out.clear();
    size_t from = 0;
    while (true) {
        const size_t comma = value.find(',', from);
        const std::string item = value.substr(from, comma - from);
        double f = 0;
        if (!parse_fraction(item.c_str(), 0.0, 0.5, false, f) || out.size() == 255)
            return false;
        out.push_back(f);
        if (comma == std::string::npos)
            return true;
        from = comma + 1;
    }
}

enum class Parse { run, help, version, error };

Parse parse_args(int argc, char** argv, Options& o)
{
    bool have_outdir = false;
    std::vector<std::string> denovo_extras;  // --denovo-* options that need --denovo-rate
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h")
            return Parse::help;
        if (a == "--version")
            return Parse::version;
        if (a == "--vcf" || a == "--store" || a == "--text") {
            (a == "--vcf" ? o.vcf : a == "--store" ? o.store : o.text) = true;
            continue;
        }
        if (a.size() > 1 && a[0] == '-') {
            const size_t eq = a.find('=');
            const std::string name = a.substr(0, eq);
            std::string value;
            if (eq != std::string::npos) {
                value = a.substr(eq + 1);
            } else if (i + 1 < argc) {
                value = argv[++i];
            } else {
                print_error(name, "needs a value (see --help)");
                return Parse::error;
            }
            if (name == "--spectrum") {
                if (value == "skewed" || value == "neutral") {
                    o.spectrum = value == "neutral" ? Spectrum::neutral : Spectrum::skewed;
                    continue;
                }
                print_error(name, "'%s' is not skewed or neutral", value.c_str());
                return Parse::error;
            }
            if (name == "--design") {
                if (value == "quantitative")
                    o.design = Options::Design::quantitative;
                else if (value == "affected")
                    o.design = Options::Design::affected;
                else if (value == "case-control")
                    o.design = Options::Design::case_control;
                else {
                    print_error(name, "'%s' is not quantitative, affected or case-control",
                                value.c_str());
                    return Parse::error;
                }
                continue;
            }
            if (name == "--signal-bias") {
                if (parse_signal_bias(value, o.signal_bias))
                    continue;
                print_error(name, "'%s' is not a list of at most 255 numbers from 0 to 0.5",
                            value.c_str());
                return Parse::error;
            }
            bool known = false;
            if (set_option(o, name, value.c_str(), known)) {
                if (name == "--denovo-rate")
                    o.denovo = true;
                else if (name.compare(0, 9, "--denovo-") == 0)
                    denovo_extras.push_back(name);
                continue;
            }
            if (!known)
                print_error(name, "unknown option (see --help)");
            return Parse::error;
        }
        if (have_outdir) {
            print_error(a, "only one output directory may be given (see --help)");
            return Parse::error;
        }
        o.outdir = a;
        have_outdir = true;
    }
    if (!have_outdir) {
        print_error("OUTDIR", "no output directory given (see --help)");
        return Parse::error;
    }
    if (o.x_variants > o.variants) {
        print_error("--x-variants", "%llu variants on X, but only %llu variants",
                    static_cast<unsigned long long>(o.x_variants),
                    static_cast<unsigned long long>(o.variants));
        return Parse::error;
    }
    if (o.store && (o.vcf || o.x_variants > 0)) {
        print_error("--store", "not with %s", o.vcf ? "--vcf" : "--x-variants");
        return Parse::error;
    }
    if (o.text && !o.store) {
        print_error("--text", "only with --store");
        return Parse::error;
    }
    if (!o.denovo && !denovo_extras.empty()) {
        print_error(denovo_extras[0], "only with --denovo-rate");
        return Parse::error;
    }
    if (o.denovo && !o.vcf) {
        print_error("--denovo-rate", "only with --vcf (the reads and calls are study.vcf's)");
        return Parse::error;
    }
    if (o.denovo && o.denovo_genes > 0 && o.denovo_rate * o.denovo_ratio > 1.0) {
        print_error("--denovo-ratio", "%g times --denovo-rate %g is above 1", o.denovo_ratio,
                    o.denovo_rate);
        return Parse::error;
    }
    // 0: every CPU the process may run on, as in every program.
    if (o.threads == 0)
        o.threads = static_cast<uint64_t>(available_cpus());
    if (o.regions > o.variants) {
        print_error("--regions", "%llu regions need at least as many variants, not %llu",
                    static_cast<unsigned long long>(o.regions),
                    static_cast<unsigned long long>(o.variants));
        return Parse::error;
    }
    return Parse::run;
}

// ------------------------------------------------------------------- output

// A file written through one large buffer; every write and the close are
// checked, and the first failure is reported as "FILE: what".
struct OutFile {
    std::string path;
    int fd = -1;
    std::vector<char> buf;
    size_t used = 0;
};

constexpr size_t out_buffer_bytes = size_t{1} << 22;

bool fail_io(const OutFile& f, const char* what)
{
    print_error(f.path, "%s: %s", what, std::strerror(errno));
    return false;
}

bool open_out(OutFile& f, const std::string& path)
{
    f.path = path;
    f.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (f.fd < 0)
        return fail_io(f, "cannot create");
    f.buf.resize(out_buffer_bytes);
    f.used = 0;
    return true;
}

bool write_all(OutFile& f, const char* p, size_t len)
{
    while (len > 0) {
        const ssize_t w = ::write(f.fd, p, len);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return fail_io(f, "write failed");
        }
        p += w;
        len -= static_cast<size_t>(w);
    }
    return true;
}

bool flush_out(OutFile& f)
{
    const size_t len = f.used;
    f.used = 0;
    return write_all(f, f.buf.data(), len);
}

bool put(OutFile& f, const char* p, size_t len)
{
    if (len > f.buf.size() - f.used && !flush_out(f))
        return false;
    if (len >= f.buf.size())
        return write_all(f, p, len);
    std::memcpy(f.buf.data() + f.used, p, len);
    f.used += len;
    return true;
}

bool put(OutFile& f, const std::string& s) { return put(f, s.data(), s.size()); }

bool close_out(OutFile& f)
{
    bool ok = flush_out(f);
    if (::close(f.fd) != 0 && ok)
        ok = fail_io(f, "close failed");
    f.fd = -1;
    return ok;
}

void append_uint(std::string& s, uint64_t v)
{
    char digits[20];
    int k = 0;
    do {
        digits[k++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (k > 0)
        s += digits[--k];
}

// A value in thousandths as a decimal with three digits after the point.
void append_milli(std::string& s, int64_t milli)
{
    if (milli < 0) {
        s += '-';
        milli = -milli;
    }
    const uint64_t m = static_cast<uint64_t>(milli);
    append_uint(s, m / 1000);
    s += '.';
    s += static_cast<char>('0' + m / 100 % 10);
    s += static_cast<char>('0' + m / 10 % 10);
    s += static_cast<char>('0' + m % 10);
}

// -------------------------------------------------------------------- model

// Per variant: what the genotype loop needs (thresholds on 32 random bits)
// and what the pass and weight files say.
struct Variants {
    std::vector<uint32_t> allele;   // chance of the counted allele
    std::vector<uint64_t> error;    // chance of a Mendelian error per trio
    std::vector<uint8_t> signal;    // in a signal region
    std::vector<uint8_t> pass;
    std::vector<uint16_t> weight;   // thousandths; 0 = ineligible
    size_t first_x = 0;             // variants from here on lie on X (0-based)
    std::vector<double> denovo;     // --denovo-rate: chance per offspring; 0 = none planted
};

struct Region {
    uint64_t start, end;  // 1-based, inclusive
};

// The frequency of a rare variant from a uniform u in [0, 1).
struct RareSpectrum {
    Spectrum kind;
    double lo, hi;  // neutral: the ends of the range
    double ln_ratio; // ln(hi / lo)
};

RareSpectrum rare_spectrum(const Options& o)
{
    // With so few trios that one parental copy is above maf_max, every rare
    // variant sits at maf_max.
    const double one_copy = o.trios == 0 ? o.maf_max : 1.0 / (4.0 * static_cast<double>(o.trios));
    const double lo = one_copy < o.maf_max ? one_copy : o.maf_max;
    return {o.spectrum, lo, o.maf_max, exact_ln(o.maf_max / lo)};
}

double rare_frequency(const RareSpectrum& s, double u)
{
    // Neutral: by the inverse of the distribution function of density 1/p
    // on [lo, hi], p = lo (hi / lo)^u.
    if (s.kind == Spectrum::neutral)
        return s.lo * exact_exp(u * s.ln_ratio);
    // Skewed towards low counts, from hi / 50 to hi.
    return s.hi * (0.02 + 0.98 * (u * u));
}

// Six draws per variant whatever the outcomes, so one rate does not move
// the draws of another.
Variants make_variants(const Options& o)
{
    Rng rng = make_rng(o.seed, variant_stream);
    const RareSpectrum rare = rare_spectrum(o);
    const size_t n_variants = static_cast<size_t>(o.variants);
    Variants v;
    v.allele.resize(n_variants);
    v.error.resize(n_variants);
    v.signal.assign(n_variants, 0);
    v.pass.resize(n_variants);
    v.weight.resize(n_variants);
    v.first_x = n_variants - static_cast<size_t>(o.x_variants);
    for (size_t q = 0; q < n_variants; ++q) {
        const bool common = next_unit(rng) < o.common_rate;
        const double u = next_unit(rng);
        const double f = common ? 0.05 + 0.45 * u : rare_frequency(rare, u);
        v.allele[q] = static_cast<uint32_t>(threshold32(f));
        const bool bad = next_unit(rng) < o.bad_rate;
        v.error[q] = threshold32(bad ? bad_variant_error_rate : o.error_rate);
        v.pass[q] = next_unit(rng) >= o.fail_rate;
        const bool zero = next_unit(rng) < o.zero_weight_rate;
        const uint16_t score = static_cast<uint16_t>(1 + next_below(rng, 1000));
        v.weight[q] = zero ? 0 : score;
    }
    return v;
}

// Makes every region lie on one side of the last variant b before X: a
// block that holds both sides keeps its larger part and gives the other
// to its neighbour (the first and the last region keep their outer part);
// a reach into the next region stops at b.
void split_at_x(std::vector<Region>& regions, uint64_t n_variants, uint64_t b)
{
    const size_t count = regions.size();
    for (size_t j = 0; j < count; ++j) {
        Region& r = regions[j];
        if (r.start > b || r.end <= b)
            continue;
        const uint64_t block_end = j + 1 < count ? regions[j + 1].start - 1 : n_variants;
        if (block_end <= b) {
            r.end = b;
            continue;
        }
        const bool keep_front = j + 1 < count && (j == 0 || b - r.start + 1 >= block_end - b);
        if (keep_front) {
            r.end = b;
            regions[j + 1].start = b + 1;
        } else {
            r.start = b + 1;
            r.end = block_end;
            if (j > 0)
                regions[j - 1].end = b;
        }
    }
}

// Blocks of relative size 1 to 4 in variant order, each at least one
// variant, the last ending at the last variant; about one in ten reaches
// up to a quarter of its size into the next. Precondition: regions <= variants.
std::vector<Region> make_regions(const Options& o)
{
    Rng rng = make_rng(o.seed, region_stream);
    const uint64_t n_variants = o.variants;
    const uint64_t count = o.regions;
    std::vector<uint64_t> size(count);
    uint64_t total = 0;
    for (uint64_t& s : size) {
        s = 200 + next_below(rng, 601);
        total += s;
    }
    const uint64_t overlap = threshold32(overlap_rate);
    std::vector<Region> regions(count);
    uint64_t cum = 0;
    uint64_t prev_end = 0;
    for (uint64_t j = 0; j < count; ++j) {
        cum += size[j];
        // n_variants <= 1e8 and cum <= 800 * regions <= 800 * n_variants keep the product
        // below 2^64.
        uint64_t end = n_variants * cum / total;
        const uint64_t lo = prev_end + 1;
        const uint64_t hi = n_variants - (count - 1 - j);
        end = end < lo ? lo : end > hi ? hi : end;
        regions[j] = {lo, end};
        prev_end = end;
        const uint64_t r = next_u64(rng);
        if (low32(r) < overlap) {
            const uint64_t reach = 1 + high32(r) % (1 + (end - lo + 1) / 4);
            regions[j].end = end + reach > n_variants ? n_variants : end + reach;
        }
    }
    if (o.x_variants > 0 && o.x_variants < n_variants)
        split_at_x(regions, n_variants, n_variants - o.x_variants);
    return regions;
}

// Calls f(i) for each i in [0, n) that an event of chance p picks, in
// rising order, by geometric gaps: work in proportion to the events.
template <class F>
void pick_sparse(Rng& rng, uint64_t n, double p, F&& f)
{
    if (p <= 0.0)
        return;
    if (p >= 1.0) {
        for (uint64_t i = 0; i < n; ++i)
            f(i);
        return;
    }
    const double ln_q = exact_ln(1.0 - p);
    for (uint64_t i = 0;; ++i) {
        const double gap = exact_ln(1.0 - next_unit(rng)) / ln_q;  // u in (0, 1]
        if (!(gap < static_cast<double>(n - i)))
            return;
        i += static_cast<uint64_t>(gap);
        f(i);
        if (i + 1 >= n)
            return;
    }
}

// Flags the variants of the first k regions. Precondition: k <= regions.size().
void mark_signal(Variants& v, const std::vector<Region>& regions, uint64_t k)
{
    for (uint64_t j = 0; j < k; ++j)
        for (uint64_t q = regions[j].start; q <= regions[j].end; ++q)
            v.signal[q - 1] = 1;
}

// --signal-bias: marks the variants of region j < k with j + 1, a later
// region's mark where they overlap.
void mark_signal_bias(Variants& v, const std::vector<Region>& regions, size_t k)
{
    for (size_t j = 0; j < k && j < regions.size(); ++j)
        for (uint64_t q = regions[j].start; q <= regions[j].end; ++q)
            v.signal[q - 1] = static_cast<uint8_t>(j + 1);
}

// An offspring code that parents p1 and p2 cannot have, picked by the bits
// of r; the code itself when every code is possible (two heterozygotes).
int inconsistent_code(int p1, int p2, int x, uint64_t r)
{
    int choices[3];
    int k = 0;
    for (int c = 0; c <= 2; ++c) {
        const bool impossible = (c == 1 && p1 == p2 && p1 != 1) ||
                                (c == 0 && (p1 == 2 || p2 == 2)) ||
                                (c == 2 && (p1 == 0 || p2 == 0));
        if (impossible)
            choices[k++] = c;
    }
    return k == 0 ? x : choices[r % static_cast<uint64_t>(k)];
}

// On X: an offspring code that a father with allele f and a mother with
// code m cannot have for the offspring's sex; the code itself when there
// is none (a son of a heterozygous mother).
int inconsistent_x_code(bool son, int f, int m, int x, uint64_t r)
{
    int choices[3];
    int k = 0;
    for (int c = 0; c <= (son ? 1 : 2); ++c) {
        const int from_mother = son ? c : c - f;
        const bool impossible = from_mother < 0 || from_mother > 1 ||
                                (from_mother == 1 && m == 0) || (from_mother == 0 && m == 2);
        if (impossible)
            choices[k++] = c;
    }
    return k == 0 ? x : choices[r % static_cast<uint64_t>(k)];
}

// The three genotype lines of one trio, " c" per variant and a line end;
// only the digit positions change from trio to trio.
struct TrioLines {
    std::string line[3];  // offspring, first parent, second parent
};

TrioLines make_lines(uint64_t n_variants)
{
    TrioLines t;
    for (std::string& s : t.line) {
        s.assign(2 * n_variants + 1, ' ');
        s.back() = '\n';
    }
    return t;
}

struct TrioModel {
    uint64_t missing;  // threshold: chance of a missing code per trio and variant
    uint64_t fair;     // threshold: 0.5
    uint64_t biased;   // threshold: 0.5 + bias
    // With --signal-bias: the threshold of signal mark k at [k - 1].
    std::vector<uint64_t> biased_by_mark;
};

TrioModel make_trio_model(const Options& o)
{
    TrioModel m = {threshold32(o.missing_rate), threshold32(0.5), threshold32(0.5 + o.bias), {}};
    for (double f : o.signal_bias)
        m.biased_by_mark.push_back(threshold32(0.5 + f));
    return m;
}

// The transmission threshold of a variant with signal mark k (0: none).
inline uint64_t signal_threshold(const TrioModel& m, uint8_t k)
{
    return k == 0 ? m.fair : m.biased_by_mark.empty() ? m.biased : m.biased_by_mark[k - 1u];
}

// The allele a parent with code p transmits, given 32 random bits.
inline int transmit(int p, uint64_t bits, uint64_t thr)
{
    return p == 1 ? static_cast<int>(bits < thr) : p >> 1;
}

// Codes of one trio at every variant. Preconditions: lines from make_lines
// for v's variant count; high = offspring trait above 0. On X the first
// parent is the father, with one allele, and a son has one too.
void simulate_codes(Rng& rng, const Variants& v, const TrioModel& m, bool high, bool son,
                    TrioLines& out)
{
    char* xo = out.line[0].data() + 1;
    char* xp1 = out.line[1].data() + 1;
    char* xp2 = out.line[2].data() + 1;
    const size_t n_variants = v.allele.size();
    for (size_t q = 0; q < n_variants; ++q) {
        const uint64_t thr = v.allele[q];
        const uint64_t ra = next_u64(rng);
        const uint64_t rb = next_u64(rng);
        const bool on_x = q >= v.first_x;
        const int p1 = static_cast<int>(low32(ra) < thr) +
                       (on_x ? 0 : static_cast<int>(high32(ra) < thr));
        const int p2 = static_cast<int>(low32(rb) < thr) + static_cast<int>(high32(rb) < thr);
        int x;
        if (on_x) {
            // Only the mother can be heterozygous: her allele to both sexes.
            const uint64_t tt = high ? signal_threshold(m, v.signal[q]) : m.fair;
            const int from_mother = p2 == 1 ? transmit(p2, low32(next_u64(rng)), tt) : p2 >> 1;
            x = (son ? 0 : p1) + from_mother;
        } else if (p1 == 1 || p2 == 1) {
            const uint64_t t = next_u64(rng);
            const uint64_t tt = high ? signal_threshold(m, v.signal[q]) : m.fair;
            x = transmit(p1, low32(t), tt) + transmit(p2, high32(t), tt);
        } else {
            x = (p1 >> 1) + (p2 >> 1);
        }
        int codes[3] = {x, p1, p2};
        const uint64_t re = next_u64(rng);
        if (low32(re) < v.error[q])
            codes[0] = on_x ? inconsistent_x_code(son, p1, p2, x, next_u64(rng))
                            : inconsistent_code(p1, p2, x, next_u64(rng));
        if (high32(re) < m.missing)
            codes[next_below(rng, 3)] = 9;
        xo[2 * q] = static_cast<char>('0' + codes[0]);
        xp1[2 * q] = static_cast<char>('0' + codes[1]);
        xp2[2 * q] = static_cast<char>('0' + codes[2]);
    }
}

// Trait in thousandths: a sum of twelve uniforms, about standard normal,
// in integers only so it prints the same everywhere.
int64_t draw_trait(Rng& rng)
{
    int64_t sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += static_cast<int64_t>(next_below(rng, 1001));
    return sum - 6000;
}

// ------------------------------------------------------------- de novo

// What --denovo-rate planted: true mutations and the genotyping errors that
// look like them. Each gives the offspring a 0/1 call of parents 0/0.
enum class Planted : uint8_t { denovo, child_false_het, parent_dropout };

struct PlantedCall {
    uint32_t variant;  // 0-based
    uint32_t trio;     // 0-based
    Planted kind;
    uint8_t member;    // the line changed: 0 offspring, 1 first parent, 2 second
};

// Codes of study.vcf's reads for a call that is an error: written as 0/0
// though its reads are those of a 0/1 with few alt reads (a parent's
// dropped heterozygote), or written 0/1 from a few alt reads of a 0/0.
constexpr uint8_t code_dropped_het = 4, code_false_het = 5;

// The planted chance per offspring of each variant: passing, of weight
// above 0, on an autosome; in the --denovo-genes regions (those after the
// signal regions) --denovo-ratio times --denovo-rate.
void mark_denovo(const Options& o, Variants& v, const std::vector<Region>& regions)
{
    const size_t n = v.allele.size();
    std::vector<uint8_t> enriched(n, 0);
    const uint64_t first = std::min<uint64_t>(o.signal_regions, regions.size());
    const uint64_t last = std::min<uint64_t>(first + o.denovo_genes, regions.size());
    for (uint64_t j = first; j < last; ++j)
        for (uint64_t q = regions[j].start; q <= regions[j].end; ++q)
            enriched[q - 1] = 1;
    v.denovo.assign(n, 0.0);
    for (size_t q = 0; q < v.first_x; ++q)
        if (v.pass[q] && v.weight[q] > 0)
            v.denovo[q] = enriched[q] ? o.denovo_rate * o.denovo_ratio : o.denovo_rate;
}

// The largest planted chance: the sparse draws run at it and thin.
double top_denovo_rate(const Options& o)
{
    return o.denovo_genes > 0 && o.denovo_ratio > 1.0 ? o.denovo_rate * o.denovo_ratio
                                                       : o.denovo_rate;
}

// Plants trio t's de novo mutations and look-alike errors into its lines
// (codes as simulate_codes wrote them), in variant order, into out. Draws
// from rng alone, so the other streams keep their draws.
void plant_denovo(Rng& rng, const Options& o, const Variants& v, uint32_t t, TrioLines& lines,
                  std::vector<PlantedCall>& out)
{
    char* c[3] = {lines.line[0].data() + 1, lines.line[1].data() + 1, lines.line[2].data() + 1};
    const auto code = [&](int k, size_t q) { return c[k][2 * q]; };
    const auto all_ref = [&](size_t q) {
        return code(0, q) == '0' && code(1, q) == '0' && code(2, q) == '0';
    };
    const size_t n = v.first_x;
    const auto eligible = [&](size_t q) { return v.pass[q] && v.weight[q] > 0; };
    const double top = top_denovo_rate(o);
    pick_sparse(rng, n, top, [&](uint64_t q) {
        const bool keep = next_unit(rng) * top < v.denovo[q];
        if (keep && all_ref(q)) {
            c[0][2 * q] = '1';
            out.push_back({static_cast<uint32_t>(q), t, Planted::denovo, 0});
        }
    });
    const size_t planted = out.size();
    std::vector<PlantedCall> errors;
    pick_sparse(rng, n, o.denovo_error_rate, [&](uint64_t q0) {
        const bool false_het = (next_u64(rng) >> 63) != 0;
        if (false_het) {
            if (eligible(q0) && all_ref(q0)) {
                c[0][2 * q0] = '1';
                errors.push_back({static_cast<uint32_t>(q0), t, Planted::child_false_het, 0});
            }
            return;
        }
        // The next transmitted heterozygote of one parent (the other REF).
        for (size_t q = q0; q < n; ++q) {
            if (!eligible(q) || code(0, q) != '1')
                continue;
            const char a = code(1, q), b = code(2, q);
            if ((a == '1' && b == '0') || (a == '0' && b == '1')) {
                const int k = a == '1' ? 1 : 2;
                c[k][2 * q] = '0';
                errors.push_back({static_cast<uint32_t>(q), t, Planted::parent_dropout,
                                  static_cast<uint8_t>(k)});
                return;
            }
        }
    });
    out.insert(out.end(), errors.begin(), errors.end());
    std::sort(out.begin() + static_cast<long>(planted), out.end(),
              [](const PlantedCall& a, const PlantedCall& b) { return a.variant < b.variant; });
}

// The reads of one call: depth 4 to 54 (a sum of two uniform draws, mean
// 29, below 10 in 3 % of calls); homozygous calls with a stray read of the
// other allele in 2 %, heterozygotes binomial(depth, 1/2) alt reads (both
// as long as the call stays the likeliest genotype), the errors 1 to a
// quarter of the depth alt reads. PL from those reads (base error 1 %), GQ
// the called genotype's lead over the next (0 when it is not the likeliest),
// at most 99. Code 3 is missing.
struct ReadModel {
    double ln_right = exact_ln(0.99), ln_wrong = exact_ln(0.01), ln_half = exact_ln(0.5);
    uint64_t stray = threshold32(0.02);
};

// The log-likelihoods of REF/REF, REF/ALT and ALT/ALT (haploid: REF, ALT
// in the first two) from the reads; the count of genotypes.
int read_likelihoods(const ReadModel& m, uint64_t ref, uint64_t alt, bool haploid,
                     double ln_l[3])
{
    const double dr = static_cast<double>(ref), da = static_cast<double>(alt);
    ln_l[0] = dr * m.ln_right + da * m.ln_wrong;
    ln_l[1] = (dr + da) * m.ln_half;
    ln_l[2] = dr * m.ln_wrong + da * m.ln_right;
    if (haploid)
        ln_l[1] = ln_l[2];  // the haploid ALT
    return haploid ? 2 : 3;
}

// Whether genotype g is the likeliest of the reads (ties to g).
bool likeliest(const ReadModel& m, uint64_t ref, uint64_t alt, bool haploid, int g)
{
    double ln_l[3];
    const int n = read_likelihoods(m, ref, alt, haploid, ln_l);
    for (int h = 0; h < n; ++h)
        if (ln_l[h] > ln_l[g])
            return false;
    return true;
}

void append_reads(std::string& s, Rng& rng, const ReadModel& m, uint8_t code, bool haploid)
{
    if (code == 3) {
        s += ":.:.:.:.";
        return;
    }
    const uint64_t depth = 4 + next_below(rng, 26) + next_below(rng, 26);
    const uint64_t r = next_u64(rng);
    int called = code == 2 ? 2 : code == 1 || code == code_false_het ? 1 : 0;
    if (haploid)
        called = code == 1;
    // A true call's reads make its genotype the likeliest, as a caller's
    // would: a stray read only where it leaves the call so, and a
    // heterozygote's binomial draw again (up to 16 times) until it is.
    uint64_t alt = 0;
    if (code == 0 || code == 2 || haploid) {
        const bool alt_call = code != 0;
        const uint64_t stray = low32(r) < m.stray ? 1 : 0;
        const uint64_t odd = likeliest(m, alt_call ? stray : depth - stray,
                                       alt_call ? depth - stray : stray, haploid, called)
                                 ? stray
                                 : 0;
        alt = alt_call ? depth - odd : odd;
    } else if (code == 1) {
        for (int k = 0;; ++k) {
            alt = static_cast<uint64_t>(
                __builtin_popcountll(next_u64(rng) & ((1ull << depth) - 1)));
            if (likeliest(m, depth - alt, alt, false, 1))
                break;
            if (k == 15) {
                alt = depth / 2;
                break;
            }
        }
    } else {
        alt = 1 + high32(r) % std::max<uint64_t>(1, depth / 4);
    }
    const uint64_t ref = depth - alt;
    double ln_l[3];
    const int n = read_likelihoods(m, ref, alt, haploid, ln_l);
    double best = ln_l[0];
    for (int g = 1; g < n; ++g)
        best = std::max(best, ln_l[g]);
    uint64_t pl[3];
    for (int g = 0; g < n; ++g)
        pl[g] = static_cast<uint64_t>(std::nearbyint((best - ln_l[g]) * 4.3429448190325182));
    uint64_t lead = 99;
    for (int g = 0; g < n; ++g)
        if (g != called)
            lead = std::min(lead, pl[g] > pl[called] ? pl[g] - pl[called] : 0);
    s += ':';
    append_uint(s, ref);
    s += ',';
    append_uint(s, alt);
    s += ':';
    append_uint(s, depth);
    s += ':';
    append_uint(s, lead);
    for (int g = 0; g < n; ++g) {
        s += g == 0 ? ':' : ',';
        append_uint(s, pl[g]);
    }
}

// Leading columns: family, individual, father, mother, sex, phenotype.
void trio_prefixes(uint64_t t, int64_t trait, bool male, Options::Design design,
                   std::string pre[3])
{
    // Individuals FAMt_1 and FAMt_2 are the parents, FAMt_3 the offspring.
    static const char* const tails[3][2] = {{"_3", nullptr}, {"_1", " 0 0 1 -9"},
                                            {"_2", " 0 0 2 -9"}};
    for (int k = 0; k < 3; ++k) {
        std::string& s = pre[k];
        s = "FAM";
        append_uint(s, t);
        s += " FAM";
        append_uint(s, t);
        s += tails[k][0];
        if (k > 0) {
            s += tails[k][1];
            continue;
        }
        for (int p = 1; p <= 2; ++p) {
            s += " FAM";
            append_uint(s, t);
            s += p == 1 ? "_1" : "_2";
        }
        s += male ? " 1 " : " 2 ";
        if (design == Options::Design::quantitative)
            append_milli(s, trait);
        else
            s += design == Options::Design::affected || trait > 0 ? "1" : "0";
    }
}

// ------------------------------------------------------------ study files

// What the study files need from the trio loop: every code (sample-major,
// three samples per trio: first parent, second parent, offspring; 3 for
// missing) and the PED lines (the trio file's leading columns).
struct StudyKeep {
    std::vector<uint8_t> codes;
    std::vector<PlantedCall> planted;  // --denovo-rate: trio by trio, variants rising
    std::vector<uint8_t> male;  // per sample
    std::string ped;
};

void keep_trio(const TrioLines& lines, const std::string pre[3], uint64_t n_variants, uint64_t t,
               bool son, bool binary, StudyKeep& keep)
{
    static const int line_of_sample[3] = {1, 2, 0};
    for (int s = 0; s < 3; ++s) {
        const int k = line_of_sample[s];
        keep.male.push_back(s == 0 || (s == 2 && son));
        const char* src = lines.line[k].data() + 1;
        uint8_t* dst = keep.codes.data() + (3 * (t - 1) + static_cast<uint64_t>(s)) * n_variants;
        for (uint64_t q = 0; q < n_variants; ++q)
            dst[q] = src[2 * q] == '9' ? 3 : static_cast<uint8_t>(src[2 * q] - '0');
        keep.ped += pre[k];
        // A PED file gives affection as 2 (affected) and 1 (unaffected),
        // where the trio file has 1 and 0 (prepare maps them back).
        if (binary && k == 0)
            keep.ped.back() = keep.ped.back() == '1' ? '2' : '1';
        keep.ped += '\n';
    }
}

// The errors among keep's planted calls from index from on get the codes of
// their reads (code_dropped_het, code_false_het).
void mark_errors(StudyKeep& keep, size_t from, uint64_t n_variants)
{
    // Samples per trio: first parent, second parent, offspring.
    static const uint64_t sample_of_member[3] = {2, 0, 1};
    for (size_t i = from; i < keep.planted.size(); ++i) {
        const PlantedCall& p = keep.planted[i];
        if (p.kind == Planted::denovo)
            continue;
        const uint64_t s = 3 * uint64_t{p.trio} + sample_of_member[p.member];
        keep.codes[s * n_variants + p.variant] =
            p.kind == Planted::parent_dropout ? code_dropped_het : code_false_het;
    }
}

// Where the variants sit: chromosome number (from 1), position, alleles.
struct Layout {
    std::vector<uint32_t> chrom;
    std::vector<uint64_t> pos;
    std::vector<char> ref, alt;
};

// Up to four chromosomes, each starting at a region that no earlier region
// reaches into, so that every region is one interval of one chromosome and
// holds exactly its variants.
Layout make_layout(const Options& o, const std::vector<Region>& regions)
{
    Rng rng = make_rng(o.seed, study_stream);
    const size_t n_variants = static_cast<size_t>(o.variants);
    std::vector<uint8_t> starts_chrom(n_variants, 0);
    const uint64_t per_chrom = regions.size() < 4 ? 1 : (regions.size() + 3) / 4;
    uint64_t reach = 0;
    for (uint64_t j = 0; j < regions.size(); ++j) {
        if (j > 0 && j % per_chrom == 0 && reach < regions[j].start)
            starts_chrom[regions[j].start - 1] = 1;
        reach = regions[j].end > reach ? regions[j].end : reach;
    }
    Layout l;
    l.chrom.resize(n_variants);
    l.pos.resize(n_variants);
    l.ref.resize(n_variants);
    l.alt.resize(n_variants);
    static const char bases[4] = {'A', 'C', 'G', 'T'};
    uint32_t chrom = 1;
    uint64_t pos = 0;
    for (size_t q = 0; q < n_variants; ++q) {
        if (q == static_cast<size_t>(o.variants - o.x_variants)) {
            chrom = x_chrom;
            pos = x_first_position;
        } else if (starts_chrom[q] && chrom != x_chrom) {
            ++chrom;
            pos = 0;
        }
        pos += 1 + next_below(rng, 20);
        l.chrom[q] = chrom;
        l.pos[q] = pos;
        const uint64_t r = next_below(rng, 4);
        l.ref[q] = bases[r];
        l.alt[q] = bases[(r + 1 + next_below(rng, 3)) % 4];
    }
    return l;
}

std::string chrom_name(uint32_t c)
{
    std::string s = "chr";
    if (c == x_chrom)
        s += 'X';
    else
        append_uint(s, c);
    return s;
}

// Samples FAMt_1, FAMt_2, FAMt_3 per trio, then UNR1 to UNRk with
// Hardy-Weinberg genotypes of their own stream.
bool write_vcf(const Options& o, const Variants& v, const Layout& l, const StudyKeep& keep,
               const std::string& path)
{
    OutFile f;
    if (!open_out(f, path))
        return false;
    const uint64_t n_variants = o.variants;
    std::string s = "##fileformat=VCFv4.2\n"
                    "##FILTER=<ID=PASS,Description=\"All filters passed\">\n"
                    "##FILTER=<ID=LowQual,Description=\"Simulated failing variant\">\n";
    const size_t first_x = static_cast<size_t>(n_variants - o.x_variants);
    for (uint32_t c = 1; first_x > 0 && c <= l.chrom[first_x - 1]; ++c)
        s += "##contig=<ID=" + chrom_name(c) + ">\n";
    if (o.x_variants > 0)
        s += "##contig=<ID=" + chrom_name(x_chrom) + ">\n";
    s += "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n";
    if (o.denovo)
        s += "##FORMAT=<ID=AD,Number=R,Type=Integer,Description=\"Reads per allele\">\n"
             "##FORMAT=<ID=DP,Number=1,Type=Integer,Description=\"Read depth\">\n"
             "##FORMAT=<ID=GQ,Number=1,Type=Integer,Description=\"Genotype quality\">\n"
             "##FORMAT=<ID=PL,Number=G,Type=Integer,Description=\"Phred-scaled genotype "
             "likelihoods\">\n";
    s += "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT";
    for (uint64_t t = 1; t <= o.trios; ++t)
        for (uint64_t k = 1; k <= 3; ++k) {
            s += "\tFAM";
            append_uint(s, t);
            s += '_';
            append_uint(s, k);
        }
    for (uint64_t u = 1; u <= o.unrelated; ++u) {
        s += "\tUNR";
        append_uint(s, u);
    }
    s += '\n';
    if (!put(f, s))
        return false;
    // Codes 4 and 5 are errors written as 0/0 and 0/1 (see append_reads).
    static const char* const gt[6] = {"\t0/0", "\t0/1", "\t1/1", "\t./.", "\t0/0", "\t0/1"};
    // A male's call on X: one allele.
    static const char* const haploid[4] = {"\t0", "\t1", "\t?", "\t."};
    Rng rng = make_rng(o.seed, unrelated_stream);
    Rng reads = make_rng(o.seed, reads_stream);
    const ReadModel reads_model;
    const uint64_t nsamp = 3 * o.trios;
    for (uint64_t q = 0; q < n_variants; ++q) {
        s = chrom_name(l.chrom[q]);
        s += '\t';
        append_uint(s, l.pos[q]);
        s += "\tvar";
        append_uint(s, q + 1);
        s += '\t';
        s += l.ref[q];
        s += '\t';
        s += l.alt[q];
        s += v.pass[q] ? "\t.\tPASS\t.\tGT" : "\t.\tLowQual\t.\tGT";
        if (o.denovo)
            s += ":AD:DP:GQ:PL";
        if (q < first_x) {
            for (uint64_t k = 0; k < nsamp; ++k) {
                const uint8_t c = keep.codes[k * n_variants + q];
                s.append(gt[c], 4);
                if (o.denovo)
                    append_reads(s, reads, reads_model, c, false);
            }
        } else {
            for (uint64_t k = 0; k < nsamp; ++k) {
                const uint8_t c = keep.codes[k * n_variants + q];
                s.append(keep.male[k] ? haploid[c] : gt[c], keep.male[k] ? 2 : 4);
                if (o.denovo)
                    append_reads(s, reads, reads_model, c, keep.male[k] != 0);
            }
        }
        const uint64_t thr = v.allele[q];
        for (uint64_t u = 0; u < o.unrelated; ++u) {
            const uint64_t r = next_u64(rng);
            const uint8_t c = static_cast<uint8_t>((low32(r) < thr) + (high32(r) < thr));
            s.append(gt[c], 4);
            if (o.denovo)
                append_reads(s, reads, reads_model, c, false);
        }
        s += '\n';
        if (!put(f, s))
            return false;
    }
    return close_out(f);
}

// denovo_truth.tsv: every planted call, in study.vcf's order (variant, then
// trio), with its kind.
bool write_denovo_truth(const Layout& l, const StudyKeep& keep, const std::string& path)
{
    std::vector<PlantedCall> calls = keep.planted;
    std::sort(calls.begin(), calls.end(), [](const PlantedCall& a, const PlantedCall& b) {
        return a.variant != b.variant ? a.variant < b.variant : a.trio < b.trio;
    });
    static const char* const kinds[3] = {"denovo", "child_false_het", "parent_dropout"};
    OutFile f;
    if (!open_out(f, path) || !put(f, std::string("offspring\tchrom\tpos\tref\talt\tkind\n")))
        return false;
    std::string s;
    for (const PlantedCall& c : calls) {
        s = "FAM";
        append_uint(s, uint64_t{c.trio} + 1);
        s += "_3\t";
        s += chrom_name(l.chrom[c.variant]);
        s += '\t';
        append_uint(s, l.pos[c.variant]);
        s += '\t';
        s += l.ref[c.variant];
        s += '\t';
        s += l.alt[c.variant];
        s += '\t';
        s += kinds[static_cast<int>(c.kind)];
        s += '\n';
        if (!put(f, s))
            return false;
    }
    return close_out(f);
}

// mutation_rates.tsv: per region the background rate per haploid genome,
// one class "all": an offspring's expected de novo count in the region
// without enrichment is 2 mu, and each variant adds --denovo-rate times the
// chance of two REF parents, (1 - f)^4, halved. The --denovo-genes regions
// get the background rate too, as a study's own rate table would give them:
// their enrichment is what the study is to find (denovo_truth.tsv has it).
bool write_mutation_rates(const Options& o, const Variants& v, const std::vector<Region>& regions,
                          const std::string& path)
{
    OutFile f;
    if (!open_out(f, path) || !put(f, std::string("gene\tall\n")))
        return false;
    std::string s;
    for (size_t j = 0; j < regions.size(); ++j) {
        double mu = 0.0;
        for (uint64_t q = regions[j].start; q <= regions[j].end; ++q) {
            const double ref = 1.0 - static_cast<double>(v.allele[q - 1]) * 0x1p-32;
            if (v.denovo[q - 1] > 0.0)
                mu += o.denovo_rate * (ref * ref) * (ref * ref);
        }
        char b[40];
        std::snprintf(b, sizeof b, "%.9g", mu / 2.0);
        s = "GENE";
        append_uint(s, j + 1);
        s += '\t';
        s += b;
        s += '\n';
        if (!put(f, s))
            return false;
    }
    return close_out(f);
}

bool write_study(const Options& o, const Variants& v, const std::vector<Region>& regions,
                 const StudyKeep& keep, const std::string& dir)
{
    const Layout l = make_layout(o, regions);
    if (!write_vcf(o, v, l, keep, dir + "study.vcf"))
        return false;
    if (o.denovo && (!write_denovo_truth(l, keep, dir + "denovo_truth.tsv") ||
                     !write_mutation_rates(o, v, regions, dir + "mutation_rates.tsv")))
        return false;
    OutFile ped;
    if (!open_out(ped, dir + "study.ped") || !put(ped, keep.ped))
        return false;
    std::string s;
    for (uint64_t u = 1; u <= o.unrelated; ++u) {
        s = "UNR";
        append_uint(s, u);
        s = s + ' ' + s + " 0 0 1 -9\n";
        if (!put(ped, s))
            return false;
    }
    if (!close_out(ped))
        return false;
    OutFile genes;
    if (!open_out(genes, dir + "genes.bed"))
        return false;
    for (size_t j = 0; j < regions.size(); ++j) {
        const size_t first = static_cast<size_t>(regions[j].start - 1);
        const size_t last = static_cast<size_t>(regions[j].end - 1);
        s = chrom_name(l.chrom[first]);
        s += '\t';
        append_uint(s, l.pos[first] - 1);
        s += '\t';
        append_uint(s, l.pos[last]);
        s += "\tGENE";
        append_uint(s, j + 1);
        s += '\n';
        if (!put(genes, s))
            return false;
    }
    if (!close_out(genes))
        return false;
    OutFile mask;
    if (!open_out(mask, dir + "mask.txt"))
        return false;
    // Both spellings of an ID, in turn: the VCF ID, and CHROM:POS:REF:ALT.
    for (size_t q = 0; q < v.weight.size(); ++q) {
        if (v.weight[q] == 0)
            continue;
        if (q % 2 == 0) {
            s = "var";
            append_uint(s, q + 1);
        } else {
            s = chrom_name(l.chrom[q]);
            s += ':';
            append_uint(s, l.pos[q]);
            s += ':';
            s += l.ref[q];
            s += ':';
            s += l.alt[q];
        }
        s += '\n';
        if (!put(mask, s))
            return false;
    }
    return close_out(mask);
}

// keep, when given, receives what the study files need.
bool write_pedigree(const Options& o, const Variants& v, const std::string& path,
                    StudyKeep* keep)
{
    OutFile f;
    if (!open_out(f, path))
        return false;
    Rng rng = make_rng(o.seed, trio_stream);
    const TrioModel m = make_trio_model(o);
    Rng dn_rng = make_rng(o.seed, denovo_stream);
    TrioLines lines = make_lines(o.variants);
    std::string pre[3];
    for (uint64_t t = 1; t <= o.trios; ++t) {
        const int64_t trait = draw_trait(rng);
        const bool male = (next_u64(rng) >> 63) != 0;
        simulate_codes(rng, v, m, trait > 0, male, lines);
        const size_t planted = keep ? keep->planted.size() : 0;
        if (o.denovo)
            plant_denovo(dn_rng, o, v, static_cast<uint32_t>(t - 1), lines, keep->planted);
        trio_prefixes(t, trait, male, o.design, pre);
        for (int k = 0; k < 3; ++k)
            if (!put(f, pre[k]) || !put(f, lines.line[k]))
                return false;
        if (keep) {
            keep_trio(lines, pre, o.variants, t, male, o.design != Options::Design::quantitative,
                      *keep);
            mark_errors(*keep, planted, o.variants);
        }
    }
    return close_out(f);
}

bool write_pass(const Variants& v, const std::string& path)
{
    OutFile f;
    if (!open_out(f, path))
        return false;
    for (uint8_t p : v.pass)
        if (!put(f, p ? "1\n" : "0\n", 2))
            return false;
    return close_out(f);
}

bool write_weights(const Variants& v, const std::string& path)
{
    OutFile f;
    if (!open_out(f, path))
        return false;
    std::string s;
    for (uint16_t w : v.weight) {
        s.clear();
        if (w == 0)
            s += '0';
        else
            append_milli(s, w);
        s += '\n';
        if (!put(f, s))
            return false;
    }
    return close_out(f);
}

bool write_regions(const std::vector<Region>& regions, const std::string& path)
{
    OutFile f;
    if (!open_out(f, path))
        return false;
    std::string s;
    for (size_t j = 0; j < regions.size(); ++j) {
        s = "GENE";
        append_uint(s, j + 1);
        s += ' ';
        append_uint(s, regions[j].start);
        s += ' ';
        append_uint(s, regions[j].end);
        s += '\n';
        if (!put(f, s))
            return false;
    }
    return close_out(f);
}

bool make_outdir(const std::string& dir)
{
    if (::mkdir(dir.c_str(), 0777) == 0 || errno == EEXIST)
        return true;
    print_error(dir, "cannot create directory: %s", std::strerror(errno));
    return false;
}


// ------------------------------------------------------------------ --store

// One trio touched at one variant: its codes, 9 for missing.
struct Touched {
    uint32_t trio;
    uint8_t x, p1, p2;
};

// The trios: phenotype line parts and the over-transmission flag.
struct StoreCohort {
    StoreTrios trios;
    std::vector<uint8_t> high;
    std::vector<uint8_t> sexes;  // per trio: offspring, father, mother, as the PED columns say
};

StoreCohort make_cohort(const Options& o)
{
    Rng rng = make_rng(o.seed, trio_stream);
    StoreCohort c;
    const size_t n = static_cast<size_t>(o.trios);
    c.trios.pheno.resize(n);
    c.trios.lines.resize(n);
    c.high.resize(n);
    std::string pre[3];
    for (size_t t = 0; t < n; ++t) {
        const int64_t trait = draw_trait(rng);
        const bool male = (next_u64(rng) >> 63) != 0;
        trio_prefixes(t + 1, trait, male, o.design, pre);
        c.high[t] = trait > 0;
        c.sexes.insert(c.sexes.end(), {static_cast<uint8_t>(male ? 1 : 2), 1, 2});
        // The phenotype as orvane parses the sixth column.
        const size_t at = pre[0].rfind(' ');
        if (!parse_float(std::string_view(pre[0]).substr(at + 1), c.trios.pheno[t]))
            c.trios.pheno[t] = 0.0f;
        for (int k = 0; k < 3; ++k)
            c.trios.lines[t][static_cast<size_t>(k)] = pre[k];
    }
    return c;
}

// The touched trios of variant q, trios rising; the rest are 0/0/0.
void draw_variant(Rng& rng, const Options& o, const Variants& v, const StoreCohort& c,
                  const TrioModel& m, size_t q, std::vector<Touched>& out,
                  std::vector<uint32_t>& scratch)
{
    out.clear();
    const uint64_t n = o.trios;
    const uint64_t thr = v.allele[q];
    const double f = static_cast<double>(thr) * 0x1p-32;
    const double carrier = 1.0 - (1.0 - f) * (1.0 - f);
    if (carrier > 0.2) {
        // Common: trio by trio, as the dense loop draws the parents.
        for (uint64_t t = 0; t < n; ++t) {
            const uint64_t ra = next_u64(rng);
            const uint64_t rb = next_u64(rng);
            out.push_back({static_cast<uint32_t>(t), 0,
                           static_cast<uint8_t>((low32(ra) < thr) + (high32(ra) < thr)),
                           static_cast<uint8_t>((low32(rb) < thr) + (high32(rb) < thr))});
        }
    } else {
        // Rare: the carrier parents among the 2n, then each one's code.
        const uint64_t het = threshold32(2.0 * f * (1.0 - f) / carrier);
        pick_sparse(rng, 2 * n, carrier, [&](uint64_t slot) {
            const uint32_t t = static_cast<uint32_t>(slot >> 1);
            const uint8_t g = low32(next_u64(rng)) < het ? 1 : 2;
            if (out.empty() || out.back().trio != t)
                out.push_back({t, 0, 0, 0});
            (slot & 1 ? out.back().p2 : out.back().p1) = g;
        });
    }
    const uint64_t tt = signal_threshold(m, v.signal[q]);
    for (Touched& e : out) {
        const uint64_t t_bits = next_u64(rng);
        const uint64_t use = c.high[e.trio] ? tt : m.fair;
        e.x = static_cast<uint8_t>(transmit(e.p1, low32(t_bits), use) +
                                   transmit(e.p2, high32(t_bits), use));
    }
    // Errors, then missing codes over them, as the dense loop orders them.
    size_t carriers = out.size();  // sorted by trio up to here
    auto touch = [&](uint32_t t) -> Touched& {
        const auto it = std::lower_bound(out.begin(), out.begin() + static_cast<long>(carriers), t,
                                         [](const Touched& a, uint32_t b) { return a.trio < b; });
        if (it != out.begin() + static_cast<long>(carriers) && it->trio == t)
            return *it;
        out.push_back({t, 0, 0, 0});
        return out.back();
    };
    scratch.clear();
    pick_sparse(rng, n, static_cast<double>(v.error[q]) * 0x1p-32,
                [&](uint64_t t) { scratch.push_back(static_cast<uint32_t>(t)); });
    for (uint32_t t : scratch) {
        Touched& e = touch(t);
        e.x = static_cast<uint8_t>(inconsistent_code(e.p1, e.p2, e.x, next_u64(rng)));
    }
    std::sort(out.begin(), out.end(),
              [](const Touched& a, const Touched& b) { return a.trio < b.trio; });
    carriers = out.size();
    scratch.clear();
    pick_sparse(rng, n, static_cast<double>(m.missing) * 0x1p-32,
                [&](uint64_t t) { scratch.push_back(static_cast<uint32_t>(t)); });
    for (uint32_t t : scratch) {
        Touched& e = touch(t);
        const uint64_t k = next_below(rng, 3);
        (k == 0 ? e.x : k == 1 ? e.p1 : e.p2) = 9;
    }
    std::sort(out.begin(), out.end(),
              [](const Touched& a, const Touched& b) { return a.trio < b.trio; });
}

// Everything --text needs to write the same draws as pedigree.txt.
struct TextKeep {
    std::vector<std::vector<std::pair<uint32_t, Touched>>> per_block;  // variant, trio codes
};

// One block: its lists, its variants' counts, and (keep) its touched trios.
StoredPiece store_block(const Options& o, const Variants& v, const StoreCohort& c,
                        const TrioModel& m, size_t b, StoreCounts& counts,
                        std::vector<std::pair<uint32_t, Touched>>* keep)
{
    // One generator per block: the draws do not depend on the thread count.
    uint64_t key = o.seed ^ (b * 0x9E3779B97F4A7C15ull);
    Rng rng = make_rng(splitmix64(key), store_stream);
    const size_t first = b * store_block_variants;
    const size_t last = std::min(first + store_block_variants, v.allele.size());
    std::vector<uint32_t> per(last - first, 0), trio, scratch;
    std::vector<uint8_t> state;
    std::vector<Touched> touched;
    for (size_t q = first; q < last; ++q) {
        draw_variant(rng, o, v, c, m, q, touched, scratch);
        int32_t missing = 0;
        for (const Touched& e : touched) {
            if (keep)
                keep->push_back({static_cast<uint32_t>(q), e});
            if (e.x == 9 || e.p1 == 9 || e.p2 == 9) {
                ++missing;
                continue;
            }
            if (mendel_error(e.p1, e.p2, e.x)) {
                ++counts[count_errors][q];
                continue;
            }
            if ((e.x | e.p1 | e.p2) == 0)
                continue;
            counts[count_parents][q] += e.p1 + e.p2;
            counts[count_offspring][q] += e.x;
            ++per[q - first];
            trio.push_back(e.trio);
            state.push_back(encode_trio_state(e.x, e.p1, e.p2));
        }
        counts[count_complete][q] = static_cast<int32_t>(o.trios) - missing;
    }
    return pack_piece(encode_block(per, trio, state), true);
}

bool write_text_twin(const Options& o, const StoreCohort& c, const TextKeep& keep,
                     const std::string& path)
{
    OutFile f;
    if (!open_out(f, path))
        return false;
    std::vector<std::string> lines(3 * o.trios);
    for (std::string& s : lines) {
        s.assign(2 * o.variants + 1, ' ');
        for (uint64_t q = 0; q < o.variants; ++q)
            s[2 * q + 1] = '0';
        s.back() = '\n';
    }
    for (const auto& block : keep.per_block)
        for (const auto& [q, e] : block) {
            const uint8_t codes[3] = {e.x, e.p1, e.p2};
            for (size_t k = 0; k < 3; ++k)
                lines[3 * e.trio + k][2 * q + 1] = static_cast<char>('0' + codes[k]);
        }
    for (size_t t = 0; t < o.trios; ++t)
        for (size_t k = 0; k < 3; ++k)
            if (!put(f, c.trios.lines[t][k]) || !put(f, lines[3 * t + k]))
                return false;
    return close_out(f);
}

bool write_store_file(const Options& o, const Variants& v, const std::string& dir)
{
    const StoreCohort c = make_cohort(o);
    const TrioModel m = make_trio_model(o);
    StoreParts p;
    p.n_trios = static_cast<int32_t>(o.trios);
    p.n_variants = static_cast<int32_t>(o.variants);
    p.pheno = pack_piece(encode_pheno(c.trios.pheno), true);
    p.members = pack_piece(encode_members(c.trios.lines), true);
    p.model = pack_piece(encode_model(c.sexes, {}, p.n_trios, p.n_variants), true);
    // Every simulated trio has parents of its own: a family each.
    p.families = pack_piece(encode_families({}, p.n_trios), true);
    StoreCounts counts;
    for (std::vector<int32_t>& k : counts)
        k.assign(static_cast<size_t>(o.variants), 0);
    const size_t n_blocks = (o.variants + store_block_variants - 1) / store_block_variants;
    p.blocks.resize(n_blocks);
    TextKeep keep;
    if (o.text)
        keep.per_block.resize(n_blocks);
    std::atomic<size_t> next{0};
    std::atomic<bool> out_of_memory{false};
    const int tasks = static_cast<int>(std::min<uint64_t>(o.threads, std::max<size_t>(n_blocks, 1)));
    run_tasks(tasks, [&](int) {
        for (size_t b; (b = next.fetch_add(1)) < n_blocks && !out_of_memory;) {
            try {
                p.blocks[b] = store_block(o, v, c, m, b, counts,
                                          o.text ? &keep.per_block[b] : nullptr);
            } catch (const std::bad_alloc&) {
                out_of_memory = true;
            }
        }
    });
    if (out_of_memory)
        throw std::bad_alloc();
    counts[count_family_parents] = counts[count_parents];
    p.counts = pack_piece(encode_counts(counts, p.n_trios), true);
    Error err;
    OutputFile f;
    if (!open_output(f, dir + "trios.orv", err) || !write_store(f, p, err) ||
        !close_output(f, err)) {
        print_error_as(prog, err);
        return false;
    }
    return !o.text || write_text_twin(o, c, keep, dir + "pedigree.txt");
}

bool simulate(const Options& o)
{
    if (!make_outdir(o.outdir))
        return false;
    Variants v = make_variants(o);
    const std::vector<Region> regions = make_regions(o);
    if (o.signal_bias.empty())
        mark_signal(v, regions, o.signal_regions < o.regions ? o.signal_regions : o.regions);
    else
        mark_signal_bias(v, regions, o.signal_bias.size());
    if (o.denovo)
        mark_denovo(o, v, regions);
    const std::string dir = o.outdir + "/";
    bool ok = false;
    std::vector<std::string> names = {"pass.txt", "regions.txt", "weights.txt"};
    if (o.store) {
        ok = write_store_file(o, v, dir) && write_pass(v, dir + "pass.txt") &&
             write_regions(regions, dir + "regions.txt") && write_weights(v, dir + "weights.txt");
        names.push_back("trios.orv");
        if (o.text)
            names.push_back("pedigree.txt");
    } else {
        StudyKeep keep;
        if (o.vcf)
            keep.codes.resize(3 * o.trios * o.variants);
        ok = write_pedigree(o, v, dir + "pedigree.txt", o.vcf ? &keep : nullptr) &&
             write_pass(v, dir + "pass.txt") && write_regions(regions, dir + "regions.txt") &&
             write_weights(v, dir + "weights.txt") &&
             (!o.vcf || write_study(o, v, regions, keep, dir));
        names.push_back("pedigree.txt");
        if (o.vcf)
            names.insert(names.end(), {"study.vcf", "study.ped", "genes.bed", "mask.txt"});
        if (o.denovo)
            names.insert(names.end(), {"denovo_truth.tsv", "mutation_rates.tsv"});
    }
    // The manifest, so that orvane --study runs on the folder as on a prepared one.
    StudyManifest m;
    m.settings = {{"trait", "quantitative"}, {"build", "GRCh38"}, {"counted", "alt"},
                  {"plan", "no"}, {"trios", o.store ? "trios.orv" : "pedigree.txt"}};
    Error err;
    if (ok && !write_study_manifest(o.outdir, m, names, err)) {
        print_error_as(prog, err);
        return false;
    }
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    switch (parse_args(argc, argv, o)) {
    case Parse::help:
        print_usage(Options{});
        return std::fflush(stdout) == 0 ? 0 : exit_failure;
    case Parse::version:
        std::fputs(ORVANE_VERSION_LINE, stdout);
        return std::fflush(stdout) == 0 ? 0 : exit_failure;
    case Parse::error:
        return exit_failure;
    case Parse::run:
        break;
    }
    try {
        return simulate(o) ? 0 : exit_failure;
    } catch (const std::bad_alloc&) {
        print_error(o.outdir, "out of memory");
        return exit_failure;
    }
}
