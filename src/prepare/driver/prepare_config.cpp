/*
 * Turns the command line into a PrepareConfig, or into an Error for the first problem met. Options
 * of one form are rows of a table that pairs the name with a member of PrepareConfig, so the
 * parsing loop needs one branch per form rather than per option; de novo options are passed on to
 * their own functions. The loop judges each argument alone. Rules between options, and defaults
 * that depend on them, wait until it ends, because options may come in any order. The
 * configuration must arrive fresh, since a filled field counts as an option already given.
 */
#include "prepare/driver/prepare_config.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "base/text/fields.h"
#include "base/threads/cpu_count.h"
#include "prepare/read/text_table.h"

namespace {

// Caps both a number given with --threads and the CPU count used in its place when the number is
// 0.
constexpr int max_prepare_threads = 256;

// An option whose value is stored as text, unread at this stage; --pheno-name and --aaf-bins
// belong here too though they are no paths. An empty field means the option was not given, which
// is how repeats and missing options are found.
struct PathOption {
    const char* name;
    std::string PrepareConfig::*field;
};

// Options that take one of a few words.
struct ChoiceOption {
    const char* name;
    // A slot not needed must be nullptr and come last, because the search stops there. A word's
    // position is the number that set_choice receives.
    const char* words[3];
    const char* said;  // for the message
};

// The order of the words is tied to set_choice: "37" is word 0 and selects GRCh37, "38" is word 1.
// Swapping them here alone would swap the builds without any error.
const ChoiceOption choice_options[] = {
    {"--count", {"alt", "minor", nullptr}, "alt or minor"},
    {"--trait", {"auto", "binary", "quantitative"}, "auto, binary or quantitative"},
    {"--build", {"37", "38", nullptr}, "37 or 38 (GRCh37, GRCh38)"},
};

// word is an index into the option's words, already checked by the caller. The last branch takes
// whatever is neither --count nor --trait as --build, so a new row in choice_options needs its own
// branch above it.
void set_choice(PrepareConfig& cfg, const std::string& name, int word)
{
    if (name == "--count")
        cfg.count = word == 1 ? CountMode::minor : CountMode::alt;
    else if (name == "--trait")
        cfg.trait = word == 0   ? TraitMode::auto_detect
                    : word == 1 ? TraitMode::binary
                                : TraitMode::quantitative;
    else
        cfg.build = word == 0 ? GenomeBuild::grch37 : GenomeBuild::grch38;
}

// The check for required options at the end of parse_prepare_args looks names up here as well; a
// required name without a row would pass unchecked.
const PathOption path_options[] = {
    {"--vcf", &PrepareConfig::vcf},     {"--bfile", &PrepareConfig::bfile},
    {"--ped", &PrepareConfig::ped},     {"--genes", &PrepareConfig::genes},
    {"--mask", &PrepareConfig::mask},   {"--out", &PrepareConfig::out},
    {"--pheno", &PrepareConfig::pheno}, {"--pheno-name", &PrepareConfig::pheno_name},
    {"--covar", &PrepareConfig::covar},
    {"--anno-file", &PrepareConfig::anno_file}, {"--set-list", &PrepareConfig::set_list},
    {"--mask-def", &PrepareConfig::mask_def},   {"--aaf-bins", &PrepareConfig::aaf_bins_text},
};

// The table holds no range: the parsing loop picks the upper bound by name, so a new rate that
// does not run from 0 to 1 must be handled there.
struct RateOption {
    const char* name;
    double PrepareConfig::*field;
};

const RateOption rate_options[] = {
    {"--max-trio-error", &PrepareConfig::max_trio_error},
    {"--ibs0-maf", &PrepareConfig::ibs0_maf},
};

// A decimal number from lo to hi, the whole token.
bool parse_rate(const std::string& s, double lo, double hi, double& out)
{
    double v = 0;
    // Written as "not inside" rather than "outside" so that NaN, which fails both comparisons, is
    // refused too.
    if (!parse_double(s, v) || !(v >= lo && v <= hi))
        return false;
    // Set only after the range check, so a refused value leaves the caller's default in place.
    out = v;
    return true;
}

// "a,b,c": the names, none empty, none twice.
bool split_names(const std::string& list, std::vector<std::string>& names, Error& err)
{
    // For "age,sex" the first round finds the comma at 3, takes "age" and moves on to 4; the
    // second finds no comma, takes "sex" to the end and returns.
    size_t at = 0;
    for (;;) {
        const size_t comma = list.find(',', at);
        const std::string name = list.substr(at, comma == std::string::npos ? comma : comma - at);
        // Catches ",a", "a,,b" and also "a,": there the last round starts at the end of the text,
        // where substr is still valid and gives an empty name.
        if (name.empty()) {
            set_error(err, "", 0, "--covar-names: an empty name in '%s'", shown(list).c_str());
            return false;
        }
        // A repeated name would put the same column into the fit twice, which a least-squares fit
        // cannot tell apart. The comparison is exact, so "Age" and "age" are two names.
        if (std::find(names.begin(), names.end(), name) != names.end()) {
            set_error(err, "", 0, "--covar-names: '%s' given twice", shown(name).c_str());
            return false;
        }
        names.push_back(name);
        if (comma == std::string::npos)
            return true;
        at = comma + 1;
    }
}

} // namespace

