/*
 * Runs the reading and scoring of gene tables on one fuzzed file paired with one fixed file. The
 * priors are read first because the count table is read against their classes, and scoring needs
 * both. A refusal at any stage ends the input once its message is checked; otherwise the scores,
 * their order and the printed table are checked.
 */
#include <cmath>
#include <string>
#include <vector>

#include "base/diag/diag.h"
#include "fuzz_support.h"
#include "run/tada/tada_genes.h"
#include "run/tada/tada_tables.h"
#include "targets.h"

namespace {

// The class names LoF and mis3 also end the column names of fixed_counts, so the two texts have to
// change together.
const char* fixed_hyper =
    "class,mu.frac,gamma.mean.dn,beta.dn,gamma.mean.CC,beta.CC,rho1,nu1,rho0,nu0\n"
    "LoF,0.074,20,1,2.3,4.0,0.1,200,0.1,200\n"
    "mis3,0.32,4.7,1,1.00,1000,0.5,100,0.5,100\n";

const char* fixed_counts =
    "Gene,mut.rate,dn.LoF,case.LoF,ctrl.LoF,dn.mis3,case.mis3,ctrl.mis3\n"
    "A,2e-5,1,0,3,0,7,7\n"
    "B,7e-5,4,2,0,5,9,31\n";

void check_message(const Error& err, const std::string& path, std::string_view file)
{
    const long line = message_line(err.text, path);
    FUZZ_CHECK(line >= 0 && line <= ref_line_count(file) + 1, "message does not name the file or a line of it: " + err.text);
}

} // namespace

int fuzz_tada(const uint8_t* data, size_t size)
{
    // The first byte: bit 0 says which file the rest is (the count table
    // against fixed priors, or the priors against a fixed table); bit 1 a
    // size of 0 trios. Whatever is read is scored.
    ByteSource in{data, size};
    const uint8_t kind = in.take();
    const bool fuzz_hyper = kind & 1;
    const std::string file(in.rest());
    const std::string counts_path = fuzz_path("counts.csv");
    const std::string hyper_path = fuzz_path("hyper.csv");
    write_bytes(counts_path, fuzz_hyper ? std::string_view(fixed_counts) : std::string_view(file));
    write_bytes(hyper_path, fuzz_hyper ? std::string_view(file) : std::string_view(fixed_hyper));
    const TadaSizes sizes{(kind & 2) ? 0.0 : 2231.0, 2934, 6730};

    std::vector<TadaClassPrior> classes;
    TadaTable table;
    TadaGenes genes;
    Error err;
    if (!read_tada_hyper(hyper_path, classes, err)) {
        FUZZ_CHECK(fuzz_hyper, "the fixed priors were refused: " + err.text);
        check_message(err, hyper_path, file);
        return 0;
    }
    if (!read_tada_counts(counts_path, classes, sizes, table, err)) {
        // Fuzzed priors may not suit the fixed table, so a refusal is allowed here; file is then
        // not the table, and its line count gives no bound.
        if (fuzz_hyper)
            FUZZ_CHECK(message_line(err.text, counts_path) >= 0, "message does not name the table: " + err.text);
        else
            check_message(err, counts_path, file);
        return 0;
    }
    FUZZ_CHECK(!table.genes.empty(), "a table without genes was read");
    // One entry for each pair of gene and class: the fixed files have 2 genes and 2 classes, so 4.
    FUZZ_CHECK(table.counts.size() == table.genes.size() * classes.size(), "counts and genes differ");
    if (!tada_genes(table, classes, sizes, 0.94, counts_path, genes, err)) {
        FUZZ_CHECK(message_line(err.text, counts_path) >= 1, "message does not name a line: " + err.text);
        return 0;
    }
    for (size_t g = 0; g < table.genes.size(); ++g) {
        FUZZ_CHECK(std::isfinite(genes.log_bf[g]), "a Bayes factor is not finite");
        FUZZ_CHECK(genes.fdr.qvalue[g] >= 0 && genes.fdr.qvalue[g] <= 1, "a q-value is out of [0, 1]");
        FUZZ_CHECK(genes.fdr.ppa[g] >= 0 && genes.fdr.ppa[g] <= 1, "a PPA is out of [0, 1]");
    }
    // Equal neighbours are allowed; starting at 1 leaves nothing to compare for a single gene.
    for (size_t i = 1; i < genes.fdr.order.size(); ++i)
        FUZZ_CHECK(genes.log_bf[genes.fdr.order[i - 1]] >= genes.log_bf[genes.fdr.order[i]], "genes out of order");
    const std::string text = tada_gene_table(table, classes, genes);
    // The extra line is the heading.
    FUZZ_CHECK(ref_line_count(text) == static_cast<int64_t>(table.genes.size()) + 1, "table lines and genes differ");
    return 0;
}
