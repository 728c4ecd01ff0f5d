/*
 * Turns a --study command line into the eleven-argument one and supplies its help text.
 * translate_study_args gathers the options in a StudyArgs, checks their text, asks the study
 * folder what it holds, creates the output folder and only then writes the new arguments.
 * Permutation count, frequency bounds and minimum variant count are parsed only to accept or
 * refuse them; the text as typed is what gets passed on. On failure err is set and out stays as it
 * was, but plan and form may already be partly filled.
 */
#include "run/driver/study_args.h"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <tuple>
#include <sys/stat.h>

#include "base/text/fields.h"
#include "base/text/token_reader.h"
#include "run/plan/plan_tests.h"

namespace {

// The options as typed, laid over their defaults. In the strings that start empty, empty means not
// given, so "--tada=" acts like no --tada. ro holds --statistic, and its "0" stands for no choice
// made.
struct StudyArgs {
    std::string dir, out;
    std::string n_perm = study_default_n_perm;
    std::string maf = study_default_maf;
    std::string mendel = study_default_mendel;
    std::string ro = "0";
    std::string min_variants = study_default_min_variants;
    std::string flip_unit = study_default_flip_unit;
    // Passed on in the order typed, ahead of the options that the translation adds itself.
    std::vector<std::string> run_options;
    // Transmission counts: --variant-table [all], --lovo K.
    bool variant_table = false, variant_table_all = false;
    // --adaptive also goes into run_options; this flag only serves to refuse --n-perm beside it.
    bool adaptive = false;  // --adaptive
    std::string lovo;
    // De novo counts and TADA (StudyDenovoArgs).
    std::string mutation_rates, tada, case_control, n_case, n_ctrl, pi0;
};

// The digit test comes first, so signs, blanks and trailing letters are refused whatever
// parse_int32 would make of them: "+5" and "10k" both fail.
bool whole_number(const std::string& s)
{
    int32_t v = 0;
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos &&
           parse_int32(s, v);
}

// Both ends are allowed. A NaN fails the comparisons, so it is refused even if parse_float accepts
// it.
bool fraction(const std::string& s)
{
    float v = 0.0f;
    return parse_float(s, v) && v >= 0.0f && v <= 1.0f;
}

// True for a directory as well as a file. Any failure of stat counts as absent, including a
// dangling symbolic link or a parent folder that may not be searched.
bool exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// --mutation-rates and the TADA options: what needs what, and the numbers.
template <typename Holds>
bool check_denovo_args(const StudyArgs& a, bool single, bool sharded, const Holds& holds, StudyDenovoArgs& out,
                       Error& err)
{
    // An option that was not given passes; one that was given needs a non-empty other. With --pi0
    // 0.9 alone, the --tada test passes because tada is empty, then the --pi0 test fails and names
    // --tada FILE.
    const auto needs = [&](const std::string& v, const char* opt, const std::string& other, const char* what) {
        if (v.empty() || !other.empty())
            return true;
        set_error(err, "", 0, "%s: needs %s", opt, what);
        return false;
    };
    // The first failing pair gives the message. --case-control is tested against each count and
    // each count against it, so the three come together or not at all, and through --tada they
    // also require --mutation-rates.
    if (!needs(a.tada, "--tada", a.mutation_rates, "--mutation-rates FILE (the genes' rates)") ||
        !needs(a.pi0, "--pi0", a.tada, "--tada FILE") ||
        !needs(a.case_control, "--case-control", a.tada, "--tada FILE") ||
        !needs(a.case_control, "--case-control", a.n_case, "--n-case N (its cases)") ||
        !needs(a.case_control, "--case-control", a.n_ctrl, "--n-ctrl N (its controls)") ||
        !needs(a.n_case, "--n-case", a.case_control, "--case-control FILE") ||
        !needs(a.n_ctrl, "--n-ctrl", a.case_control, "--case-control FILE"))
        return false;
    // The tuples hold pointers, so writing through field reaches out although the list holds
    // copies. A count that was not given is stored as 0. The limit of 2^40 lies far below 2^53, up
    // to which a double holds every whole number exactly.
    for (const auto& [v, opt, field] : {std::tuple{&a.n_case, "--n-case", &out.n_case},
                                        std::tuple{&a.n_ctrl, "--n-ctrl", &out.n_ctrl}}) {
        int64_t n = 0;
        if (!v->empty() && !parse_whole(*v, int64_t{1} << 40, n)) {
            set_error(err, "", 0, "%s: '%s' is not a whole number, 0 or more", opt, shown_token(*v).c_str());
            return false;
        }
        *field = static_cast<double>(n);
    }
    // Without --pi0 the default in out stays. The range test is written as a negation so that a
    // NaN, for which both comparisons are false, is refused too.
    if (!a.pi0.empty() && (!parse_double(a.pi0, out.pi0) || !(out.pi0 > 0 && out.pi0 < 1))) {
        set_error(err, "", 0, "--pi0: '%s' is not a number between 0 and 1 (both excluded)",
                  shown_token(a.pi0).c_str());
        return false;
    }
    // The tests above already refused the other de novo options without rates, so nothing is left
    // to check and the file names in out stay empty. The single, shard and folder conditions below
    // apply only to a run with rates.
    if (a.mutation_rates.empty())
        return true;
    if (single) {
        set_error(err, "", 0, "--mutation-rates: needs a plan run (not with --statistic %s alone)", a.ro.c_str());
        return false;
    }
    if (sharded) {
        set_error(err, "", 0, "--mutation-rates: not with --shard (the enrichment is the whole study's)");
        return false;
    }
    if (!holds("denovo.tsv")) {
        set_error(err, "", 0, "--mutation-rates: %s/denovo.tsv does not exist; prepare the study with "
                  "orvane-prepare --denovo-calls (or --dnm-tag TAG) to record the de novo calls", a.dir.c_str());
        return false;
    }
    if (!holds("variants.txt")) {
        set_error(err, "", 0, "--mutation-rates: %s/variants.txt does not exist (the de novo calls are matched "
                  "to its variants); prepare the study again", a.dir.c_str());
        return false;
    }
    // Copied only after every check has passed: the caller takes a non-empty rates as the sign
    // that de novo outputs are wanted, and a non-empty tada likewise.
    out.rates = a.mutation_rates;
    out.tada = a.tada;
    out.case_control = a.case_control;
    return true;
}

} // namespace

