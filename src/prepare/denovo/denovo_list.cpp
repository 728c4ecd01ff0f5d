#include "prepare/denovo/denovo_list.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <cstring>

#include "base/text/delimited.h"
#include "base/text/fields.h"
#include "base/text/text_lines.h"

const char* const denovo_list_sample_names[] = {
    "sample", "sample_id", "sampleid", "id", "person_stable_id", "person_id", "proband",
    "child", "offspring", "iid", "individual", nullptr};
const char* const denovo_list_chrom_names[] = {"chrom", "chr", "chromosome", "contig", nullptr};
const char* const denovo_list_pos_names[] = {"pos", "position", "start", nullptr};
const char* const denovo_list_ref_names[] = {"ref", "reference", "ref_allele", nullptr};
const char* const denovo_list_alt_names[] = {"alt", "alternate", "alt_allele", nullptr};

namespace {

enum Role { role_sample, role_chrom, role_pos, role_ref, role_alt, roles };

const char* const* const role_names[roles] = {denovo_list_sample_names, denovo_list_chrom_names,
                                              denovo_list_pos_names, denovo_list_ref_names,
                                              denovo_list_alt_names};
const char* const role_said[roles] = {"sample", "chromosome", "position", "REF", "ALT"};

std::string lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string upper(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

int role_of(const std::string& name)
{
    for (int r = 0; r < roles; ++r)
        for (const char* const* n = role_names[r]; *n; ++n)
            if (name == *n)
                return r;
    return -1;
}

std::string names_of(int r)
{
    std::string s;
    for (const char* const* n = role_names[r]; *n; ++n)
        (s += s.empty() ? "" : ", ") += *n;
    return s;
}

struct Lines {
    TextLines in;
    ~Lines() { close_lines(in); }
};

} // namespace

std::string_view bare_chrom(std::string_view chrom)
{
    if (chrom.size() > 3 && std::tolower(static_cast<unsigned char>(chrom[0])) == 'c' &&
        std::tolower(static_cast<unsigned char>(chrom[1])) == 'h' &&
        std::tolower(static_cast<unsigned char>(chrom[2])) == 'r')
        chrom.remove_prefix(3);
    return chrom;
}

bool read_denovo_list(const std::string& path, std::vector<ListedCall>& calls, Error& err)
{
    Lines l;
    if (!open_lines(l.in, path, err))
        return false;
    char sep = '\t';
    bool have_header = false;
    size_t at[roles] = {};
    size_t need = 0;
    std::vector<std::string> fields;
    std::string why;
    while (next_line(l.in, err)) {
        if (l.in.fields.empty())
            continue;
        std::string_view line(l.in.buf, std::strlen(l.in.buf));
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.remove_suffix(1);
        if (!have_header) {
            // "##" lines before the header are comments; "#chrom..." is one.
            if (line.compare(0, 2, "##") == 0)
                continue;
            if (!line.empty() && line[0] == '#')
                line.remove_prefix(1);
            sep = delimiter_of(line);
        }
        if (!split_delimited(line, sep, fields, why)) {
            set_error(err, path, l.in.line, "%s", why.c_str());
            return false;
        }
        if (!have_header) {
            int seen[roles];
            std::fill(std::begin(seen), std::end(seen), -1);
            for (size_t i = 0; i < fields.size(); ++i) {
                const int r = role_of(lower(fields[i]));
                if (r < 0)
                    continue;
                if (seen[r] >= 0) {
                    set_error(err, path, l.in.line, "columns '%s' and '%s' both name the %s",
                              shown_token(fields[static_cast<size_t>(seen[r])]).c_str(),
                              shown_token(fields[i]).c_str(), role_said[r]);
                    return false;
                }
                seen[r] = static_cast<int>(i);
            }
            for (int r = 0; r < roles; ++r) {
                if (seen[r] < 0) {
                    set_error(err, path, l.in.line, "the header names no %s column (one of: %s)",
                              role_said[r], names_of(r).c_str());
                    return false;
                }
                at[r] = static_cast<size_t>(seen[r]);
                need = std::max(need, at[r] + 1);
            }
            have_header = true;
            continue;
        }
        if (fields.size() < need) {
            set_error(err, path, l.in.line, "%zu fields; the header's columns need %zu",
                      fields.size(), need);
            return false;
        }
        for (int r = 0; r < roles; ++r)
            if (fields[at[r]].empty()) {
                set_error(err, path, l.in.line, "an empty %s", role_said[r]);
                return false;
            }
        ListedCall c;
        c.line = l.in.line;
        if (!parse_whole(fields[at[role_pos]], int64_t{1} << 40, c.pos) || c.pos < 1) {
            set_error(err, path, l.in.line, "the position '%s' is not a whole number from 1 up",
                      shown_token(fields[at[role_pos]]).c_str());
            return false;
        }
        c.sample = fields[at[role_sample]];
        c.chrom = fields[at[role_chrom]];
        c.ref = upper(fields[at[role_ref]]);
        c.alt = upper(fields[at[role_alt]]);
        if (c.alt.find(',') != std::string::npos) {
            set_error(err, path, l.in.line, "ALT '%s' holds several alleles; give one per line",
                      shown_token(fields[at[role_alt]]).c_str());
            return false;
        }
        calls.push_back(std::move(c));
    }
    if (err.failed())
        return false;
    if (!have_header) {
        set_error(err, path, 0, "is empty: no header line");
        return false;
    }
    return true;
}
