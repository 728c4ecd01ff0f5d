/*
 * Feeds the input to read_denovo_list as a file and checks the outcome either way. A refusal must
 * be a one-line message that names the file or a line in it. Accepted calls must stand in rising
 * line order with filled fields, a position of at least 1, a single ALT allele and no lower-case
 * letters, and bare_chrom must return a tail of the chromosome name.
 */
#include <string>
#include <vector>

#include "base/diag/diag.h"
#include "fuzz_support.h"
#include "prepare/denovo/denovo_list.h"
#include "targets.h"

int fuzz_denovo(const uint8_t* data, size_t size)
{
    // The whole input is a de novo list (--denovo FILE).
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    const std::string path = fuzz_path("calls.tsv");
    write_bytes(path, file);
    std::vector<ListedCall> calls;
    Error err;
    const int64_t lines = ref_line_count(file);
    if (!read_denovo_list(path, calls, err)) {
        const long line = message_line(err.text, path);
        FUZZ_CHECK(line >= 0 && line <= lines + 1,
                   "message does not name the file or a line of it: " + err.text);
        FUZZ_CHECK(err.text.find('\n') == std::string::npos, "a message of several lines");
        return 0;
    }
    long last = 1;  // the header's line at least
    for (const ListedCall& c : calls) {
        FUZZ_CHECK(c.line > last && c.line <= lines, "calls out of the file's line order");
        last = c.line;
        FUZZ_CHECK(!c.sample.empty() && !c.chrom.empty() && !c.ref.empty() && !c.alt.empty(),
                   "a call with an empty field");
        FUZZ_CHECK(c.pos >= 1, "a position below 1");
        FUZZ_CHECK(c.alt.find(',') == std::string::npos, "an ALT of several alleles");
        for (const std::string* a : {&c.ref, &c.alt})
            for (char x : *a)
                FUZZ_CHECK(!(x >= 'a' && x <= 'z'), "an allele not in capitals");
        const std::string_view bare = bare_chrom(c.chrom);
        FUZZ_CHECK(!bare.empty() && bare.size() <= c.chrom.size() &&
                       c.chrom.compare(c.chrom.size() - bare.size(), bare.size(), bare) == 0,
                   "bare_chrom is not a tail of the name");
    }
    return 0;
}