// families is left unchanged when the word is neither of the two.
bool parse_flip_unit(const std::string& s, bool& families)
{
    if (s != "family" && s != "trio")
        return false;
    families = s == "family";
    return true;
}

// The scan ends at "--", so a later argument spelled --study does not count. The eight characters
// compared include the equals sign, which keeps a longer option name that merely starts with
// --study from matching.
bool is_study_form(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            return false;
        if (std::strcmp(argv[i], "--study") == 0 || std::strncmp(argv[i], "--study=", 8) == 0)
            return true;
    }
    return false;
}

// Creating OUTDIR is the last step that can fail, so a command refused for its options or its
// folder leaves no new directory behind. Without plan, a list of statistics is refused; without
// form, the manifest is not checked and no de novo paths are handed back, though the de novo
// options are still checked.
bool translate_study_args(int argc, char** argv, std::vector<std::string>& out, Error& err,
                          StudyPlanArgs* plan, StudyForm* form)
{
    StudyArgs a;
    // The member pointer lets one loop store any of the string options. A null field marks an
    // option whose name and value are passed on unexamined.
    struct Named {
        const char* name;
        std::string StudyArgs::*field;
    };
    const Named named[] = {{"--study", &StudyArgs::dir},       {"--out", &StudyArgs::out},
                           {"--n-perm", &StudyArgs::n_perm},   {"--maf", &StudyArgs::maf},
                           {"--mendel", &StudyArgs::mendel},   {"--statistic", &StudyArgs::ro},
                           {"--min-variants", &StudyArgs::min_variants},
                           {"--flip-unit", &StudyArgs::flip_unit},
                           {"--lovo", &StudyArgs::lovo},
                           {"--mutation-rates", &StudyArgs::mutation_rates},
                           {"--tada", &StudyArgs::tada},
                           {"--case-control", &StudyArgs::case_control},
                           {"--n-case", &StudyArgs::n_case},
                           {"--n-ctrl", &StudyArgs::n_ctrl},
                           {"--pi0", &StudyArgs::pi0},
                           {"--threads", nullptr},             {"--shard", nullptr},
                           {"--exact-max", nullptr},
                           // Adaptive resampling: passed on.
                           {"--n-perm-min", nullptr},          {"--n-perm-max", nullptr},
                           {"--stop-hits", nullptr}};
    // Option names without their values, so "--maf 0.01 --maf=0.05" is caught as a repeat. The
    // flags handled before the table lookup are not recorded here and may be repeated.
    std::vector<std::string> seen;
    for (int i = 1; i < argc; ++i) {
        std::string opt = argv[i];
        std::string value;
        const size_t eq = opt.find('=');
        // Split at the first equals sign, so "--out=a=b" gives the value "a=b". An argument that
        // does not start with two dashes is never split.
        const bool inline_value = opt.rfind("--", 0) == 0 && eq != std::string::npos;
        if (inline_value) {
            value = opt.substr(eq + 1);
            opt.resize(eq);
        }
        // The value is optional, so the next argument is consumed only when it is exactly "all".
        // In "--variant-table --maf 0.05" the --maf is left for the next turn of the loop.
        if (opt == "--variant-table" && !inline_value) {
            a.variant_table = true;
            if (i + 1 < argc && std::strcmp(argv[i + 1], "all") == 0) {
                a.variant_table_all = true;
                ++i;
            }
            continue;
        }
        // Only the form with an equals sign gets here, and an empty value is refused like any
        // other word but all.
        if (opt == "--variant-table") {
            if (value != "all") {
                set_error(err, "", 0, "--variant-table: '%s' is not all", value.c_str());
                return false;
            }
            a.variant_table = a.variant_table_all = true;
            continue;
        }
        // --pvalues is accepted but not stored, since the translated line carries it in any case.
        if (opt == "--plain" || opt == "--pvalues" || opt == "--adaptive") {
            if (opt != "--pvalues")
                a.run_options.push_back(opt);
            a.adaptive = a.adaptive || opt == "--adaptive";
            continue;
        }
        const Named* n = nullptr;
        for (const Named& k : named)
            if (opt == k.name)
                n = &k;
        if (!n) {
            set_error(err, "", 0, "--study: '%s' is not an option of the study form (see --help)",
                      argv[i]);
            return false;
        }
        // Advancing i past the value keeps the loop from reading it as an option.
        if (!inline_value) {
            if (i + 1 >= argc) {
                set_error(err, "", 0, "%s: needs a value (see --help)", opt.c_str());
                return false;
            }
            value = argv[++i];
        }
        for (const std::string& s : seen)
            if (s == opt) {
                set_error(err, "", 0, "%s: given twice", opt.c_str());
                return false;
            }
        seen.push_back(opt);
        // Name and value go on as two separate arguments, even if they were typed as one with an
        // equals sign.
        if (!n->field) {
            a.run_options.push_back(opt);
            a.run_options.push_back(value);
        } else {
            a.*(n->field) = value;
        }
    }
    // An empty value, as in "--study=", counts as missing. If both are absent, --study is the one
    // reported.
    if (a.dir.empty() || a.out.empty()) {
        set_error(err, "", 0, "%s: required with --study (see --help)",
                  a.dir.empty() ? "--study DIR" : "--out OUTDIR");
        return false;
    }
    // One message covers both options; when both are bad, --n-perm is named. The defaults pass
    // through the same test.
    if (!whole_number(a.n_perm) || !whole_number(a.min_variants)) {
        const bool perm = !whole_number(a.n_perm);
        set_error(err, "", 0, "%s: '%s' is not a whole number", perm ? "--n-perm" : "--min-variants",
                  (perm ? a.n_perm : a.min_variants).c_str());
        return false;
    }
    if (!fraction(a.maf) || !fraction(a.mendel)) {
        const bool maf = !fraction(a.maf);
        set_error(err, "", 0, "%s: '%s' is not a number from 0 to 1", maf ? "--maf" : "--mendel",
                  (maf ? a.maf : a.mendel).c_str());
        return false;
    }
    bool families = true;
    // Only the verdict matters here: the word itself is passed on, not families.
    if (!parse_flip_unit(a.flip_unit, families)) {
        set_error(err, "", 0, "--flip-unit: '%s' is not family or trio", a.flip_unit.c_str());
        return false;
    }
    // The manifest says what the folder holds; without one (no form), the
    // files that are there.
    // Its error waits until the options are known good.
    Error study_err;
    // False both without form and after a failed check. In the second case study_err is kept, and
    // holds falls back to the disk so that the option checks below can still run and report first.
    const bool checked = form && check_study(a.dir, form->hold, study_err);
    // After a successful check the manifest decides: a file that lies in the folder but is not
    // listed counts as absent.
    const auto holds = [&](const char* name) {
        return checked ? manifest_file(form->hold.manifest, name) != nullptr
                       : exists(a.dir + "/" + name);
    };
    const std::string tests = a.dir + "/tests.txt";
    const bool given_plan = holds("tests.txt");
    // Asks whether the option was typed, not whether its value differs from the default: "--maf
    // 0.01" equals the default and still counts, which the two conflict checks below rely on.
    auto given = [&](const char* name) {
        for (const std::string& s : seen)
            if (s == name)
                return true;
        return false;
    };
    if (a.adaptive && given("--n-perm")) {
        set_error(err, "", 0, "--n-perm: not with --adaptive (its counts are --n-perm-min and "
                              "--n-perm-max)");
        return false;
    }
    if (plan && given_plan && given("--maf")) {
        set_error(err, "", 0, "--maf: not with a test plan (%s): each test's frequency bound is "
                  "its bin's (orvane-prepare --aaf-bins)", tests.c_str());
        return false;
    }
    // A single statistic keeps the single run; anything else is a plan.
    const bool single = !given_plan && (a.ro == "vc" || a.ro == "burden");
    // Without tests.txt, "--statistic vc" stays a single run, while "vc,skato" or no --statistic
    // becomes a plan. With tests.txt, "--statistic vc" is a plan too, restricted to that one
    // statistic.
    if (plan && !single) {
        // Exactly one of the two describes the plan: a path to tests.txt, or every_variant with an
        // empty path.
        plan->path = given_plan ? tests : std::string();
        plan->every_variant = !given_plan;
        plan->bin_name = a.maf;
        plan->out = a.out + "/tests.tsv";
        if (!parse_statistic_list(a.ro == "0" ? "vc,burden,skato" : a.ro, plan->stats)) {
            set_error(err, "", 0, "--statistic: '%s' is not a comma-separated list of vc, "
                                  "burden and skato", a.ro.c_str());
            return false;
        }
        // The choice now lives in plan->stats. Resetting ro lets a list such as "vc,skato" pass
        // the check below and makes the positional statistic 0.
        a.ro.assign(1, '0');  // (assigning the literal trips a false -Wrestrict in GCC 12)
    }
    // With plan this passes, since ro is by now vc, burden or 0. It takes effect without plan,
    // where a list cannot be run.
    if (a.ro != "vc" && a.ro != "burden" && a.ro != "0") {
        set_error(err, "", 0, "--statistic: '%s' is not vc or burden", a.ro.c_str());
        return false;
    }
    // The postponed manifest error comes before the de novo checks, because those draw conclusions
    // from what the folder holds.
    if (study_err.failed()) {
        err = study_err;
        return false;
    }
    StudyDenovoArgs denovo;
    if (!check_denovo_args(a, single, given("--shard"), holds, denovo, err))
        return false;
    // Both vc and the reset "0" give 0; only burden gives 1.
    const std::string stat_choice = a.ro == "burden" ? "1" : "0";
    const std::string d = a.dir + "/";
    // pedigree.txt is the fallback without a test here that it exists.
    const std::string trios = holds("trios.orv") ? d + "trios.orv" : d + "pedigree.txt";
    CreatedDirs own;
    // Folders made here are noted in plan->created for the caller's clean-up; without plan the
    // note stays in a local that the caller never sees.
    if (!make_output_dir(a.out, plan ? plan->created : own, err))
        return false;
    out = {argv[0]};
    out.insert(out.end(), a.run_options.begin(), a.run_options.end());
    // The study's centre is the mean, unless every offspring is affected.
    out.insert(out.end(), {"--pvalues", "--flip-unit", a.flip_unit, "--centre", "mean", "--table",
                           a.out + "/table.txt"});
    if (a.variant_table)
        out.insert(out.end(), {"--variant-table", a.out + "/variants.tsv"});
    // variant_table_all is set only together with variant_table, so this flag always follows a
    // --variant-table and its file name.
    if (a.variant_table_all)
        out.push_back("--variant-table-all");
    if (!a.lovo.empty())
        out.insert(out.end(), {"--lovo", a.lovo, "--lovo-table", a.out + "/lovo.tsv"});
    // Positions in the table where prepare wrote them.
    if (holds("variants.txt"))
        out.insert(out.end(), {"--variants", d + "variants.txt"});
    // The eleven values after "--" go by position: four input files, two output prefixes, then
    // permutations, frequency bound, Mendelian bound, statistic and minimum variants. Changing the
    // order changes their meaning without any error here.
    out.insert(out.end(), {"--", trios, d + "pass.txt", d + "regions.txt",
                           d + "weights.txt", a.out + "/result_", a.out + "/mendel_", a.n_perm,
                           a.maf, a.mendel, stat_choice, a.min_variants});
    // The de novo output names are set only when rates were given, so an empty name means that
    // output is not wanted. tada is non-empty only after the rates checks passed, so tada_out
    // never appears without the others.
    if (form) {
        form->out = a.out;
        form->denovo = denovo;
        if (!denovo.rates.empty()) {
            form->denovo.calls = d + "denovo.tsv";
            form->denovo.genes_out = a.out + "/denovo_genes.tsv";
            form->denovo.classes_out = a.out + "/denovo_classes.tsv";
            form->denovo.offspring_out = a.out + "/denovo_offspring.tsv";
        }
        if (!denovo.tada.empty())
            form->denovo.tada_out = a.out + "/tada.tsv";
    }
    return true;
}

