#include <cmath>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "base/diag/diag.h"
#include "report/genome_layout.h"
#include "report/mendel_rates.h"
#include "report/report_page.h"
#include "report/result_table.h"
#include "report/tests_table.h"
#include "run/table/variant_table.h"
#include "targets.h"

namespace {

// An error names the file and one of its lines (or none, for a file that
// cannot be read at all).
void check_message(const Error& err, const std::string& path, std::string_view file)
{
    const long line = message_line(err.text, path);
    FUZZ_CHECK(line >= 1 && line <= ref_line_count(file) + 1,
               "message does not name a line of the file: " + err.text);
}

} // namespace

int fuzz_report(const uint8_t* data, size_t size)
{
    // The first byte says which file the rest is: the result file, the
    // Mendelian error report, the variant table (then a fixed result file
    // is laid out on it) or a tests.tsv of many tests (then the page has no
    // result file). The page is made of whatever was read.
    ByteSource in{data, size};
    const uint8_t kind = in.take() % 4;
    const std::string file(in.rest());
    const std::string path = fuzz_path(kind == 0   ? "result.txt"
                                       : kind == 1 ? "mendel.txt"
                                       : kind == 2 ? "variants.txt"
                                                   : "tests.tsv");
    write_bytes(path, file);

    ReportData d;
    d.cfg.result_path = path;
    Error err;
    bool ok = false;
    if (kind == 0) {
        ok = read_result_file(path, d.rows, err);
        if (ok) {
            // One row a line, as the line counter counts them.
            FUZZ_CHECK(static_cast<int64_t>(d.rows.size()) == ref_line_count(file),
                       "rows and lines differ");
            for (const ResultRow& r : d.rows)
                for (double p : {r.p_scaled, r.p_kurtosis, r.p_empirical})
                    FUZZ_CHECK(std::isnan(p) || (p >= 0 && p <= 1), "p-value out of range");
        }
    } else if (kind == 1) {
        ok = read_mendel_report(path, d.mendel, err);
        d.has_mendel = ok;
        d.mendel_cutoff = 0.05;
    } else if (kind == 3) {
        d.cfg.result_path.clear();
        d.cfg.tests_path = path;
        ok = read_tests_table(path, d.tests, err);
        d.has_tests = ok;
        if (ok)
            for (const OmnibusRow& r : d.tests.regions) {
                FUZZ_CHECK(r.line >= 2 && r.line <= ref_line_count(file), "omnibus line number");
                FUZZ_CHECK(r.n_tested <= r.n_tests && r.n_tests == d.tests.test_names.size(),
                           "test counts");
                for (double p : {r.p_acat, r.p_minp, r.best_p})
                    FUZZ_CHECK(std::isnan(p) || (p >= 0 && p <= 1), "p-value out of range");
            }
    } else {
        ok = read_variant_table(path, d.variants, err);
        if (ok) {
            for (int32_t q = 1; q <= 4; ++q) {
                ResultRow r;
                r.name = "R";
                r.name += std::to_string(q);
                r.first = q;
                r.last = q + 1;
                r.p_scaled = 0.25 * q;
                r.p_kurtosis = std::nan("");
                d.rows.push_back(r);
            }
            Error layout_err;
            d.has_variants = lay_out_genome(d.rows, d.variants, "result.txt", d.layout, layout_err);
            if (!d.has_variants)
                FUZZ_CHECK(layout_err.text.find("is not in the variant table") != std::string::npos,
                           "layout refused: " + layout_err.text);
        }
    }
    FUZZ_CHECK(ok != err.failed(), "status and message disagree: " + err.text);
    if (!ok) {
        // A tests.tsv must start with its header: an empty one has no line to name.
        if (kind == 3 && file.empty())
            FUZZ_CHECK(err.text.find("is empty") != std::string::npos, "empty: " + err.text);
        else
            check_message(err, path, file);
        return 0;
    }
    d.lambda_scaled = d.lambda_kurtosis = d.lambda_acat = d.lambda_minp = 1;
    const std::string page = render_report_page(d);
    FUZZ_CHECK(page.size() >= 8 && page.compare(page.size() - 8, 8, "</html>\n") == 0,
               "page not complete");
    FUZZ_CHECK(page.find("<script") == std::string::npos, "markup from the input in the page");
    FUZZ_CHECK(page.find('\0') == std::string::npos, "NUL byte in the page");
    return 0;
}
