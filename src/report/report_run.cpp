/*
 * Drives the report from the command line to the finished page. report_main sets up signal and
 * error handling, parses the options into a ReportConfig and hands it to make_report. That reads
 * the inputs into one ReportData, computes the inflation factors and the Mendel cut-off, renders
 * the page in memory and only then opens the output. Later steps rest on earlier ones: the rows
 * must be in place before the table is matched to them or the genome is laid out. A failing step
 * returns false with err filled in, which report_main turns into an error line and exit status 2.
 */
#include "base/version/version.h"
#include "report/report_run.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <sys/stat.h>

#include <gsl/gsl_errno.h>

#include "base/io/output_dir.h"
#include "base/io/temp_cleanup.h"
#include "base/io/output_file.h"
#include "report/html_escape.h"
#include "report/denovo_page.h"
#include "report/qq_stats.h"
#include "report/report_page.h"
#include "report/same_run.h"
#include "report/tests_page.h"

namespace {

constexpr int exit_failure = 2;
constexpr const char* program = "orvane-report";
constexpr double default_mendel_cutoff = 0.05;

// The folder of a file, with its '/' ("" for a bare name).
std::string folder_of_file(const std::string& path)
{
    // "out/tests.tsv" gives "out/" and "tests.tsv" gives "", so a file name can be appended
    // directly in either case.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The page must not replace one of the files it is made from.
bool check_output_path(const ReportConfig& cfg, Error& err)
{
    struct stat out_st;
    // When stat fails there is no existing output to compare with, so the check passes; an
    // unusable path is left for open_output to report.
    if (::stat(cfg.out_path.c_str(), &out_st) != 0)
        return true;
    for (const std::string* in :
         {&cfg.result_path, &cfg.mendel_path, &cfg.variants_path, &cfg.table_path,
          &cfg.trio_checks_path, &cfg.tests_path}) {
        struct stat in_st;
        // Device and inode together identify a file, so an input reached through another spelling,
        // a symbolic link or a hard link is recognised too. An empty path is an option that was
        // not given.
        if (!in->empty() && ::stat(in->c_str(), &in_st) == 0 && in_st.st_dev == out_st.st_dev &&
            in_st.st_ino == out_st.st_ino) {
            set_error(err, cfg.out_path, 0, "is an input of the report; choose another --out");
            return false;
        }
    }
    return true;
}

// Takes the first source that has a value: the option, the Mendel report's name, the result file's
// name, the default. d.result_settings must already be filled in. Without the option, a report
// named x_0.010000_0.050000_1.txt gives 0.05, read from its name.
void choose_mendel_cutoff(ReportData& d)
{
    const NamedSettings from_report = settings_from_name(d.cfg.mendel_path);
    if (d.cfg.mendel_cutoff_given) {
        d.mendel_cutoff = d.cfg.mendel_cutoff;
        d.mendel_cutoff_source = "given with --mendel-cutoff";
    } else if (from_report.found) {
        d.mendel_cutoff = from_report.mendel_cutoff;
        d.mendel_cutoff_source = "read from the report's file name";
    } else if (d.result_settings.found) {
        d.mendel_cutoff = d.result_settings.mendel_cutoff;
        d.mendel_cutoff_source = "read from the result file's name";
    } else {
        d.mendel_cutoff = default_mendel_cutoff;
        d.mendel_cutoff_source = "not known from the file names: the default; set it with "
                                 "--mendel-cutoff";
    }
}

// Every tested region of the table has a position: the run was given the
// variant table.
bool table_has_positions(const std::vector<TableEntry>& table)
{
    // Stays false when the table holds no tested region, so a table of skipped regions alone does
    // not count as having positions.
    bool any = false;
    for (const TableEntry& e : table) {
        if (!e.tested())
            continue;
        // read_run_table stores -1 for a start of NA. One tested region without a position is
        // enough to give up the table as a source of positions.
        if (e.chrom.empty() || e.start < 0)
            return false;
        any = true;
    }
    return any;
}

// Every region of the tests file has its first variant in the variant table,
// as the result file's regions must.
bool tests_in_variant_table(const TestsTable& t, const VariantTable& vt, const std::string& path,
                            Error& err)
{
    for (const OmnibusRow& r : t.regions)
        if (!has_variant(vt, r.first)) {
            set_error(err, path, r.line, "region %s: variant %d is not in the variant table",
                      r.name.c_str(), r.first);
            return false;
        }
    return true;
}

bool make_report(const ReportConfig& cfg, Error& err)
{
    if (!check_output_path(cfg, err) || !check_same_run(cfg, err))
        return false;
    ReportData d;
    // has_result looks at d.cfg, so the copy has to come before the first call.
    d.cfg = cfg;
    if (has_result(d) && !read_result_file(cfg.result_path, d.rows, err))
        return false;
    if (!cfg.table_path.empty()) {
        // The match needs d.rows already read. Without a result file the rows are empty, and a
        // table with a tested region is then refused.
        if (!read_run_table(cfg.table_path, d.table, err) ||
            !match_run_table(d.rows, d.table, cfg.table_path, d.entry_of, err))
            return false;
        d.has_table = true;
        // A successful match leaves exactly one entry_of element per row, each a valid index into
        // d.table, so neither lookup needs a check.
        for (size_t k = 0; k < d.rows.size(); ++k) {
            const TableEntry& e = d.table[d.entry_of[k]];
            d.rows[k].p_analytic = e.p_analytic;
            d.rows[k].p_exact = e.p_exact;
            d.rows[k].degenerate = e.degenerate();
        }
    }
    if (!cfg.variants_path.empty()) {
        // The layout is made from the result rows, so it is skipped for a page of a tests.tsv
        // alone.
        if (!read_variant_table(cfg.variants_path, d.variants, err) ||
            (has_result(d) && !lay_out_genome(d.rows, d.variants, cfg.result_path, d.layout, err)))
            return false;
        d.has_variants = true;
        d.has_positions = true;
        d.positions_source = "<code>" + escape_html(cfg.variants_path) + "</code>";
    } else if (d.has_table && table_has_positions(d.table)) {
        if (!positions_from_table(d.table, cfg.table_path, d.variants, err) ||
            !lay_out_genome(d.rows, d.variants, cfg.result_path, d.layout, err, false))
            return false;
        d.has_positions = true;
        d.positions_source = "the run's table <code>" + escape_html(cfg.table_path) + "</code>";
    }
    if (!cfg.tests_path.empty()) {
        if (!read_tests_table(cfg.tests_path, d.tests, err) ||
            (d.has_variants && !tests_in_variant_table(d.tests, d.variants, cfg.tests_path, err)))
            return false;
        d.has_tests = true;
        std::vector<std::string> shown;
        // The ranking yields indexes into d.tests.regions; they are turned into names because
        // read_counts_data is given the regions by name.
        for (size_t k : rank_by_acat(d.tests, top_omnibus_regions))
            shown.push_back(d.tests.regions[k].name);
        if (!read_counts_data(cfg.tests_path, shown, d.counts, err) ||
            !read_denovo_report(folder_of_file(cfg.tests_path), d.denovo, err))
            return false;
        std::vector<double> acat, minp;
        for (const OmnibusRow& r : d.tests.regions) {
            // Untested regions are kept out of both lists so that they do not enter the inflation
            // factors.
            if (!r.tested)
                continue;
            acat.push_back(r.p_acat);
            minp.push_back(r.p_minp);
        }
        d.lambda_acat = genomic_inflation(acat);
        d.lambda_minp = genomic_inflation(minp);
    }
    if (!cfg.mendel_path.empty()) {
        if (!read_mendel_report(cfg.mendel_path, d.mendel, err))
            return false;
        d.has_mendel = true;
    }
    if (!cfg.trio_checks_path.empty()) {
        if (!read_trio_checks(cfg.trio_checks_path, d.trios, err))
            return false;
        d.has_trio_checks = true;
    }
    if (!cfg.summary_path.empty()) {
        if (!read_study_summary(cfg.summary_path, d.study, err))
            return false;
        d.has_summary = true;
    }
    // Has to precede choose_mendel_cutoff, which falls back on these settings. With no result file
    // the path is empty and found stays false.
    d.result_settings = settings_from_name(cfg.result_path);
    std::vector<double> ps;
    std::vector<double> pk;
    for (const ResultRow& r : d.rows) {
        if (statistic_undefined(r))
            continue;
        ps.push_back(r.p_scaled);
        pk.push_back(r.p_kurtosis);
    }
    d.lambda_scaled = genomic_inflation(ps);
    d.lambda_kurtosis = genomic_inflation(pk);
    if (d.has_mendel)
        choose_mendel_cutoff(d);
    // Complete or absent: written under a temporary name, renamed at close.
    const std::string page = render_report_page(d);
    // The page's folder is made (with its parents) when missing, and
    // removed again when the page cannot be written.
    CreatedDirs made;
    // "out/a/page.html" asks for the folder "out/a". A bare name needs no folder, and a slash at
    // position 0 means the root, which already exists.
    const size_t slash = cfg.out_path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 &&
        !make_output_dir(cfg.out_path.substr(0, slash), made, err))
        return false;
    OutputFile out;
    bool ok = open_output(out, cfg.out_path, err) && write_output(out, err, "%s", page.c_str());
    // close_output stands left of the && so that it runs even after a failed write; the other
    // order would skip it and leave the output open.
    ok = close_output(out, err) && ok;
    if (!ok)
        remove_created_dirs(made);
    return ok;
}

bool finish_stdout(Error& err)
{
    // An earlier write may have set the stream's error flag although this flush succeeds. errno
    // then stays 0, and EIO is reported in its place.
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return true;
    set_error(err, "standard output", 0, "write failed: %s",
              std::strerror(errno ? errno : EIO));
    return false;
}

} // namespace

