// orvane-prepare's trio checks on studies made in the test: the Mendelian
// counts against plink 1.9's --mendel, planted swaps, unrelated fathers and
// a sex mislabel found and nothing else, the same table on any threads,
// and the trios the options drop.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "prepare/study_tools.h"
#include "support/program_run.h"
#include "prepare/triocheck/trio_study.h"

namespace {

using Row = std::map<std::string, std::string>;

// trio_checks.tsv by offspring.
std::map<std::string, Row> read_checks(const std::string& path)
{
    // Fields are stored under their header names, so the tests do not depend on the order of the
    // columns.
    std::istringstream in(read_file(path));
    std::string line;
    std::vector<std::string> header;
    std::map<std::string, Row> rows;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::istringstream ls(line);
        std::string x;
        // Splitting on single tabs keeps an empty field between two others, so later fields stay
        // under their own headers; an empty last field is lost and shows up in the size check
        // below.
        while (std::getline(ls, x, '\t'))
            f.push_back(x);
        if (header.empty()) {
            header = f;
            continue;
        }
        EXPECT_EQ(f.size(), header.size()) << line;
        Row r;
        for (size_t i = 0; i < f.size() && i < header.size(); ++i)
            r[header[i]] = f[i];
        // A second row for the same offspring would replace the first, which is why the callers
        // check the number of rows before they use them.
        rows[r["offspring"]] = r;
    }
    return rows;
}

// Whitespace-separated table with a header line, keyed by the given columns.
std::map<std::string, long> read_plink_counts(const std::string& path,
                                              const std::vector<std::string>& key)
{
    std::istringstream in(read_file(path));
    std::string line;
    std::vector<std::string> header;
    std::map<std::string, long> out;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::vector<std::string> f;
        std::string x;
        // Extraction skips runs of blanks, which plink uses to pad its columns.
        while (ls >> x)
            f.push_back(x);
        if (f.empty())
            continue;
        if (header.empty()) {
            header = f;
            continue;
        }
        std::string k;
        long n = 0;
        for (size_t i = 0; i < f.size(); ++i) {
            // The key follows the order of the file's columns, not that of the names asked for,
            // and each part ends in a blank: family F0 becomes 'F0 F0_f F0_m '. Maps compared with
            // this one must build their keys the same way, last blank included.
            for (const std::string& name : key)
                if (header[i] == name)
                    k += f[i] + " ";
            if (header[i] == "N")
                n = std::stol(f[i]);
        }
        out[k] = n;
    }
    return out;
}

// The program runs inside the scratch directory, so the file names are relative to it. A run whose
// output must not overwrite an earlier one passes its own directory name.
ProgramResult prepare(const ScratchDir& d, const std::vector<std::string>& extra,
                      const std::string& out = "out")
{
    std::vector<std::string> args = {"--vcf", "study.vcf", "--ped", "study.ped",
                                     "--genes", "genes.bed", "--out", out, "--text"};
    args.insert(args.end(), extra.begin(), extra.end());
    return run_program(ORVANE_PREPARE_BIN, args, d.path);
}

// Names the first offspring of a family, so trio(5) is 'F5_o', the key of its row in read_checks.
std::string trio(int t)
{
    std::string name = "F";
    name += std::to_string(t);
    name += "_o";
    return name;
}

} // namespace

// Compares per-trio counts with plink's per-family and per-person sums, so the rows of the table
// are added up to plink's units first.
TEST(TrioChecksStudy, MendelianCountsEqualPlinkPerFamilyAndPerIndividual)
{
    const std::string plink = find_tool("plink1.9");
    ASSERT_FALSE(plink.empty()) << "plink1.9 not found on PATH (tools/setup installs it)";
    ScratchDir d;
    TrioStudyPlan plan;
    plan.trios = 60;
    plan.variants = 1500;
    plan.error_rate = 0.01;
    plan.missing_rate = 0.03;
    plan.second_children = 4;  // families of two offspring: plink sums them
    write_trio_study(d.path, plan);
    const ProgramResult p = prepare(d, {"--threads", "3"});
    ASSERT_EQ(p.status, 0) << p.err;
    // plink on the same VCF, with the PED as its .fam (same sample order).
    const ProgramResult made = shell(
        plink + " --vcf study.vcf --keep-allele-order --make-bed --out s >/dev/null && "
                "cp study.ped s.fam && " + plink + " --bfile s --mendel --out m >/dev/null",
        d.path);
    ASSERT_EQ(made.status, 0) << made.err;
    const auto checks = read_checks(d.path + "/out/trio_checks.tsv");
    // 60 first offspring and 4 second ones, each with a row of its own.
    ASSERT_EQ(checks.size(), 64u);
    std::map<std::string, long> family, individual;
    for (const auto& [child, r] : checks) {
        // Two offspring of the same parents fall on one key, so their errors add up to plink's
        // single family row.
        family[r.at("fid") + " " + r.at("father") + " " + r.at("mother") + " "] +=
            std::stol(r.at("mendel_errors"));
        // An offspring carries every error of its trio, a parent just those laid to that parent.
        // The sum matters for parents of two offspring, who appear in two rows.
        individual[r.at("fid") + " " + child + " "] += std::stol(r.at("mendel_errors"));
        individual[r.at("fid") + " " + r.at("father") + " "] += std::stol(r.at("errors_father"));
        individual[r.at("fid") + " " + r.at("mother") + " "] += std::stol(r.at("errors_mother"));
    }
    const auto fmendel = read_plink_counts(d.path + "/m.fmendel", {"FID", "PAT", "MAT"});
    const auto imendel = read_plink_counts(d.path + "/m.imendel", {"FID", "IID"});
    // Comparing whole maps checks the keys as well: a family or person on one side alone fails,
    // even with a count of 0.
    EXPECT_EQ(family, fmendel);
    EXPECT_EQ(individual, imendel);
    long total = 0;
    for (const auto& [k, n] : family)
        total += n;
    // Guards against a hollow match, since two tables of zeros would also be equal.
    EXPECT_GT(total, 500);  // the comparison has errors to count
}

