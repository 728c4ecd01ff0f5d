/*
 * Turns the command line into a RunConfig in two steps. parse_command_line walks the options from
 * the left, handing those with values to small helpers that may move its index, then converts the
 * eleven words that follow and gathers warnings about odd but usable ones. check_config then
 * refuses combinations that no single option can judge; it runs second because it also asks
 * whether this is a plan run, and the plan fields are filled in by the caller between the two.
 * Each failure leaves one message in err.
 */
#include "run/driver/config.h"

#include <cmath>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/text/fields.h"
#include "run/driver/study_args.h"
#include "core/exact/exact_tail.h"
#include "core/data/shard_spec.h"
#include "base/text/token_reader.h"
#include "base/threads/cpu_count.h"

bool convert_int_arg(const char* s, int32_t& out, bool* whole)
{
    // The cast matters: a char above 127 may be negative, and isspace is undefined for negative
    // values other than EOF.
    while (std::isspace(static_cast<unsigned char>(*s)))
        ++s;
    // The bool adds 0 or 1, so one sign at most is stepped over: "+-5" has no digits at the next
    // place and converts to 0.
    const char* digits = s + (*s == '+' || *s == '-');
    const char* e = digits;
    while (*e >= '0' && *e <= '9')
        ++e;
    // Set before the range is known, so a number too large for 32 bits is still whole, though the
    // function returns false. Leading white space does not count against it, trailing white space
    // does.
    if (whole)
        *whole = e != digits && *e == '\0';
    if (e == digits) {
        out = 0;   // no number: 0, as atoi gives
        return true;
    }
    // The view starts at the sign and ends after the last digit: of "-12abc" it is "-12".
    return parse_int32(std::string_view(s, static_cast<size_t>(e - s)), out);
}

float convert_decimal_arg(const char* s, bool* whole)
{
    const char* p = s;
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    // p and d serve only the hexadecimal test below; strtod starts again from s and skips white
    // space and sign by itself.
    const char* d = p + (*p == '+' || *p == '-');
    // Only decimal notation: of "0x1p3" the decimal part is the leading 0.
    if (d[0] == '0' && (d[1] == 'x' || d[1] == 'X')) {
        // The x and what follows are left unread, so the text is never wholly a number here.
        if (whole)
            *whole = false;
        // The sign is kept even on zero, as strtod would do for the leading "-0" alone.
        return *p == '-' ? -0.0f : 0.0f;
    }
    char* end = nullptr;
    // When nothing converts, strtod returns 0 and leaves end at s. It also reads "nan" and "inf"
    // as whole numbers, which is why parse_command_line tests for NaN separately.
    const double v = std::strtod(s, &end);
    if (whole)
        *whole = end != s && *end == '\0';
    return static_cast<float>(v);
}

std::string make_output_name(const std::string& prefix, float maf_cutoff, float mendel_cutoff,
                             int32_t stat_choice)
{
    // %f of a float can be over 300 characters long.
    char buf[1024];
    // With cut-offs 0.01 and 0.05 and statistic 1 this gives "0.010000_0.050000_1.txt". Cut-offs
    // that differ only beyond the sixth decimal give the same name.
    std::snprintf(buf, sizeof buf, "%f_%f_%d.txt", static_cast<double>(maf_cutoff),
                  static_cast<double>(mendel_cutoff), stat_choice);
    // Nothing is put between the prefix and the numbers, so a folder's slash or a separating
    // underscore has to be part of the prefix.
    return prefix + buf;
}

