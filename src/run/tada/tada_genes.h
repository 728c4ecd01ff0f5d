// The Bayes factors and q-values of every gene of a count table, and the
// gene table orvane-tada writes.
#pragma once
#include <string>
#include <vector>

#include "base/diag/diag.h"
#include "core/tada/bayes_fdr.h"
#include "core/tada/tada_bf.h"
#include "run/tada/tada_tables.h"

struct TadaGenes {
    std::vector<TadaClassBF> per_class;   // gene-major, as TadaTable::counts
    std::vector<double> log_bf;           // per gene: the sum over classes
    BayesFdr fdr;
};

// False, naming the gene's line of counts_path, where a quadrature fails.
bool tada_genes(const TadaTable& table, const std::vector<TadaClassPrior>& classes, const TadaSizes& sizes,
                double pi0, const std::string& counts_path, TadaGenes& out, Error& err);

// The table: gene, mut.rate, per class C dn.C case.C ctrl.C BF.dn.C BF.cc.C
// BF.C, then BF, PPA, qvalue; largest BF first.
std::string tada_gene_table(const TadaTable& table, const std::vector<TadaClassPrior>& classes,
                            const TadaGenes& genes);
