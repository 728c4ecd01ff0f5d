// orvane --study --mutation-rates and --tada on a hand-made study: the
// expected counts and Poisson p of each gene and class against numbers
// worked by hand, which calls count where, tada.tsv against orvane-tada on
// the same counts (same bytes), the outputs of a run without the options
// unchanged, and the bad options and files.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "run/denovo/denovo_fixture.h"

namespace {

// G3, a region of the study, has no row here, and G4 is not a region of it. The one table thus
// exercises both mismatches: G3's rows must come out as NA, and G4 must be counted in the message
// as a gene that is not a region.
const std::string rates_text = "gene\tlof\tmis\tsyn\nG1\t0.05\t0.01\t0.02\nG2\t0.04\t0.03\t0.01\nG4\t0.01\t0.01\t0.01\n";

// Scans from the top and returns the first row whose first two fields equal a and b, or nullptr
// when there is none. Rows with fewer than two fields are passed over. The pointer refers into
// rows, so it is valid only while that vector lives unchanged.
const TsvRow* find_row(const std::vector<TsvRow>& rows, const std::string& a, const std::string& b)
{
    for (const TsvRow& r : rows)
        if (r.size() > 1 && r[0] == a && r[1] == b)
            return &r;
    return nullptr;
}

// Takes rows[0] as the header, so rows must not be empty. The position is returned as an index
// that holds for every row of the same table.
size_t column_of(const std::vector<TsvRow>& rows, const std::string& name)
{
    const auto it = std::find(rows[0].begin(), rows[0].end(), name);
    // ASSERT_ macros only work in functions returning void, so a missing column is recorded here
    // as a failure and the function still returns. The result is then the length of the header,
    // which is not the index of a column.
    EXPECT_NE(it, rows[0].end()) << name;
    return static_cast<size_t>(it - rows[0].begin());
}

} // namespace

