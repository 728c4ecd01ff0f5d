/*
 * Turns pedigree records and genotype sample names into the list of trios to read. plan_trios
 * first settles the trait from the usable offspring, then takes the records in order, skipping and
 * counting incomplete trios and stopping at contradictory ones, and last renumbers the kept
 * samples by genotype column. Members refer to kept-sample numbers, not to columns; plan.columns
 * leads from one to the other. keep_trios later drops trios without touching the samples.
 */
#include "prepare/trios/trio_plan.h"

#include <cmath>
#include <unordered_map>

#include "base/text/token_reader.h"
#include "prepare/read/text_table.h"
#include "core/xchrom/x_trio.h"

namespace {

// What the trio file reader takes: parse_float's decimal number (no
// hexadecimal, which strtod would also take), and a finite one, as --pheno
// and --covar have it: one NaN or infinity would make every statistic NaN.
bool is_number(const std::string& p)
{
    float v = 0;
    return parse_float(p, v) && std::isfinite(v);
}

// Joined by single spaces and with no trailing one; pheno is passed apart because a binary
// offspring's is rewritten.
std::string prefix_of(const PedRecord& r, const std::string& pheno)
{
    return r.fid + ' ' + r.iid + ' ' + r.pat + ' ' + r.mat + ' ' + r.sex + ' ' + pheno;
}

} // namespace