// Plants faults in known trios and expects the parent and sex flags to match them trio by trio,
// then checks the report, other thread counts and the dropping of trios against the same two sets.
TEST(TrioChecksStudy, PlantedSwapsUnrelatedFathersAndASexMislabelAreFlaggedAndNothingElse)
{
    ScratchDir d;
    TrioStudyPlan plan;
    plan.trios = 300;
    plan.variants = 5000;
    plan.par_variants = 40;
    plan.x_variants = 400;
    plan.father_swaps = {{10, 11}, {30, 31}, {50, 51}};
    plan.mother_swaps = {{70, 71}, {90, 91}};
    plan.unrelated_fathers = {100, 120, 140, 160, 180};
    plan.sex_flips = {200};
    write_trio_study(d.path, plan);
    const ProgramResult p = prepare(d, {"--threads", "1"});
    ASSERT_EQ(p.status, 0) << p.err;
    // A swap spoils both families it touches, so three father swaps give 6 bad fathers and the 5
    // unrelated ones make 11; two mother swaps give 4 bad mothers.
    const std::set<int> bad_father = {10, 11, 30, 31, 50, 51, 100, 120, 140, 160, 180};
    const std::set<int> bad_mother = {70, 71, 90, 91};
    const auto checks = read_checks(d.path + "/out/trio_checks.tsv");
    ASSERT_EQ(checks.size(), 300u);
    for (int t = 0; t < 300; ++t) {
        const Row& r = checks.at(trio(t));
        SCOPED_TRACE(trio(t));
        EXPECT_EQ(r.at("father_ok"), bad_father.count(t) ? "no" : "yes");
        EXPECT_EQ(r.at("mother_ok"), bad_mother.count(t) ? "no" : "yes");
        EXPECT_EQ(r.at("sex_ok"), t == 200 ? "no" : "yes");
        // Makes sure a 'yes' rests on plenty of variants and is not the answer for a trio with too
        // few to decide.
        EXPECT_GE(std::stol(r.at("informative_father")), 500);
        // Without --drop-failed-trios a failed check is reported, but the trio stays.
        EXPECT_EQ(r.at("status"), "kept");
    }
    // Autosomes and the PAR count for Mendelian errors; X outside it not.
    EXPECT_NE(p.out.find("Mendelian errors on the 5040 variants of the autosomes and the PAR"),
              std::string::npos) << p.out;
    EXPECT_NE(p.out.find("fathers failing the call: 11; undecided (too few variants): 0"),
              std::string::npos) << p.out;
    EXPECT_NE(p.out.find("mothers failing the call: 4;"), std::string::npos);
    EXPECT_NE(p.out.find("sex check on 400 variants of X outside the PAR"), std::string::npos);
    EXPECT_NE(p.out.find("trios failing the sex check: 1; undecided: 0"), std::string::npos);
    EXPECT_NE(p.out.find("    F200 F200_o (father F200_f, mother F200_m): offspring"),
              std::string::npos) << p.out;
    // Unrelated fathers are numbered by their place in the plan, so trio 100, listed first, has
    // U0.
    EXPECT_NE(p.out.find("    U0 not the father of F100 F100_o"), std::string::npos) << p.out;

    // The same table on other thread counts.
    const std::string one = read_file(d.path + "/out/trio_checks.tsv");
    for (const char* threads : {"2", "7"}) {
        const ProgramResult q = prepare(d, {"--threads", threads}, std::string("out") + threads);
        ASSERT_EQ(q.status, 0) << q.err;
        // The files are compared byte for byte, so the order of the rows and the printed form of
        // the numbers must not depend on the threads either.
        EXPECT_EQ(read_file(d.path + "/out" + threads + "/trio_checks.tsv"), one) << threads;
    }

    // Dropped: the swapped and unrelated parents (by error rate or the
    // call), none else; pedigree.txt holds the rest.
    const ProgramResult dropped = prepare(d, {"--max-trio-error", "0.02", "--drop-failed-trios"},
                                          "dropped");
    ASSERT_EQ(dropped.status, 0) << dropped.err;
    const auto after = read_checks(d.path + "/dropped/trio_checks.tsv");
    std::set<int> gone;
    for (int t = 0; t < 300; ++t)
        if (after.at(trio(t)).at("status") != "kept")
            gone.insert(t);
    // The two sets do not overlap, so 11 and 4 give the 15 dropped trios. Trio 200 fails the sex
    // check alone and must stay.
    std::set<int> expected = bad_father;
    expected.insert(bad_mother.begin(), bad_mother.end());
    EXPECT_EQ(gone, expected);
    EXPECT_NE(dropped.out.find("trios dropped: 15\n"), std::string::npos) << dropped.out;
    // The counts of the study written: its trios and their samples.
    EXPECT_NE(dropped.out.find("trios kept: 285 (855 genotype samples used)\n"), std::string::npos)
        << dropped.out;
    // The samples of the dropped trios are among those ignored.
    auto number_after = [](const std::string& text, const std::string& label) {
        // A missing label gives -1 and not an exception, so a changed report text ends in a failed
        // comparison.
        const size_t at = text.find(label);
        return at == std::string::npos ? -1L : std::stol(text.substr(at + label.size()));
    };
    const std::string ignored = "genotype samples outside the kept trios, ignored: ";
    // The 300 trios have three samples each and share none, so the first run uses 900 and this one
    // 855. The 45 no longer used must be added to those ignored before.
    EXPECT_EQ(number_after(dropped.out, ignored),
              number_after(p.out, ignored) + number_after(p.out, "trios kept: 300 (") - 855);
    EXPECT_NE(dropped.out.find("    dropped F100 F100_o (father U0, mother F100_m): "),
              std::string::npos) << dropped.out;
    const std::string ped = read_file(d.path + "/dropped/pedigree.txt");
    // Three lines are expected for each trio kept, one per member.
    EXPECT_EQ(std::count(ped.begin(), ped.end(), '\n'), 3 * 285);
    EXPECT_EQ(ped.find("F100 F100_o"), std::string::npos);
}