// The defaults in square brackets are plain text, tied to nothing: a changed default must be
// changed here by hand. The 0.01 of --aaf-bins, for example, is set in parse_prepare_args. The
// returned text is a string literal and must not be freed.
const char* prepare_usage()
{
    return "Usage: orvane-prepare (--vcf FILE | --bfile PREFIX) --ped FILE --genes FILE\n"
           "                      [--mask FILE] --out DIR [--count alt|minor]\n"
           "                      [--trait auto|binary|quantitative] [--build 37|38]\n"
           "                      [--threads N] [--text] [--max-trio-error RATE]\n"
           "                      [--drop-failed-trios] [--pheno FILE --pheno-name NAME]\n"
           "                      [--covar FILE]\n"
           "   or: orvane-prepare (--vcf FILE | --bfile PREFIX) --ped FILE --set-list FILE\n"
           "                      --anno-file FILE --mask-def FILE [--aaf-bins F1,F2,...]\n"
           "                      --out DIR [the other options]\n"
           "\n"
           "Turns a study's own files into the four inputs of orvane: DIR/trios.orv (the\n"
           "study store: trios, per-variant counts and carrier lists), DIR/pass.txt,\n"
           "DIR/regions.txt and DIR/weights.txt; also DIR/variants.txt (one line per\n"
           "variant), DIR/summary.txt (what was kept, split and dropped, and why; also\n"
           "printed) and DIR/trio_checks.tsv (per trio: Mendelian errors, IBS0 of each\n"
           "parent, sex from X). Then run: orvane DIR/trios.orv DIR/pass.txt\n"
           "DIR/regions.txt DIR/weights.txt RESULT_PREFIX MENDEL_PREFIX ...\n"
           "\n"
           "Options:\n"
           "  --vcf FILE        genotypes: VCF, bgzipped VCF or BCF (GT field only)\n"
           "  --bfile PREFIX    genotypes: PLINK 1 binary set PREFIX.bed/.bim/.fam;\n"
           "                    exactly one of --vcf and --bfile\n"
           "  --ped FILE        families: PED/FAM columns FID IID PAT MAT SEX PHENO\n"
           "                    (white-space separated); samples match by IID\n"
           "  --genes FILE      genes: BED4 (chromosome, 0-based start, end, name)\n"
           "  --mask FILE       eligible variants, one ID in the first column (the VCF ID\n"
           "                    or CHROM:POS:REF:ALT) [none: every variant eligible]\n"
           "  --out DIR         output folder, created if missing; a study prepared\n"
           "                    there before is replaced whole (with its manifest\n"
           "                    DIR/study.txt); a folder of other files is refused\n"
           "  --set-list FILE   sets in place of --genes: set name, chromosome, position,\n"
           "                    comma-separated variant IDs; a region per set spans its\n"
           "                    annotated variants\n"
           "  --anno-file FILE  variant ID, set name, category (a fourth column, a\n"
           "                    domain, is accepted and ignored)\n"
           "  --mask-def FILE   mask name, comma-separated categories: a variant is in a\n"
           "                    mask when its category is one of them. With these three\n"
           "                    files prepare also writes DIR/tests.txt, the plan of\n"
           "                    masks x bins that orvane --study runs; weights.txt marks\n"
           "                    the variants of any mask. IDs match as --mask's do\n"
           "  --aaf-bins F1,... upper bounds on the parents' alternate-allele frequency\n"
           "                    (copies / (2 x parents called)), rising; 'singleton' is\n"
           "                    the bin of one parental copy; one test per mask and bin\n"
           "                    [0.01]\n"
           "  --count alt|minor counted allele: ALT, or the allele rarer among the trios'\n"
           "                    parents [alt]\n"
           "  --trait auto|binary|quantitative\n"
           "                    the offspring trait: binary (PED 1 unaffected, 2 affected;\n"
           "                    0, -9, NA missing) is written as 0/1, quantitative as\n"
           "                    read; auto: binary when every offspring phenotype is 1 or\n"
           "                    2 or missing [auto]\n"
           "  --build 37|38     genome build of the positions (GRCh37 or GRCh38), for the\n"
           "                    pseudo-autosomal regions of X; outside them males carry\n"
           "                    one X (coded 0 or 1) and its regions are tested with\n"
           "                    their own model; regions on Y and MT (and with --text\n"
           "                    those on X outside the PARs) are not written to\n"
           "                    regions.txt [38]\n"
           "  --threads N       threads in all, 0 for one per CPU this process may run\n"
           "                    on; for a BCF one of them reads records ahead, and from\n"
           "                    5 on (N - 2) / 2 decode records and the rest decompress\n"
           "                    (below 5: N - 2 decompress; a bgzipped VCF: N - 1); all\n"
           "                    N write the trio file or the store [0]\n"
           "  --text            write the trios as the text file DIR/pedigree.txt in\n"
           "                    place of DIR/trios.orv (orvane gives the same bytes on\n"
           "                    either, but reads no sexes from the text: X outside\n"
           "                    the PARs is left out of regions.txt) [off: the store]\n"
           "  --max-trio-error RATE  drop the trios whose Mendelian error rate (see\n"
           "                    DIR/trio_checks.tsv) is above RATE, 0 to 1 [keep all]\n"
           "  --drop-failed-trios  also drop the trios whose father or mother fails the\n"
           "                    parent-offspring call (IBS0 share 0.012 or more over at\n"
           "                    least 500 variants) [keep them]\n"
           "  --ibs0-maf F      IBS0 counts the variants whose rarer allele has at least\n"
           "                    this frequency among the study's calls, 0 to 0.5; 0: every\n"
           "                    variant with both alleles in the study [0.05]\n"
           "  --pheno FILE      the offspring trait from a table with a header line\n"
           "                    FID IID NAME... (white-space separated; NA or -9 missing)\n"
           "                    instead of the PED's phenotype column\n"
           "  --pheno-name NAME the column of --pheno to use\n"
           "  --covar FILE      covariates, the same layout: a quantitative trait is\n"
           "                    replaced by its residual from a least-squares fit with\n"
           "                    intercept; offspring with a missing covariate are dropped\n"
           "  --covar-names A,B the columns of --covar to use [all]\n"
           "  --denovo-calls    also write DIR/denovo.tsv: each trio and variant where\n"
           "                    the offspring carries the ALT allele and no parent does\n"
           "                    (a VCF or BCF; the Mendelian checks are unchanged), judged\n"
           "                    by the reads where the header declares FORMAT/AD, else\n"
           "                    each a hard_call (GT alone) [off]\n"
           "  --dnm-tag TAG     keep only the candidates whose offspring has FORMAT/TAG\n"
           "                    (a probability, e.g. from bcftools +trio-dnm2 --dnm-tag\n"
           "                    DNM:prob) of at least --min-dnm; implies --denovo-calls\n"
           "  --min-dnm P       the posterior a call needs with --dnm-tag, 0 to 1 [0.5]\n"
           "  --dnm-rule R      without --dnm-tag: ad, the reads rule (FORMAT/AD); gt, GT\n"
           "                    alone; auto, ad where the header declares AD [auto]\n"
           "  --dnm-min-ab F    reads rule: the offspring's least alt fraction [0.2]\n"
           "  --dnm-max-parent-ab F  reads rule: each parent's largest alt fraction\n"
           "                    [0.05]\n"
           "  --dnm-min-dp N    reads rule: the least depth (sum of AD) of each [10]\n"
           "  --dnm-min-gq N    reads rule: the offspring's least GQ, where declared [20]\n"
           "  --denovo FILE     keep the calls of a de novo list instead (sample, chrom,\n"
           "                    pos, ref, alt columns by name; tab or comma), matched to\n"
           "                    the variants; not with the options above\n"
           "  --help            show this text\n"
           "  --version         show the version\n";
}