// One run is checked at each level of its output: gene rows, class totals, the counts in the
// printed messages, and the rows of the single offspring. A second run on the text form of the
// study must then give the same gene table.
TEST(DenovoStudy, ExpectedCountsAndPoissonPByHand)
{
    ScratchDir d;
    ASSERT_EQ(prepare_denovo_study(d).status, 0);
    d.file("rates.tsv", rates_text);
    // The values checked below follow from the counts and the rates alone, so a small number of
    // resamples is enough.
    const ProgramResult r = run_orvane(
        d, {"--study", "st", "--out", "o", "--n-perm", "20", "--mutation-rates", "rates.tsv"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string genes = read_file(d.path + "/o/denovo_genes.tsv");
    // With a start position of 0, rfind can match only at the very beginning, which makes this a
    // test for a prefix.
    EXPECT_EQ(genes.rfind("# orvane run ", 0), 0u);
    const std::vector<TsvRow> g = tsv_lines(genes);
    // One header and three regions times three classes. The "# orvane run" line is not among the
    // rows that tsv_lines returns, so g[0] is the header.
    ASSERT_EQ(g.size(), 1u + 3 * 3);
    EXPECT_EQ(g[0], split_on("region\tclass\tmu\tn_affected\tobs_affected\texp_affected\tratio_affected\t"
                             "p_affected\tn_unaffected\tobs_unaffected\texp_unaffected\tratio_unaffected\t"
                             "p_unaffected", '\t'));
    // 6 affected and 2 unaffected offspring; expected 2 x N x mu; p = P(X >= obs):
    // G1 lof: 2 calls (T1, T2) against 0.6: 1 - e^-0.6 (1 + 0.6) = 0.12190138;
    // T7's call against 0.2: 1 - e^-0.2 = 0.18126925. G1 syn: 1 against
    // 0.24, 1 - e^-0.24 = 0.21337214. G2 mis: 1 against 0.36: 0.30232367.
    // G2 lof: T5's call is at a variant failing the pass filter (LowQual).
    // G3 has no rate.
    const struct {
        const char *region, *cls;
        // Compared as text, so the last digit counts: 2 x 6 x 0.05 gives 0.6000000000000001 in
        // doubles, not 0.6, and the ratio 2 / 0.6000000000000001 is written 3.333333333333333.
        std::vector<std::string> want;  // from mu on
    } rows[] = {
        {"G1", "lof", {"0.05", "6", "2", "0.6000000000000001", "3.333333333333333", "1.219014e-01", "2", "1", "0.2", "5",
                       "1.812692e-01"}},
        {"G1", "syn", {"0.02", "6", "1", "0.24", "4.166666666666667", "2.133721e-01", "2", "0", "0.08", "0",
                       "1.000000e+00"}},
        {"G1", "mis", {"0.01", "6", "0", "0.12", "0", "1.000000e+00", "2", "0", "0.04", "0", "1.000000e+00"}},
        {"G2", "mis", {"0.03", "6", "1", "0.36", "2.7777777777777777", "3.023237e-01", "2", "0", "0.12", "0",
                       "1.000000e+00"}},
        {"G2", "lof", {"0.04", "6", "0", "0.48", "0", "1.000000e+00", "2", "0", "0.16", "0", "1.000000e+00"}},
        {"G3", "syn", {"NA", "6", "0", "NA", "NA", "NA", "2", "0", "NA", "NA", "NA"}},
    };
    for (const auto& w : rows) {
        const TsvRow* row = find_row(g, w.region, w.cls);
        ASSERT_NE(row, nullptr) << w.region << ' ' << w.cls;
        // The first two fields, region and class, are the key the row was found by. The comparison
        // covers all the fields after them, so an additional or missing column fails as well.
        EXPECT_EQ(TsvRow(row->begin() + 2, row->end()), w.want) << w.region << ' ' << w.cls;
    }
    // The class totals over G1 and G2 (G3 has no rate). syn, affected: 1
    // against 0.24 + 0.12; its 99 % interval is [-ln 0.995, Gamma^-1(0.995; 2)]
    // / 0.36 = [0.0139237, 20.63925].
    const std::vector<TsvRow> c = tsv_lines(read_file(d.path + "/o/denovo_classes.tsv"));
    // One header and three classes, each with an affected and an unaffected row.
    ASSERT_EQ(c.size(), 1u + 3 * 2);
    EXPECT_EQ(c[0], split_on("class\tstatus\tn_offspring\tn_genes\tobs\texpected\tratio\tratio_lo99\tratio_hi99\tp",
                             '\t'));
    const TsvRow* syn = find_row(c, "syn", "affected");
    ASSERT_NE(syn, nullptr);
    EXPECT_EQ((*syn)[2], "6");
    // Two genes, not three: a region without a rate adds nothing to the expected count, so it is
    // left out of the total on both sides.
    EXPECT_EQ((*syn)[3], "2");
    EXPECT_EQ((*syn)[4], "1");
    EXPECT_EQ((*syn)[5], "0.36");
    // The bounds of the interval are compared with a tolerance, because the hand-worked values are
    // rounded. The other fields of the row are compared as text.
    EXPECT_NEAR(std::stod((*syn)[7]), 0.013923727, 1e-8);
    EXPECT_NEAR(std::stod((*syn)[8]), 20.639249, 1e-5);
    // The same p as G2 mis above, since both have 1 call against 0.36: 1 - e^-0.36 = 0.3023237.
    EXPECT_EQ((*syn)[9], "3.023237e-01");
    const TsvRow* lof = find_row(c, "lof", "affected");
    ASSERT_NE(lof, nullptr);
    EXPECT_EQ((*lof)[4], "2");
    // 2 x 6 x (0.05 + 0.04) = 1.08. Both observed calls are in G1, but G2 still adds its 0.48 to
    // the expectation.
    EXPECT_EQ((*lof)[5], "1.08");
    // 7 calls: 5 counted; v8 fails the pass filter; v10, in no set, has weight 0.
    EXPECT_NE(r.out.find("de novo: 7 calls in st/denovo.tsv: 5 counted, 0 of offspring not among the study's "
                         "trios, 0 at no variant of the study, 2 at variants failing the pass or weight filter, 0 "
                         "in no region's class; 6 affected and 2 unaffected offspring"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("de novo: mutation rates for 2 of 3 regions; 1 gene of rates.tsv is not a region"),
              std::string::npos)
        << r.out;
    // The rates alone do not lead to a TADA table; that takes --tada.
    EXPECT_FALSE(file_exists(d.path + "/o/tada.tsv"));
    // Each offspring's calls, and those counted in a class.
    const std::string offspring = read_file(d.path + "/o/denovo_offspring.tsv");
    // The text after the first line is compared whole. The calls add up to 7 and the counted ones
    // to 5, as in the printed message; the two not counted are those of T5 and T6. T8_o, without a
    // call, still has its row.
    EXPECT_EQ(offspring.substr(offspring.find('\n') + 1),
              "offspring\tstatus\tcalls\tcounted\nT1_o\taffected\t1\t1\nT2_o\taffected\t1\t1\n"
              "T3_o\taffected\t1\t1\nT4_o\taffected\t1\t1\nT5_o\taffected\t1\t0\nT6_o\taffected\t1\t0\n"
              "T7_o\tunaffected\t1\t1\nT8_o\tunaffected\t0\t0\n");
    // From the text trio file (orvane-prepare --text) the offspring are
    // named by its lines: the same counts.
    ASSERT_EQ(prepare_denovo_study(d, {"--text"}, "st_text").status, 0);
    const ProgramResult t = run_orvane(
        d, {"--study", "st_text", "--out", "o_text", "--n-perm", "20", "--mutation-rates", "rates.tsv"});
    ASSERT_EQ(t.status, 0) << t.err;
    const std::string text_genes = read_file(d.path + "/o_text/denovo_genes.tsv");
    // Both tables are cut at their first newline, so the run lines may differ while every row
    // below them must agree.
    EXPECT_EQ(text_genes.substr(text_genes.find('\n')), genes.substr(genes.find('\n')));
}

// The case and control counts of tada.tsv are traced back to tests.tsv and its de novo counts to
// denovo_genes.tsv. The same counts then go through the separate orvane-tada program, which must
// arrive at the same text. This is done once for the study alone and once with external counts
// added.
TEST(DenovoStudy, TadaTableIsOrvaneTadaOnTheSameCounts)
{
    ScratchDir d;
    ASSERT_EQ(prepare_denovo_study(d).status, 0);
    // Class rates m/4 and m/2 (exact in binary), so that orvane-tada's
    // mut.rate x mu.frac is the same double as the study's own rates.
    d.file("rates.csv", "gene,lof,mis,syn\nG1,0.0125,0.025,0.02\nG2,2.5e-05,5e-05,0.01\n");
    // The fractions 0.25 and 0.5 turn the gene rates 0.05 and 1e-4 into the class rates of
    // rates.csv: for G1, 0.05 x 0.25 = 0.0125 and 0.05 x 0.5 = 0.025. There is no syn row, so the
    // syn rates of rates.csv take no part in the TADA table.
    d.file("hyper.csv", "class,mu.frac,gamma.mean.dn,beta.dn,gamma.mean.CC,beta.CC,rho1,nu1,rho0,nu0\n"
                        "lof,0.25,20,1,2.3,4.0,0.1,200,0.1,200\nmis,0.5,4.7,1,1.00,1000,0.5,100,0.5,100\n");
    // G9 is not in the study and G2 is not in this file, so each direction of mismatch occurs
    // once. Both are counted in the message checked at the end of the loop.
    d.file("cc.csv", "Gene,case.lof,ctrl.lof,case.mis,ctrl.mis\nG1,3,1,0,4\nG9,1,1,1,1\n");
    const std::vector<std::string> base = {"--study", "st", "--n-perm", "20", "--min-variants", "1",
                                           "--mutation-rates", "rates.csv", "--tada", "hyper.csv"};
    for (const bool external : {false, true}) {
        SCOPED_TRACE(external ? "with --case-control" : "the study alone");
        std::vector<std::string> args = base;
        args.insert(args.end(), {"--out", external ? "oc" : "o"});
        if (external)
            args.insert(args.end(), {"--case-control", "cc.csv", "--n-case", "100", "--n-ctrl", "200"});
        const ProgramResult r = run_orvane(d, args);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string out = external ? "oc" : "o";
        const std::string tada = read_file(d.path + "/" + out + "/tada.tsv");
        ASSERT_EQ(tada.rfind("# orvane run ", 0), 0u);
        const std::vector<TsvRow> t = tsv_lines(tada);
        ASSERT_EQ(t.size(), 3u);  // G1 and G2; G3 has no rate
        // The study's counts: de novo as in denovo_genes.tsv, transmitted
        // and untransmitted as tests.tsv's T_affected and U_affected of the
        // class's test at the widest bin (0.5), plus the external counts.
        const std::vector<TsvRow> tests = tsv_lines(read_file(d.path + "/" + out + "/tests.tsv"));
        const std::vector<TsvRow> genes = tsv_lines(read_file(d.path + "/" + out + "/denovo_genes.tsv"));
        // Columns are looked up by name in the header, so the test does not depend on where
        // tests.tsv places them.
        const size_t test_at = column_of(tests, "test"), stat_at = column_of(tests, "statistic"),
                     ta = column_of(tests, "T_affected"), ua = column_of(tests, "U_affected");
        // The input for orvane-tada is put together from the cells of tada.tsv as they are
        // checked. It holds the whole gene rate, 0.05 or 0.0001, which that program splits by the
        // fractions of hyper.csv.
        std::string table = "Gene,mut.rate,dn.lof,case.lof,ctrl.lof,dn.mis,case.mis,ctrl.mis\n";
        // Counts the gene and class pairs for which a burden test was found. Without it, a changed
        // test name would skip the comparisons below and the test would still pass.
        int matched = 0;
        for (size_t i = 1; i < t.size(); ++i) {
            const std::string gene = t[i][0];
            // Only G1 and G2 can appear here, as the row count above has established, so
            // everything but G1 is G2.
            const double m = gene == "G1" ? 0.05 : 1e-4;
            // The fractions add up to 0.75, so G1 has 0.0125 + 0.025 = 0.0375 = 0.75 x 0.05.
            EXPECT_DOUBLE_EQ(std::stod(t[i][1]), 0.75 * m);  // the sum of the class rates
            table += gene + (gene == "G1" ? ",0.05" : ",0.0001");
            for (const std::string cls : {"lof", "mis"}) {
                // The case and control columns of a class directly follow its dn column, which is
                // why at + 1 and at + 2 are used below.
                const size_t at = column_of(t, "dn." + cls);
                // Field 4 of denovo_genes.tsv is obs_affected: calls in unaffected offspring do
                // not enter TADA.
                EXPECT_EQ(t[i][at], (*find_row(genes, gene, cls))[4]) << gene << ' ' << cls;
                for (const TsvRow& l : tests)
                    if (l[test_at] == gene + "." + cls + ".0.5" && l[stat_at] == "burden") {
                        // A test without variants is skipped: its counts NA, 0 here.
                        const auto count = [](const std::string& v) { return v == "NA" ? 0 : std::stoi(v); };
                        // The row of G1 in cc.csv: 3 cases and 1 control for lof, 0 and 4 for mis.
                        // G2 is not in that file and gets zeros.
                        const int ext_case = external && gene == "G1" ? (cls == "lof" ? 3 : 0) : 0;
                        const int ext_ctrl = external && gene == "G1" ? (cls == "lof" ? 1 : 4) : 0;
                        EXPECT_EQ(std::stoi(t[i][at + 1]), count(l[ta]) + ext_case) << gene << ' ' << cls;
                        EXPECT_EQ(std::stoi(t[i][at + 2]), count(l[ua]) + ext_ctrl) << gene << ' ' << cls;
                        ++matched;
                    }
                table += ',' + t[i][at] + ',' + t[i][at + 1] + ',' + t[i][at + 2];
            }
            table += '\n';
        }
        // Two genes times two classes, each matched by exactly one test in sum.
        EXPECT_EQ(matched, 4);
        // G1 lof: T1's and T3's copies of v4 transmitted, T2's not.
        for (const TsvRow& row : t) {
            if (row[0] == "G1") {
                // The 2 transmitted copies, and with the external file its 3 cases on top: 2 + 3 =
                // 5.
                EXPECT_EQ(row[column_of(t, "case.lof")], external ? "5" : "2");
            }
        }
        d.file("counts.csv", table);
        // The sizes must match those the study run works out for itself: the 6 affected offspring
        // for de novo calls, and 6 as both cases and controls for transmitted and untransmitted
        // copies. With the external file these become 6 + 100 = 106 and 6 + 200 = 206.
        const ProgramResult p = run_program(
            ORVANE_TADA_BIN,
            {"--counts", "counts.csv", "--hyper", "hyper.csv", "--n-dn", "6", "--n-case", external ? "106" : "6",
             "--n-ctrl", external ? "206" : "6", "--out", "plain.tsv"},
            d.path);
        ASSERT_EQ(p.status, 0) << p.err;
        std::vector<TsvRow> want = tsv_lines(read_file(d.path + "/plain.tsv"));
        // Stops the test before the loop indexes want by the rows of t.
        ASSERT_EQ(want.size(), t.size());
        // Every column but mut.rate (orvane-tada's m, the study's sum of the
        // class rates) has the same bytes.
        for (size_t i = 0; i < t.size(); ++i) {
            // Copies, because one column is taken out of each and t is still needed whole. The
            // loop starts at 0, so the header lines are compared too.
            TsvRow a = t[i], b = want[i];
            a.erase(a.begin() + 1);
            b.erase(b.begin() + 1);
            EXPECT_EQ(a, b) << "line " << i;
        }
        // The reference loops and four threads write the same bytes.
        for (const std::vector<std::string>& extra : {std::vector<std::string>{"--plain"},
                                                      std::vector<std::string>{"--threads", "4"}}) {
            // The same options again, with only the value after --out replaced, so a difference in
            // the files can come only from the added option.
            std::vector<std::string> again = args;
            *(std::find(again.begin(), again.end(), "--out") + 1) = out + "_again";
            again.insert(again.end(), extra.begin(), extra.end());
            ASSERT_EQ(run_orvane(d, again).status, 0) << extra[0];
            // Whole files are compared, run line included. That line must therefore not depend on
            // the output folder, on --plain or on the number of threads.
            for (const char* f : {"/tada.tsv", "/denovo_genes.tsv", "/denovo_classes.tsv", "/denovo_offspring.tsv"})
                EXPECT_EQ(read_file(d.path + "/" + out + "_again" + f), read_file(d.path + "/" + out + f))
                    << extra[0] << f;
        }
        // In the external run, the gene of cc.csv not in the study is G9 and the study gene not in
        // cc.csv is G2. In the other run, the region without rates is G3.
        EXPECT_NE(r.out.find(external ? "N_dn 6, N_case 106, N_ctrl 206; 1 gene of cc.csv not in the study, 1 "
                                        "study gene not in it"
                                      : "TADA: 2 genes (1 region without rates), N_dn 6, N_case 6, N_ctrl 6"),
                  std::string::npos)
            << r.out;
    }
}

// Two runs that differ only in --mutation-rates and the output folder are compared file by file.
TEST(DenovoStudy, OutputsWithoutTheOptionsKeepTheirBytes)
{
    ScratchDir d;
    ASSERT_EQ(prepare_denovo_study(d).status, 0);
    d.file("rates.tsv", rates_text);
    const std::vector<std::string> base = {"--study", "st", "--n-perm", "50", "--min-variants", "1"};
    // Works on a copy of base, so each run starts from the same options.
    auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> a = base;
        a.insert(a.end(), extra.begin(), extra.end());
        return a;
    };
    ASSERT_EQ(run_orvane(d, with({"--out", "plain"})).status, 0);
    ASSERT_EQ(run_orvane(d, with({"--out", "dn", "--mutation-rates", "rates.tsv"})).status, 0);
    EXPECT_FALSE(file_exists(d.path + "/plain/denovo_genes.tsv"));
    EXPECT_FALSE(file_exists(d.path + "/plain/denovo_classes.tsv"));
    // The name carries the MAF cutoff, the Mendel cutoff and the statistic type; neither run sets
    // them, so both write the report under the same name.
    const std::string report = "/mendel_0.010000_0.050000_0.txt";
    EXPECT_EQ(read_file(d.path + "/plain" + report), read_file(d.path + "/dn" + report));
    // tests.tsv: the same lines; only the fingerprint, which names the rates, differs.
    const std::string a = read_file(d.path + "/plain/tests.tsv"), b = read_file(d.path + "/dn/tests.tsv");
    EXPECT_EQ(a.substr(a.find('\n')), b.substr(b.find('\n')));
    EXPECT_NE(a.substr(0, a.find('\n')), b.substr(0, b.find('\n')));
    // The files of one run share one run line. The length is taken from b, so a longer or shorter
    // line in the other file fails the comparison.
    EXPECT_EQ(b.substr(0, b.find('\n') + 1),
              read_file(d.path + "/dn/denovo_genes.tsv").substr(0, b.find('\n') + 1));
}

// Each case adds its options to a run that starts from a valid study. It must end with status 2,
// one line on stderr holding the expected message, and none of the output files looked for.
TEST(DenovoStudy, BadOptionsAndFilesAreOneLineAndNoOutput)
{
    ScratchDir d;
    ASSERT_EQ(prepare_denovo_study(d).status, 0);
    // The same study without its de novo record.
    const ProgramResult plain = run_program(
        ORVANE_PREPARE_BIN,
        {"--vcf", "s.vcf", "--ped", "s.ped", "--anno-file", "anno.txt", "--set-list", "sets.txt", "--mask-def",
         "masks.txt", "--out", "nodn"},
        d.path);
    ASSERT_EQ(plain.status, 0) << plain.err;
    // And as one region per gene, without a plan.
    d.file("genes.bed", "chr1\t900\t4100\tG1\n");
    // Prepared with --denovo-calls, so that the case using this study fails for want of a plan and
    // not for want of denovo.tsv.
    const ProgramResult genes = run_program(
        ORVANE_PREPARE_BIN, {"--vcf", "s.vcf", "--ped", "s.ped", "--genes", "genes.bed", "--denovo-calls", "--out", "genes"},
        d.path);
    ASSERT_EQ(genes.status, 0) << genes.err;
    d.file("rates.tsv", rates_text);
    d.file("badrate.tsv", "gene\tlof\tmis\tsyn\nG1\t0.05\t0.01\t0.02\nG2\t0.04\tabc\t0.01\n");
    d.file("nomask.tsv", "gene,ptv\nG1,0.01\n");
    d.file("hyper.csv", "class,mu.frac,gamma.mean.dn,beta.dn,gamma.mean.CC,beta.CC,rho1,nu1,rho0,nu0\n"
                        "lof,0.074,20,1,2.3,4.0,0.1,200,0.1,200\n");
    d.file("hyperx.csv", "class,mu.frac,gamma.mean.dn,beta.dn,gamma.mean.CC,beta.CC,rho1,nu1,rho0,nu0\n"
                         "ptv,0.074,20,1,2.3,4.0,0.1,200,0.1,200\n");
    d.file("cc.csv", "Gene,case.lof,ctrl.lof\nG1,1.5,0\n");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* message;
    };
    const std::vector<std::string> r = {"--mutation-rates", "rates.tsv"};
    // The case without sizes names cc.csv, whose count of 1.5 is itself an error, yet expects the
    // message about --n-case: the options have to be checked before that file's counts. The --pi0
    // case shows that the limit 1 itself is refused. For the missing rates file only its name is
    // looked for.
    const Case cases[] = {
        {"tada alone", {"--tada", "hyper.csv"}, "--tada: needs --mutation-rates FILE"},
        {"pi0 alone", {"--pi0", "0.9"}, "--pi0: needs --tada FILE"},
        {"case-control without sizes", {"--mutation-rates", "rates.tsv", "--tada", "hyper.csv", "--case-control", "cc.csv"},
         "--case-control: needs --n-case N"},
        {"n-case alone", {"--n-case", "10"}, "--n-case: needs --case-control FILE"},
        {"pi0 out of range", {"--mutation-rates", "rates.tsv", "--tada", "hyper.csv", "--pi0", "1"},
         "--pi0: '1' is not a number between 0 and 1"},
        {"single statistic", {"--mutation-rates", "rates.tsv", "--statistic", "vc", "--study", "genes"},
         "--mutation-rates: needs a plan run (not with --statistic vc alone)"},
        {"shard", {"--mutation-rates", "rates.tsv", "--shard", "1/2"}, "--mutation-rates: not with --shard"},
        {"no denovo.tsv", {"--mutation-rates", "rates.tsv", "--study", "nodn"},
         "--mutation-rates: nodn/denovo.tsv does not exist; prepare the study with orvane-prepare --denovo-calls"},
        {"rate not a number", {"--mutation-rates", "badrate.tsv"},
         "badrate.tsv line 3: gene G2, class mis: 'abc' is not a rate above 0 and below 1"},
        {"no class a mask", {"--mutation-rates", "nomask.tsv"},
         "nomask.tsv line 1: no class column is a mask of the study's plan (its masks: lof, mis, syn)"},
        {"tada class not a mask", {"--mutation-rates", "rates.tsv", "--tada", "hyperx.csv"},
         "hyperx.csv: class 'ptv' is not a mask of the study's plan (its masks: lof, mis, syn)"},
        {"case-control count", {"--mutation-rates", "rates.tsv", "--tada", "hyper.csv", "--case-control", "cc.csv",
                                "--n-case", "10", "--n-ctrl", "10"},
         "cc.csv line 2: case.lof '1.5' is not a count"},
        {"missing rates file", {"--mutation-rates", "none.tsv"}, "none.tsv"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--study", "st", "--out", "o", "--n-perm", "10"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // A later --study replaces the first.
        const auto second = std::find(args.begin() + 2, args.end(), "--study");
        if (second != args.end()) {
            // The value is copied before the erase, which would invalidate the iterator. The
            // search began after the first two arguments, so what it found is the study of the
            // case and never the common one.
            args[1] = *(second + 1);
            args.erase(second, second + 2);
        }
        const ProgramResult p = run_orvane(d, args);
        EXPECT_EQ(p.status, 2) << c.name;
        EXPECT_EQ(p.err.rfind("orvane: error: ", 0), 0u) << c.name << ": " << p.err;
        EXPECT_NE(p.err.find(c.message), std::string::npos) << c.name << ": " << p.err;
        // Exactly one newline: a second line, or a message without its line end, fails.
        EXPECT_EQ(std::count(p.err.begin(), p.err.end(), '\n'), 1) << c.name << ": " << p.err;
        // All cases write to the same folder o, so a file left by one case would also fail the
        // cases after it.
        EXPECT_FALSE(file_exists(d.path + "/o/tests.tsv")) << c.name;
        EXPECT_FALSE(file_exists(d.path + "/o/denovo_genes.tsv")) << c.name;
        EXPECT_FALSE(file_exists(d.path + "/o/denovo_offspring.tsv")) << c.name;
        EXPECT_FALSE(file_exists(d.path + "/o/tada.tsv")) << c.name;
    }
}

// On simulated studies (orvane_simulate --denovo-rate, no other genotyping
// errors, the simulator's mutation rates): under the null the class
// total's 99 % interval holds 1; three regions planted at 15 times the rate
// (their rates divided back to the null rate, as an analyst holds them)
// are the three smallest p.
TEST(DenovoStudy, SimulatedNullCalibratesAndPlantedGenesLead)
{
    ScratchDir d;
    for (const bool planted : {false, true}) {
        SCOPED_TRACE(planted ? "planted" : "null");
        const std::string dir = planted ? "planted" : "null";
        // The fixed seed gives the same study on every run. The signal, bad, missing and error
        // settings are all 0, so de novo calls do not arise from simulated genotyping errors.
        std::vector<std::string> sim = {"--vcf",          "--design",     "case-control", "--trios",  "150",
                                        "--variants",     "1500",         "--regions",    "75",      "--seed",
                                        "5",              "--signal-regions", "0",        "--bad-rate", "0",
                                        "--missing-rate", "0",            "--error-rate", "0",        "--denovo-rate",
                                        "2e-3"};
        if (planted)
            sim.insert(sim.end(), {"--denovo-genes", "3", "--denovo-ratio", "15"});
        sim.push_back(dir + "_sim");
        ASSERT_EQ(run_program(ORVANE_SIMULATE_BIN, sim, d.path).status, 0);
        const ProgramResult p = run_program(ORVANE_PREPARE_BIN,
                                            {"--vcf", dir + "_sim/study.vcf", "--ped", dir + "_sim/study.ped",
                                             "--genes", dir + "_sim/genes.bed", "--denovo-calls", "--dnm-rule", "gt",
                                             "--out", dir + "_st"},
                                            d.path);
        ASSERT_EQ(p.status, 0) << p.err;
        const ProgramResult r = run_orvane(d, {"--study", dir + "_st", "--out", dir + "_o", "--n-perm", "10",
                                               "--mutation-rates", dir + "_sim/mutation_rates.tsv"});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<TsvRow> c = tsv_lines(read_file(d.path + "/" + dir + "_o/denovo_classes.tsv"));
        std::vector<TsvRow> g = tsv_lines(read_file(d.path + "/" + dir + "_o/denovo_genes.tsv"));
        if (!planted) {
            for (const char* status : {"affected", "unaffected"}) {
                const TsvRow* t = find_row(c, "all", status);
                ASSERT_NE(t, nullptr);
                // Fields 7 and 8 of denovo_classes.tsv are ratio_lo99 and ratio_hi99, so these two
                // lines ask that 1 lies between them.
                EXPECT_LE(std::stod((*t)[7]), 1.0) << status;
                EXPECT_GE(std::stod((*t)[8]), 1.0) << status;
                // An interval from a handful of calls would be wide enough to hold 1 almost
                // regardless. More than 100 calls make it narrow: the Poisson spread of a count of
                // 100 is 10, a tenth of it.
                EXPECT_GT(std::stoi((*t)[4]), 100) << status;
            }
            continue;
        }
        // The header has to go before the sort, since std::stod throws on the text p_affected.
        g.erase(g.begin());
        // Field 7 of denovo_genes.tsv is p_affected. It is compared as a number, because text such
        // as 1.2e-05 and 3.0e-01 would sort by its first digit.
        std::stable_sort(g.begin(), g.end(),
                         [](const TsvRow& a, const TsvRow& b) { return std::stod(a[7]) < std::stod(b[7]); });
        std::vector<std::string> top = {g[0][0], g[1][0], g[2][0]};
        // Sorted by name, so the test asks which three genes lead and not in which order they do.
        std::sort(top.begin(), top.end());
        EXPECT_EQ(top, (std::vector<std::string>{"GENE1", "GENE2", "GENE3"}));
    }
}
