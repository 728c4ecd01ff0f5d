// orvane-prepare's de novo candidates on a simulated study with planted de
// novo mutations and look-alike errors (orvane_simulate --denovo-rate): GT
// alone finds every planted call, the reads rule keeps only calls within
// its thresholds and accounts for every other candidate, and the tag path
// keeps exactly the calls bcftools +trio-dnm2 scores at or above the
// cut-off on the simulator's own VCF.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "prepare/study_tools.h"
#include "support/program_run.h"

namespace {

// The first five columns of a denovo.tsv-like file -> its last column.
std::map<std::string, std::string> calls_of(const std::string& text)
{
    std::map<std::string, std::string> out;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        const size_t tab = line.rfind('\t');
        out[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return out;
}

// The first five columns of every line after the header, in order.
std::vector<std::string> keys_in_order(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line))
        out.push_back(line.substr(0, line.rfind('\t')));
    return out;
}

struct Simulated {
    std::string dir;
    Simulated()
    {
        dir = make_temp_dir();
        const ProgramResult r = run_program(
            ORVANE_SIMULATE_BIN,
            {"--vcf", "--trios", "30", "--variants", "600", "--regions", "8", "--seed", "3",
             "--error-rate", "0", "--bad-rate", "0", "--denovo-rate", "0.005",
             "--denovo-error-rate", "0.005", "sim"},
            dir);
        EXPECT_EQ(r.status, 0) << r.err;
    }
    ProgramResult prepare(const std::string& vcf, const std::vector<std::string>& extra) const
    {
        std::vector<std::string> args = {"--vcf",   vcf,      "--ped", "sim/study.ped",
                                          "--genes", "sim/genes.bed", "--out", "out"};
        args.insert(args.end(), extra.begin(), extra.end());
        return run_program(ORVANE_PREPARE_BIN, args, dir);
    }
};

} // namespace

TEST(DenovoSimulated, TruthAgainstTheGtAndTheReadsRules)
{
    const Simulated s;
    const std::string truth = read_file(s.dir + "/sim/denovo_truth.tsv");
    ProgramResult r = s.prepare("sim/study.vcf", {"--dnm-rule", "gt"});
    ASSERT_EQ(r.status, 0) << r.err;
    // With no other Mendelian errors, the candidates are the planted calls,
    // in the same order.
    const std::vector<std::string> gt = keys_in_order(read_file(s.dir + "/out/denovo.tsv"));
    EXPECT_EQ(gt, keys_in_order(truth));
    ASSERT_GE(gt.size(), 60u);

    r = s.prepare("sim/study.vcf", {"--denovo-calls"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::map<std::string, std::string> kept = calls_of(read_file(s.dir + "/out/denovo.tsv"));
    const std::map<std::string, std::string> kinds = calls_of(truth);
    long true_kept = 0, planted = 0;
    for (const auto& [k, kind] : kinds)
        planted += kind == "denovo";
    for (const auto& [k, evidence] : kept) {
        ASSERT_EQ(kinds.count(k), 1u) << k;
        true_kept += kinds.at(k) == "denovo";
        // AD=R,A:R,A:R,A;GQ=N with every threshold met.
        long o[2], f[2], m[2], gq = 0;
        ASSERT_EQ(std::sscanf(evidence.c_str(), "AD=%ld,%ld:%ld,%ld:%ld,%ld;GQ=%ld", &o[0], &o[1],
                              &f[0], &f[1], &m[0], &m[1], &gq),
                  7)
            << evidence;
        EXPECT_TRUE(o[0] + o[1] >= 10 && f[0] + f[1] >= 10 && m[0] + m[1] >= 10) << evidence;
        EXPECT_GE(5 * o[1], o[0] + o[1]) << evidence;
        EXPECT_LE(20 * f[1], f[0] + f[1]) << evidence;
        EXPECT_LE(20 * m[1], m[0] + m[1]) << evidence;
        EXPECT_GE(gq, 20) << evidence;
    }
    // Every other candidate is set aside and counted.
    const std::string aside = "de novo candidates set aside by their reads: " +
                              std::to_string(gt.size() - kept.size()) + " (";
    EXPECT_NE(r.out.find(aside), std::string::npos) << r.out;
    // The rule keeps most true calls and few errors.
    EXPECT_GE(static_cast<double>(true_kept), 0.75 * static_cast<double>(planted));
    EXPECT_GE(static_cast<double>(true_kept), 0.75 * static_cast<double>(kept.size()));
    EXPECT_LT(static_cast<double>(true_kept), static_cast<double>(kept.size()));
}

TEST(DenovoSimulated, TheTagPathKeepsExactlyThePluginsCallsOnTheSimulatedVcf)
{
    const Simulated s;
    find_tool("bcftools");
    ASSERT_EQ(shell("bcftools +trio-dnm2 -P sim/study.ped --with-pAD --dnm-tag DNM:prob "
                    "-o scored.vcf sim/study.vcf",
                    s.dir)
                  .status,
              0);
    const ProgramResult q = shell(
        "bcftools query -f '[%SAMPLE\\t%CHROM\\t%POS\\t%REF\\t%ALT\\t%DNM\\n]' scored.vcf", s.dir);
    ASSERT_EQ(q.status, 0) << q.err;
    for (const double cut : {0.5, 0.9}) {
        std::set<std::string> expected;
        std::istringstream in(q.out);
        for (std::string line; std::getline(in, line);) {
            const std::vector<std::string> f = split_on(line, '\t');
            if (f.size() == 6 && f[5] != "." && std::stod(f[5]) >= cut)
                expected.insert(f[0] + "\t" + f[1] + "\t" + f[2] + "\t" + f[3] + "\t" + f[4]);
        }
        ASSERT_GE(expected.size(), 30u) << cut;
        const ProgramResult r = s.prepare("scored.vcf", {"--dnm-tag", "DNM", "--min-dnm",
                                                         std::to_string(cut)});
        ASSERT_EQ(r.status, 0) << r.err;
        std::set<std::string> kept;
        for (const auto& [k, evidence] : calls_of(read_file(s.dir + "/out/denovo.tsv")))
            kept.insert(k);
        EXPECT_EQ(kept, expected) << "cut-off " << cut;
    }
}
