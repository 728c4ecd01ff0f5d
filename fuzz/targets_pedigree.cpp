/*
 * Checks the pedigree readers against a slow, plain model of the same bytes. ref_read splits the
 * tokens into whole trios and notes the first reading failure, and ref_check turns those trios
 * into the states, counts and failing line that check_mendel must produce. The same trios then
 * judge read_trio over a tiny buffer. The threaded reader is held to the serial result instead,
 * which is why the serial comparison runs first.
 */
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "base/diag/diag.h"
#include "run/input/read_pedigree.h"
#include "core/data/run_data.h"
#include "base/text/token_reader.h"
#include "run/mendel/line_index.h"
#include "run/mendel/mendel_threaded.h"
#include "run/mendel/mendel_check.h"
#include "targets.h"

namespace {

// rec_line keeps the line of each record's first column, so that a bad code found later, during
// classification, can still be reported at the record it came from.
struct RefTrio {
    float pheno = 0.0f;
    std::vector<int32_t> codes[3];   // offspring, first parent, second parent
    long rec_line[3] = {0, 0, 0};
};

// The records as the file holds them: whole trios read before the first
// reading failure, and the line of that failure.
struct RefRead {
    std::vector<RefTrio> trios;
    bool ok = true;
    long fail_line = 0;
    bool fail_at_end = false;   // the file ended, as opposed to a bad token
};

// Record m of trio t is line 3t + m + 1, holding its leading columns and
// nall codes and nothing else; after the last trio only blank lines.
RefRead ref_read(std::string_view text, const RefTokens& file, int32_t n, int32_t nall)
{
    RefRead out;
    size_t k = 0;
    const auto& tok = file.tokens;
    // Running out of tokens is reported at the file's last line, not at the line the record should
    // have had. The trio being read is dropped, so out.trios holds whole trios only.
    auto at_end = [&]() {
        out.ok = false;
        out.fail_at_end = true;
        out.fail_line = file.last_line;
        return out;
    };
    auto fail = [&](long line) {
        out.ok = false;
        out.fail_line = line;
        return out;
    };
    for (int32_t t = 0; t < n; ++t) {
        RefTrio trio;
        for (int m = 0; m < 3; ++m) {
            const long line = 3 * static_cast<long>(t) + m + 1;
            for (int i = 0; i < 6; ++i, ++k) {
                if (k >= tok.size())
                    return at_end();
                if (i == 0)
                    trio.rec_line[m] = tok[k].line;
                // A record with too few columns shows up here or in the code loop: the next token
                // already belongs to a later line, and the failure is put on the line that fell
                // short.
                if (tok[k].line != line)
                    return fail(line);
                // Of the six leading columns only the sixth of the offspring's record is
                // interpreted, as the phenotype; the others just have to be present.
                if (m == 0 && i == 5 && !ref_float(tok[k].text, trio.pheno))
                    return fail(line);
            }
            for (int32_t q = 0; q < nall; ++q, ++k) {
                int32_t v = 0;
                if (k >= tok.size())
                    return at_end();
                if (tok[k].line != line || !ref_int32(tok[k].text, v))
                    return fail(line);
                // Any 32-bit integer is accepted at this stage; whether a code is in range is
                // decided in ref_check.
                trio.codes[m].push_back(v);
            }
            // The six leading columns have been consumed by now, so k - 1 is a valid index even
            // when nall is 0.
            if (ref_rest_of_line(text, tok[k - 1]) != RefRest::blank)
                return fail(line);
        }
        out.trios.push_back(std::move(trio));
    }
    // With n equal to 0 this makes the first token of the file the failure.
    if (k < tok.size())
        return fail(tok[k].line);
    return out;
}

int ref_mendel_error(int32_t p1, int32_t p2, int32_t x)
{
    // Codes act as allele counts. A child with 1 cannot come from two parents with 0 or two with
    // 2, a child with 0 cannot have a parent with 2, and a child with 2 cannot have a parent with
    // 0.
    return (x == 1 && p1 == 0 && p2 == 0) || (x == 1 && p1 == 2 && p2 == 2) ||
           (x == 0 && (p1 == 2 || p2 == 2)) || (x == 2 && (p1 == 0 || p2 == 0));
}

struct RefCheck {
    bool ok = true;
    long fail_line = 0;
    std::vector<float> pheno;
    std::vector<uint8_t> state;   // x * 9 + p1 * 3 + p2, 0 when cleared
    std::vector<int32_t> complete, errors;
};

// Quality control as check_mendel must do it: trio by trio, each read and
// then classified at every variant.
RefCheck ref_check(const RefRead& read, int32_t n, int32_t nall)
{
    RefCheck c;
    const size_t sn = static_cast<size_t>(n), sall = static_cast<size_t>(nall);
    c.pheno.assign(sn, 0.0f);
    c.state.assign(sn * sall, 0);
    c.complete.assign(sall, 0);
    c.errors.assign(sall, 0);
    for (size_t t = 0; t < read.trios.size(); ++t) {
        const RefTrio& tr = read.trios[t];
        c.pheno[t] = tr.pheno;
        for (size_t q = 0; q < sall; ++q) {
            const int32_t x = tr.codes[0][q], p1 = tr.codes[1][q], p2 = tr.codes[2][q];
            // Valid codes add up to at most 6, so one 9 beside two zeros is enough to skip the
            // cell. The sum is taken in 64 bits because the file may hold codes near the 32-bit
            // limits.
            if (int64_t{x} + p1 + p2 > 8)
                continue;   // missing: cleared, not counted
            ++c.complete[q];
            // This test precedes the range test, and the order shows in the result: x = 0, p1 = 2,
            // p2 = 5 sums to 7 and is counted as an error, not refused for the 5.
            if (ref_mendel_error(p1, p2, x)) {
                ++c.errors[q];
                continue;
            }
            auto bad = [](int32_t v) { return v < 0 || v > 2; };
            if (bad(x) || bad(p1) || bad(p2)) {
                c.ok = false;
                // If several codes are bad, the offspring's record is named first, then the first
                // parent's, then the second's.
                c.fail_line = tr.rec_line[bad(x) ? 0 : bad(p1) ? 1 : 2];
                return c;
            }
            // x = 1, p1 = 2, p2 = 1 gives 9 + 6 + 1 = 16. Three zeros give 0, the same value as a
            // cleared cell.
            c.state[t * sall + q] = static_cast<uint8_t>(x * 9 + p1 * 3 + p2);
        }
    }
    // A bad code in an earlier whole trio has already returned above, so the reading failure is
    // reported only when every trio before it passed.
    if (!read.ok) {
        c.ok = false;
        c.fail_line = read.fail_line;
    }
    return c;
}

void compare_check_mendel(const std::string& path, const RefRead& read, int32_t n, int32_t nall)
{
    RunData data;
    data.n = n;
    data.nall = nall;
    const size_t cells = static_cast<size_t>(n) * static_cast<size_t>(nall);
    // At least one byte is allocated when n or nall is 0, and the trailing parentheses zero the
    // buffer.
    data.trio_state.reset(new uint8_t[cells ? cells : 1]());
    Error err;
    const bool ok = check_mendel(path, data, err);
    const RefCheck ref = ref_check(read, n, nall);
    FUZZ_CHECK(ok == ref.ok, "check_mendel " + std::string(ok ? "accepted" : "refused") +
                                 " the file: " + err.text);
    FUZZ_CHECK(ok != err.failed(), "status and message disagree: " + err.text);
    if (!ok) {
        FUZZ_CHECK(message_line(err.text, path) == ref.fail_line,
                   "expected line " + std::to_string(ref.fail_line) + ": " + err.text);
        return;
    }
    if (n == 0)
        return;
    for (int32_t t = 0; t < n; ++t)
        FUZZ_CHECK(same_float(data.pheno[static_cast<size_t>(t)], ref.pheno[static_cast<size_t>(t)]),
                   "phenotype of trio " + std::to_string(t + 1));
    for (size_t i = 0; i < cells; ++i)
        FUZZ_CHECK(data.trio_state[i] == ref.state[i], "trio state " + std::to_string(i));
    FUZZ_CHECK(data.complete_trios == ref.complete, "complete trio counts");
    FUZZ_CHECK(data.mend_errors == ref.errors, "Mendelian error counts");
}

// The record reader over a buffer of only `cap` bytes: every token crosses
// refills, and the values and lines must not change.
void compare_small_buffer(const std::string& path, const RefTokens& file, const RefRead& read,
                          int32_t n, int32_t nall, size_t cap)
{
    TokenReader r;
    Error err;
    FUZZ_CHECK(open_tokens(r, path, err, cap), "cannot open: " + err.text);
    // The three records share this one buffer, nall codes each; the extra element keeps it from
    // being empty when nall is 0.
    std::vector<int32_t> codes(3 * static_cast<size_t>(nall) + 1);
    int32_t* x = codes.data();
    int32_t* p1 = x + nall;
    int32_t* p2 = p1 + nall;
    // Only n trios are read, so text after the last one, which makes read.ok false, plays no part
    // in this comparison.
    for (int32_t t = 0; t < n; ++t) {
        float pheno = 0.0f;
        long rec_line[3] = {0, 0, 0};
        if (!read_trio(r, t + 1, nall, x, p1, p2, pheno, rec_line, err)) {
            FUZZ_CHECK(err.failed(), "read_trio failed without a message");
            // A token that fills the whole buffer is refused, and only that.
            if (err.text.find("a token is longer than") != std::string::npos) {
                FUZZ_CHECK(file.longest >= r.cap, "a short token was called too long: " + err.text);
                break;
            }
            // The refusal must fall on exactly the trio after the last whole one in the reference,
            // neither earlier nor later.
            FUZZ_CHECK(!read.ok && static_cast<size_t>(t) == read.trios.size(),
                       "small buffer: trio " + std::to_string(t + 1) + " refused: " + err.text);
            FUZZ_CHECK(message_line(err.text, path) == read.fail_line,
                       "small buffer: expected line " + std::to_string(read.fail_line) + ": " +
                           err.text);
            break;
        }
        FUZZ_CHECK(static_cast<size_t>(t) < read.trios.size(),
                   "small buffer: trio " + std::to_string(t + 1) + " read from a bad file");
        const RefTrio& ref = read.trios[static_cast<size_t>(t)];
        FUZZ_CHECK(same_float(pheno, ref.pheno), "small buffer: phenotype");
        for (int m = 0; m < 3; ++m) {
            FUZZ_CHECK(rec_line[m] == ref.rec_line[m], "small buffer: record line");
            const int32_t* got = m == 0 ? x : m == 1 ? p1 : p2;
            for (int32_t q = 0; q < nall; ++q)
                FUZZ_CHECK(got[q] == ref.codes[m][static_cast<size_t>(q)], "small buffer: code");
        }
    }
    // The failure branches above leave the loop with break, not return, so that the reader is
    // closed on those paths too.
    close_tokens(r);
}

RunData sized_run(int32_t n, int32_t nall)
{
    RunData data;
    data.n = n;
    data.nall = nall;
    const size_t cells = static_cast<size_t>(n) * static_cast<size_t>(nall);
    data.trio_state.reset(new uint8_t[cells ? cells : 1]());
    return data;
}

// The threaded reader, with and without the index of the threaded line
// counter, against the serial one: the same data, or the same message.
void compare_threaded(const std::string& path, int32_t n, int32_t nall, int threads)
{
    RunData want = sized_run(n, nall);
    Error want_err;
    const bool want_ok = check_mendel(path, want, want_err);
    LineIndex index;
    int64_t lines = 0;
    Error index_err;
    // Counting has to succeed even when the file is no valid pedigree, since it deals with lines
    // and not with their contents.
    FUZZ_CHECK(count_lines_threaded(path, threads, lines, index_err, &index),
               "threaded line count: " + index_err.text);
    const LineIndex* const indexes[] = {nullptr, &index};
    for (const LineIndex* with : indexes) {
        RunData got = sized_run(n, nall);
        Error err;
        const bool ok = check_mendel_threaded(path, got, threads, err, with);
        FUZZ_CHECK(ok == want_ok, "threaded reader " + std::string(ok ? "accepted" : "refused") +
                                      " the file: " + err.text);
        // The texts are compared on success as well, where both must be empty.
        FUZZ_CHECK(err.text == want_err.text, "threaded message: " + err.text);
        if (!ok)
            continue;
        const size_t cells = static_cast<size_t>(n) * static_cast<size_t>(nall);
        for (size_t i = 0; i < cells; ++i)
            FUZZ_CHECK(got.trio_state[i] == want.trio_state[i],
                       "threaded trio state " + std::to_string(i));
        for (size_t t = 0; t < got.pheno.size(); ++t)
            FUZZ_CHECK(same_float(got.pheno[t], want.pheno[t]), "threaded phenotype");
        FUZZ_CHECK(got.complete_trios == want.complete_trios, "threaded complete trio counts");
        FUZZ_CHECK(got.mend_errors == want.mend_errors, "threaded Mendelian error counts");
        FUZZ_CHECK(got.parent_alleles == want.parent_alleles, "threaded parental alleles");
    }
}

} // namespace

int fuzz_pedigree(const uint8_t* data, size_t size)
{
    ByteSource in{data, size};
    const int32_t n = in.take() % 6;
    const int32_t nall = in.take() % 10;
    const uint8_t mode = in.take();
    const std::string file(in.rest());
    const std::string path = fuzz_path("pedigree.txt");
    write_bytes(path, file);

    const RefTokens tokens = ref_tokenize(file);
    const RefRead read = ref_read(file, tokens, n, nall);
    compare_check_mendel(path, read, n, nall);
    compare_small_buffer(path, tokens, read, n, nall, 16 + (mode & 0x3f));
    const int thread_choice[] = {2, 3, 5, 16};
    // One byte sets both choices: the low six bits give a buffer of 16 to 79 bytes and the top two
    // the thread count. For 0x85 that is 21 bytes and 5 threads.
    compare_threaded(path, n, nall, fuzz_one_thread() ? 1 : thread_choice[mode >> 6]);
    return 0;
}
