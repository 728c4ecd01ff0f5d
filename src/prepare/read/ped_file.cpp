/*
 * Loads a family table into records by handing a per-line callback to read_text_table. The
 * callback skips comments and a leading header, refuses short lines and repeated IIDs, and appends
 * the rest, with a map from IID to index to find the earlier line of a repeat. After an error,
 * records still holds what was read before it.
 */
#include "prepare/read/ped_file.h"

#include <cctype>
#include <unordered_map>
#include <utility>

#include "prepare/read/text_table.h"

bool parent_unknown(const std::string& id) { return id == "0"; }

namespace {

bool same_word(std::string_view a, const char* upper)
{
    // Only a is folded, so upper must already be in capitals. Both must end together: "fid"
    // matches FID, "FI" and "FID2" do not.
    size_t k = 0;
    for (; k < a.size() && upper[k]; ++k)
        if (std::toupper(static_cast<unsigned char>(a[k])) != upper[k])
            return false;
    return k == a.size() && !upper[k];
}

} // namespace

bool is_ped_header(const std::vector<std::string_view>& fields)
{
    return fields.size() >= 2 && same_word(fields[0], "FID") && same_word(fields[1], "IID");
}

bool read_ped(const std::string& path, std::vector<PedRecord>& records, Error& err,
              const DuplicateHint& hint)
{
    records.clear();
    std::unordered_map<std::string, size_t> index_of;
    bool first = true;
    return read_text_table(path, err, [&](const TextLine& l) {
        // Returns before first is cleared, so a header may still follow leading comment lines.
        if (l.fields[0][0] == '#')
            return true;
        // A header line (FID IID PAT MAT SEX PHENO) names the columns, not
        // an individual "IID".
        if (std::exchange(first, false) && is_ped_header(l.fields))
            return true;
        if (l.fields.size() < 6) {
            set_error(err, path, l.number,
                      "%zu columns; a family line needs 6 (FID IID PAT MAT SEX PHENO)",
                      l.fields.size());
            return false;
        }
        PedRecord r;
        r.fid = l.fields[0];
        r.iid = l.fields[1];
        r.pat = l.fields[2];
        r.mat = l.fields[3];
        r.sex = l.fields[4];
        r.pheno = l.fields[5];
        r.line = l.number;
        // records.size() is the index r gets at the push_back below; for a repeat, emplace keeps
        // the earlier entry.
        const auto [it, fresh] = index_of.emplace(r.iid, records.size());
        if (!fresh) {
            const PedRecord& earlier = records[it->second];
            set_error(err, path, l.number, "individual '%s' (IID) is also on line %ld%s",
                      shown(r.iid).c_str(), earlier.line, hint ? hint(earlier, r).c_str() : "");
            return false;
        }
        records.push_back(std::move(r));
        return true;
    });
}
