// The de novo and TADA sections of the page of a study run, from the files
// orvane --study --mutation-rates (--tada) wrote beside tests.tsv:
// denovo_offspring.tsv (calls per offspring, the flagged ones),
// denovo_classes.tsv (observed against expected by class, the synonymous
// check), denovo_genes.tsv (the genes with the smallest Poisson p) and
// tada.tsv (the genes at q <= 0.1, their evidence split into de novo and
// inherited factors).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/diag/diag.h"

// The run's de novo files in folder (with its '/'), those that are there.
std::vector<std::string> denovo_files_in(const std::string& folder);

struct DenovoReport {
    bool has_denovo = false;  // denovo_classes.tsv and denovo_genes.tsv
    struct Offspring {
        std::string id;
        bool affected = true;
        int64_t calls = 0;
    };
    std::vector<Offspring> offspring;  // from denovo_offspring.tsv; empty: none
    struct ClassTotal {
        std::string name, status;
        int64_t n_offspring = 0, n_genes = 0, obs = 0;
        std::string expected, ratio, lo, hi, p;
    };
    std::vector<ClassTotal> classes;
    struct Gene {
        std::string region, cls, obs, expected, ratio, p_text;
        double p = 1;
    };
    std::vector<Gene> top;   // the smallest p_affected, at most top_denovo_genes
    int64_t genes_with_rate = 0;
    bool has_tada = false;
    struct TadaGene {
        std::string gene, bf, ppa, q;
        double qvalue = 1;
        double log10_dn = 0, log10_cc = 0;   // products over the classes
        std::string counts;                  // per class: dn, case:ctrl
    };
    std::vector<TadaGene> tada;              // every gene, in the file's order (largest BF first)
    std::vector<std::string> tada_classes;
};

constexpr size_t top_denovo_genes = 20;

// From folder's files (with its '/'); has_denovo false when they are not there.
bool read_denovo_report(const std::string& folder, DenovoReport& d, Error& err);

std::string denovo_section(const DenovoReport& d);
std::string tada_section(const DenovoReport& d);

// log10 of a factor as orvane-tada writes it: a double, or MANTISSAeEXPONENT
// beyond the double range. False when the text is neither.
bool log10_of_factor(const std::string& text, double& out);