int report_main(int argc, char** argv)
{
    // GSL's default handler aborts the program on an error; with it off, GSL functions return an
    // error code instead.
    gsl_set_error_handler_off();
    // With these two signals ignored, writing to a closed pipe or past the file size limit fails
    // with errno set, so it can be reported as an ordinary error.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    // Comes before any output is opened, so that a signal during the writing finds the clean-up in
    // place.
    remove_temporaries_on_signals();
    ReportConfig cfg;
    Error err;
    switch (parse_report_command_line(argc, argv, cfg, err)) {
    case ReportParse::help:
        std::fputs(report_usage_text(), stdout);
        // Success is returned only once the text has left the buffer; a full disk behind a
        // redirected stdout thus ends in status 2.
        if (finish_stdout(err))
            return 0;
        print_error_as(program, err);
        return exit_failure;
    case ReportParse::version:
        std::fputs(ORVANE_VERSION_LINE, stdout);
        if (finish_stdout(err))
            return 0;
        print_error_as(program, err);
        return exit_failure;
    case ReportParse::error:
        print_error_as(program, err);
        return exit_failure;
    case ReportParse::run:
        break;
    }
    bool ok = false;
    // An exception leaves ok false and so takes the same error path as a failed step. bad_alloc
    // derives from std::exception, so its handler must stand first.
    try {
        ok = make_report(cfg, err);
    } catch (const std::bad_alloc&) {
        set_error(err, "", 0, "out of memory");
    } catch (const std::exception& e) {
        set_error(err, "", 0, "internal error: %s", e.what());
    }
    if (!ok) {
        print_error_as(program, err);
        return exit_failure;
    }
    return 0;
}
