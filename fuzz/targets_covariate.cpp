// The FID IID NAME... table reader of --pheno and --covar against an
// independent reading of the same bytes, and the residual fit on what it
// read: a message naming a line of the file, or rows that hold exactly the
// file's values; a fit that succeeds gives finite residuals that sum to
// about 0.
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "prepare/trait/residual_fit.h"
#include "prepare/trait/sample_table.h"
#include "fuzz_support.h"
#include "targets.h"

int fuzz_covariate(const uint8_t* data, size_t size)
{
    ByteSource in{data, size};
    const uint8_t mode = in.take();
    const std::string_view file = in.rest();
    const std::string path = fuzz_path("covar.txt");
    write_bytes(path, file);
    std::vector<std::string> wanted;
    if (mode & 1)
        wanted = {"b", "a"};
    SampleTable t;
    Error err;
    const bool ok = read_sample_table(path, wanted, t, err);
    const RefTokens ref = ref_tokenize(file);
    if (!ok) {
        FUZZ_CHECK(err.failed(), "a refusal without a message");
        FUZZ_CHECK(err.text.compare(0, path.size(), path) == 0, "the message names the file");
        const size_t at = err.text.find(" line ");
        if (at == path.size()) {
            const long line = std::atol(err.text.c_str() + at + 6);
            FUZZ_CHECK(line >= 1 && line <= ref_line_count(file) + 1, "a line of the file");
        }
        return 0;
    }
    FUZZ_CHECK(file.find('\0') == std::string_view::npos, "a NUL byte read as text");
    // The lines with a field: the header, then one per row.
    std::vector<long> lines;
    for (const RefToken& tok : ref.tokens)
        if (lines.empty() || lines.back() != tok.line)
            lines.push_back(tok.line);
    FUZZ_CHECK(lines.size() == t.iid.size() + 1, "one row per line after the header");
    FUZZ_CHECK(!t.names.empty(), "no column read");
    if (!wanted.empty())
        FUZZ_CHECK(t.names == wanted, "the columns asked for, in that order");
    std::set<std::string> seen;
    for (size_t r = 0; r < t.iid.size(); ++r) {
        FUZZ_CHECK(t.line[r] == lines[r + 1], "the row's line");
        FUZZ_CHECK(seen.insert(t.iid[r]).second, "an IID twice");
        FUZZ_CHECK(t.values[r].size() == t.names.size() && t.text[r].size() == t.names.size(),
                   "one value per column");
        for (size_t k = 0; k < t.names.size(); ++k) {
            const bool missing = t.text[r][k] == "NA" || t.text[r][k] == "-9";
            FUZZ_CHECK(missing == std::isnan(t.values[r][k]), "NA and -9 are the missing values");
            FUZZ_CHECK(missing || std::isfinite(t.values[r][k]), "a value that is not finite");
        }
    }
    if (!(mode & 2) || t.names.size() < 2)
        return 0;
    // The first column on the others, over the complete rows.
    std::vector<double> y;
    std::vector<std::vector<double>> x(t.names.size() - 1);
    for (size_t r = 0; r < t.iid.size(); ++r) {
        bool complete = true;
        for (double v : t.values[r])
            complete = complete && !std::isnan(v);
        if (!complete)
            continue;
        y.push_back(t.values[r][0]);
        for (size_t k = 1; k < t.names.size(); ++k)
            x[k - 1].push_back(t.values[r][k]);
    }
    ResidualFit fit;
    std::string why;
    if (!fit_residuals(y, x, std::vector<std::string>(t.names.begin() + 1, t.names.end()), fit,
                       why)) {
        FUZZ_CHECK(!why.empty(), "a refused fit without a reason");
        return 0;
    }
    FUZZ_CHECK(fit.residual.size() == y.size(), "one residual per row");
    double sum = 0, scale = 0;
    for (size_t i = 0; i < y.size(); ++i) {
        FUZZ_CHECK(std::isfinite(fit.residual[i]), "a residual that is not finite");
        sum += fit.residual[i];
        scale += std::fabs(y[i]) + std::fabs(fit.residual[i]);
    }
    // With an intercept the residuals sum to 0, up to rounding.
    FUZZ_CHECK(std::fabs(sum) <= 1e-6 * scale + 1e-300, "residuals that do not sum to 0");
    FUZZ_CHECK(std::isnan(fit.r2) || fit.r2 <= 1 + 1e-9, "R^2 above 1");
    return 0;
}
