/*
 * Builds the expected regions, or the expected failing line, from an independent tokenization of
 * the input, then compares read_region_file with it twice. The first pass uses the default buffer
 * and the second a tiny one, and both must give the same regions or name the same line. Region
 * count, variant count and small buffer size come from the first three bytes.
 */
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "base/diag/diag.h"
#include "run/input/read_regions.h"
#include "core/data/run_data.h"
#include "base/text/token_reader.h"
#include "targets.h"

int fuzz_regions(const uint8_t* data, size_t size)
{
    ByteSource in{data, size};
    // Zero is possible for both: with count 0 the reference accepts whatever the file holds, and
    // with nall 0 no bound can be valid, so any region is refused.
    const int32_t count = in.take() % 8;
    const int32_t nall = in.take() % 16;
    const uint8_t mode = in.take();
    const std::string file(in.rest());
    const std::string path = fuzz_path("regions.txt");
    write_bytes(path, file);

    // The reference: line j is region j, a name of at most 99 bytes without
    // NUL, then two whole integers within 1 to nall, and nothing else.
    const RefTokens tokens = ref_tokenize(file);
    bool ref_ok = true;
    long ref_line = 0;
    std::vector<Region> ref_regions;
    size_t k = 0;
    for (int32_t j = 0; j < count && ref_ok; ++j) {
        Region g;
        for (int f = 0; f < 3 && ref_ok; ++f, ++k) {
            if (k >= tokens.tokens.size()) {
                ref_ok = false;
                // When tokens run out the failure belongs to the file's last line, unlike the
                // failures below, which belong to line j + 1.
                ref_line = tokens.last_line;
                break;
            }
            const RefToken& t = tokens.tokens[k];
            if (t.line != j + 1) {
                ref_ok = false;
            } else if (f == 0) {
                ref_ok = t.text.size() <= 99 && t.text.find('\0') == std::string_view::npos;
                g.gene = std::string(t.text);
            } else {
                int32_t& b = f == 1 ? g.start_gene : g.end_gene;
                // Only the last field has to be followed by a blank rest of line; after the first
                // bound another token is still due.
                ref_ok = ref_int32(t.text, b) && b >= 1 && b <= nall &&
                         (f == 1 || ref_rest_of_line(file, t) == RefRest::blank);
            }
            if (!ref_ok)
                ref_line = j + 1;
        }
        if (ref_ok)
            ref_regions.push_back(g);
    }

    // Read with the usual buffer, then with one of a few bytes, where every
    // token crosses refills: the regions and lines must not change.
    for (int pass = 0; pass < 2; ++pass) {
        const size_t cap = pass == 0 ? default_token_buffer : 16 + (mode & 0x7f);
        // The vector starts with two stale entries, so a reader that appended to it instead of
        // replacing its contents would fail the size check.
        std::vector<Region> regions(2);
        Error err;
        const bool ok = read_region_file(path, count, nall, regions, err, cap);
        // A token that does not fit the small buffer may be refused although the reference accepts
        // it, so this pass ends without comparing, provided such a long token really exists.
        if (pass == 1 && !ok && err.text.find("a token is longer than") != std::string::npos) {
            FUZZ_CHECK(tokens.longest >= cap, "a short token was called too long: " + err.text);
            continue;
        }
        FUZZ_CHECK(ok == ref_ok, std::string(ok ? "accepted" : "refused") + ": " + err.text);
        FUZZ_CHECK(ok != err.failed(), "status and message disagree: " + err.text);
        if (ok) {
            FUZZ_CHECK(regions.size() == ref_regions.size(), "wrong number of regions");
            for (size_t j = 0; j < ref_regions.size(); ++j) {
                FUZZ_CHECK(regions[j].gene == ref_regions[j].gene,
                           "name of region " + std::to_string(j + 1));
                FUZZ_CHECK(regions[j].start_gene == ref_regions[j].start_gene, "first variant");
                FUZZ_CHECK(regions[j].end_gene == ref_regions[j].end_gene, "last variant");
            }
        } else {
            FUZZ_CHECK(message_line(err.text, path) == ref_line,
                       "expected line " + std::to_string(ref_line) + ": " + err.text);
        }
    }
    return 0;
}
