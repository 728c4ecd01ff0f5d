/*
 * Runs one of three table readers, chosen by the first input byte, on a file made of the remaining
 * bytes. A refusal goes to check_message, which wants the file or a line of it named. An accepted
 * table has its values checked for range and its record lines passed to check_lines.
 */
#include <cmath>
#include <string>
#include <vector>

#include "base/diag/diag.h"
#include "fuzz_support.h"
#include "run/denovo/denovo_calls.h"
#include "run/denovo/mutation_rates.h"
#include "run/tada/tada_tables.h"
#include "targets.h"

namespace {

void check_message(const Error& err, const std::string& path, std::string_view file)
{
    // A result of 0 is accepted as a message about the file as a whole, which has no line to give.
    const long line = message_line(err.text, path);
    FUZZ_CHECK(line >= 0 && line <= ref_line_count(file) + 1, "message does not name the file or a line of it: " + err.text);
}

void check_lines(const std::vector<long>& lines, std::string_view file)
{
    for (size_t k = 0; k < lines.size(); ++k) {
        FUZZ_CHECK(lines[k] >= 2 && lines[k] <= ref_line_count(file) + 1, "a record outside the file's lines");
        FUZZ_CHECK(k == 0 || lines[k] > lines[k - 1], "records out of line order");
    }
}

} // namespace

int fuzz_denovo_run(const uint8_t* data, size_t size)
{
    // The first byte chooses the file the rest is: 0 the mutation rates,
    // 1 DIR/denovo.tsv, 2 external case/control counts (fixed priors, sizes
    // of 0 cases with bit 2).
    ByteSource in{data, size};
    const uint8_t kind = in.take();
    const std::string file(in.rest());
    const std::string path = fuzz_path("denovo_input");
    write_bytes(path, file);
    Error err;
    // The remainder and bit 2 come from the same byte: 2 selects the last case with 1601 cases,
    // while 5 also leaves remainder 2 but has bit 2 set and so gives 0 cases.
    switch (kind % 3) {
    case 0: {
        MutationRates r;
        if (!read_mutation_rates(path, r, err)) {
            check_message(err, path, file);
            return 0;
        }
        FUZZ_CHECK(!r.genes.empty() && !r.classes.empty(), "rates without genes or classes were read");
        // The rates lie in one flat vector with a cell for each gene and class, so 3 genes and 2
        // classes need exactly 6.
        FUZZ_CHECK(r.rate.size() == r.genes.size() * r.classes.size(), "rates and genes differ");
        for (const double v : r.rate)
            FUZZ_CHECK(std::isfinite(v) && v > 0 && v < 1, "a rate outside (0, 1) was read");
        check_lines(r.line, file);
        return 0;
    }
    case 1: {
        std::vector<DenovoCall> calls;
        if (!read_denovo_calls(path, calls, err)) {
            check_message(err, path, file);
            return 0;
        }
        std::vector<long> lines;
        for (const DenovoCall& c : calls) {
            FUZZ_CHECK(!c.offspring.empty() && !c.chrom.empty() && c.pos >= 0, "a call without its fields");
            lines.push_back(c.line);
        }
        check_lines(lines, file);
        return 0;
    }
    default: {
        TadaClassPrior lof;
        lof.name = "LoF";
        const std::vector<TadaClassPrior> classes = {lof};
        const TadaSizes sizes{0, (kind & 4) ? 0.0 : 1601.0, 5397};
        TadaTable t;
        if (!read_tada_case_control(path, classes, sizes, t, err)) {
            check_message(err, path, file);
            return 0;
        }
        FUZZ_CHECK(t.counts.size() == t.genes.size(), "counts and genes differ");
        // When the study size is 0 cases, a row that is accepted may still not carry a case count
        // above 0.
        for (const TadaCounts& c : t.counts)
            FUZZ_CHECK(c.dn == 0 && c.cases >= 0 && c.ctrls >= 0 && (sizes.n_case > 0 || c.cases == 0),
                       "a count out of range was read");
        check_lines(t.line, file);
        return 0;
    }
    }
}