bool plan_trios(const std::vector<PedRecord>& ped, const std::string& ped_path,
                const std::vector<std::string>& samples, TrioPlan& plan, Error& err,
                TraitMode trait)
{
    plan = TrioPlan{};
    plan.ped_individuals = static_cast<long>(ped.size());
    std::unordered_map<std::string, int32_t> column_of;
    // emplace keeps the first entry, so a name that occurs twice stands for its first column;
    // likewise the first PED record of an IID below.
    for (size_t c = 0; c < samples.size(); ++c)
        column_of.emplace(samples[c], static_cast<int32_t>(c));
    std::unordered_map<std::string, size_t> record_of;
    for (size_t i = 0; i < ped.size(); ++i)
        record_of.emplace(ped[i].iid, i);
    // From genotype column to kept-sample number, -1 while no kept trio uses the column.
    std::vector<int32_t> kept_of(samples.size(), -1);
    auto genotyped = [&](const PedRecord& r) {
        return column_of.count(r.iid) && column_of.count(r.pat) && column_of.count(r.mat);
    };
    // The trait is decided by the offspring of the trios that can be kept.
    std::vector<std::string_view> phenos, iids;
    // Parents' phenotypes have no say here, nor do those of offspring whose trio lacks genotypes.
    // The views point into ped, which stays unchanged throughout.
    for (const PedRecord& r : ped)
        if (!parent_unknown(r.pat) && !parent_unknown(r.mat) && genotyped(r)) {
            phenos.push_back(r.pheno);
            iids.push_back(r.iid);
        }
    plan.trait = choose_trait(trait, phenos, iids);
    const bool binary = plan.trait.type == TraitType::binary;

    for (const PedRecord& r : ped) {
        // Exactly one parent named: counted and reported, then skipped just below like a record
        // with none.
        if (parent_unknown(r.pat) != parent_unknown(r.mat)) {
            if (plan.one_parent_named++ == 0)
                plan.first_one_parent = shown(r.iid);
        }
        if (parent_unknown(r.pat) || parent_unknown(r.mat))
            continue;
        // One individual in two roles of a trio is no trio: its codes would
        // be read twice, and the Mendelian check would pass by construction.
        if (r.pat == r.mat || r.iid == r.pat || r.iid == r.mat) {
            if (r.pat == r.mat)
                set_error(err, ped_path, r.line, "'%s' has '%s' as both father and mother",
                          shown(r.iid).c_str(), shown(r.pat).c_str());
            else
                set_error(err, ped_path, r.line, "'%s' is named as its own %s",
                          shown(r.iid).c_str(), r.iid == r.pat ? "father" : "mother");
            return false;
        }
        ++plan.with_parents;
        const std::string* ids[3] = {&r.iid, &r.pat, &r.mat};
        static const char* const role_names[3] = {"offspring", "father", "mother"};
        int32_t col[3];
        // The first absent role, offspring before father before mother; only that one is named in
        // the summary.
        int absent = -1;
        for (int k = 0; k < 3; ++k) {
            const auto it = column_of.find(*ids[k]);
            col[k] = it == column_of.end() ? -1 : it->second;
            if (col[k] < 0 && absent < 0)
                absent = k;
        }
        // Tested before the phenotype, so a trio failing both counts once, as not genotyped, and a
        // malformed phenotype in a trio that can't be used is no error.
        if (absent >= 0) {
            if (plan.skipped_not_genotyped++ == 0)
                plan.first_not_genotyped = shown(r.iid) + " (" + role_names[absent] + " " +
                                           shown(*ids[absent]) + " not among the samples)";
            continue;
        }
        // What counts as missing depends on the trait, so this needs the choice made above.
        if (binary ? affection_missing(r.pheno) : phenotype_missing(r.pheno)) {
            if (plan.skipped_no_phenotype++ == 0)
                plan.first_no_phenotype = shown(r.iid) + " (phenotype " + shown(r.pheno) + ")";
            continue;
        }
        int status = 0;
        // The file the value came from: the PED, or --pheno's table.
        const bool own = r.pheno_file.empty();
        // Errors point at the line the user has to correct, which may be in another file than the
        // PED.
        const std::string& from = own ? ped_path : r.pheno_file;
        const long from_line = own ? r.line : r.pheno_line;
        if (binary && !affection_status(r.pheno, status)) {
            set_error(err, from, from_line,
                      "phenotype '%s' of '%s' is not an affection status for a binary trait "
                      "(1 unaffected, 2 affected; 0, -9, NA missing)",
                      shown(r.pheno).c_str(), shown(r.iid).c_str());
            return false;
        }
        if (!binary && !is_number(r.pheno)) {
            set_error(err, from, from_line,
                      "phenotype '%s' of '%s' is not a number (-9 or NA: missing)",
                      shown(r.pheno).c_str(), shown(r.iid).c_str());
            return false;
        }
        std::array<int32_t, 3> m{};
        std::array<std::string, 3> pre;
        for (int k = 0; k < 3; ++k) {
            // Numbered at first use, and only once the trio has passed every check, so skipped
            // trios add no columns. A parent shared by two trios keeps its one number.
            int32_t& kept = kept_of[static_cast<size_t>(col[k])];
            if (kept < 0) {
                kept = static_cast<int32_t>(plan.columns.size());
                plan.columns.push_back(col[k]);
                const auto rec = k == 0 ? record_of.find(r.iid) : record_of.find(*ids[k]);
                // A PED line's own sex wins even where it disagrees with the role; the role
                // decides only for a parent with no line.
                plan.sex.push_back(rec != record_of.end()
                                       ? ped_sex_of(ped[rec->second].sex.c_str())
                                       : static_cast<uint8_t>(k == 1 ? sex_male : sex_female));
            }
            m[static_cast<size_t>(k)] = kept;
            if (k == 0) {
                // Affected (2) is written as 1 and unaffected (1) as 0.
                const std::string written = binary ? (status == 2 ? "1" : "0") : r.pheno;
                pre[0] = prefix_of(r, written);
                float value = 0.0f;
                // Parsed from the very text that goes into the prefix, so the number and the
                // written phenotype agree.
                plan.pheno.push_back(parse_float(written, value) ? value : 0.0f);
                continue;
            }
            // A parent without a line of its own gets the offspring's family.
            const auto it = record_of.find(*ids[k]);
            // Father P1 of a child in family F1, without a line, becomes "F1 P1 0 0 1 -9".
            pre[static_cast<size_t>(k)] =
                it != record_of.end() ? prefix_of(ped[it->second], ped[it->second].pheno)
                                      : r.fid + ' ' + *ids[k] + " 0 0 " + (k == 1 ? "1" : "2") + " -9";
        }
        const XTrio who = x_trio(plan.sex[static_cast<size_t>(m[0])],
                                 plan.sex[static_cast<size_t>(m[1])],
                                 plan.sex[static_cast<size_t>(m[2])]);
        // Only counted: the trio stays in the plan.
        if (who.offspring == XOffspring::untested && plan.x_untested++ == 0)
            plan.first_x_untested = shown(r.iid);
        plan.members.push_back(m);
        plan.prefixes.push_back(std::move(pre));
    }
    // Kept samples in column order, so that a record is read front to back.
    std::vector<int32_t> renumber(plan.columns.size());
    // A second vector, because the loop reads sex by old number while it writes by new number.
    // columns can be overwritten in place: its new values come from c, and the old ones are not
    // read again.
    std::vector<uint8_t> sex(plan.sex.size());
    int32_t next = 0;
    for (size_t c = 0; c < kept_of.size(); ++c)
        if (kept_of[c] >= 0) {
            // Columns 7, 2, 5 in order of first use become 2, 5, 7, with renumber = {2, 0, 1}.
            renumber[static_cast<size_t>(kept_of[c])] = next;
            sex[static_cast<size_t>(next)] = plan.sex[static_cast<size_t>(kept_of[c])];
            plan.columns[static_cast<size_t>(next++)] = static_cast<int32_t>(c);
        }
    plan.sex = std::move(sex);
    for (auto& m : plan.members)
        for (int32_t& k : m)
            k = renumber[static_cast<size_t>(k)];
    plan.samples_ignored = static_cast<long>(samples.size() - plan.columns.size());
    // An empty plan is an error, and the message carries the counts that tell the user where the
    // trios were lost.
    if (plan.members.empty()) {
        set_error(err, ped_path, 0,
                  "no complete trio: %ld individuals with both parents named, %ld with a member "
                  "not among the genotype samples%s%s, %ld with a missing phenotype",
                  plan.with_parents, plan.skipped_not_genotyped,
                  plan.skipped_not_genotyped ? ", first " : "", plan.first_not_genotyped.c_str(),
                  plan.skipped_no_phenotype);
        return false;
    }
    return true;
}

// Closes the gaps in place: keep = {1, 0, 1} moves trio 2 to place 1. keep needs an entry for
// every trio. Trio numbers change, so an index from sample_trios must be built after this; sample
// numbers, columns and sex stay valid.
void keep_trios(TrioPlan& plan, const std::vector<char>& keep)
{
    size_t to = 0;
    for (size_t t = 0; t < plan.members.size(); ++t)
        if (keep[t]) {
            // Avoids moving the strings onto themselves, which could lose them.
            if (to != t) {
                plan.members[to] = plan.members[t];
                plan.prefixes[to] = std::move(plan.prefixes[t]);
                plan.pheno[to] = plan.pheno[t];
            }
            ++to;
        }
    plan.members.resize(to);
    plan.prefixes.resize(to);
    plan.pheno.resize(to);
}
