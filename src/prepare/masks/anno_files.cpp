/*
 * Reads the three files of a many-test study and the list of frequency bins, refusing input that
 * is malformed or contradicts itself. The file readers share one shape: clear the output, pass a
 * callback to read_text_table, skip "#" lines and a header, check the line, then append a record.
 * Maps local to a call, from a name or pair to its line or entry, catch repeats. split_commas
 * serves the ID lists, the category lists and the bins, and leaves it to its callers what an empty
 * item means. The outputs may be partly filled when a reader returns false.
 */
#include "prepare/masks/anno_files.h"

#include <algorithm>
#include <cctype>
#include <unordered_set>

#include "base/text/token_reader.h"
#include "prepare/genes/gene_file.h"
#include "prepare/read/text_table.h"

namespace {

// The cast to unsigned char matters because std::tolower is undefined for negative values other
// than EOF, which a plain char beyond ASCII may be.
std::string lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Comma-separated items; empty ones are reported as such.
std::vector<std::string> split_commas(std::string_view s)
{
    std::vector<std::string> out;
    size_t at = 0;
    while (true) {
        const size_t comma = s.find(',', at);
        // "a,,b" gives "a", an empty string and "b", and an empty text gives one empty item.
        // Without a further comma the count is npos, which takes the rest.
        out.emplace_back(s.substr(at, comma == std::string_view::npos ? comma : comma - at));
        if (comma == std::string_view::npos)
            break;
        at = comma + 1;
    }
    return out;
}

// The first field must exist and not be empty, as its first character is read unchecked.
bool comment(const TextLine& l)
{
    return l.fields[0][0] == '#';
}

// A set is a region of the study: its name is held to the region names'
// length, as a gene name is, or orvane would refuse the regions file.
bool set_name_fits(const std::string& path, long line, std::string_view name, Error& err)
{
    if (name.size() <= max_gene_name)
        return true;
    set_error(err, path, line, "set name of %zu characters; at most %zu", name.size(),
              max_gene_name);
    return false;
}

} // namespace

bool read_anno_file(const std::string& path, AnnoFile& anno, Error& err)
{
    anno = AnnoFile{};
    std::unordered_map<std::string, size_t> pair_at;  // id + '\t' + set -> entry
    return read_text_table(path, err, [&](const TextLine& l) {
        if (comment(l))
            return true;
        if (l.fields.size() < 3) {
            set_error(err, path, l.number,
                      "%zu column%s: an annotation line is variant ID, set name, category "
                      "(and an optional fourth column, ignored)",
                      l.fields.size(), l.fields.size() == 1 ? "" : "s");
            return false;
        }
        // A first line naming its columns.
        const std::string first = lower(l.fields[0]);
        if (l.number == 1 && (first == "id" || first == "variant" || first == "snp" ||
                              first == "marker" || first == "variant_id")) {
            ++anno.header_lines;
            return true;
        }
        if (!set_name_fits(path, l.number, l.fields[1], err))
            return false;
        AnnoEntry e{std::string(l.fields[0]), std::string(l.fields[1]), std::string(l.fields[2])};
        // The index stored is the one push_back below will fill; a known pair keeps its old index.
        const auto [it, fresh] = pair_at.emplace(e.id + '\t' + e.set, anno.entries.size());
        if (!fresh) {
            // An exact repeat is dropped without a word; the comparison of categories is
            // case-sensitive.
            if (anno.entries[it->second].category != e.category) {
                set_error(err, path, l.number,
                          "variant %s in set %s is given two categories (%s and %s)",
                          shown(e.id).c_str(), shown(e.set).c_str(),
                          shown(anno.entries[it->second].category).c_str(),
                          shown(e.category).c_str());
                return false;
            }
            return true;
        }
        anno.entries.push_back(std::move(e));
        return true;
    });
}