std::string usage_text()
{
    // Only this paragraph goes through a format, because it holds numbers of this machine. The
    // rest is joined as plain text, so a percent sign there stands single.
    char threads[512];
    std::snprintf(threads, sizeof threads,
                  "  --threads N    run on N threads, 1 to %d; 0 or by default: the CPUs\n"
                  "                 this process may use (here %d); every N writes the same\n"
                  "                 bytes.\n"
                  "                 Only mt19937 can jump ahead in its stream: other generator\n"
                  "                 types draw on one thread and gain less\n",
                  max_threads, available_cpus());
    return std::string(
           "Usage: orvane [options] PEDIGREE PASS REGIONS WEIGHTS RESULT_PREFIX MENDEL_PREFIX\n"
           "              N_PERM MAF_CUTOFF MENDEL_CUTOFF RO MIN_VARIANTS\n"
           "\n"
           "Tests each region for association between rare variants and the offspring\n"
           "trait in parent-offspring trios, by sign-flip resampling of whole trios.\n"
           "\n"
           "Arguments, in this order:\n"
           "  PEDIGREE       trio genotype file: offspring, first parent, second parent\n"
           "                 lines per trio (5 or 6 leading columns, then one code per variant),\n"
           "                 or the study store trios.orv that orvane-prepare writes\n"
           "  PASS           variant pass file: one value per variant, > 0 passes\n"
           "  REGIONS        region file: name, first and last variant number per line\n"
           "  WEIGHTS        weight file: one value per line, > 0 eligible; its line count\n"
           "                 is the number of variants\n"
           "  RESULT_PREFIX  result file name prefix\n"
           "  MENDEL_PREFIX  Mendelian error report name prefix\n"
           "  N_PERM         sign-flip resamples per tested region (0 or more)\n"
           "  MAF_CUTOFF     largest parental allele frequency of a selected variant\n"
           "  MENDEL_CUTOFF  largest Mendelian error rate of a selected variant\n"
           "  RO             statistic: 0 variance component, 1 burden\n"
           "  MIN_VARIANTS   least number of selected variants for a region to be tested\n"
           "\n"
           "Output files are PREFIX + MAF_CUTOFF + \"_\" + MENDEL_CUTOFF + \"_\" + RO + \".txt\",\n"
           "cut-offs with six decimals. GSL_RNG_TYPE and GSL_RNG_SEED choose the random\n"
           "number generator (default mt19937, seed 0).\n"
           "\n"
           "Options (before the arguments):\n"
           "  --help         show this text\n"
           "  --version      show the version\n"
           "  --plain        use the reference loops instead of the fast paths (same output,\n"
           "                 one thread)\n"
           "  --shard K/N    test part K of N of the regions (cut by estimated work) into\n"
           "                 RESULT_NAME.part-K-of-N.txt; the parts joined in order are the\n"
           "                 whole result file; only part 1 writes the Mendelian report.\n"
           "                 mt19937 jumps to the part's signs, other types draw up to them\n"
           "  --pvalues      add p_scaled, p_kurtosis and p_empirical to each result line\n"
           "  --table FILE   also write FILE: one tab-separated line per region of the\n"
           "                 region file, tested or skipped, under a header (selection\n"
           "                 counts, status, statistic, scale columns, p-values); with\n"
           "                 --shard each part writes FILE.part-K-of-N.txt (.txt replaced)\n"
           "  --flip-unit U  family: a resample flips each family of a study store (the\n"
           "                 trios of one parent pair) with one sign and a parent counts\n"
           "                 once per family in the frequencies; trio (the default here):\n"
           "                 each trio on its own. A text PEDIGREE has no families\n"
           "  --variants FILE\n"
           "                 variants.txt of orvane-prepare: chromosome and positions in\n"
           "                 the table (default: NA); only with --table\n"
           "  --variant-table FILE\n"
           "                 also write FILE: one tab-separated line per variant that a\n"
           "                 tested region selects, with its transmission counts T/U from\n"
           "                 heterozygous parents (by offspring status and parent of\n"
           "                 origin), TDT chi-square and exact p; names from --variants\n"
           "  --variant-table-all\n"
           "                 the variant table lists every variant (not with --shard)\n"
           "  --lovo K       the K tested regions (tests of a plan) with the smallest p\n"
           "                 again, once per selected variant with that variant left out,\n"
           "                 on the same signs; needs --lovo-table\n"
           "  --lovo-table FILE\n"
           "                 where --lovo writes its lines\n"
           "  --exact-max K  a region of at most K informative trios (0 to 26, default 20)\n"
           "                 gets p_exact in the table: every sign pattern of its trios\n"
           "  --centre RULE  the phenotype centre: sum (default) 0.05 when the phenotypes\n"
           "                 sum to the number of trios, else their mean; mean, their mean\n"
           "                 unless every phenotype is 1 (then 0.05)\n"
           "  --adaptive     a plan run resamples each test in stages of doubling size on\n"
           "                 counter-based signs until --stop-hits resamples reach its\n"
           "                 statistic or --n-perm-max are drawn (p_resampled in tests.tsv);\n"
           "                 N_PERM is not used\n"
           "  --n-perm-min N the first stage (1 to 10000000, default 1000): the moment\n"
           "                 scales and calibrations come from it\n"
           "  --n-perm-max N the most resamples of a test (up to 10^12, default 10^8); a\n"
           "                 test with p_exact stops after the first stage\n"
           "  --stop-hits H  a test stops at its H-th exceedance (1 to 1000000, default\n"
           "                 100: a relative standard error of about 10 %)\n") +
           threads + "  --             end of options\n" + study_usage_text();
}

