// Covariates and the phenotype table through orvane-prepare: residuals
// against numpy's least squares, the trios dropped for a missing value,
// the phenotype taken from a column, and one clear line for each hostile
// table.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "prepare/study_tools.h"
#include "support/program_run.h"
#include "prepare/triocheck/trio_study.h"

namespace {

// Debian's Python with python3-numpy (tools/setup installs it).
const char* const python = "/usr/bin/python3";

ProgramResult prepare(const ScratchDir& d, const std::vector<std::string>& extra)
{
    std::vector<std::string> args = {"--vcf", "study.vcf", "--ped", "study.ped",
                                     "--genes", "genes.bed", "--out", "out", "--text"};
    args.insert(args.end(), extra.begin(), extra.end());
    return run_program(ORVANE_PREPARE_BIN, args, d.path);
}

// The offspring phenotypes of pedigree.txt, by IID.
std::map<std::string, double> offspring_phenotypes(const std::string& path)
{
    std::istringstream in(read_file(path));
    std::string line;
    std::map<std::string, double> out;
    for (int k = 0; std::getline(in, line); ++k) {
        if (k % 3 != 0)
            continue;
        std::istringstream ls(line);
        std::string fid, iid, pat, mat, sex, pheno;
        ls >> fid >> iid >> pat >> mat >> sex >> pheno;
        out[iid] = std::stod(pheno);
    }
    return out;
}

// Writes a study of as many trios as asked for, with 200 variants, into the scratch folder. The
// runs come after it, since they read its study.ped.
std::string two_trio_study(const ScratchDir& d, int trios)
{
    TrioStudyPlan plan;
    plan.trios = trios;
    plan.variants = 200;
    write_trio_study(d.path, plan);
    return d.path;
}

// A covariate table for the offspring F<t>_o: age, pc1, batch; t % 17 == 5
// has a missing age, t % 23 == 7 no row at all.
std::string covariate_table(int trios)
{
    std::string t = "FID IID age pc1 batch\n";
    for (int i = 0; i < trios; ++i) {
        if (i % 23 == 7)
            continue;
        char line[200];
        // Age stays between 20 and 60: i = 6 gives 20 + 42 % 41 = 21. The string behind c_str() is
        // a temporary that lives until the end of the full expression, so snprintf can still read
        // it.
        std::snprintf(line, sizeof line, "F%d F%d_o %s %.6f %d\n", i, i,
                      i % 17 == 5 ? "NA" : std::to_string(20 + (i * 7) % 41).c_str(),
                      std::sin(i * 1.3), i % 3);
        t += line;
    }
    return t;
}

// numpy's residuals for the offspring with a complete row, by IID.
std::map<std::string, double> numpy_residuals(const ScratchDir& d, const std::string& columns,
                                              double& r2)
{
    // A second computation of the fit, independent of the program under test. A line of study.ped
    // with a father counts as an offspring. A row is left out when one of the chosen columns is
    // NA, so a missing age does not matter to a fit on pc1 alone. The leading 1.0 is the
    // intercept. R^2 is printed first, as 1 - residual sum of squares / total sum of squares, then
    // one line with IID and residual for each offspring; 17 significant digits carry a double
    // through text unchanged.
    d.file("fit.py",
           "import sys, numpy as np\n"
           "cols = sys.argv[1].split(',')\n"
           "ped = {}\n"
           "for l in open('study.ped'):\n"
           "    f = l.split()\n"
           "    if f[2] != '0': ped[f[1]] = float(f[5])\n"
           "rows = [l.split() for l in open('covar.txt')]\n"
           "head = rows[0]\n"
           "ids, X, y = [], [], []\n"
           "for r in rows[1:]:\n"
           "    v = [r[head.index(c)] for c in cols]\n"
           "    if r[1] not in ped or 'NA' in v: continue\n"
           "    ids.append(r[1]); X.append([1.0] + [float(a) for a in v]); y.append(ped[r[1]])\n"
           "X, y = np.array(X), np.array(y)\n"
           "b = np.linalg.lstsq(X, y, rcond=None)[0]\n"
           "res = y - X @ b\n"
           "print('%.17g' % (1 - (res @ res) / ((y - y.mean()) @ (y - y.mean()))))\n"
           "for i, e in zip(ids, res): print(i, '%.17g' % e)\n");
    // study.ped and covar.txt must already be in the folder: the script opens both by relative
    // name.
    const ProgramResult p = run_program(python, {"fit.py", columns}, d.path);
    EXPECT_EQ(p.status, 0) << p.err;
    std::istringstream in(p.out);
    in >> r2;
    std::map<std::string, double> out;
    std::string id;
    double v;
    while (in >> id >> v)
        out[id] = v;
    return out;
}

// "F<t> F<t>_o " (appended: GCC 12 warns falsely on chains of + here).
std::string offspring_ids(int t)
{
    std::string s = "F";
    s += std::to_string(t);
    s += " F";
    s += std::to_string(t);
    // The blank at the end lets callers append the first value directly.
    s += "_o ";
    return s;
}

bool has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

// Runs the same table twice, with all its columns and with pc1 alone, and checks the kept trios,
// residuals and summary line against numpy_residuals.
TEST(Covariates, ResidualsEqualNumpysLeastSquaresAndIncompleteRowsAreDropped)
{
    ASSERT_TRUE(file_exists(python)) << python << " not found (tools/setup installs python3-numpy)";
    ScratchDir d;
    const int trios = 90;
    two_trio_study(d, trios);
    d.file("covar.txt", covariate_table(trios));
    // Of 90 trios, 5, 22, 39, 56 and 73 have no age, and 7, 30, 53 and 76 have no row. The two
    // groups do not overlap, so incomplete ends at 5 + 4 = 9.
    int incomplete = 0;
    for (int i = 0; i < trios; ++i)
        incomplete += i % 17 == 5 || i % 23 == 7;
    for (const std::string columns : {"age,pc1,batch", "pc1"}) {
        SCOPED_TRACE(columns);
        std::vector<std::string> extra = {"--covar", "covar.txt"};
        if (columns != "age,pc1,batch")
            extra.insert(extra.end(), {"--covar-names", columns});
        const ProgramResult p = prepare(d, extra);
        ASSERT_EQ(p.status, 0) << p.err;
        double r2 = 0;
        const auto expected = numpy_residuals(d, columns, r2);
        const auto got = offspring_phenotypes(d.path + "/out/pedigree.txt");
        const int dropped = columns == "pc1" ? 4 : incomplete;  // pc1 alone: only the absent rows
        EXPECT_EQ(got.size(), static_cast<size_t>(trios - dropped));
        ASSERT_EQ(got.size(), expected.size());
        // The tolerance is relative, with a floor at a thousandth of the largest residual, so a
        // residual close to 0 is not held to digits that rounding destroys. With a largest
        // residual of 2, one of 0.00001 may differ by 1e-6 * 0.002 = 2e-9.
        double scale = 0;
        for (const auto& [id, e] : expected)
            scale = std::max(scale, std::fabs(e));
        for (const auto& [id, e] : expected) {
            ASSERT_TRUE(got.count(id)) << id;
            EXPECT_NEAR(got.at(id), e, 1e-6 * std::max(std::fabs(e), 1e-3 * scale)) << id;
        }
        const std::string names = columns == "pc1" ? "pc1" : "age, pc1, batch";
        char r2_text[32];
        std::snprintf(r2_text, sizeof r2_text, "R^2 %.6f", r2);
        EXPECT_TRUE(has(p.out, "covariates: " + names + " (covar.txt); the offspring trait "
                               "replaced by its residual from a least-squares fit with intercept "
                               "on " + std::to_string(trios - dropped) + " offspring, " + r2_text +
                               "; trios dropped for a missing covariate: " +
                               std::to_string(dropped) + "\n")) << p.out;
        const std::string checks = read_file(d.path + "/out/trio_checks.tsv");
        EXPECT_TRUE(has(checks, "\tdropped:covariate_missing\n"));
        // F5_o has no age: it is dropped in the first pass and kept in the second, and the check
        // table lists it both times.
        EXPECT_EQ(has(checks, "F5\tF5_o\t"), true);
    }
}

TEST(Covariates, ThePhenotypeTableReplacesThePedsColumn)
{
    ScratchDir d;
    two_trio_study(d, 12);
    // Every offspring but F3_o (no row) and F4_o (NA) gets t * 1.5.
    std::string pheno = "FID IID other trait\n";
    for (int t = 0; t < 12; ++t)
        if (t != 3) {
            pheno += offspring_ids(t);
            // The unwanted column is 7 in each row, so reading it in place of trait would show.
            pheno += "7 ";
            // std::to_string writes six decimals, as in 1.500000, and these multiples of 1.5 are
            // exact in binary, so the values can be compared with EXPECT_EQ below.
            pheno += t == 4 ? std::string("NA") : std::to_string(t * 1.5);
            pheno += "\n";
        }
    d.file("pheno.txt", pheno);
    const ProgramResult p = prepare(d, {"--pheno", "pheno.txt", "--pheno-name", "trait"});
    ASSERT_EQ(p.status, 0) << p.err;
    const auto got = offspring_phenotypes(d.path + "/out/pedigree.txt");
    // The 0 of F0_o counts as a value here, since the trait is quantitative: 12 - 2 = 10.
    EXPECT_EQ(got.size(), 10u);
    for (int t = 0; t < 12; ++t) {
        std::string id = offspring_ids(t);
        id = id.substr(id.find(' ') + 1);
        id.pop_back();
        if (t == 3 || t == 4)
            EXPECT_EQ(got.count(id), 0u) << id;
        else
            EXPECT_EQ(got.at(id), t * 1.5) << id;
    }
    EXPECT_TRUE(has(p.out, "phenotype: column trait of pheno.txt (the PED's phenotype column is "
                           "ignored); a value for 10 of the 36"))
        << p.out;
    EXPECT_TRUE(has(p.out, "trios skipped, offspring phenotype missing (-9 or NA): 2")) << p.out;
    // A value of the table that is no affection status: the table's line is named.
    const ProgramResult q =
        prepare(d, {"--pheno", "pheno.txt", "--pheno-name", "trait", "--trait", "binary"});
    EXPECT_EQ(q.status, 2);
    EXPECT_EQ(q.err, "orvane-prepare: error: pheno.txt line 3: phenotype '1.500000' of 'F1_o' is "
                     "not an affection status for a binary trait (1 unaffected, 2 affected; 0, "
                     "-9, NA missing)\n");
    // A binary trait from the table (1 and 2) with covariates: refused.
    std::string binary = "FID IID trait\n";
    for (int t = 0; t < 12; ++t)
        binary += offspring_ids(t) + (t % 2 ? "2\n" : "1\n");
    d.file("binary.txt", binary);
    d.file("covar.txt", covariate_table(12));
    const ProgramResult b = prepare(
        d, {"--pheno", "binary.txt", "--pheno-name", "trait", "--covar", "covar.txt"});
    EXPECT_EQ(b.status, 2);
    EXPECT_EQ(b.err, "orvane-prepare: error: covar.txt: covariates are for a quantitative trait, "
                     "and this one is binary: the test conditions on the parents, so a binary "
                     "offspring trait is analysed unadjusted (leave out --covar, or give --trait "
                     "quantitative)\n");
}

TEST(Covariates, HostileTablesGiveOneClearLine)
{
    ScratchDir d;
    two_trio_study(d, 12);
    std::string rows;
    for (int t = 0; t < 12; ++t) {
        rows += offspring_ids(t);
        rows += std::to_string(t % 5);
        rows += " ";
        rows += std::to_string(t * t % 7);
        rows += "\n";
    }
    struct Case {
        const char* what;
        std::string table;
        std::vector<std::string> options;  // after the table's option
        std::string message;
    };
    const Case cases[] = {
        {"no header", rows, {}, "t.txt line 1: no header: the first line must be FID IID and the "
                                "column names (it begins 'F0')"},
        {"empty", "", {}, "t.txt: empty: no header line (FID IID and the column names)"},
        {"header only FID IID", "FID IID\n" + rows, {},
         "t.txt line 1: the header names no column after FID IID"},
        {"unknown IID", "FID IID a b\n" + rows + "F0 nobody 1 2\n", {},
         "t.txt line 14: individual 'nobody' (IID) is not in the PED file study.ped"},
        {"FID differs", "FID IID a b\nF9 F0_o 1 2\n", {},
         "t.txt line 2: individual 'F0_o' has FID 'F9' here, 'F0' in study.ped line 3"},
        {"duplicate IID", "FID IID a b\n" + rows + "F2 F2_o 1 2\n", {},
         "t.txt line 14: individual 'F2_o' (IID) is also on line 4"},
        {"text in a number column", "FID IID a b\nF0 F0_o 1 2\nF1 F1_o 1 x7\n", {},
         "t.txt line 3: column b of 'F1_o': 'x7' is not a number (NA or -9: missing)"},
        {"infinite value", "FID IID a b\nF0 F0_o 1 inf\n", {},
         "t.txt line 2: column b of 'F0_o': 'inf' is not a number (NA or -9: missing)"},
        {"short line", "FID IID a b\nF0 F0_o 1\n", {}, "t.txt line 2: 3 fields; the header has 4"},
        {"column named twice", "FID IID a a\n" + rows, {},
         "t.txt line 1: column 'a' is named twice in the header"},
        {"no such column", "FID IID a b\n" + rows, {"--covar-names", "a,c"},
         "t.txt line 1: no column 'c' in the header (it has a, b)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        d.file("t.txt", c.table);
        // As a covariate table, and (the reader's own faults) as a phenotype table.
        std::vector<std::string> covar = {"--covar", "t.txt"};
        covar.insert(covar.end(), c.options.begin(), c.options.end());
        const ProgramResult p = prepare(d, covar);
        EXPECT_EQ(p.status, 2);
        EXPECT_EQ(p.err, "orvane-prepare: error: " + c.message + "\n");
        // No run in this folder succeeds, so a pedigree.txt here could only come from a run that
        // should have been refused.
        EXPECT_FALSE(file_exists(d.path + "/out/pedigree.txt"));
        if (!c.options.empty())
            continue;
        // Asking for b fits these tables: the unreadable values are in column b, and faults of the
        // header are reported before b is looked for.
        const ProgramResult q = prepare(d, {"--pheno", "t.txt", "--pheno-name", "b"});
        EXPECT_EQ(q.status, 2);
        EXPECT_EQ(q.err, "orvane-prepare: error: " + c.message + "\n");
    }
    // Constant and collinear covariates, named.
    struct Fit {
        std::string table;
        std::string message;
    };
    std::string constant = "FID IID age one\n", collinear = "FID IID a b c\n",
                huge = "FID IID big\n";
    // c is 2a - 3b + 1, an exact combination of the other columns and the intercept: t = 5 has a =
    // 5 and b = 2, so c = 10 - 6 + 1 = 5. The values of big are finite, so they pass the reader,
    // but 1e200 squared is 1e400, beyond the largest double of about 1.8e308.
    for (int t = 0; t < 12; ++t) {
        const std::string id = offspring_ids(t);
        constant += id;
        constant += std::to_string(30 + t);
        constant += " 4\n";
        collinear += id;
        huge += id;
        huge += t % 2 ? "1e200\n" : "-3e200\n";
        collinear += std::to_string(t);
        collinear += " ";
        collinear += std::to_string(t % 3);
        collinear += " ";
        collinear += std::to_string(2 * t - 3 * (t % 3) + 1);
        collinear += "\n";
    }
    const Fit fits[] = {
        {constant, "t.txt: covariate 'one' is constant (4) among the 12 offspring with a "
                   "complete row"},
        {collinear, "t.txt: covariate 'c' is collinear with the intercept and 'a', 'b' among "
                    "the 12 offspring with a complete row"},
        {huge, "t.txt: covariate 'big' has values too large for the fit (their squares "
               "overflow double precision); rescale it"},
    };
    for (const Fit& f : fits) {
        d.file("t.txt", f.table);
        const ProgramResult p = prepare(d, {"--covar", "t.txt"});
        EXPECT_EQ(p.status, 2);
        EXPECT_EQ(p.err, "orvane-prepare: error: " + f.message + "\n");
    }
}
