// orvane-report as a program: its command line, the page it writes, and
// bad input: one line "orvane-report: error: ...", exit status 2 and no
// page (nor a half-written one) left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/version/version.h"
#include "report/report_fixtures.h"
#include "support/program_run.h"

namespace {

// Starts the report program as a child process in a scratch folder and judges it by exit status,
// output streams, page text and the files it leaves. Most tests build a ReportDir, which writes
// the fixture inputs first, add variants of them, and then call run. Listings of the folder,
// compared as sets, show whether a page or temporary file was left. Two tests instead run orvane
// on the example data and hand its output files to the report, so the two programs' file formats
// are checked against each other.
std::set<std::string> listing(const std::string& dir)
{
    std::set<std::string> names;
    // The iterator gives entries in no fixed order, hence the set. It does not descend: a new
    // subfolder shows up as one name, its contents do not.
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

// A folder filled with one matching set of inputs: result file, Mendelian error report, variant
// table and run table. Each instance has its own folder, so a test can add or overwrite files
// without touching another test.
struct ReportDir {
    ScratchDir dir;
    ReportDir()
    {
        // The file name matters as well as the content: the report reads run settings from it,
        // such as the variance component shown on the page "from the file name".
        dir.file(fixture_result_name, fixture_result);
        dir.file(fixture_mendel_name, fixture_mendel());
        dir.file("variants.txt", fixture_variants());
        dir.file(fixture_table_name, fixture_table());
    }
    // The child's working directory is the scratch folder, so tests pass bare file names, error
    // messages repeat them without a path, and the default report.html lands beside the inputs.
    ProgramResult run(const std::vector<std::string>& args) const
    {
        return run_program(ORVANE_REPORT_BIN, args, dir.path);
    }
};

} // namespace

TEST(ReportProgram, HelpAndVersion)
{
    ReportDir d;
    const ProgramResult help = d.run({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* s : {"RESULT_FILE", "--mendel REPORT", "--mendel-cutoff", "--variants", "--table FILE",
                          "--out", "report.html in the current"})
        EXPECT_NE(help.out.find(s), std::string::npos) << s;
    const ProgramResult version = d.run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, ORVANE_VERSION_LINE);
}

TEST(ReportProgram, WritesThePageWithEverySection)
{
    ReportDir d;
    // Uses both ways to give an option its value: --mendel with a separate argument and --variants
    // joined by an equals sign.
    const ProgramResult r = d.run({fixture_result_name, "--mendel", fixture_mendel_name,
                                   "--variants=variants.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    // Only the page is added: the temporary file was renamed into place.
    EXPECT_EQ(listing(d.dir.path), (std::set<std::string>{fixture_result_name,
                                                          fixture_mendel_name, "variants.txt",
                                                          fixture_table_name, "report.html"}));
    const std::string page = read_file(d.dir.path + "/report.html");
    for (const char* s :
         {"\xCE\xBB = 8.444", "\xCE\xBB = 1.000", "TOPGENE", "&lt;i&gt;x&lt;/i&gt;",
          "chr1:5017\xE2\x80\x93", "variance component (RO 0), from the file name",
          "Resamples per region</dt><dd>not recorded in the result file; give the run's table "
          "(--table) for it",
          // p_scaled never ranks: <i>x</i> has only that one.
          "Smallest p</div><div class=\"value\">5.000e-01</div><div "
          "class=\"sub\">p_kurtosis of TOPGENE", "2 above the cut-off 0.05</strong> (read from the "
          "report's file name)", "id=\"mendel\"", "chromosome and position"})
        EXPECT_NE(page.find(s), std::string::npos) << s;
    // The other half of the escaped name looked for above: finding the escaped form does not rule
    // out that the raw one is printed somewhere else.
    EXPECT_EQ(page.find("<i>x</i>"), std::string::npos);
}

// --out in a folder that is not there: the folders are made; one that
// cannot be made is one line.
TEST(ReportProgram, OutMakesThePagesFolder)
{
    ReportDir d;
    // Two missing levels, one with a space in its name, so the folders have to be made one inside
    // the other.
    const ProgramResult r = d.run({fixture_result_name, "--out", "html/run 1/page.html"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(read_file(d.dir.path + "/html/run 1/page.html").find("TOPGENE"), std::string::npos);
    // A regular file stands where a folder is needed, so nothing can be made below it. The message
    // names file/sub, the folder that failed, and not the page.
    d.dir.file("file", "x");
    const ProgramResult bad = d.run({fixture_result_name, "--out", "file/sub/page.html"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err,
              "orvane-report: error: file/sub: cannot create the output folder: Not a directory\n");
    EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 1) << bad.err;
}

TEST(ReportProgram, ShowsTheRunTable)
{
    ReportDir d;
    const ProgramResult r = d.run({fixture_result_name, "--table", fixture_table_name});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string page = read_file(d.dir.path + "/report.html");
    // The fixture table has 7 regions, 2 of them skipped, which leaves the 5 lines of the result
    // file. The literals are split after \x93 because a hex escape takes in every hex digit that
    // follows, and 8017 would become part of it.
    for (const char* s : {
             // The count of the run, not a guess.
             "Resamples per region</dt><dd>1000, from the run's table",
             "Positions</dt><dd>from the run's table <code>table.txt</code>",
             "<code>table.txt</code>: 7 regions, 2 of them skipped",
             "<div class=\"sub\">lines of the result file; 2 skipped",
             // Positions and variant counts of the tested regions, from the table.
             "<td class=\"name\">TOPGENE</td><td class=\"num\">5</td><td class=\"num\">8</td>"
             "<td>chr1:5017\xE2\x80\x93" "8017</td><td class=\"num\">3 of 4</td>"
             "<td class=\"num\">31</td>",
             "<td>chr1:9017</td>", "chromosome and position",
             // The skipped ones, apart.
             "<h2>Regions without a result</h2>\n<p>2 of the 7 regions of the run's table: 1 "
             "<code>skipped:few_selected</code>, 1 <code>skipped:no_variants</code>.</p>",
             "<td class=\"name\">SKIP1</td><td class=\"num\">2</td><td class=\"num\">2</td>"
             "<td>chr1:2017\xE2\x80\x93" "2017</td><td class=\"num\">1</td><td "
             "class=\"num\">0</td><td>skipped:few_selected</td>",
             "<td class=\"name\">REV</td>"})
        EXPECT_NE(page.find(s), std::string::npos) << s;
    // With --variants the positions come from there; the table still counts.
    const ProgramResult v = d.run({fixture_result_name, "--table", fixture_table_name,
                                   "--variants", "variants.txt", "--out", "v.html"});
    ASSERT_EQ(v.status, 0) << v.err;
    const std::string page_v = read_file(d.dir.path + "/v.html");
    EXPECT_NE(page_v.find("Positions</dt><dd>from <code>variants.txt</code>"), std::string::npos);
    // The position and the count stand in neighbouring cells here but have different sources: the
    // variant table gives the first, the run's table the "3 of 4".
    EXPECT_NE(page_v.find("<td>chr1:5017\xE2\x80\x93" "8017</td><td class=\"num\">3 of 4</td>"),
              std::string::npos);
}

TEST(ReportProgram, ChoosesTheMendelCutoff)
{
    ReportDir d;
    // The same contents under names that hold no numbers, so that no cut-off can be read from a
    // file name unless a case chooses one that has it.
    d.dir.file("plain.txt", fixture_mendel());
    d.dir.file("result.txt", fixture_result);
    // Two different numbers in the name show which one counts: the case expects 0.1, the second,
    // and not 0.01.
    d.dir.file("r_0.010000_0.100000_1.txt", fixture_result);
    struct Case {
        std::vector<std::string> args;
        const char* shown;
    };
    // One report is counted under each source of the cut-off: the option, the result file's name,
    // then the default. The count moves with it, 1 variant above 0.1 and 2 above 0.05, so the
    // value is seen to be used and not just printed.
    const Case cases[] = {
        {{"result.txt", "--mendel", "plain.txt", "--mendel-cutoff", "0.1"},
         "1 above the cut-off 0.1</strong> (given with --mendel-cutoff)"},
        {{"r_0.010000_0.100000_1.txt", "--mendel", "plain.txt"},
         "1 above the cut-off 0.1</strong> (read from the result file's name)"},
        {{"result.txt", "--mendel", "plain.txt"},
         "2 above the cut-off 0.05</strong> (not known from the file names: the default; set "
         "it with --mendel-cutoff)"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        // The cases share p.html; each run replaces the page of the one before, and the status
        // check ahead of the read keeps an old page from being searched.
        args.insert(args.end(), {"--out", "p.html"});
        const ProgramResult r = d.run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(read_file(d.dir.path + "/p.html").find(c.shown), std::string::npos) << c.shown;
    }
}

TEST(ReportProgram, EmptyResultFileMakesAPageThatSaysSo)
{
    ReportDir d;
    // Zero bytes is a valid result file, a run with no tested region, unlike an empty run table,
    // which is refused for want of its header.
    d.dir.file("empty.txt", "");
    const ProgramResult r = d.run({"empty.txt", "--out", "sub.html"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(read_file(d.dir.path + "/sub.html").find("No regions were tested"),
              std::string::npos);
}

TEST(ReportProgram, RefusesBadCommandLinesAndInputs)
{
    struct Case {
        std::vector<std::string> args;
        std::string message;   // after "orvane-report: error: "
    };
    const std::string res = fixture_result_name;
    // The list goes from the command line to the files. The cut-off 'abc' is reported although the
    // report file "m" does not exist, so option values are checked before that file is opened. On
    // Linux /dev/full opens normally and fails each write with "No space left on device", which
    // reaches the error path of writing the page.
    const Case cases[] = {
        {{}, "expected one RESULT_FILE, got 0 arguments (see --help)"},
        {{res, res}, "expected one RESULT_FILE, got 2 arguments (see --help)"},
        {{res, "--colour"}, "unknown option '--colour' (see --help)"},
        {{res, "--out"}, "--out needs a value (see --help)"},
        {{res, "--out="}, "--out needs a value, not an empty text (see --help)"},
        {{res, "--mendel", "m", "--mendel-cutoff", "abc"},
         "--mendel-cutoff: 'abc' is not a rate (a number, 0 or more)"},
        {{res, "--mendel-cutoff", "0.1"}, "--mendel-cutoff is only used with --mendel REPORT"},
        {{"seven.txt"},
         "seven.txt line 1: the result file has no p-value columns; run orvane with --pvalues"},
        {{"short.txt"}, "short.txt line 2: 9 fields where a result line has 10"},
        {{"word.txt"}, "word.txt line 1: column 4 (scaled_stat): 'twelve' is not a number"},
        {{"missing.txt"}, "missing.txt: cannot open for reading: No such file or directory"},
        {{res, "--mendel", "variants.txt"},
         "variants.txt line 1: not a line of a Mendelian error report 'For marker Q there are K "
         "(RATE) mendel errors'"},
        {{res, "--variants", "few.txt"},
         res + " line 4: region <i>x</i>: variant 13 is not in the variant table"},
        {{res, "--out", res}, res + ": is an input of the report; choose another --out"},
        {{res, "--table", "t_other.txt"},
         "t_other.txt line 5: tested region GENE_X 9 12, but line 3 of the result file is GENE_C "
         "9 12: not the files of one run"},
        {{res, "--table", "t_short.txt"},
         "t_short.txt: has 2 tested regions, the result file 5 lines: not the files of one run"},
        {{res, "--table", "t_cols.txt"},
         "t_cols.txt line 1: not a table of orvane --table: the header has no column n_resamples"},
        {{res, "--table", "t_empty.txt"},
         "t_empty.txt: is empty: a table of orvane --table starts with its header"},
        {{res, "--table", "t_count.txt"}, "t_count.txt line 2: column n_selected: 'many' is not a count"},
        {{res, "--table", "t_place.txt"},
         "t_place.txt line 3: variant 2 is at chr1:2018 here and at chr1:2017 before"},
        {{res, "--out", "t_place.txt/r.html"},
         "t_place.txt: cannot create the output folder: not a folder"},
        {{res, "--out", "/dev/full"}, "/dev/full: write failed: No space left on device"},
    };
    for (const Case& c : cases) {
        // A fresh folder for each case, so that files left by one cannot hide or cause a
        // difference in the next.
        ReportDir d;
        d.dir.file("seven.txt", "GENE1 1 20 39.269493 18.799604 -nan -82.528351\n");
        d.dir.file("short.txt", fixture_result.substr(0, fixture_result.find("TOPGENE")) +
                                    "G 1 2 1 1 1 1 NA NA\n");
        d.dir.file("word.txt", "G 1 2 twelve 1 1 1 NA NA 1\n");
        const std::string table = fixture_table();
        // Changes the first match only. The text must occur in the table: otherwise find gives
        // npos and std::string::replace throws std::out_of_range, so a changed fixture stops the
        // test instead of passing an unaltered table.
        auto replaced = [&](const std::string& from, const std::string& to) {
            std::string t = table;
            t.replace(t.find(from), from.size(), to);
            return t;
        };
        d.dir.file("t_other.txt", replaced("GENE_C", "GENE_X"));
        // Cut before GENE_C, the table keeps GENE_A, SKIP1 and TOPGENE: 2 tested regions against 5
        // result lines.
        d.dir.file("t_short.txt", table.substr(0, table.find("GENE_C")));
        d.dir.file("t_cols.txt", replaced("\tn_resamples", ""));
        d.dir.file("t_empty.txt", "");
        d.dir.file("t_count.txt", replaced("\t4\t4\t20", "\t4\tmany\t20"));
        // A one-variant region whose start and end differ.
        d.dir.file("t_place.txt", replaced("chr1\t2017\t2017", "chr1\t2017\t2018"));
        d.dir.file("few.txt", fixture_variants().substr(0, fixture_variants().find("\n13 ")));
        // Taken after the last input is written and before the program starts, so any difference
        // afterwards is the program's doing.
        const std::set<std::string> before = listing(d.dir.path);
        const ProgramResult r = d.run(c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_EQ(r.err, "orvane-report: error: " + c.message + "\n");
        EXPECT_EQ(listing(d.dir.path), before) << c.message;
    }
}

TEST(ReportProgram, ReportsARunWithPValues)
{
    // The real program on the example data, then the report of its files.
    ScratchDir dir;
    const std::string ex = std::string(ORVANE_SOURCE_DIR) + "/examples/";
    // Inputs come from the source tree, while the relative output names put the files in the
    // scratch folder. The prefixes res_ and men_ are completed with the settings 0.05, 0.05 and 0,
    // which gives the names passed to the report below.
    const ProgramResult run = run_program(
        ORVANE_BIN,
        {"--pvalues", "--table", "t.txt", ex + "pedigree.txt", ex + "pass.txt",
         ex + "regions.txt", ex + "weights.txt", "res_", "men_", "200", "0.05", "0.05", "0",
         "1"},
        dir.path);
    ASSERT_EQ(run.status, 0) << run.err;
    const ProgramResult r = run_program(ORVANE_REPORT_BIN,
                                        {"res_0.050000_0.050000_0.txt", "--mendel",
                                         "men_0.050000_0.050000_0.txt", "--table", "t.txt"},
                                        dir.path);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string page = read_file(dir.path + "/report.html");
    // The region with the smallest chi-square p-value, found here by reading
    // the result file's columns 8 and 9 directly, heads the table.
    std::istringstream lines(read_file(dir.path + "/res_0.050000_0.050000_0.txt"));
    std::string line, top;
    // Above any p-value, so the first defined one always replaces it.
    double best = 2;
    size_t regions = 0;
    while (std::getline(lines, line)) {
        std::istringstream f(line);
        std::vector<std::string> col(10);
        for (std::string& c : col)
            f >> c;
        ++regions;
        // Indices 7 and 8 are columns 8 and 9 counted from 1. NA is tested first because std::stod
        // throws on it, and the strict comparison keeps the earlier region on a tie.
        for (int k : {7, 8})
            if (col[k] != "NA" && std::stod(col[k]) < best) {
                best = std::stod(col[k]);
                top = col[0];
            }
    }
    // Were both columns NA on every line, top would stay empty and the search below would look for
    // a row without a name.
    ASSERT_FALSE(top.empty());
    EXPECT_NE(page.find("<td class=\"num\">1</td><td class=\"name\">" + top + "</td>"),
              std::string::npos)
        << top;
    EXPECT_NE(page.find("<div class=\"value\">" + std::to_string(regions) + "</div>"),
              std::string::npos);
    // 200 is the resample count given to orvane above; it reaches the page through the run's
    // table, as the result file does not record it.
    EXPECT_NE(page.find("Resamples per region</dt><dd>200, from the run's table"),
              std::string::npos);
    // The run was not given --variants: its table has no positions.
    EXPECT_NE(page.find("Positions</dt><dd>not in the run's table (run orvane with --variants)"),
              std::string::npos);
    EXPECT_NE(page.find("<h2>Regions without a result</h2>"), std::string::npos);
    EXPECT_NE(page.find("id=\"mendel\""), std::string::npos);
}

TEST(ReportProgram, RefusesTheResultFileOfARunWithoutPValues)
{
    // The real program's output, as it is without --pvalues.
    ScratchDir dir;
    const std::string ex = std::string(ORVANE_SOURCE_DIR) + "/examples/";
    // The same command without --pvalues and --table. Ten resamples are enough, since the refusal
    // depends on which columns are there and not on their values.
    const ProgramResult run = run_program(
        ORVANE_BIN,
        {ex + "pedigree.txt", ex + "pass.txt", ex + "regions.txt", ex + "weights.txt", "res_",
         "men_", "10", "0.05", "0.05", "0", "1"},
        dir.path);
    ASSERT_EQ(run.status, 0) << run.err;
    const ProgramResult r =
        run_program(ORVANE_REPORT_BIN, {"res_0.050000_0.050000_0.txt"}, dir.path);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "orvane-report: error: res_0.050000_0.050000_0.txt line 1: the result "
                     "file has no p-value columns; run orvane with --pvalues\n");
    EXPECT_FALSE(file_exists(dir.path + "/report.html"));
}

namespace {

// The fixture table with a p_analytic column as orvane writes it (last);
// values per line of the table, header first.
std::string table_with_analytic(const std::vector<std::string>& values)
{
    // Adds one field to each line: the column name to the header, where k is 0, then values[k - 1]
    // to region line k. There must be a value for every region, 7 for the fixture, since the index
    // is not checked. getline drops the line end, so it is put back.
    std::istringstream in(fixture_table());
    std::string out, line;
    size_t k = 0;
    while (std::getline(in, line))
        out += line + "\t" + (k == 0 ? std::string("p_analytic") : values[k - 1]) + "\n", ++k;
    return out;
}

} // namespace

TEST(ReportProgram, RanksByTheTablesAnalyticPValue)
{
    ReportDir d;
    // Lines GENE_A SKIP1 TOPGENE GENE_C REV <i>x</i> GENE_E; TOPGENE has none.
    d.dir.file("ta.txt", table_with_analytic({"0.4", "NA", "NA", "0.02", "NA", "3.5e-07",
                                              "0.7"}));
    // Expected order: the region with markup in its name at 3.5e-07, GENE_C 0.02, GENE_A 0.4,
    // TOPGENE 0.5, GENE_E 0.7. The result file alone would put TOPGENE first.
    const ProgramResult r = d.run({fixture_result_name, "--table", "ta.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string page = read_file(d.dir.path + "/report.html");
    EXPECT_NE(page.find("Smallest p</div><div class=\"value\">3.500e-07</div><div "
                        "class=\"sub\">p_analytic of &lt;i&gt;x&lt;/i&gt;"),
              std::string::npos);
    // In the top table the ranking p-value is the bold one, and TOPGENE
    // (p_scaled 1e-08, no p_analytic) comes by its p_kurtosis 0.5, after
    // GENE_A (0.4) and before GENE_E (0.7).
    EXPECT_NE(page.find("<td class=\"num best\">3.500e-07</td>"), std::string::npos);
    const size_t a = page.find("<td class=\"name\">GENE_A</td>");
    const size_t top = page.find("<td class=\"name\">TOPGENE</td>");
    const size_t e = page.find("<td class=\"name\">GENE_E</td>");
    // npos is the largest size_t, so a missing GENE_E would pass as coming after TOPGENE. GENE_A
    // needs no such check: if it were missing, the first comparison would fail.
    ASSERT_NE(top, std::string::npos);
    ASSERT_NE(e, std::string::npos);
    EXPECT_LT(a, top);
    EXPECT_LT(top, e);

    // A value that is not a p-value is refused with its line.
    d.dir.file("bad.txt", table_with_analytic({"0.4", "NA", "NA", "2", "NA", "NA", "NA"}));
    const ProgramResult b = d.run({fixture_result_name, "--table", "bad.txt", "--out", "b.html"});
    EXPECT_EQ(b.status, 2);
    EXPECT_EQ(b.err, "orvane-report: error: bad.txt line 5: column p_analytic: '2' is not a "
                     "p-value (a number from 0 to 1, or NA)\n");
}
