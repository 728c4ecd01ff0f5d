/*
 * Checks the trios of a pedigree file for Mendelian errors and reports the error count and rate of
 * each variant as text. The codes of a trio are read into scratch and classified into a row of one
 * state byte per variant; that row then feeds the parental allele counts, the carrier lists and
 * the stored matrix, where these are wanted. The totals cover every variant, the matrix and the
 * carriers just the kept columns. Rates are derived after the check, from the finished counts, and
 * must be set before lines are formatted.
 */
#include "run/mendel/mendel_check.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/io/output_file.h"
#include "run/input/read_pedigree.h"
#include "base/text/token_reader.h"
#include "core/qc/mendel.h"
#include "core/qc/trio_state.h"
#include "base/text/fixed_text.h"

namespace {

// Parental codes p1 + p2 of each trio state.
struct ParentSums {
    int32_t v[n_trio_states];
    constexpr ParentSums() : v{}
    {
        // The two lowest base-3 digits of a state are the parents' codes: state 5 gives 1 + 2 = 3.
        // The % 3 on s / 3 drops the digit above them, and state 0 gives 0, which the zero-word
        // skip below relies on.
        for (int s = 0; s < n_trio_states; ++s)
            v[s] = (s / 3) % 3 + s % 3;
    }
};
constexpr ParentSums parent_sums;

// A cleared or 0/0/0 trio adds nothing, and most are: zero words are skipped.
void add_parent_alleles(const uint8_t* row, size_t n_variants, int32_t* counts)
{
    size_t q = 0;
    for (; q + 8 <= n_variants; q += 8) {
        // memcpy reads the 8 states without asking for an aligned row. With 20 variants, two words
        // cover 0 to 15 and the last loop takes 16 to 19.
        uint64_t word;
        std::memcpy(&word, row + q, 8);
        if (word == 0)
            continue;
        for (size_t i = q; i < q + 8; ++i)
            counts[i] += parent_sums.v[row[i]];
    }
    for (; q < n_variants; ++q)
        counts[q] += parent_sums.v[row[q]];
}

void report_bad_codes(const TokenReader& r, int32_t trio, int32_t q, int32_t x, int32_t p1,
                      int32_t p2, const long rec_line[3], Error& err)
{
    // Names the first member whose code is out of range, in record order. The second parent is
    // chosen by elimination, so at least one of the three codes must be outside 0 to 2.
    int member = (x < 0 || x > 2) ? offspring_record : (p1 < 0 || p1 > 2) ? parent1_record
                                                                          : parent2_record;
    set_error(err, r.path, rec_line[member],
              "trio %d, variant %d: codes %d (offspring), %d and %d (parents) are outside 0 to "
              "2 in a complete trio; missing genotypes are written as 9",
              trio, q + 1, x, p1, p2);
}

} // namespace

TrioScratch::TrioScratch(const RunData& data)
{
    const size_t n_variants = static_cast<size_t>(data.nall);
    // Room for the three records of a trio, one after another; the spare element keeps the buffer
    // from being empty when there are no variants.
    codes.resize(3 * n_variants + 1);
    // The scratch row is needed unless check_trios can classify straight into the matrix. This
    // condition must stay the exact opposite of whole there, or rows would be written through an
    // empty vector.
    if (!keeps_every_column(data) || !data.trio_state)
        row.resize(n_variants);
}

// Handles the trios [first, last), counted from 0, while messages and line numbers count from 1.
// The reader must stand at the first record of trio first and number its lines from the start of
// the file, since each record is checked against its expected line. On failure, what earlier trios
// wrote stays in place.
bool check_trios(TokenReader& r, RunData& data, int32_t first, int32_t last,
                 TrioScratch& scratch, const TrioCounts& counts, bool plain, Error& err)
{
    const size_t n_variants = static_cast<size_t>(data.nall);
    int32_t* x = scratch.codes.data();
    int32_t* p1 = x + n_variants;
    int32_t* p2 = p1 + n_variants;
    // A shard keeps only some columns: each trio is classified in full into
    // the scratch row (every count covers every variant), then its kept
    // columns are copied.
    const size_t kept = static_cast<size_t>(data.n_cols());
    const bool dense = data.trio_state != nullptr;
    const bool whole = keeps_every_column(data) && dense;
    for (int32_t t = first; t < last; ++t) {
        long rec_line[3] = {0, 0, 0};
        float& pheno = data.pheno[static_cast<size_t>(t)];
        bool ok = plain ? read_trio_plain(r, t + 1, data.nall, x, p1, p2, pheno, rec_line, err)
                        : read_trio(r, t + 1, data.nall, x, p1, p2, pheno, rec_line, err);
        if (!ok)
            return false;
        int32_t bad = -1;
        // Rows of the matrix are kept columns wide, not n_variants: with kept 50, trio 3 starts at
        // byte 150. Without a matrix there is no stored row, and the scratch row serves the counts
        // and carriers alone.
        uint8_t* const stored =
            dense ? data.trio_state.get() + static_cast<size_t>(t) * kept : nullptr;
        uint8_t* const row = whole ? stored : scratch.row.data();
        if (!classify_trio(x, p1, p2, data.nall, row, counts.complete, counts.errors, bad)) {
            report_bad_codes(r, t + 1, bad, x[bad], p1[bad], p2[bad], rec_line, err);
            return false;
        }
        add_parent_alleles(row, n_variants, counts.parent_alleles);
        // Starting the row at col_lo makes the carriers' columns relative to the shard, as the
        // matrix columns are.
        if (counts.carriers)
            add_carrier_row(*counts.carriers, row + data.col_lo, static_cast<int32_t>(kept));
        if (dense && !whole && kept > 0)
            std::memcpy(stored, row + data.col_lo, kept);
    }
    // Only the range that ends with the last trio looks at what follows; after any other range the
    // next lines belong to further trios.
    return last != data.n || rest_is_blank(r, data.n, err);
}