// Prints nothing itself; the caller shows the help, the version or the error. After an error cfg
// may be partly filled and is not to be used.
PrepareParse parse_prepare_args(int argc, char** argv, PrepareConfig& cfg, Error& err)
{
    // Text options show a repeat by their filled field, but a thread count of 0 is a valid value
    // and the choices start with a default, so these two keep their own record of what was seen.
    bool seen_threads = false;
    std::vector<std::string> seen_choices;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Arguments are taken from left to right: help after a valid option still wins and nothing
        // behind it is looked at, but an unknown option in front of it is reported first.
        if (a == "--help" || a == "-h")
            return PrepareParse::help;
        if (a == "--version")
            return PrepareParse::version;
        // Flags are matched whole and take no value, so "--text=1" does not match here and ends
        // below as an unknown option. Repeating a flag has no further effect.
        if (a == "--text") {
            cfg.text = true;
            continue;
        }
        if (a == "--drop-failed-trios") {
            cfg.drop_failed_trios = true;
            continue;
        }
        if (a == "--denovo-calls") {
            cfg.denovo.calls_flag = true;
            continue;
        }
        const size_t eq = a.find('=');
        // Cut at the first "=", so a value may contain more of them: "--out=a=b" gives the name
        // "--out" and the value "a=b". An argument without the leading dashes is kept whole, so
        // that the error shows it as typed.
        const std::string name = a.compare(0, 2, "--") == 0 ? a.substr(0, eq) : a;
        const PathOption* path = nullptr;
        for (const PathOption& p : path_options)
            if (name == p.name)
                path = &p;
        const ChoiceOption* choice = nullptr;
        for (const ChoiceOption& c : choice_options)
            if (name == c.name)
                choice = &c;
        const RateOption* rate = nullptr;
        for (const RateOption& r : rate_options)
            if (name == r.name)
                rate = &r;
        const bool denovo_option = is_denovo_option(name);
        // Tested before a value is fetched, so an unknown option is reported as such even when it
        // is the last argument. Any new option outside the tables has to be added to this
        // condition as well as to the branches below.
        if (!path && !choice && !rate && !denovo_option && name != "--threads" &&
            name != "--covar-names") {
            set_error(err, "", 0, "%s: %s (see --help)", shown(a).c_str(),
                      a.compare(0, 1, "-") == 0 ? "unknown option" : "unexpected argument");
            return PrepareParse::error;
        }
        std::string value;
        if (eq != std::string::npos && a.compare(0, 2, "--") == 0) {
            value = a.substr(eq + 1);
        } else if (i + 1 < argc) {
            // Moves the loop past the value. The next argument is taken as it stands, whatever it
            // begins with, so a file name starting with a dash can be given.
            value = argv[++i];
        } else {
            set_error(err, "", 0, "%s: needs a value (see --help)", name.c_str());
            return PrepareParse::error;
        }
        // An empty text would look the same as an option not given, so "--out=" is refused here
        // rather than reported later as missing.
        if (value.empty()) {
            set_error(err, "", 0, "%s: empty value", name.c_str());
            return PrepareParse::error;
        }
        if (path) {
            // A reference to the member that the row points to, so the test and the assignment
            // below work on cfg itself.
            std::string& field = cfg.*(path->field);
            if (!field.empty()) {
                set_error(err, "", 0, "%s: given twice", name.c_str());
                return PrepareParse::error;
            }
            field = value;
        } else if (rate) {
            // The rarer of two alleles cannot have a frequency above one half, hence 0.5 for
            // --ibs0-maf. The lower bound of 0 also keeps the negative max_trio_error that stands
            // for "no limit" out of the user's reach; it comes only from leaving the option out.
            if (!parse_rate(value, 0, name == "--ibs0-maf" ? 0.5 : 1, cfg.*(rate->field))) {
                set_error(err, "", 0, "%s: '%s' is not a decimal number from 0 to %s",
                          name.c_str(), shown(value).c_str(), name == "--ibs0-maf" ? "0.5" : "1");
                return PrepareParse::error;
            }
        } else if (denovo_option) {
            if (!set_denovo_option(cfg.denovo, name, value, err))
                return PrepareParse::error;
        } else if (name == "--covar-names") {
            // A successful split leaves at least one name, so a list that is not empty proves the
            // option was given before.
            if (!cfg.covar_names.empty()) {
                set_error(err, "", 0, "%s: given twice", name.c_str());
                return PrepareParse::error;
            }
            if (!split_names(value, cfg.covar_names, err))
                return PrepareParse::error;
        } else if (choice) {
            if (std::find(seen_choices.begin(), seen_choices.end(), name) != seen_choices.end()) {
                set_error(err, "", 0, "%s: given twice", name.c_str());
                return PrepareParse::error;
            }
            // Stays -1 unless a word matches exactly, so "ALT" is refused for --count. The loop
            // ends at three words or at the first nullptr: for --count it looks at words 0 and 1
            // and stops before 2.
            int word = -1;
            for (int w = 0; w < 3 && choice->words[w]; ++w)
                if (value == choice->words[w])
                    word = w;
            if (word < 0) {
                set_error(err, "", 0, "%s: '%s' is not %s", name.c_str(), shown(value).c_str(),
                          choice->said);
                return PrepareParse::error;
            }
            // Recorded only once the word is known to be good; a bad one has already ended the
            // parse.
            seen_choices.push_back(name);
            set_choice(cfg, name, word);
        } else {
            // Only --threads is left at this point, the other names having been taken by the
            // branches above.
            int64_t n = 0;
            if (seen_threads) {
                set_error(err, "", 0, "%s: given twice", name.c_str());
                return PrepareParse::error;
            }
            if (!parse_whole(value, max_prepare_threads, n)) {
                set_error(err, "", 0, "%s: '%s' is not a whole number from 0 to %d", name.c_str(),
                          shown(value).c_str(), max_prepare_threads);
                return PrepareParse::error;
            }
            seen_threads = true;
            // The cast loses nothing, as parse_whole has held n to the range from 0 to
            // max_prepare_threads.
            cfg.threads = static_cast<int>(n);
        }
    }
    // The two are equal when both are empty or both are filled, so one comparison catches neither
    // given and both given.
    if (cfg.vcf.empty() == cfg.bfile.empty()) {
        set_error(err, "", 0, "--vcf, --bfile: give exactly one of the two (see --help)");
        return PrepareParse::error;
    }
    // Here a difference is the error: a table without a column name, or a name without its table.
    if (cfg.pheno.empty() != cfg.pheno_name.empty()) {
        set_error(err, "", 0, "--pheno, --pheno-name: give both or neither (see --help)");
        return PrepareParse::error;
    }
    // --covar alone is fine and uses all its columns; only names without a table have nothing to
    // pick from.
    if (!cfg.covar_names.empty() && cfg.covar.empty()) {
        set_error(err, "", 0, "--covar-names: needs --covar FILE (see --help)");
        return PrepareParse::error;
    }
    // Waits for the end of the loop because --vcf may follow the de novo options, and the check
    // needs to know whether there is a VCF.
    if (!check_denovo_settings(cfg.denovo, !cfg.vcf.empty(), err))
        return PrepareParse::error;
    // Done here so that the rest of the program sees a real count and not the 0 that stands for
    // "choose". With 384 CPUs available it becomes 256.
    if (cfg.threads == 0)
        cfg.threads = std::min(available_cpus(), max_prepare_threads);
    // Any one of the three files selects the mode with sets, so that giving only some of them is
    // reported as incomplete instead of being taken for a run with genes.
    const bool many = !cfg.anno_file.empty() || !cfg.set_list.empty() || !cfg.mask_def.empty();
    if (many) {
        // Names the first one missing in this order: with --set-list alone the message asks for
        // --anno-file.
        const char* missing = cfg.anno_file.empty()  ? "--anno-file"
                              : cfg.set_list.empty() ? "--set-list"
                              : cfg.mask_def.empty() ? "--mask-def"
                                                     : nullptr;
        // In this mode the regions come from the sets and the eligible variants from the
        // annotations, so --genes and --mask would be second sources for the same thing.
        const char* clash = !cfg.genes.empty() ? "--genes" : !cfg.mask.empty() ? "--mask" : nullptr;
        if (missing || clash) {
            // A missing file is reported ahead of a clash. Both format strings take exactly one
            // name, which is why a single call can serve the two cases.
            set_error(err, "", 0,
                      missing ? "%s: required with --anno-file, --set-list and --mask-def (see "
                                "--help)"
                              : "%s: not with --set-list, --anno-file and --mask-def (the sets "
                                "and masks come from those)",
                      missing ? missing : clash);
            return PrepareParse::error;
        }
        // The bins are read only here, as they have a use only with sets. Without the option the
        // text "0.01" goes through the same parser, so the default and a typed value are handled
        // alike.
        if (!parse_aaf_bins(cfg.aaf_bins_text.empty() ? "0.01" : cfg.aaf_bins_text, cfg.aaf_bins,
                            err))
            return PrepareParse::error;
    } else if (!cfg.aaf_bins_text.empty()) {
        // Refused rather than ignored, so that nobody takes the bounds to have been applied to a
        // run with genes.
        set_error(err, "", 0, "--aaf-bins: only with --anno-file, --set-list and --mask-def");
        return PrepareParse::error;
    }
    // Missing options are reported in this order, one per run. In the mode with sets, --set-list
    // is known to be filled by now, so there only --ped and --out can still fail.
    for (const char* required : {"--ped", many ? "--set-list" : "--genes", "--out"})
        for (const PathOption& p : path_options)
            if (std::strcmp(p.name, required) == 0 && (cfg.*(p.field)).empty()) {
                set_error(err, "", 0, "%s: required (see --help)", required);
                return PrepareParse::error;
            }
    // Reached only when the checks above have passed: one genotype source is set, the thread count
    // is settled and the options of the chosen mode are complete.
    return PrepareParse::run;
}
