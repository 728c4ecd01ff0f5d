/*
 * Checks the pedigree and gene file readers against small reference parsers kept here. fuzz_study
 * writes the input to a scratch file and hands the same bytes to check_ped or check_genes, which
 * work out the expected verdict, line number and records from ref_lines and compare them with what
 * the reader returns. An accepted pedigree goes on to plan_trios, whose indices and prefixes are
 * checked too. The reference fields are views into the input bytes, which must outlive them.
 */
#include <cctype>
#include <string>
#include <utility>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fuzz_support.h"
#include "base/diag/diag.h"
#include "prepare/genes/gene_file.h"
#include "prepare/read/ped_file.h"
#include "prepare/trios/trio_plan.h"
#include "targets.h"

namespace {

// LF is absent because ref_lines has already cut there. CR counts as a blank, so the one before an
// LF vanishes from the last field.
bool ref_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// number counts from 1 and includes blank lines; fields are views into the text given to
// ref_lines.
struct RefLine {
    long number;
    bool nul;   // or a CR that no LF follows: both are refused
    std::vector<std::string_view> fields;
};

// Lines end at LF (a last line without one counts); fields are split at
// blanks, tabs, CR, VT and FF.
std::vector<RefLine> ref_lines(std::string_view file)
{
    std::vector<RefLine> lines;
    long number = 0;
    size_t from = 0;
    while (from < file.size()) {
        size_t nl = file.find('\n', from);
        if (nl == std::string_view::npos)
            nl = file.size();
        const std::string_view text = file.substr(from, nl - from);
        bool lone_cr = false;
        // A CR is alone if more text follows it in the line, or if it ends a last line that has no
        // LF. "a\rb" is marked, "a b\r\n" is not, and "a b\r" at the end of the file is.
        for (size_t i = 0; i < text.size(); ++i)
            lone_cr = lone_cr || (text[i] == '\r' && (i + 1 < text.size() || nl == file.size()));
        RefLine l{++number, text.find('\0') != std::string_view::npos || lone_cr, {}};
        size_t i = 0;
        while (i < text.size()) {
            while (i < text.size() && ref_blank(text[i]))
                ++i;
            const size_t start = i;
            while (i < text.size() && !ref_blank(text[i]))
                ++i;
            if (i > start)
                l.fields.push_back(text.substr(start, i - start));
        }
        lines.push_back(std::move(l));
        from = nl + 1;
    }
    return lines;
}

// Digits only, at most 2^62. Leading zeros do not count: thirty zeros are 0.
bool ref_whole(std::string_view t, int64_t& out)
{
    if (t.empty() || t.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    // For all zeros there is no such position; digits is then empty and the value stays 0.
    const size_t lead = t.find_first_not_of('0');
    const std::string_view digits = lead == std::string_view::npos ? "" : t.substr(lead);
    // 2^62 is 4611686018427387904, itself 19 digits, so a longer number is too large. The bound
    // also keeps the sum below far from overflowing.
    if (digits.size() > 19)
        return false;
    unsigned __int128 v = 0;
    for (char c : digits)
        v = v * 10 + static_cast<unsigned>(c - '0');
    // The limit itself is accepted: 4611686018427387904 passes and 4611686018427387905 does not.
    // out is left unchanged on refusal.
    if (v > (static_cast<unsigned __int128>(1) << 62))
        return false;
    out = static_cast<int64_t>(v);
    return true;
}

// Decides what read_ped should do with file, which must be the bytes stored at path. A file
// without any record is expected to be accepted, unlike in check_genes.
void check_ped(const std::string& path, std::string_view file, uint8_t mode)
{
    bool ref_ok = true;
    long ref_line = 0;
    std::vector<RefLine> lines = ref_lines(file);
    std::unordered_map<std::string_view, long> seen;
    // Points into lines, which must not change from here on.
    std::vector<const RefLine*> records;
    // Comments and blank lines leave this set, so the column names may come after them. The first
    // other line clears it, whether or not it names columns.
    bool first = true;
    // Only f is converted, so word has to be given in upper case.
    auto upper_is = [](std::string_view f, std::string_view word) {
        if (f.size() != word.size())
            return false;
        for (size_t i = 0; i < f.size(); ++i)
            if (std::toupper(static_cast<unsigned char>(f[i])) != word[i])
                return false;
        return true;
    };
    for (const RefLine& l : lines) {
        if (!l.nul && !l.fields.empty() && l.fields[0][0] == '#')
            continue;  // a comment
        // The first line of fields may name the columns (FID IID ...).
        if (!l.nul && !l.fields.empty() && std::exchange(first, false) && l.fields.size() >= 2 &&
            upper_is(l.fields[0], "FID") && upper_is(l.fields[1], "IID"))
            continue;
        // A record needs at least six fields and an IID not seen before, even under another FID.
        // The size test comes first so that fields[1] exists when it is looked up. The loop stops
        // here because the message must name the first bad line.
        if (l.nul || (!l.fields.empty() && (l.fields.size() < 6 || seen.count(l.fields[1])))) {
            ref_ok = false;
            ref_line = l.number;
            break;
        }
        if (l.fields.empty())
            continue;
        seen.emplace(l.fields[1], l.number);
        records.push_back(&l);
    }
    std::vector<PedRecord> ped;
    Error err;
    const bool ok = read_ped(path, ped, err);
    FUZZ_CHECK(ok == ref_ok, std::string(ok ? "accepted" : "refused") + ": " + err.text);
    FUZZ_CHECK(ok != err.failed(), "status and message disagree: " + err.text);
    if (!ok) {
        FUZZ_CHECK(message_line(err.text, path) == ref_line,
                   "expected line " + std::to_string(ref_line) + ": " + err.text);
        return;
    }
    FUZZ_CHECK(ped.size() == records.size(), "wrong number of records");
    for (size_t i = 0; i < ped.size(); ++i) {
        const RefLine& l = *records[i];
        FUZZ_CHECK(ped[i].line == l.number, "line of record " + std::to_string(i + 1));
        // The first six fields in file order; further ones are accepted and not compared.
        const std::string* got[6] = {&ped[i].fid, &ped[i].iid, &ped[i].pat,
                                     &ped[i].mat, &ped[i].sex, &ped[i].pheno};
        for (int f = 0; f < 6; ++f)
            FUZZ_CHECK(*got[f] == l.fields[static_cast<size_t>(f)], "field " + std::to_string(f + 1));
    }

    // The trio plan over the IIDs as samples, some left out by the mode's
    // bits: every trio's members are its offspring's IID, PAT and MAT.
    std::vector<std::string> samples;
    // Record i is left out if bit i % 8 of mode is set: mode 0x05 drops records 0, 2, 8, 10 and so
    // on.
    for (size_t i = 0; i < ped.size(); ++i)
        if (((mode >> (i % 8)) & 1) == 0)
            samples.push_back(ped[i].iid);
    TrioPlan plan;
    Error perr;
    const bool planned = plan_trios(ped, path, samples, plan, perr);
    FUZZ_CHECK(planned != perr.failed(), "plan status and message disagree: " + perr.text);
    // Leaving samples out may leave no trio to plan, so a refusal is a valid outcome as long as it
    // carries a message.
    if (!planned)
        return;
    FUZZ_CHECK(!plan.members.empty(), "a plan without trios");
    // columns lists the samples the plan uses, so 10 samples with 6 columns must report 4 ignored.
    FUZZ_CHECK(plan.samples_ignored == static_cast<long>(samples.size() - plan.columns.size()),
               "ignored samples");
    for (size_t t = 0; t < plan.members.size(); ++t)
        for (int k = 0; k < 3; ++k) {
            // Two steps lead to a name: m is an index into plan.columns, and the entry there is an
            // index into samples.
            const int32_t m = plan.members[t][static_cast<size_t>(k)];
            FUZZ_CHECK(m >= 0 && static_cast<size_t>(m) < plan.columns.size(), "member index");
            const std::string& prefix = plan.prefixes[t][static_cast<size_t>(k)];
            const std::string& iid = samples[static_cast<size_t>(plan.columns[static_cast<size_t>(m)])];
            // The blanks on both sides keep "P1" from matching inside "P10".
            FUZZ_CHECK(prefix.find(" " + iid + " ") != std::string::npos,
                       "prefix " + prefix + " lacks " + iid);
        }
}

void check_genes(const std::string& path, std::string_view file)
{
    bool ref_ok = true;
    long ref_line = 0;
    std::vector<Gene> ref_genes;
    for (const RefLine& l : ref_lines(file)) {
        if (l.nul) {
            ref_ok = false;
            ref_line = l.number;
            break;
        }
        // These lines are skipped before the fields are counted, so they may be of any length. The
        // words must match exactly: "tracks" is read as a gene line.
        if (l.fields.empty() || l.fields[0][0] == '#' || l.fields[0] == "track" ||
            l.fields[0] == "browser")
            continue;
        Gene g;
        // An interval with end equal to start is accepted, and so is a name of 99 bytes, but not
        // one of 100. Fields after the fourth are ignored.
        if (l.fields.size() < 4 || !ref_whole(l.fields[1], g.start) ||
            !ref_whole(l.fields[2], g.end) || g.end < g.start || l.fields[3].size() > 99) {
            ref_ok = false;
            ref_line = l.number;
            break;
        }
        g.chrom = l.fields[0];
        g.name = l.fields[3];
        g.line = l.number;
        ref_genes.push_back(g);
    }
    // A file without a gene is refused, as a study without a trio is.
    if (ref_ok && ref_genes.empty())
        ref_ok = false;
    std::vector<Gene> genes;
    Error err;
    const bool ok = read_genes(path, genes, err);
    FUZZ_CHECK(ok == ref_ok, std::string(ok ? "accepted" : "refused") + ": " + err.text);
    FUZZ_CHECK(ok != err.failed(), "status and message disagree: " + err.text);
    if (!ok) {
        // For a file refused for want of a gene, ref_line is still 0, so message_line must give 0
        // and not a line number.
        FUZZ_CHECK(message_line(err.text, path) == ref_line,
                   "expected line " + std::to_string(ref_line) + ": " + err.text);
        return;
    }
    FUZZ_CHECK(genes.size() == ref_genes.size(), "wrong number of genes");
    for (size_t i = 0; i < genes.size(); ++i) {
        const Gene& a = genes[i];
        const Gene& b = ref_genes[i];
        FUZZ_CHECK(a.chrom == b.chrom && a.name == b.name, "names of gene " + std::to_string(i + 1));
        FUZZ_CHECK(a.start == b.start && a.end == b.end, "interval of gene " + std::to_string(i + 1));
        FUZZ_CHECK(a.line == b.line, "line of gene " + std::to_string(i + 1));
    }
}

} // namespace

int fuzz_study(const uint8_t* data, size_t size)
{
    ByteSource in{data, size};
    const uint8_t which = in.take();
    // Taken for gene files too, though only check_ped uses it, so the file starts at the third
    // byte in both cases.
    const uint8_t mode = in.take();
    const std::string_view file = in.rest();
    if (which & 1) {
        const std::string path = fuzz_path("genes.bed");
        write_bytes(path, file);
        check_genes(path, file);
    } else {
        const std::string path = fuzz_path("study.ped");
        write_bytes(path, file);
        check_ped(path, file, mode);
    }
    return 0;
}