// The same sex check must work when X calls come from a binary set, where a haploid call can no
// longer be told from a homozygous one by its form.
TEST(TrioChecksStudy, SexCheckFromAPlinkSetWhoseMenAreHomozygousOnX)
{
    // plink stores a man's X call as a homozygote, chromosome code 23.
    const std::string plink = find_tool("plink1.9");
    ASSERT_FALSE(plink.empty()) << "plink1.9 not found on PATH (tools/setup installs it)";
    ScratchDir d;
    TrioStudyPlan plan;
    plan.trios = 60;
    plan.variants = 600;
    plan.x_variants = 300;
    plan.sex_flips = {5};
    write_trio_study(d.path, plan);
    const ProgramResult made = shell(
        plink + " --vcf study.vcf --keep-allele-order --make-bed --out s >/dev/null && "
                "cp study.ped s.fam",
        d.path);
    ASSERT_EQ(made.status, 0) << made.err;
    // Confirms that the set really codes X as 23, or the run below would not test that code. The
    // leading newline ties the match to the start of a line; chromosomes 1 and 2 come before it.
    ASSERT_NE(read_file(d.path + "/s.bim").find("\n23\t"), std::string::npos);
    const ProgramResult p = run_program(
        ORVANE_PREPARE_BIN,
        {"--bfile", "s", "--ped", "study.ped", "--genes", "genes.bed", "--out", "out"}, d.path);
    ASSERT_EQ(p.status, 0) << p.err;
    EXPECT_NE(p.out.find("sex check on 300 variants of X outside the PAR"), std::string::npos)
        << p.out;
    const auto checks = read_checks(d.path + "/out/trio_checks.tsv");
    for (int t = 0; t < 60; ++t) {
        SCOPED_TRACE(trio(t));
        // The flip changes the PED sex and not the genotypes, so trio 5 alone must disagree.
        EXPECT_EQ(checks.at(trio(t)).at("sex_ok"), t == 5 ? "no" : "yes");
        // A father has one allele at each X variant, and the study damages diploid calls only. He
        // therefore has no heterozygous call, and the value is exactly 1, not merely near it.
        EXPECT_EQ(checks.at(trio(t)).at("sex_f_father"), "1");
    }
}
