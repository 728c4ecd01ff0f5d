/*
 * Turns the command line of orvane-report into a ReportConfig, or into a request for help, the
 * version or an error. parse_report_command_line makes one pass over the arguments, handing each
 * option to take_value, which accepts both spellings and moves the index past a separate value.
 * Rules that involve several options are checked after the pass, so the order in which options are
 * given does not matter. A run folder is replaced by its tests.tsv before the last of these
 * checks, which therefore see it as a plain --tests.
 */
#include "report/report_config.h"

#include <cmath>
#include <cstring>
#include <string_view>
#include <sys/stat.h>

#include "base/text/token_reader.h"
#include "base/text/text_lines.h"

const char* report_usage_text()
{
    // The default page name and the accepted options are repeated here as text: a change to
    // ReportConfig's defaults or to the parser's option names needs the same change here.
    return "Usage: orvane-report RESULT_FILE [options]\n"
           "       orvane-report --tests TESTS_TSV [options]\n"
           "       orvane-report RUN_FOLDER [options]\n"
           "\n"
           "Writes one self-contained HTML page about a result file of orvane --pvalues:\n"
           "what was run, quantile-quantile plots with the genomic inflation factor,\n"
           "-log10 p of every region, the 20 smallest p-values and, with --mendel, the\n"
           "Mendelian error rates. The page loads nothing from elsewhere. Each region is\n"
           "ranked, plotted and headlined by one p-value, named where it is shown:\n"
           "by this rule, in order: p_exact from the run's table (--table), else\n"
           "p_resampled of an adaptive run (orvane --adaptive), else p_analytic, else\n"
           "p_kurtosis where defined; never p_scaled (it runs high in the tail), and\n"
           "none for a tested:degenerate region. A tests.tsv's p_test follows the same\n"
           "rule (p_exact, else p_resampled of an adaptive run, else p_analytic).\n"
           "\n"
           "With the tests.tsv of a run of many tests (orvane --study DIR with a test plan),\n"
           "the page adds the quantile-quantile plots of the omnibus p-values (p_acat and\n"
           "p_minp) with their inflation factors and the 20 regions with the smallest\n"
           "p_acat, each with the test that drove it (its smallest p_test). A RUN_FOLDER\n"
           "(the --out OUTDIR of such a run) stands for --tests RUN_FOLDER/tests.tsv.\n"
           "With the de novo tables of orvane --study --mutation-rates beside tests.tsv,\n"
           "the page adds the calls per offspring, observed against expected by class\n"
           "(the synonymous check) and the genes with the smallest Poisson p; with its\n"
           "tada.tsv (--tada), the genes at q <= 0.1, de novo and inherited evidence apart.\n"
           "\n"
           "Options:\n"
           "  --mendel REPORT       Mendelian error report of the same run\n"
           "  --mendel-cutoff X     cut-off of the Mendelian error rate (default: read from\n"
           "                        the report's file name, PREFIX MAF_MENDEL_RO.txt, else\n"
           "                        from the result file's name, else 0.05)\n"
           "  --variants FILE       variants.txt of orvane-prepare: regions are plotted by\n"
           "                        chromosome and position instead of in file order\n"
           "  --table FILE          the run's table (orvane --table): the resample count,\n"
           "                        variant counts, skipped regions and, when the run was\n"
           "                        given --variants, positions; its p_exact and\n"
           "                        p_analytic rank the regions\n"
           "  --tests FILE          tests.tsv of a run of many tests; RESULT_FILE is then\n"
           "                        optional\n"
           "  --trio-checks FILE    trio_checks.tsv of orvane-prepare: each trio's Mendelian\n"
           "                        error rate and its parents' IBS0 shares, with the\n"
           "                        parent-offspring cut-off (0.012)\n"
           "  --trio-error-cutoff X the --max-trio-error of that run, drawn on the rates\n"
           "                        (default: none)\n"
           "  --summary FILE        summary.txt of orvane-prepare: the trait, the trios, the\n"
           "                        affected and unaffected offspring, and the regions\n"
           "                        prepare left out (Y, MT) with the reason\n"
           "  --out FILE            the page to write (default: report.html in the current\n"
           "                        folder)\n"
           "  --help                show this text\n"
           "  --version             show the version\n";
}

namespace {

// "--name value" or "--name=value"; true when argv[i] is that option, with
// value set (or err when it is missing).
bool take_value(int argc, char** argv, int& i, const char* name, std::string& value,
                Error& err, bool& matched)
{
    const std::string_view a = argv[i];
    const size_t len = std::strlen(name);
    // The return value reports errors only. An argument that is some other option returns true
    // with matched false, so a caller must test the result first and matched second.
    matched = false;
    // Checking the character after the name keeps options with a common beginning apart:
    // "--mendel-cutoff" starts with "--mendel", but a '-' follows where the end or '=' is
    // required.
    if (a.substr(0, len) != name || (a.size() > len && a[len] != '='))
        return true;
    matched = true;
    if (a.size() > len) {
        // Only the '=' directly after the name is dropped, so "--out=a=b" gives "a=b".
        value.assign(a.substr(len + 1));
    } else if (i + 1 < argc) {
        // i is the caller's loop index, so advancing it here keeps the value from being read again
        // as an argument. The next argument is taken whatever it looks like: "--out --help" names
        // a page called "--help".
        value = argv[++i];
    } else {
        set_error(err, "", 0, "%s needs a value (see --help)", name);
        return false;
    }
    // Reached by "--out=" and by an empty argument after "--out". An empty path in ReportConfig
    // means that the option was not given, so accepting one would silently drop the option.
    if (value.empty()) {
        set_error(err, "", 0, "%s needs a value, not an empty text (see --help)", name);
        return false;
    }
    return true;
}

} // namespace