// The per-variant totals are sized and zeroed first, as check_trios works through bare pointers to
// them. The carrier lists are joined only after every trio and the end of the file have passed;
// after a failure the totals may be partly filled.
bool check_mendel(const std::string& pedigree_path, RunData& data, Error& err, bool plain)
{
    const size_t n_variants = static_cast<size_t>(data.nall);
    data.pheno.assign(static_cast<size_t>(data.n), 0.0f);
    data.complete_trios.assign(n_variants, 0);
    data.mend_errors.assign(n_variants, 0);
    data.parent_alleles.assign(n_variants, 0);
    TokenReader r;
    if (!open_tokens(r, pedigree_path, err))
        return false;
    if (data.n == 0) {
        // No whole trio: every list is empty, and only blank lines may be there.
        const bool blank = rest_is_blank(r, 0, err);
        close_tokens(r);
        std::vector<CarrierPart> none;
        join_carrier_parts(none, data.col_lo, data.n_cols(), data.carriers);
        return blank;
    }
    TrioScratch scratch(data);
    std::vector<CarrierPart> parts(1);
    begin_carrier_part(parts[0], 0);
    const TrioCounts counts{data.complete_trios.data(), data.mend_errors.data(),
                            data.parent_alleles.data(), &parts[0]};
    const bool ok = check_trios(r, data, 0, data.n, scratch, counts, plain, err);
    close_tokens(r);
    if (ok)
        join_carrier_parts(parts, data.col_lo, data.n_cols(), data.carriers);
    return ok;
}

void set_mendel_rates(RunData& data)
{
    const size_t n_variants = static_cast<size_t>(data.nall);
    data.mend.assign(n_variants, 0.0f);
    for (size_t q = 0; q < n_variants; ++q) {
        // The count is held as a float, as the rate is derived from it.
        const float count = static_cast<float>(data.mend_errors[q]);
        const int32_t m = data.complete_trios[q];
        // 3 errors in 8 complete trios give 0.375. A variant with no complete trio gets 0 rather
        // than a division by zero.
        data.mend[q] = m > 0 ? static_cast<float>(static_cast<double>(count) / m) : 0.0f;
    }
}

// Appends the lines of variants [q_lo, q_hi) without clearing out, so neighbouring ranges joined
// in order give the whole report. data.mend must already be set by set_mendel_rates. With 3 errors
// in 8 trios the first variant reads "For marker 1 there are 3 (0.375000) mendel errors".
void append_mendel_lines(const RunData& data, size_t q_lo, size_t q_hi, std::string& out)
{
    // "For marker %d there are %d (%f) mendel errors\n": printf's parsing
    // of the format was most of the report's time.
    static constexpr char head[] = "For marker ";
    static constexpr char mid[] = " there are ";
    static constexpr char open[] = " (";
    static constexpr char tail[] = ") mendel errors\n";
    // Sized for the longest line: the fixed pieces, two integers and one rate. A new field needs
    // its own maximum added here, as put does not check for room.
    char line[sizeof head + sizeof mid + sizeof open + sizeof tail + 2 * int_text_max +
              fixed6_text_max];
    for (size_t q = q_lo; q < q_hi; ++q) {
        size_t at = 0;
        auto put = [&](const char* text, size_t len) {
            std::memcpy(line + at, text, len);
            at += len;
        };
        put(head, sizeof head - 1);
        at += put_int_text(static_cast<int>(q + 1), line + at);
        put(mid, sizeof mid - 1);
        // The count goes through float here too, so the printed number is the one its rate came
        // from; above 16777216 a float no longer holds every integer.
        at += put_int_text(static_cast<int>(static_cast<float>(data.mend_errors[q])), line + at);
        put(open, sizeof open - 1);
        at += put_fixed6_text(static_cast<double>(data.mend[q]), line + at);
        put(tail, sizeof tail - 1);
        out.append(line, at);
    }
}

bool write_mendel_report(OutputFile& out, RunData& data, Error& err)
{
    const size_t n_variants = static_cast<size_t>(data.nall);
    set_mendel_rates(data);
    std::string text;
    // One buffer is reused for each batch of lines, so memory stays bounded however many variants
    // there are; std::min cuts the last batch short.
    for (size_t q = 0; q < n_variants; q += mendel_lines_at_once) {
        text.clear();
        append_mendel_lines(data, q, std::min(n_variants, q + mendel_lines_at_once), text);
        if (!write_output_bytes(out, text.data(), text.size(), err))
            return false;
    }
    return true;
}

bool write_mendel_report(const std::string& report_path, RunData& data, Error& err)
{
    OutputFile out;
    if (!open_output(out, report_path, err))
        return false;
    const bool ok = write_mendel_report(out, data, err);
    // close_output stands first so that the file is closed even when writing failed; with ok on
    // the left, && would skip it.
    return close_output(out, err) && ok;
}
