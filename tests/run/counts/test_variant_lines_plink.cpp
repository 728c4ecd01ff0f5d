// variants.tsv against plink 1.9's --tdt on the same PLINK set: the
// simulator's study (with Mendelian errors and missing calls, which both
// leave out), turned into a PLINK set by plink itself, prepared from that
// set and run with --variant-table all.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "prepare/study_tools.h"
#include "support/program_run.h"

namespace {

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l))
        out.push_back(l);
    return out;
}

std::vector<std::string> fields(const std::string& line, char sep)
{
    std::vector<std::string> out;
    if (sep == ' ') {
        std::istringstream in(line);
        std::string f;
        while (in >> f)
            out.push_back(f);
        return out;
    }
    std::string f;
    std::istringstream in(line);
    while (std::getline(in, f, sep))
        out.push_back(f);
    return out;
}

// A whitespace table with a header: per row, column name -> value, keyed
// by the column key.
using Rows = std::map<std::string, std::map<std::string, std::string>>;
Rows table_by(const std::string& text, char sep, const std::string& key)
{
    std::vector<std::string> l = lines_of(text);
    Rows rows;
    // A study run's variants.tsv begins with the run fingerprint line.
    if (!l.empty() && l[0].rfind("# orvane run ", 0) == 0)
        l.erase(l.begin());
    if (l.empty())
        return rows;
    const std::vector<std::string> head = fields(l[0], sep);
    for (size_t i = 1; i < l.size(); ++i) {
        const std::vector<std::string> f = fields(l[i], sep);
        std::map<std::string, std::string> row;
        for (size_t k = 0; k < head.size() && k < f.size(); ++k)
            row[head[k]] = f[k];
        rows[row[key]] = row;
    }
    return rows;
}

// plink prints four significant digits.
void expect_printed(const std::string& plink, const std::string& ours, const std::string& what)
{
    if (plink == "NA") {
        EXPECT_EQ(ours, "NA") << what;
        return;
    }
    const double p = std::stod(plink), o = std::stod(ours);
    EXPECT_NEAR(o, p, 5e-4 * std::fabs(p) + 1e-12) << what << ": plink " << plink << ", ours "
                                                    << ours;
}

// The simulator's VCF study as a PLINK set with the PED's families, then
// prepared and run; dir/sim holds plink's outputs, dir/run orvane's.
void make_study(const ScratchDir& d, const std::string& design, const std::string& seed)
{
    ASSERT_FALSE(find_tool("plink1.9").empty()) << "plink1.9 not found (tools/setup installs it)";
    const ProgramResult s = run_program(
        ORVANE_SIMULATE_BIN,
        {"--vcf", "--design", design, "--trios", "120", "--variants", "400", "--regions", "10",
         "--seed", seed, "--maf-max", "0.3", "--error-rate", "0.01", "--missing-rate", "0.01",
         "sim"},
        d.path);
    ASSERT_EQ(s.status, 0) << s.err;
    const ProgramResult made = shell(
        "plink1.9 --vcf study.vcf --keep-allele-order --double-id --make-bed --out s "
        ">plink.log 2>&1 && awk 'NR==FNR{l[$2]=$0; next} {print l[$2]}' study.ped s.fam "
        ">fam && mv fam s.fam && plink1.9 --bfile s --keep-allele-order --tdt --out t "
        ">>plink.log 2>&1 && plink1.9 --bfile s --keep-allele-order --tdt poo --out t "
        ">>plink.log 2>&1",
        d.path + "/sim");
    ASSERT_EQ(made.status, 0) << made.err << read_file(d.path + "/sim/plink.log");
    const ProgramResult p = run_program(
        ORVANE_PREPARE_BIN,
        {"--bfile", "sim/s", "--ped", "sim/study.ped", "--genes", "sim/genes.bed", "--out", "prep"},
        d.path);
    ASSERT_EQ(p.status, 0) << p.err;
    const ProgramResult r = run_program(
        ORVANE_BIN, {"--study", "prep", "--out", "run", "--n-perm", "20", "--variant-table", "all"},
        d.path);
    ASSERT_EQ(r.status, 0) << r.err;
}

} // namespace

