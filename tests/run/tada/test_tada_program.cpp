// orvane-tada as a program: the table it writes from comma- or tab-separated
// inputs, and bad input: one line "orvane-tada: error: ...", exit status 2,
// no output file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/program_run.h"

namespace {

// Priors for the two classes, LoF and mis3, one line each. The class names must match the suffixes
// of the count columns (dn.LoF, case.mis3 and so on), since a missing dn.mis3 is refused below
// when mis3 is listed here.
const char* hyper =
    "class,mu.frac,gamma.mean.dn,beta.dn,gamma.mean.CC,beta.CC,rho1,nu1,rho0,nu0\n"
    "LoF,0.074,20,1,2.3,4.0,0.1,200,0.1,200\n"
    "mis3,0.32,4.7,1,1.00,1000,0.5,100,0.5,100\n";

// Four genes of the He et al. 2013 table, cases and controls pooled with
// the transmitted and untransmitted counts; an extra column is ignored.
const char* counts =
    "\"Gene\",\"mut.rate\",\"dn.LoF\",\"case.LoF\",\"ctrl.LoF\",\"dn.mis3\",\"case.mis3\",\"ctrl.mis3\",\"note\"\n"
    "\"A1BG\",\"2.355e-05\",\"0\",\"0\",\"1\",\"0\",\"7\",\"7\",\"x\"\n"
    "\"SCN2A\",\"7.4e-05\",\"4\",\"2\",\"0\",\"5\",\"9\",\"31\",\"\"\n"
    "\"CHD8\",\"9.25e-05\",\"3\",\"4\",\"0\",\"2\",\"11\",\"31\",\"a, b\"\n"
    "\"SYNGAP1\",\"6.55e-05\",\"6\",\"0\",\"0\",\"1\",\"7\",\"8\",\"\"\n";

// The hyper file name is fixed, so a test changes the priors by writing other text to hyper.csv.
// --pi0 is left to its default. The default out.tsv is also the name the refusal test looks for
// when it checks that nothing was written.
std::vector<std::string> args(const std::string& counts_file, const std::string& out = "out.tsv")
{
    return {"--counts", counts_file, "--hyper", "hyper.csv", "--n-dn", "2231", "--n-case", "2934",
            "--n-ctrl", "6730", "--out", out};
}

// Replaces commas inside quotes too: CHD8's note "a, b" gets a tab inside its quotes. In both
// forms a quoted field therefore holds the separator, and the reader must not split there.
std::string tabbed(std::string s)
{
    for (char& c : s)
        if (c == ',')
            c = '\t';
    return s;
}

} // namespace

TEST(TadaProgram, WritesTheGeneTableLargestFactorFirst)
{
    ScratchDir d;
    d.file("hyper.csv", hyper);
    d.file("counts.csv", counts);
    const ProgramResult r = run_program(ORVANE_TADA_BIN, args("counts.csv"), d.path);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string out = read_file(d.path + "/out.tsv");
    const std::vector<std::string> lines = split_on(out, '\n');
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0],
              "gene\tmut.rate\tdn.LoF\tcase.LoF\tctrl.LoF\tBF.dn.LoF\tBF.cc.LoF\tBF.LoF\tdn.mis3\tcase.mis3\t"
              "ctrl.mis3\tBF.dn.mis3\tBF.cc.mis3\tBF.mis3\tBF\tPPA\tqvalue");
    // The input lists A1BG first and SYNGAP1 last, so this order can only come from sorting. The
    // tab after each name makes the prefix match the whole gene name, not the start of a longer
    // one.
    const char* order[] = {"SCN2A\t", "SYNGAP1\t", "CHD8\t", "A1BG\t"};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(lines[i + 1].rfind(order[i], 0), 0u) << lines[i + 1];
    // The published factor of SCN2A, 1596280319 (to the published run's
    // quadrature), and its class factors multiply to the gene's.
    const std::vector<std::string> f = split_on(lines[1], '\t');
    // Two leading columns, six for each of the two classes, then BF, PPA and qvalue: 2 + 12 + 3 =
    // 17. An assertion, because the fixed indexes below would run past a shorter row.
    ASSERT_EQ(f.size(), 17u);
    // Column 14 is BF. Dividing first makes the tolerance relative: 1e-5 of 1.6e9 allows a
    // difference of about 16 000.
    EXPECT_NEAR(std::stod(f[14]) / 1596280319.26496, 1, 1e-5);
    // Columns 7 and 13 are BF.LoF and BF.mis3. The tolerance of 1e-12 also requires the table to
    // print its factors with nearly full double precision.
    EXPECT_NEAR(std::stod(f[7]) * std::stod(f[13]) / std::stod(f[14]), 1, 1e-12);

    // Tab-separated, unquoted: the same table.
    d.file("counts.tsv", tabbed(counts));
    // Overwrites the comma version, so in the second run both inputs are tab-separated. The output
    // goes to another file and has to equal the first byte for byte, numbers included.
    d.file("hyper.csv", tabbed(hyper));
    const ProgramResult t = run_program(ORVANE_TADA_BIN, args("counts.tsv", "out2.tsv"), d.path);
    ASSERT_EQ(t.status, 0) << t.err;
    EXPECT_EQ(read_file(d.path + "/out2.tsv"), out);
}

