// The calls made from each trio's counts (error rate, parent–offspring by
// IBS0, sex), the trio_checks.tsv lines and their summary.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "prepare/triocheck/sex_check.h"
#include "prepare/triocheck/trio_counts.h"

enum class Verdict { yes, no, na };

struct TrioCheckRules {
    // A pair is parent and offspring when its IBS0 share is below max_ibs0
    // over at least min_informative variants; with fewer, undecided.
    double max_ibs0 = 0.012;
    int64_t min_informative = 500;
    double ibs_min_maf = 0.05;  // see informs_ibs0
    SexRule sex;
    double max_error_rate = -1;  // --max-trio-error; below 0: none
    bool drop_failed = false;    // --drop-failed-trios
};

// The trio as the PED names it; ped_sex is the offspring's SEX column.
struct TrioIdentity {
    std::string fid, offspring, father, mother, ped_sex;
};

enum trio_member { member_offspring = 0, member_father = 1, member_mother = 2 };

struct TrioCheck {
    TrioCounts counts;
    double error_rate = 0;       // errors_called / called; NaN when none called
    double ibs0[2] = {0, 0};     // NaN when none informative
    Verdict parent_ok[2] = {Verdict::na, Verdict::na};
    Verdict sex_ok = Verdict::na;
    double sex_f[3] = {0, 0, 0};
    Sex sex[3] = {Sex::unknown, Sex::unknown, Sex::unknown};
    std::string status = "kept";  // or "dropped:REASON"
};

// The calls for one trio. evidence: the sex evidence, or nullptr without X;
// samples: kept-sample index of offspring, father, mother.
void judge_trio(const TrioCounts& counts, const SexEvidence* evidence, const int32_t samples[3],
                const std::string& offspring_ped_sex, const TrioCheckRules& rules, TrioCheck& c);

// Whether the rules drop the trio, and why ("error_rate", "parent"); null
// when it stays.
const char* drop_reason(const TrioCheck& c, const TrioCheckRules& rules);

std::string trio_check_header();
void append_trio_check_line(std::string& out, const TrioIdentity& id, const TrioCheck& c);

// What the variants were: all read, those counted for Mendelian errors, for
// IBS0, and those on X outside the PAR.
struct TrioCheckScope {
    int64_t variants = 0, mendel = 0, ibs = 0, x = 0;
};

// The summary lines: what each check found, the worst trios named (at most
// list_limit per list), the trios dropped.
std::string trio_check_summary(const std::vector<TrioIdentity>& ids,
                               const std::vector<TrioCheck>& checks, const TrioCheckScope& scope,
                               const TrioCheckRules& rules, size_t list_limit);