// On failure out is left as it was, so the default that parse_command_line stored is not
// disturbed.
bool parse_threads(const char* s, int32_t& out, Error& err)
{
    int64_t v = 0;
    const char* p = s;
    // Stops at the first digit that takes v past max_threads, so v stays below about ten times
    // that limit and cannot overflow, however long the text is.
    for (; *p >= '0' && *p <= '9' && v <= max_threads; ++p)
        v = v * 10 + (*p - '0');
    // Three cases fail: no digit at all (an empty text, or a sign as in "-1"), something after the
    // digits, and a value past the limit, where the loop may have stopped with digits left.
    if (p == s || *p != '\0' || v > max_threads) {
        set_error(err, "", 0,
                  "--threads: '%s' is not a number of threads from 1 to %d (or 0: one per CPU)",
                  s, max_threads);
        return false;
    }
    // 0: every CPU the process may run on, as in every program.
    out = v == 0 ? available_cpus() : static_cast<int32_t>(v);
    return true;
}

namespace {

// "--name FILE" or "--name=FILE": true when argv[i] is that option; then
// value is set, or err when it is missing or empty.
bool file_option(int argc, char** argv, int& i, const char* name, std::string& value,
                 Error& err, bool& matched)
{
    // A return of true with matched false means "not this option, try the next one"; false is kept
    // for a real error.
    const size_t len = std::strlen(name);
    const char* a = argv[i];
    // The character after the name must end the word or be '=', otherwise "--variant-table-all"
    // would be taken for "--variant-table". Reading a[len] is in bounds because the first len
    // characters have just compared equal.
    matched = std::strncmp(a, name, len) == 0 && (a[len] == '\0' || a[len] == '=');
    if (!matched)
        return true;
    // In the two-word form i moves on to the value, and since i is the caller's own index, the
    // loop there goes on after it. The next word is taken whatever it looks like, even when it
    // begins with '-'.
    if (a[len] == '=')
        value = a + len + 1;
    else if (i + 1 < argc)
        value = argv[++i];
    else
        value.clear();
    // Catches "--table=" as well as "--table" as the last word; both arrive here as an empty
    // value.
    if (value.empty()) {
        set_error(err, "", 0, "%s: expects a file name", name);
        return false;
    }
    return true;
}

// Tail p-values: "--exact-max K" (0 to 26) and "--centre sum|mean", or
// with "=". True when argv[i] is neither or was read; false with err set.
bool tail_option(int argc, char** argv, int& i, RunConfig& cfg, Error& err, bool& matched)
{
    // Stays empty when the option is the last word, and both branches below refuse an empty value,
    // so a missing one needs no message of its own. matched is only ever set to true here, so the
    // caller must pass it in as false.
    std::string value;
    for (const char* name : {"--exact-max", "--centre"}) {
        const size_t len = std::strlen(name);
        const char* a = argv[i];
        if (std::strncmp(a, name, len) != 0 || (a[len] != '\0' && a[len] != '='))
            continue;
        matched = true;
        if (a[len] == '=')
            value = a + len + 1;
        else if (i + 1 < argc)
            value = argv[++i];
        // The third character tells the two names apart: 'e' in --exact-max, 'c' in --centre.
        if (name[2] == 'e') {
            int32_t k = -1;
            // Two digits at most, so atoi cannot overflow. "007" is refused for its length
            // although its value is in range.
            const bool digits = !value.empty() && value.size() <= 2 &&
                                value.find_first_not_of("0123456789") == std::string::npos;
            if (digits)
                k = std::atoi(value.c_str());
            // k is still -1 when the text was not a short run of digits, so this one test refuses
            // both bad text and a number past the limit.
            if (k < 0 || k > exact_max_limit) {
                set_error(err, "", 0, "--exact-max: '%s' is not a number of trios from 0 to %d",
                          value.c_str(), exact_max_limit);
                return false;
            }
            cfg.exact_max = k;
        } else if (value == "sum" || value == "mean") {
            cfg.centre = value == "sum" ? CentreRule::sum : CentreRule::mean;
        } else {
            set_error(err, "", 0, "--centre: '%s' is not sum or mean", value.c_str());
            return false;
        }
        return true;
    }
    return true;
}

// Adaptive resampling: "--adaptive", and "--n-perm-min N", "--n-perm-max
// N", "--stop-hits H" (or with "="), each a whole number in its range.
bool adaptive_option(int argc, char** argv, int& i, RunConfig& cfg, Error& err, bool& matched)
{
    // The settings are written through this reference straight into cfg; like tail_option, this
    // helper only ever raises matched.
    RunConfig::Adaptive& ad = cfg.adaptive;
    if (std::strcmp(argv[i], "--adaptive") == 0) {
        matched = ad.on = true;
        return true;
    }
    // One row per counted option: its name, the field it fills and the largest value allowed. A
    // further count needs only another row.
    struct Count {
        const char* name;
        int64_t* field;
        int64_t limit;
    };
    const Count counts[] = {{"--n-perm-min", &ad.n_min, adaptive_n_min_limit},
                            {"--n-perm-max", &ad.n_max, adaptive_n_max_limit},
                            {"--stop-hits", &ad.hits, adaptive_hits_limit}};
    for (const Count& c : counts) {
        const size_t len = std::strlen(c.name);
        const char* a = argv[i];
        if (std::strncmp(a, c.name, len) != 0 || (a[len] != '\0' && a[len] != '='))
            continue;
        // given records that a count was named, apart from on, so that check_config can refuse
        // counts without --adaptive. The two may come in either order on the command line, so this
        // cannot be decided here.
        matched = ad.given = true;
        std::string value;
        if (a[len] == '=')
            value = a + len + 1;
        else if (i + 1 < argc)
            value = argv[++i];
        int64_t v = 0;
        // The limit bounds the value from above and the second test refuses 0. The field is
        // assigned only after both, so a refused value never reaches cfg.
        if (!parse_whole(value, c.limit, v) || v < 1) {
            set_error(err, "", 0, "%s: '%s' is not a whole number from 1 to %lld", c.name,
                      value.c_str(), static_cast<long long>(c.limit));
            return false;
        }
        *c.field = v;
        return true;
    }
    return true;
}

} // namespace