TEST(TadaProgram, HelpAndVersion)
{
    ScratchDir d;
    const ProgramResult help = run_program(ORVANE_TADA_BIN, {"--help"}, d.path);
    EXPECT_EQ(help.status, 0);
    for (const char* s : {"--counts", "--hyper", "--n-dn", "--n-case", "--n-ctrl", "--pi0", "--out", "--version"})
        EXPECT_NE(help.out.find(s), std::string::npos) << s;
    const ProgramResult v = run_program(ORVANE_TADA_BIN, {"--version"}, d.path);
    EXPECT_EQ(v.status, 0);
    // Only the program family and the major version are fixed, so a minor release does not break
    // the test.
    EXPECT_EQ(v.out.rfind("orvane 2.", 0), 0u);
}

TEST(TadaProgram, BadInputIsOneLineAndNoOutput)
{
    const std::string head = "Gene,mut.rate,dn.LoF,case.LoF,ctrl.LoF,dn.mis3,case.mis3,ctrl.mis3\n";
    struct Case {
        const char* name;
        std::string counts;
        std::string hyper_text;
        std::vector<std::string> extra;   // replaces the arguments when not empty
        const char* message;
    };
    // Some cases hold more than one error, and the expected message then fixes the order of the
    // checks. The cases "hyper column", "hyper class twice" and "missing option" have a count
    // table without genes, yet the message must be about the priors or the option, so those are
    // checked before the empty table is reported.
    const Case cases[] = {
        {"missing column", "Gene,mut.rate,dn.LoF,case.LoF,ctrl.LoF\nA,1e-5,0,0,0\n", hyper, {},
         "counts.csv line 1: the header has no column 'dn.mis3'"},
        {"gene twice", head + "A,1e-5,0,0,0,0,0,0\nB,1e-5,0,0,0,0,0,0\nA,1e-5,0,0,0,0,0,0\n", hyper, {},
         "counts.csv line 4: gene 'A' is also on line 2"},
        {"bad count", head + "A,1e-5,0,0,0,0,1.5,0\n", hyper, {},
         "counts.csv line 2: case.mis3 '1.5' is not a count"},
        {"negative count", head + "A,1e-5,0,0,-1,0,0,0\n", hyper, {}, "counts.csv line 2: ctrl.LoF '-1'"},
        {"zero rate", head + "A,0,0,0,0,0,0,0\n", hyper, {}, "counts.csv line 2: mut.rate '0' is not a number above 0"},
        {"rate not below 1", head + "A,1e300,0,0,0,0,0,0\n", hyper, {}, "counts.csv line 2: mut.rate '1e300' is not below 1"},
        {"prior too large", head + "A,1e-5,1,0,0,0,0,0\n",
         "class,mu.frac,gamma.mean.dn,beta.dn,gamma.mean.CC,beta.CC,rho1,nu1,rho0,nu0\nLoF,0.074,1e300,1e300,2.3,4,0.1,200,0.1,200\n"
         "mis3,0.32,4.7,1,1.00,1000,0.5,100,0.5,100\n",
         {}, "counts.csv line 2: gene A, class LoF: the Bayes factor is out of range"},
        {"open quote", head + "\"A,1e-5,0,0,0,0,0,0\n", hyper, {},
         "counts.csv line 2: the quote opened at character 1 is not closed"},
        {"short line", head + "A,1e-5,0,0,0,0,0\n", hyper, {}, "counts.csv line 2: 7 fields where the header has 8"},
        {"empty", "", hyper, {}, "counts.csv: is empty: no header line"},
        {"no gene", head, hyper, {}, "counts.csv: has a header but no gene"},
        {"count without trios", head + "A,1e-5,1,0,0,0,0,0\n", hyper,
         {"--counts", "counts.csv", "--hyper", "hyper.csv", "--n-dn", "0", "--n-case", "2934", "--n-ctrl", "6730",
          "--out", "out.tsv"},
         "counts.csv line 2: dn.LoF is 1 but --n-dn is 0"},
        {"hyper value", head + "A,1e-5,0,0,0,0,0,0\n",
         "class,mu.frac,gamma.mean.dn,beta.dn,gamma.mean.CC,beta.CC,rho1,nu1,rho0,nu0\nLoF,0.074,20,1,2.3,4,0.1,-200,0.1,200\n",
         {}, "hyper.csv line 2: nu1 '-200' is not a number above 0"},
        {"hyper column", head,
         "class,mu.frac,gamma.mean.dn,beta.dn,gamma.mean.CC,beta.CC,rho1,nu1,rho0\nLoF,0.074,20,1,2.3,4,0.1,200,0.1\n", {},
         "hyper.csv line 1: the header has no column 'nu0'"},
        {"hyper class twice", head,
         std::string(hyper) + "LoF,0.074,20,1,2.3,4.0,0.1,200,0.1,200\n", {}, "hyper.csv line 4: class 'LoF' is also on line 2"},
        {"pi0", head + "A,1e-5,0,0,0,0,0,0\n", hyper,
         {"--counts", "counts.csv", "--hyper", "hyper.csv", "--n-dn", "1", "--n-case", "1", "--n-ctrl", "1",
          "--pi0", "1", "--out", "out.tsv"},
         "--pi0 '1' is not a number between 0 and 1"},
        {"missing option", head, hyper, {"--counts", "counts.csv", "--hyper", "hyper.csv", "--out", "out.tsv"},
         "--n-dn is required"},
        {"output over input", head + "A,1e-5,0,0,0,0,0,0\n", hyper,
         {"--counts", "counts.csv", "--hyper", "hyper.csv", "--n-dn", "1", "--n-case", "1", "--n-ctrl", "1",
          "--out", "counts.csv"},
         "counts.csv"},
    };
    for (const Case& c : cases) {
        // A new folder for each case, so an out.tsv found below can only come from this run.
        ScratchDir d;
        d.file("counts.csv", c.counts);
        d.file("hyper.csv", c.hyper_text);
        const ProgramResult r = run_program(ORVANE_TADA_BIN, c.extra.empty() ? args("counts.csv") : c.extra, d.path);
        EXPECT_EQ(r.status, 2) << c.name;
        // rfind with position 0 looks only at the start of the text, so this is a prefix test.
        EXPECT_EQ(r.err.rfind("orvane-tada: error: ", 0), 0u) << c.name << ": " << r.err;
        // A substring is enough here: the message may say more, as the one for a negative count
        // does after the quoted value.
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
        // Exactly one newline: neither a second message nor a missing line end passes.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name << ": " << r.err;
        EXPECT_FALSE(file_exists(d.path + "/out.tsv")) << c.name;
        // "output over input" is the one case whose last argument is counts.csv. There the absence
        // of out.tsv proves little, so the input itself must still hold its bytes. The test for
        // empty comes first because back() on an empty vector is undefined.
        if (!c.extra.empty() && c.extra.back() == "counts.csv") {
            EXPECT_EQ(read_file(d.path + "/counts.csv"), c.counts);
        }
    }
}