// Help and version return as soon as they are met, before the checks on combinations, so they need
// no RESULT_FILE. After an error cfg may be partly filled.
ReportParse parse_report_command_line(int argc, char** argv, ReportConfig& cfg, Error& err)
{
    int positional = 0;
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        // Only the first "--" is a separator; after it, everything counts as positional, even a
        // second "--" or a name that starts with a dash.
        if (!options_done && a == "--") {
            options_done = true;
            continue;
        }
        // A lone "-" and an empty argument are shorter than 2 characters and so count as
        // positional, not as unknown options.
        if (options_done || a.size() < 2 || a[0] != '-') {
            // Only the first path is kept, but all are counted, so that the message below can say
            // how many there were.
            if (positional++ == 0)
                cfg.result_path = argv[i];
            continue;
        }
        if (a == "--help" || a == "-h")
            return ReportParse::help;
        if (a == "--version")
            return ReportParse::version;
        bool matched = false;
        std::string cutoff;
        if (!take_value(argc, argv, i, "--mendel-cutoff", cutoff, err, matched))
            return ReportParse::error;
        if (matched) {
            // The finiteness test is needed beside the sign test, because NaN < 0 is false and
            // would pass.
            if (!parse_double(cutoff, cfg.mendel_cutoff) ||
                !std::isfinite(cfg.mendel_cutoff) || cfg.mendel_cutoff < 0) {
                set_error(err, "", 0, "--mendel-cutoff: '%s' is not a rate (a number, 0 or more)",
                          shown_token(cutoff).c_str());
                return ReportParse::error;
            }
            // 0 is both the field's default and a valid cut-off, so the number alone cannot tell
            // whether the option was given.
            cfg.mendel_cutoff_given = true;
            continue;
        }
        std::string trio_cut;
        if (!take_value(argc, argv, i, "--trio-error-cutoff", trio_cut, err, matched))
            return ReportParse::error;
        if (matched) {
            // Stated as the range that must hold, so that NaN fails it. Refusing negative values
            // also keeps the default of -1 free to mean that no cut-off was given.
            if (!parse_double(trio_cut, cfg.trio_error_cutoff) ||
                !(cfg.trio_error_cutoff >= 0 && cfg.trio_error_cutoff <= 1)) {
                set_error(err, "", 0, "--trio-error-cutoff: '%s' is not a rate from 0 to 1",
                          shown_token(trio_cut).c_str());
                return ReportParse::error;
            }
            continue;
        }
        struct Named {
            const char* name;
            std::string* value;
        };
        // The pointers lead into cfg, so take_value stores each path directly in its field. An
        // option given twice keeps its last value.
        const Named named[] = {{"--mendel", &cfg.mendel_path},
                               {"--variants", &cfg.variants_path},
                               {"--table", &cfg.table_path},
                               {"--tests", &cfg.tests_path},
                               {"--trio-checks", &cfg.trio_checks_path},
                               {"--summary", &cfg.summary_path},
                               {"--out", &cfg.out_path}};
        for (const Named& o : named) {
            if (!take_value(argc, argv, i, o.name, *o.value, err, matched))
                return ReportParse::error;
            if (matched)
                break;
        }
        if (matched)
            continue;
        // Reached only when no option above matched; a known option with a missing value has
        // already returned its own message.
        set_error(err, "", 0, "unknown option '%s' (see --help)", shown_token(a).c_str());
        return ReportParse::error;
    }
    // No positional argument is accepted when --tests supplies the input; two or more are refused
    // in either case.
    if (positional > 1 || (positional == 0 && cfg.tests_path.empty())) {
        set_error(err, "", 0, "expected one RESULT_FILE, got %d arguments (see --help)",
                  positional);
        return ReportParse::error;
    }
    struct stat st;
    // A path that cannot be examined is not reported here; it stays in result_path as given.
    if (positional == 1 && ::stat(cfg.result_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        // A run folder: its tests.tsv.
        if (!cfg.tests_path.empty()) {
            set_error(err, cfg.result_path, 0,
                      "is a run folder, read for its tests.tsv; --tests names another");
            return ReportParse::error;
        }
        const std::string& dir = cfg.result_path;
        // "run" and "run/" both give "run/tests.tsv". back() is valid because stat fails on an
        // empty path, so dir has at least one character here.
        const std::string tests = dir + (dir.back() == '/' ? "" : "/") + "tests.tsv";
        if (::stat(tests.c_str(), &st) != 0) {
            set_error(err, cfg.result_path, 0,
                      "is a folder without tests.tsv (the output of orvane --study with a test "
                      "plan); give a result file of orvane --pvalues otherwise");
            return ReportParse::error;
        }
        // tests is a string of its own, built before the clear below, which empties dir as well
        // because dir refers to result_path.
        cfg.tests_path = tests;
        cfg.result_path.clear();
    }
    // Placed after the folder step so that a run folder combined with --table is refused too: its
    // result_path is empty by now.
    if (cfg.result_path.empty() && !cfg.table_path.empty()) {
        set_error(err, "", 0, "--table is only used with a RESULT_FILE (its tested regions are "
                              "the result file's lines)");
        return ReportParse::error;
    }
    // A cut-off of 0 was asked for, so it counts here; only the negative default passes without
    // --trio-checks.
    if (cfg.trio_error_cutoff >= 0 && cfg.trio_checks_path.empty()) {
        set_error(err, "", 0, "--trio-error-cutoff is only used with --trio-checks FILE");
        return ReportParse::error;
    }
    if (cfg.mendel_cutoff_given && cfg.mendel_path.empty()) {
        set_error(err, "", 0, "--mendel-cutoff is only used with --mendel REPORT");
        return ReportParse::error;
    }
    return ReportParse::run;
}
