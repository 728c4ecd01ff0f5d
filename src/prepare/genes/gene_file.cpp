/*
 * Turns gene lines into Gene records through a callback that read_text_table runs on the lines of
 * the file. The callback answers true to go on and false to give up, with err filled in before it
 * does. A line's fields are checked from left to right, so the leftmost fault is the one reported.
 */
#include "prepare/genes/gene_file.h"

#include "prepare/read/text_table.h"

namespace {

// Far beyond any chromosome, and keeps start + 1 from overflowing.
constexpr int64_t max_coordinate = int64_t{1} << 62;

} // namespace

// On false, genes may still hold the genes read before the faulty line.
bool read_genes(const std::string& path, std::vector<Gene>& genes, Error& err)
{
    genes.clear();
    const bool read = read_text_table(path, err, [&](const TextLine& l) {
        const std::string_view first = l.fields[0];
        if (first[0] == '#' || first == "track" || first == "browser")
            return true;
        if (l.fields.size() < 4) {
            set_error(err, path, l.number,
                      "%zu columns; a gene line needs 4 (chromosome, start, end, name)",
                      l.fields.size());
            return false;
        }
        Gene g;
        g.chrom = first;
        g.line = l.number;
        if (!parse_whole(l.fields[1], max_coordinate, g.start)) {
            set_error(err, path, l.number, "start '%s' is not a whole number",
                      shown(l.fields[1]).c_str());
            return false;
        }
        if (!parse_whole(l.fields[2], max_coordinate, g.end)) {
            set_error(err, path, l.number, "end '%s' is not a whole number",
                      shown(l.fields[2]).c_str());
            return false;
        }
        // Equal bounds pass: start 100 with end 100 holds no position, and map_genes skips such a
        // gene unless merging has widened it.
        if (g.end < g.start) {
            set_error(err, path, l.number, "end %lld is before start %lld",
                      static_cast<long long>(g.end), static_cast<long long>(g.start));
            return false;
        }
        if (l.fields[3].size() > max_gene_name) {
            set_error(err, path, l.number, "gene name of %zu characters; at most %zu",
                      l.fields[3].size(), max_gene_name);
            return false;
        }
        g.name = l.fields[3];
        genes.push_back(std::move(g));
        return true;
    });
    // read comes first in the test, so an error already set keeps its own message.
    if (read && genes.empty()) {
        // Nothing to test: refused as a study without a trio is.
        set_error(err, path, 0, "no gene: the file holds no line CHROM START END NAME");
        return false;
    }
    return read;
}
