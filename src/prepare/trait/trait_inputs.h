// The offspring trait from a phenotype table (--pheno) and its adjustment
// for covariates (--covar): the tables read and matched to the PED, the
// trios without a complete covariate row found, the trait replaced by its
// residuals.
#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "prepare/trait/sample_table.h"
#include "base/diag/diag.h"
#include "prepare/read/ped_file.h"
#include "prepare/driver/prepare_config.h"
#include "prepare/trios/trio_plan.h"

// Replaces every PED phenotype by the --pheno-name column (missing, -9,
// for an individual without a row). summary: one line saying so.
bool apply_pheno_file(const PrepareConfig& cfg, std::vector<PedRecord>& ped,
                      std::string& summary, Error& err);

struct Covariates {
    SampleTable table;
    std::unordered_map<std::string, size_t> row_of;  // by IID
};

// Reads --covar (the --covar-names columns) and matches it to the PED.
bool read_covariates(const PrepareConfig& cfg, const std::vector<PedRecord>& ped,
                     Covariates& c, Error& err);

// Refuses covariates for a binary trait.
bool check_covariate_trait(const PrepareConfig& cfg, const TrioPlan& plan, Error& err);

// Per trio: 1 when its offspring has no row or a missing value in it.
std::vector<char> covariate_missing(const Covariates& c, const TrioPlan& plan);

// Fits the trait of the plan's trios on the covariates and writes the
// residuals as their phenotypes. summary: the lines saying what was done;
// dropped: trios left out for a missing covariate (for the count).
bool adjust_trait(const PrepareConfig& cfg, const Covariates& c, TrioPlan& plan, size_t dropped,
                  std::string& summary, Error& err);