// The defaults are spliced in from the header's constants, so a change there shows up here. The
// statistic list and the 0.94 of --pi0 are typed out and must be kept in step by hand. The text
// contains a percent sign, so print it as data and not as a format string.
std::string study_usage_text()
{
    return std::string(
               "\n"
               "Study form, for a folder that orvane-prepare made:\n"
               "  orvane --study DIR --out OUTDIR [--n-perm N] [--maf F] [--mendel F]\n"
               "         [--statistic vc|burden|LIST] [--min-variants K] [--threads N]\n"
               "         [--shard K/N] [--plain] [--flip-unit family|trio]\n"
               "         [--variant-table [all]] [--lovo K] [--exact-max K]\n"
               "         [--adaptive [--n-perm-min N] [--n-perm-max N] [--stop-hits H]]\n"
               "         [--mutation-rates FILE [--tada FILE [--pi0 P]\n"
               "          [--case-control FILE --n-case N --n-ctrl N]]]\n"
               "  reads DIR/trios.orv (else DIR/pedigree.txt), DIR/pass.txt, DIR/regions.txt\n"
               "  and DIR/weights.txt. With --statistic vc or burden, writes OUTDIR/result_*\n"
               "  and OUTDIR/mendel_* as the eleven-argument form does with those prefixes,\n"
               "  with --pvalues on, and the per-region table OUTDIR/table.txt (positions\n"
               "  from DIR/variants.txt). Otherwise it runs a plan of tests (below); without\n"
               "  DIR/tests.txt the plan of one mask, all (every variant of a region), and\n"
               "  one bin, --maf.\n"
               "  DIR's files must be those its manifest DIR/study.txt lists; the table,\n"
               "  tests.tsv and OUTDIR/run.txt carry the run's fingerprint.\n"
               "  The phenotypes are centred at their mean unless every one is 1 (an\n"
               "  affected-only design: then 0.05), as --centre mean does.\n"
               "  Defaults: --n-perm ") +
           study_default_n_perm + ", --maf " + study_default_maf + ", --mendel " +
           study_default_mendel + ", --statistic vc,burden,skato, --min-variants " +
           study_default_min_variants + ", --flip-unit " + study_default_flip_unit + "\n"
           "  --flip-unit family flips the trios of one parent pair (siblings) with one\n"
           "  sign per resample and counts their parents once in the frequencies; trio\n"
           "  flips each trio on its own (a study whose families all have one child gives\n"
           "  the same bytes either way; pedigree.txt knows no families)\n"
           "  A plan (DIR/tests.txt from orvane-prepare --anno-file/--set-list/--mask-def)\n"
           "  runs every mask x frequency bin x statistic of each region on one set of\n"
           "  signs and writes OUTDIR/tests.tsv (a line per test, REGION.MASK.BIN, then an\n"
           "  omnibus line per region: p_acat, p_minp) and the Mendelian report;\n"
           "  --statistic is a list of vc, burden, skato [vc,burden,skato]; with\n"
           "  DIR/tests.txt each test's frequency bound is its bin's (--maf refused); the\n"
           "  regions share the --threads threads (the same bytes on any number);\n"
           "  --shard K/N writes OUTDIR/tests.part-K-of-N.tsv (the header in part 1),\n"
           "  which joined in order are tests.tsv.\n"
           "  --variant-table writes OUTDIR/variants.tsv, a line per variant that a tested\n"
           "  region selects (every variant with --variant-table all) with its\n"
           "  transmission counts; --lovo K writes OUTDIR/lovo.tsv, the K regions (or\n"
           "  tests) with the smallest p again with each variant left out in turn.\n"
           "  --mutation-rates FILE (a header gene, then a column per class, the plan's\n"
           "  mask names; rates per haploid genome per generation) counts the calls of\n"
           "  DIR/denovo.tsv (orvane-prepare --denovo-calls) per region x mask among\n"
           "  affected and unaffected offspring against 2 x N x mu, with the one-sided\n"
           "  Poisson p, into OUTDIR/denovo_genes.tsv, the class totals with their 99 %\n"
           "  interval into OUTDIR/denovo_classes.tsv and each offspring's calls into\n"
           "  OUTDIR/denovo_offspring.tsv (a binary trait; a plan run).\n"
           "  --tada FILE (orvane-tada's hyperparameter file, one line per class, classes\n"
           "  among the masks) adds OUTDIR/tada.tsv: per gene the TADA Bayes factor of its\n"
           "  affected offspring's de novo calls and of the copies transmitted (cases) and\n"
           "  not transmitted (controls) at the variants of its test at the widest bin,\n"
           "  each class's mu its column of the rates file, and Bayesian FDR q-values with\n"
           "  --pi0 P [0.94]; --case-control FILE (columns Gene, case.C, ctrl.C) with\n"
           "  --n-case N --n-ctrl N pools external counts into the inherited ones.\n";
}