// Affected and unaffected offspring: plink counts the affected ones.
TEST(VariantLinesPlink, AffectedTransmissionsAreTdtsTAndU)
{
    ScratchDir d;
    make_study(d, "case-control", "3");
    const Rows plink = table_by(read_file(d.path + "/sim/t.tdt"), ' ', "SNP");
    const Rows ours = table_by(read_file(d.path + "/run/variants.tsv"), '\t', "id");
    ASSERT_EQ(plink.size(), 400u);
    ASSERT_EQ(ours.size(), plink.size());
    int informative = 0, unaffected = 0;
    for (const auto& [id, p] : plink) {
        SCOPED_TRACE(id);
        ASSERT_EQ(ours.count(id), 1u);
        const auto& o = ours.at(id);
        EXPECT_EQ(p.at("A1"), o.at("counted"));
        EXPECT_EQ(o.at("T_affected"), p.at("T"));
        EXPECT_EQ(o.at("U_affected"), p.at("U"));
        expect_printed(p.at("CHISQ"), o.at("tdt_chisq"), "chi-square");
        expect_printed(p.at("P"), o.at("tdt_p"), "p");
        // Every offspring: the affected and the unaffected ones.
        EXPECT_EQ(std::stol(o.at("T")), std::stol(o.at("T_affected")) + std::stol(o.at("T_unaffected")));
        EXPECT_EQ(std::stol(o.at("U")), std::stol(o.at("U_affected")) + std::stol(o.at("U_unaffected")));
        informative += p.at("T") != "0" || p.at("U") != "0";
        unaffected += o.at("T_unaffected") != "0" || o.at("U_unaffected") != "0";
    }
    EXPECT_GT(informative, 100);
    EXPECT_GT(unaffected, 100);
}

// Every offspring affected, so every transmission is plink's. Its parent of
// origin gives a heterozygous child of two heterozygous parents half a
// transmission and half a non-transmission from each; orvane counts those
// in T and U only, so plink's paternal T is T_paternal plus half of them.
TEST(VariantLinesPlink, ParentOfOriginIsPlinksLessTheUnknownHalves)
{
    ScratchDir d;
    make_study(d, "affected", "5");
    const Rows tdt = table_by(read_file(d.path + "/sim/t.tdt"), ' ', "SNP");
    const Rows poo = table_by(read_file(d.path + "/sim/t.tdt.poo"), ' ', "SNP");
    const Rows ours = table_by(read_file(d.path + "/run/variants.tsv"), '\t', "id");
    ASSERT_EQ(poo.size(), 400u);
    int unknown = 0;
    for (const auto& [id, p] : poo) {
        SCOPED_TRACE(id);
        const auto& o = ours.at(id);
        EXPECT_EQ(o.at("T"), tdt.at(id).at("T"));
        EXPECT_EQ(o.at("U"), tdt.at(id).at("U"));
        const long t = std::stol(o.at("T")), u = std::stol(o.at("U"));
        const long tp = std::stol(o.at("T_paternal")), up = std::stol(o.at("U_paternal"));
        const long tm = std::stol(o.at("T_maternal")), um = std::stol(o.at("U_maternal"));
        // The copies of unknown origin are as many transmitted as not.
        const long h = t - tp - tm;
        ASSERT_EQ(u - up - um, h);
        unknown += h > 0;
        const std::vector<std::string> pat = fields(p.at("T:U_PAT"), ':');
        const std::vector<std::string> mat = fields(p.at("T:U_MAT"), ':');
        EXPECT_DOUBLE_EQ(std::stod(pat[0]), tp + h / 2.0);
        EXPECT_DOUBLE_EQ(std::stod(pat[1]), up + h / 2.0);
        EXPECT_DOUBLE_EQ(std::stod(mat[0]), tm + h / 2.0);
        EXPECT_DOUBLE_EQ(std::stod(mat[1]), um + h / 2.0);
    }
    EXPECT_GT(unknown, 20);
}