ParseResult parse_command_line(int argc, char** argv, RunConfig& cfg, Error& err,
                               std::vector<std::string>* warnings)
{
    // Set before the options are read, so that a --threads among them replaces it.
    cfg.threads = available_cpus();
    int i = 1;
    // Each pass deals with one option: its branch continues or returns, and a branch that takes a
    // separate value moves i once more. After the loop i is the index of the first positional
    // argument.
    for (; i < argc; ++i) {
        const char* a = argv[i];
        // The marker itself is stepped over, so the words after it are arguments even if the first
        // one begins with '-'.
        if (std::strcmp(a, "--") == 0) {
            ++i;
            break;
        }
        // A lone "-" counts as an argument, not as an option.
        if (a[0] != '-' || a[1] == '\0')
            break;
        // Returns at once: nothing after --help is looked at, but an error in an option before it
        // has already been reported.
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0)
            return ParseResult::help;
        if (std::strcmp(a, "--version") == 0)
            return ParseResult::version;
        if (std::strcmp(a, "--plain") == 0) {
            cfg.plain = true;
            continue;
        }
        if (std::strncmp(a, "--shard=", 8) == 0) {
            if (!parse_shard(a + 8, cfg.shard, err))
                return ParseResult::error;
            continue;
        }
        if (std::strcmp(a, "--shard") == 0) {
            // Tested before i moves, because the value would otherwise be argv[argc], which is a
            // null pointer.
            if (i + 1 >= argc) {
                set_error(err, "", 0, "--shard: expects K/N (part K of N, 1 <= K <= N)");
                return ParseResult::error;
            }
            if (!parse_shard(argv[++i], cfg.shard, err))
                return ParseResult::error;
            continue;
        }
        if (std::strcmp(a, "--pvalues") == 0) {
            cfg.pvalues = true;
            continue;
        }
        if (std::strncmp(a, "--threads=", 10) == 0) {
            if (!parse_threads(a + 10, cfg.threads, err))
                return ParseResult::error;
            continue;
        }
        if (std::strcmp(a, "--threads") == 0) {
            if (i + 1 >= argc) {
                set_error(err, "", 0,
                          "--threads: expects a number of threads from 1 to %d (or 0: one per "
                          "CPU)",
                          max_threads);
                return ParseResult::error;
            }
            if (!parse_threads(argv[++i], cfg.threads, err))
                return ParseResult::error;
            continue;
        }
        // Families: the resampling unit.
        if (std::strcmp(a, "--flip-unit") == 0 || std::strncmp(a, "--flip-unit=", 12) == 0) {
            // "--flip-unit" has 11 characters, so a[11] is either '=' or the end of the word, and
            // the inline value starts at a + 12.
            const bool inline_value = a[11] == '=';
            if (!inline_value && i + 1 >= argc) {
                set_error(err, "", 0, "--flip-unit: expects family or trio");
                return ParseResult::error;
            }
            const char* v = inline_value ? a + 12 : argv[++i];
            if (!parse_flip_unit(v, cfg.flip_families)) {
                set_error(err, "", 0, "--flip-unit: '%s' is not family or trio", v);
                return ParseResult::error;
            }
            continue;
        }
        // Transmission counts.
        if (std::strcmp(a, "--variant-table-all") == 0) {
            cfg.variant_table_all = true;
            continue;
        }
        if (std::strcmp(a, "--lovo") == 0) {
            int64_t k = 0;
            // The value is looked at while i still points to the option; i moves only once it is
            // accepted. The limit of 1000000 keeps the later cast to 32 bits exact. 0 is allowed
            // and means the same as leaving the option out.
            if (i + 1 >= argc || !parse_whole(argv[i + 1], 1000000, k)) {
                set_error(err, "", 0, "--lovo: expects a number of regions from 0 to 1000000");
                return ParseResult::error;
            }
            ++i;
            cfg.lovo = static_cast<int32_t>(k);
            continue;
        }
        // From here on the helpers are tried in turn, and each later one is guarded by !matched.
        // Without the guard, a helper called after a hit would take the value just consumed for an
        // option, and file_option would also reset matched to false.
        bool matched = false;
        if (!file_option(argc, argv, i, "--variant-table", cfg.variant_table_path, err, matched))
            return ParseResult::error;
        if (!matched && !file_option(argc, argv, i, "--lovo-table", cfg.lovo_path, err, matched))
            return ParseResult::error;
        if (matched)
            continue;
        if (!file_option(argc, argv, i, "--table", cfg.table_path, err, matched))
            return ParseResult::error;
        if (!matched && !file_option(argc, argv, i, "--variants", cfg.variants_path, err, matched))
            return ParseResult::error;
        if (!matched && !tail_option(argc, argv, i, cfg, err, matched))
            return ParseResult::error;
        if (!matched && !adaptive_option(argc, argv, i, cfg, err, matched))
            return ParseResult::error;
        if (matched)
            continue;
        // A negative number is not an option; it can only be a misplaced setting.
        set_error(err, "", 0, "unknown option '%s' (see --help)", a);
        return ParseResult::error;
    }
    // Counts the words left after the options; the program name is not among them, since i starts
    // at 1.
    const int given = argc - i;
    if (given < 11) {
        // One line that still lists the arguments in order.
        set_error(err, "", 0,
                  "expected 11 arguments, got %d: PEDIGREE PASS REGIONS WEIGHTS RESULT_PREFIX "
                  "MENDEL_PREFIX N_PERM MAF_CUTOFF MENDEL_CUTOFF RO MIN_VARIANTS (see --help)",
                  given);
        return ParseResult::error;
    }
    // This a hides the loop's a: from here a[0] to a[10] are the eleven arguments, and messages
    // number them from 1.
    char** a = argv + i;
    // Options after the arguments would otherwise be ignored without a word.
    for (int k = 11; k < given; ++k) {
        // Checked before any argument is stored. With twelve words and "--pvalues" last, k is 11
        // and the message names argument 12.
        if (a[k][0] == '-') {
            set_error(err, "", 0,
                      "argument %d: '%s' comes after the eleven arguments; options come "
                      "before the arguments (see --help)",
                      k + 1, a[k]);
            return ParseResult::error;
        }
    }
    // Surplus words that do not look like options are only warned about, each in quotes: 'x' 'y'.
    // Without a warnings vector they are dropped silently.
    if (given > 11 && warnings) {
        std::string extra;
        for (int k = 11; k < given; ++k)
            extra += std::string(extra.empty() ? "'" : " '") + a[k] + "'";
        warnings->push_back(
            (given == 12 ? std::string("1 argument after the eleventh is ignored: ")
                         : std::to_string(given - 11) +
                               " arguments after the eleventh are ignored: ") +
            extra);
    }
    cfg.pedigree_path = a[0];
    cfg.pass_path = a[1];
    cfg.region_path = a[2];
    cfg.weight_path = a[3];
    cfg.result_prefix = a[4];
    cfg.mendel_prefix = a[5];
    // The five settings in argument order: integers, or decimals narrowed
    // to float. A text that is not wholly a number keeps its conversion
    // (0.05 as N_PERM is 0) and gets a warning naming the value used.
    struct Setting {
        // Exactly one of the two pointers is set in each row, and which one decides how the text
        // is converted.
        const char* name;
        int32_t* int_field;
        float* dec_field;
    };
    // The order of the rows must match the order of the arguments, since row k reads a[6 + k].
    const Setting settings[] = {{"N_PERM", &cfg.n_perm, nullptr},
                                {"MAF_CUTOFF", nullptr, &cfg.maf_cutoff},
                                {"MENDEL_CUTOFF", nullptr, &cfg.mendel_cutoff},
                                {"RO", &cfg.ro, nullptr},
                                {"MIN_VARIANTS", &cfg.min_variants, nullptr}};
    std::vector<std::string> notes;
    for (int k = 0; k < 5; ++k) {
        const Setting& st = settings[k];
        // Runs from 6 to 10, so messages say argument 7 for N_PERM up to 11 for MIN_VARIANTS, the
        // numbers check_config uses as well.
        const int pos = 6 + k;
        bool whole = true;
        char used[64];
        if (st.int_field) {
            // An integer that does not fit ends the parse, while a text with no number or with
            // trailing characters goes on with the converted value and a note.
            if (!convert_int_arg(a[pos], *st.int_field, &whole)) {
                set_error(err, "", 0, "argument %d (%s): '%s' does not fit a 32-bit integer",
                          pos + 1, st.name, a[pos]);
                return ParseResult::error;
            }
            // Printed from the stored field, not from the text, so a note shows what the run will
            // really use: "12abc" is reported as using 12.
            std::snprintf(used, sizeof used, "%d", *st.int_field);
        } else {
            *st.dec_field = convert_decimal_arg(a[pos], &whole);
            std::snprintf(used, sizeof used, "%g", static_cast<double>(*st.dec_field));
        }
        const std::string arg = "argument " + std::to_string(pos + 1) + " (" + st.name + "): '" +
                                a[pos] + "' ";
        // A setting gets one note at most, and text that is not wholly a number comes first: the
        // tests for NaN and for a negative count are reached only by clean numbers.
        if (!whole)
            notes.push_back(arg + "is not " +
                            (st.int_field ? "a whole number" : "wholly a number") + "; using " +
                            used);
        // Numbers, but settings that make no sense, are said as loudly.
        else if (st.dec_field && std::isnan(*st.dec_field))
            notes.push_back(arg + "is not a number (NaN); using nan, which selects no variant");
        else if (st.int_field == &cfg.min_variants && cfg.min_variants < 0)
            notes.push_back(arg + "is negative; using " + used +
                            ", which tests every region, as 0 does");
    }
    // The settings first, then the ignored arguments.
    if (warnings)
        warnings->insert(warnings->begin(), notes.begin(), notes.end());
    // Values may still be out of range here, such as RO 2 or a negative N_PERM; check_config
    // refuses those.
    return ParseResult::run;
}

