/*
 * Turns a text table of numbered variants into parallel arrays indexed by number minus 1, and
 * looks up where a run of variants lies. read_variant_table takes the lines in any order, grows
 * the arrays together and leaves -1 in chrom for numbers it has not met. region_place reads those
 * arrays without checks, so both its numbers must be listed ones.
 */
#include "run/table/variant_table.h"

#include <limits>
#include <unordered_map>

#include "base/text/text_lines.h"

bool read_variant_table(const std::string& path, VariantTable& table, Error& err)
{
    TextLines in;
    if (!open_lines(in, path, err))
        return false;
    // The reset comes after the open, so a file that cannot be opened leaves the caller's table as
    // it was. A later error leaves it partly filled.
    table = VariantTable{};
    std::unordered_map<std::string, int32_t> chrom_index;
    bool ok = true;
    while (ok && next_line(in, err)) {
        const auto& f = in.fields;
        if (f.empty() || f[0].front() == '#')
            continue;
        if (f.size() < 3) {
            set_error(err, path, in.line,
                      "%zu fields where a variant line has at least 3 (number CHROM POS ...)",
                      f.size());
            ok = false;
            break;
        }
        int64_t q = 0;
        int64_t pos = 0;
        // A table far larger than any variant count is a wrong file, not a
        // reason to allocate gigabytes.
        if (!parse_whole(f[0], std::numeric_limits<int32_t>::max(), q) || q < 1) {
            set_error(err, path, in.line, "column 1: '%s' is not a variant number",
                      shown_token(f[0]).c_str());
            ok = false;
        } else if (!parse_whole(f[2], std::numeric_limits<int64_t>::max(), pos)) {
            set_error(err, path, in.line, "column 3: '%s' is not a position",
                      shown_token(f[2]).c_str());
            ok = false;
        } else if (static_cast<size_t>(q) > table.chrom.size() + (size_t{1} << 24)) {
            // The limit is 2^24 = 16777216 past the current size: on an empty table number
            // 16777216 still passes and 16777217 is refused.
            set_error(err, path, in.line, "variant number %lld is far beyond the %zu before it",
                      static_cast<long long>(q), table.chrom.size());
            ok = false;
        }
        if (!ok)
            break;
        const size_t at = static_cast<size_t>(q - 1);
        // Numbers may skip. With 3 entries, number 6 gives at = 5 and size 6, and indexes 3 and 4
        // keep -1 until their own lines come.
        if (at >= table.chrom.size()) {
            table.chrom.resize(at + 1, -1);
            table.pos.resize(at + 1, 0);
            table.id.resize(at + 1);
            table.ref.resize(at + 1);
            table.alt.resize(at + 1);
            table.counted.resize(at + 1);
        }
        // Only a stored line makes chrom 0 or more, which is why the resize fills with -1 and not
        // 0.
        if (table.chrom[at] >= 0) {
            set_error(err, path, in.line, "variant %lld is listed twice", static_cast<long long>(q));
            ok = false;
            break;
        }
        const std::string name(f[1]);
        // The candidate index is the size before the push, so the map and chroms stay in step: the
        // first name gets 0, the next new one 1.
        auto [it, added] = chrom_index.try_emplace(name, static_cast<int32_t>(table.chroms.size()));
        if (added)
            table.chroms.push_back(name);
        table.chrom[at] = it->second;
        table.pos[at] = pos;
        table.id[at] = f.size() > 3 ? std::string(f[3]) : std::string();
        table.ref[at] = f.size() > 4 ? std::string(f[4]) : std::string();
        table.alt[at] = f.size() > 5 ? std::string(f[5]) : std::string();
        table.counted[at] = f.size() > 6 ? std::string(f[6]) : std::string();
    }
    // Errors inside the loop break instead of returning, so that the file is closed here on every
    // path after the open.
    close_lines(in);
    // A read failure ends the loop with ok still true; only err tells it from the end of the file.
    return ok && !err.failed();
}

RegionPlace region_place(const VariantTable& t, int32_t first, int32_t last)
{
    const size_t a = static_cast<size_t>(first - 1);
    const size_t b = static_cast<size_t>(last - 1);
    RegionPlace p;
    p.chrom = t.chroms[static_cast<size_t>(t.chrom[a])];
    p.start = t.pos[a];
    // On different chromosomes the two positions cannot be compared, so end keeps its initial
    // value.
    if (t.chrom[b] == t.chrom[a])
        p.end = t.pos[b];
    return p;
}