bool read_set_list(const std::string& path, std::vector<VariantSet>& sets, Error& err)
{
    sets.clear();
    std::unordered_set<std::string> names;
    std::unordered_map<std::string, long> line_of;
    return read_text_table(path, err, [&](const TextLine& l) {
        if (comment(l))
            return true;
        if (l.fields.size() < 4) {
            set_error(err, path, l.number,
                      "%zu column%s: a set line is set name, chromosome, position, "
                      "comma-separated variant IDs",
                      l.fields.size(), l.fields.size() == 1 ? "" : "s");
            return false;
        }
        VariantSet s;
        if (!parse_whole(l.fields[2], int64_t{1} << 62, s.pos)) {
            if (l.number == 1 && sets.empty())
                return true;  // a header line
            set_error(err, path, l.number, "position '%s' is not a whole number",
                      shown(l.fields[2]).c_str());
            return false;
        }
        if (!set_name_fits(path, l.number, l.fields[0], err))
            return false;
        s.name = std::string(l.fields[0]);
        s.chrom = std::string(l.fields[1]);
        s.line = l.number;
        const auto [it, fresh] = line_of.emplace(s.name, l.number);
        if (!fresh) {
            set_error(err, path, l.number, "set %s is listed twice (first on line %ld)",
                      shown(s.name).c_str(), it->second);
            return false;
        }
        // IDs may also be spread over several blank-separated columns.
        std::unordered_set<std::string> seen;
        // Columns "rs1,rs2" and "rs2,,rs3" give rs1, rs2, rs3 in that order. insert copies the ID
        // into seen before it is moved into the set.
        for (size_t f = 3; f < l.fields.size(); ++f)
            for (std::string& id : split_commas(l.fields[f])) {
                if (!id.empty() && seen.insert(id).second)
                    s.ids.push_back(std::move(id));
            }
        // Reached when the ID columns hold nothing but commas.
        if (s.ids.empty()) {
            set_error(err, path, l.number, "set %s lists no variant ID", shown(s.name).c_str());
            return false;
        }
        sets.push_back(std::move(s));
        return true;
    });
}

bool read_mask_def(const std::string& path, std::vector<MaskDef>& masks, Error& err)
{
    masks.clear();
    std::unordered_map<std::string, long> line_of;
    const bool ok = read_text_table(path, err, [&](const TextLine& l) {
        if (comment(l))
            return true;
        if (l.fields.size() < 2) {
            set_error(err, path, l.number,
                      "1 column: a mask line is mask name, comma-separated categories");
            return false;
        }
        const std::string first = lower(l.fields[0]);
        if (l.number == 1 && (first == "mask" || first == "name" || first == "mask_name"))
            return true;  // a header line
        MaskDef m;
        m.name = std::string(l.fields[0]);
        // With a mask "a.b", the test G.a.b.0.01 could as well be read as one of mask "a".
        if (m.name.find('.') != std::string::npos) {
            set_error(err, path, l.number,
                      "mask name %s has a '.': tests are named GENE.MASK.BIN",
                      shown(m.name).c_str());
            return false;
        }
        // Names differing in case are separate masks, although the header test ignores case.
        const auto [it, fresh] = line_of.emplace(m.name, l.number);
        if (!fresh) {
            set_error(err, path, l.number, "mask %s is defined twice (first on line %ld)",
                      shown(m.name).c_str(), it->second);
            return false;
        }
        for (size_t f = 1; f < l.fields.size(); ++f)
            for (std::string& c : split_commas(l.fields[f])) {
                if (c.empty())
                    continue;
                // The search through the vector drops repeats and keeps the order written.
                if (std::find(m.categories.begin(), m.categories.end(), c) == m.categories.end())
                    m.categories.push_back(std::move(c));
            }
        if (m.categories.empty()) {
            set_error(err, path, l.number, "mask %s names no category", shown(m.name).c_str());
            return false;
        }
        masks.push_back(std::move(m));
        return true;
    });
    // A file of comments and a header leaves masks empty without a fault on any line; a failed
    // read must keep its own error, hence ok first.
    if (ok && masks.empty()) {
        set_error(err, path, 0, "defines no mask");
        return false;
    }
    return ok;
}

// "0.01,singleton,0.05" gives three bins. last goes from 0 to 1, stays there for the singleton and
// then becomes 3, so 0.05 is compared with 0.01 and not with the singleton's 0.
bool parse_aaf_bins(const std::string& text, std::vector<AafBin>& bins, Error& err)
{
    bins.clear();
    size_t last = 0;  // 1 + the index of the last bin with a bound; 0: none yet
    bool singleton = false;
    for (const std::string& item : split_commas(text)) {
        // The variants of one parental copy, whatever the study's size.
        if (item == "singleton") {
            if (singleton) {
                set_error(err, "", 0, "--aaf-bins: 'singleton' given twice");
                return false;
            }
            singleton = true;
            // last is left alone, so the 0 bound here never enters the rising test.
            bins.push_back(AafBin{item, 0.0f, true});
            continue;
        }
        // Read as orvane reads its frequency bound, so a bin equals that run's.
        float v = 0.0f;
        // Written as a negated range so that NaN, which fails both comparisons, is refused too.
        if (!parse_float(item, v) || !(v > 0.0f && v <= 1.0f)) {
            set_error(err, "", 0, "--aaf-bins: '%s' is not a frequency above 0 and at most 1",
                      shown(item).c_str());
            return false;
        }
        AafBin b{item, v, false};
        // Equal bounds are refused as well, also when two different texts round to the same float.
        if (last && !(b.bound > bins[last - 1].bound)) {
            set_error(err, "", 0, "--aaf-bins: the bounds must rise ('%s' after '%s')",
                      item.c_str(), bins[last - 1].name.c_str());
            return false;
        }
        bins.push_back(std::move(b));
        last = bins.size();
    }
    return true;
}