// Expects the plan fields of cfg to be filled in already, because the adaptive checks depend on
// is_plan_run.
bool check_config(const RunConfig& cfg, Error& err)
{
    // One else-if chain, so only the first problem found is reported. The last test compares two
    // conditions that must agree: --lovo 5 without a file is refused, and so is a file with --lovo
    // 0 or none, while --lovo 0 alone passes.
    if (cfg.ro != 0 && cfg.ro != 1)
        set_error(err, "", 0,
                  "argument 10 (RO): %d is not a statistic type; use 0 (variance component) or "
                  "1 (burden)",
                  cfg.ro);
    else if (cfg.n_perm < 0)
        set_error(err, "", 0, "argument 7 (N_PERM): %d resamples is negative", cfg.n_perm);
    else if (!cfg.variants_path.empty() && cfg.table_path.empty() &&
             cfg.variant_table_path.empty())
        set_error(err, "", 0, "--variants is only used with --table FILE");
    else if (cfg.variant_table_all && cfg.variant_table_path.empty())
        set_error(err, "", 0, "--variant-table-all is only used with --variant-table FILE");
    else if (cfg.variant_table_all && cfg.shard.given)
        set_error(err, "", 0, "--variant-table-all: every variant is listed by a whole run, "
                              "not by a shard");
    else if (cfg.lovo > 0 && cfg.shard.given)
        set_error(err, "", 0, "--lovo: the regions with the smallest p are the whole run's, "
                              "not a shard's");
    else if (cfg.adaptive.given && !cfg.adaptive.on)
        set_error(err, "", 0, "--n-perm-min, --n-perm-max and --stop-hits are only used with "
                              "--adaptive");
    else if (cfg.adaptive.on && !is_plan_run(cfg))
        set_error(err, "", 0, "--adaptive: only a plan run resamples adaptively (orvane --study "
                              "DIR without a single --statistic)");
    else if (cfg.adaptive.on && cfg.adaptive.n_min > cfg.adaptive.n_max)
        set_error(err, "", 0, "--n-perm-min %lld is more than --n-perm-max %lld",
                  static_cast<long long>(cfg.adaptive.n_min),
                  static_cast<long long>(cfg.adaptive.n_max));
    else if (cfg.adaptive.on && cfg.lovo > 0)
        set_error(err, "", 0, "--lovo: not with --adaptive (its tests are redone on a fixed "
                              "count)");
    else if ((cfg.lovo > 0) != !cfg.lovo_path.empty())
        set_error(err, "", 0, cfg.lovo > 0 ? "--lovo needs --lovo-table FILE"
                                           : "--lovo-table is only used with --lovo K");
    // The answer is read back from err, so err must hold no earlier failure when this is called.
    return !err.failed();
}
