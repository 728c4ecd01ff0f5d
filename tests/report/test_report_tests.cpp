// orvane-report on the tests.tsv of a run of many tests: the reader, the
// page's omnibus plots and top regions with their driving tests, a real
// run's file, and bad files refused with one line.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "report/report_fixtures.h"
#include "report/tests_table.h"
#include "support/program_run.h"

namespace {

// Collects the paths below dir, subfolders included, relative to it. A set makes two listings
// comparable, since directory iteration has no fixed order.
std::set<std::string> listing(const std::string& dir)
{
    std::set<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        names.insert(e.path().lexically_relative(dir).string());
    return names;
}

// Changes only the first occurrence and works on a copy. The text to replace must be present:
// otherwise find returns npos and replace throws std::out_of_range, so a case that no longer
// matches the fixture fails instead of quietly testing the good file.
std::string replaced(std::string s, const std::string& from, const std::string& to)
{
    s.replace(s.find(from), from.size(), to);
    return s;
}

// Keeps empty fields between separators but yields none after a final one, so a file ending in a
// newline gives exactly its lines, and an empty string gives no pieces.
std::vector<std::string> split(const std::string& s, char sep)
{
    std::vector<std::string> out;
    std::string f;
    std::istringstream in(s);
    while (std::getline(in, f, sep))
        out.push_back(f);
    return out;
}

} // namespace

TEST(ReportTests, ReadsEachRegionWithTheTestThatDroveIt)
{
    ScratchDir dir;
    TestsTable t;
    Error err;
    // Windows line ends read the same.
    std::string crlf;
    for (const std::string& l : split(fixture_tests(), '\n'))
        crlf += l + "\r\n";
    // Both texts are read into the same t, so finding four regions again on the second pass also
    // shows that a read replaces the table instead of adding to it.
    for (const std::string& text : {fixture_tests(), crlf}) {
        ASSERT_TRUE(read_tests_table(dir.file("tests.tsv", text), t, err)) << err.text;
        ASSERT_EQ(t.regions.size(), 4u);
        EXPECT_EQ(t.test_names, (std::vector<std::string>{"M1.0.01 vc", "M1.0.01 burden",
                                                          "M1.0.01 skato"}));
        // Four regions of three tests make 12 lines, 9 tested and 3 skipped. The omnibus lines are
        // in neither count.
        EXPECT_EQ(t.lines_tested, 9u);
        EXPECT_EQ(t.lines_skipped, 3u);
        const OmnibusRow& x = t.regions[0];
        EXPECT_EQ(x.name, "<i>x</i>");
        EXPECT_EQ(x.line, 5);
        EXPECT_DOUBLE_EQ(x.p_acat, 0.05);
        EXPECT_DOUBLE_EQ(x.p_minp, 0.5);
        // A tested test without a p_test does not drive.
        EXPECT_EQ(x.best_test, "<i>x</i>.M1.0.01");
        EXPECT_EQ(x.best_statistic, "skato");
        EXPECT_DOUBLE_EQ(x.best_p, 0.04);
        const OmnibusRow& top = t.regions[1];
        EXPECT_EQ(top.best_statistic, "burden");   // the first of the tie
        EXPECT_EQ(top.best_n_selected, 4);
        EXPECT_DOUBLE_EQ(top.best_p, 2e-7);
        const OmnibusRow& skipped = t.regions[2];
        EXPECT_FALSE(skipped.tested);
        // A skipped region keeps its number of tests, 3, while the number tested is 0, its p-value
        // is NaN and no driving test is named.
        EXPECT_EQ(skipped.n_tested, 0u);
        EXPECT_EQ(skipped.n_tests, 3u);
        EXPECT_TRUE(std::isnan(skipped.p_acat));
        EXPECT_TRUE(skipped.best_test.empty());
        // The ranking returns indices into regions, smallest p_acat first: TOPGENE, then 0.05,
        // then 0.9, with the NaN of the skipped region last. A limit of 10 above the four regions
        // simply returns them all.
        EXPECT_EQ(rank_by_acat(t, 10), (std::vector<size_t>{1, 0, 3, 2}));
    }
}

TEST(ReportTests, PageShowsTheOmnibusPlotsAndTheTopRegions)
{
    ScratchDir dir;
    std::filesystem::create_directory(dir.path + "/run");
    dir.file("run/tests.tsv", fixture_tests());
    dir.file("variants.txt", fixture_variants());
    // Lies in the working folder but is not named in the first three runs, so the check further
    // down that its sections are absent also shows that it is not picked up unasked.
    dir.file(fixture_result_name, fixture_result);
    // The run folder, and --tests, give the same page.
    const ProgramResult a = run_program(ORVANE_REPORT_BIN, {"run", "--variants", "variants.txt"},
                                        dir.path);
    // Without --out the page goes to report.html in the working folder, which is read back below.
    ASSERT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(a.err, "");
    const ProgramResult b = run_program(
        ORVANE_REPORT_BIN, {"--tests", "run/tests.tsv", "--variants", "variants.txt", "--out",
                            "b.html"},
        dir.path);
    ASSERT_EQ(b.status, 0) << b.err;
    // A trailing slash must not leak into the page: the title has to stay run/tests.tsv, without a
    // doubled slash.
    const ProgramResult slash = run_program(
        ORVANE_REPORT_BIN, {"run/", "--variants", "variants.txt", "--out", "s.html"}, dir.path);
    ASSERT_EQ(slash.status, 0) << slash.err;
    const std::string page = read_file(dir.path + "/report.html");
    // Compared byte for byte, so the page may not contain anything that differs between these
    // runs, such as the output name or the time of writing.
    EXPECT_EQ(page, read_file(dir.path + "/b.html"));
    EXPECT_EQ(page, read_file(dir.path + "/s.html"));
    // The first lambda follows from the median p_acat of the three tested regions, 0.05: its
    // chi-square value with one degree of freedom, 3.841, over the median 0.4549 gives 8.444. A
    // median p of 0.5 gives 1.000. Bonferroni divides by the 3 tested regions, not by all 4. The
    // dash in the position range is written as bytes, and the literal is split after it because
    // the digits that follow would otherwise be read as part of the hex escape.
    for (const char* s :
         {"\xCE\xBB = 8.444", "\xCE\xBB = 1.000", "<title>Region test report: run/tests.tsv",
          "Regions tested</div><div class=\"value\">3</div><div class=\"sub\">of 4, 3 tests each",
          "Smallest p</div><div class=\"value\">1.000e-06</div><div class=\"sub\">p_acat of "
          "TOPGENE",
          "Resamples per region</dt><dd>not recorded in tests.tsv",
          "<code>run/tests.tsv</code>: 4 regions, 1 of them with no test tested",
          "3: 1 mask and frequency bin pairs (M1.0.01) &times; 3 statistics (vc, burden, skato)",
          "9 tested, 0 tested:degenerate", "3 skipped (fewer", "id=\"omnibus-qq\"", "3 regions</text>",
          // With the variant table, p_acat along the genome.
          "<section id=\"omnibus-regions\"><h2>Regions: \xE2\x88\x92log<sub>10</sub> p_acat</h2>",
          "Bonferroni 0.05 / 3</text>", ">p_acat</text>",
          // Ranked by p_acat, the driving test beside each; NA last.
          "<td class=\"num\">1</td><td class=\"name\">TOPGENE</td><td class=\"num\">5</td>"
          "<td class=\"num\">8</td><td>chr1:5017\xE2\x80\x93" "8017</td><td class=\"num\">3 of "
          "3</td><td class=\"num best\">1.000e-06</td><td class=\"num\">1.000e-03</td><td "
          "class=\"name\">TOPGENE.M1.0.01</td><td>burden</td><td class=\"num\">4</td><td "
          "class=\"num\">2.000e-07</td>",
          "<td class=\"num\">2</td><td class=\"name\">&lt;i&gt;x&lt;/i&gt;</td>",
          "<td class=\"name\">&lt;i&gt;x&lt;/i&gt;.M1.0.01</td><td>skato</td>",
          "<td class=\"num\">4</td><td class=\"name\">SKIPPED</td>",
          "0 of 3</td><td class=\"num best\">NA</td><td class=\"num\">NA</td><td "
          "class=\"empty\">none with a p_test</td>"})
        EXPECT_NE(page.find(s), std::string::npos) << s;
    // The region name contains an HTML tag. The escaped form is required above; here the raw form
    // must be absent from the whole page, or a name from the input could alter the markup.
    EXPECT_EQ(page.find("<i>x</i>"), std::string::npos);
    // No result file: none of its sections.
    for (const char* s : {"id=\"qq\"", "id=\"regions\"", "id=\"top\"", "Result file"})
        EXPECT_EQ(page.find(s), std::string::npos) << s;

    // With a result file too, the page has both.
    const ProgramResult c = run_program(
        ORVANE_REPORT_BIN, {fixture_result_name, "--tests", "run/tests.tsv", "--out", "c.html"},
        dir.path);
    ASSERT_EQ(c.status, 0) << c.err;
    const std::string both = read_file(dir.path + "/c.html");
    // Sections of both inputs must be present together. The count of tested regions is now 5,
    // where the page made from the tests file alone showed 3.
    for (const char* s : {"id=\"qq\"", "id=\"top\"", "id=\"omnibus-qq\"", "id=\"top-omnibus\"",
                          "Result file", "Tests file", "Regions tested</div><div "
                          "class=\"value\">5</div>"})
        EXPECT_NE(both.find(s), std::string::npos) << s;
}

TEST(ReportTests, RefusesBadTestsFiles)
{
    const std::string good = fixture_tests();
    // Line 4 is TOPGENE's first test... counted from the header as line 1.
    const std::string top_vc =
        fixture_tests_line("TOPGENE", 5, 8, "vc", "tested", "1.000000e-03");
    // A message starts either with a line number or with a colon when it concerns the file as a
    // whole; the comparison below joins the two forms differently.
    struct Case {
        std::string text;
        std::string message;   // after "orvane-report: error: t.tsv "
    };
    // The nested calls first edit a copy of TOPGENE's vc line and then swap it in, because
    // replacing a short text such as the statistic in the whole file would hit the first region
    // instead. Mismatches between regions surface only at the omnibus line, when the set of tests
    // is complete: with the vc line dropped that line moves from 9 to 8, and with only the mask
    // renamed it stays on 9. Cutting the file before GENE_D's omnibus line leaves 16 as the last
    // line to report.
    const Case cases[] = {
        {replaced(good, "\tp_minp", ""),
         "line 1: not a tests.tsv of orvane --study with a test plan: the header has no column "
         "p_minp"},
        {"", ": is empty: a tests.tsv starts with its header"},
        {replaced(good, top_vc, replaced(top_vc, "\t1.000000e-03", "")),
         "line 6: 20 fields where the header has 21"},
        {replaced(good, top_vc, replaced(top_vc, "1.000000e-03", "small")),
         "line 6: column p_test: 'small' is not a p-value (a number from 0 to 1, or NA)"},
        {replaced(good, "9.000000e-01", "1.5"),
         "line 17: column p_acat: '1.5' is not a p-value (a number from 0 to 1, or NA)"},
        {replaced(good, top_vc, replaced(top_vc, "\t5\t8\t", "\t5\tx\t")),
         "line 6: column last: 'x' is not a variant number"},
        {replaced(good, top_vc, replaced(top_vc, "\t4\t20\t9\t", "\tmany\t20\t9\t")),
         "line 6: column n_selected: 'many' is not a count"},
        {replaced(good, top_vc, ""),
         "line 8: region TOPGENE has 2 test lines, the first region 3: not the lines of one "
         "test plan"},
        {replaced(good, top_vc, replaced(top_vc, ".M1.0.01\tvc", ".M2.0.01\tvc")),
         "line 9: region TOPGENE has other tests than the first region (3 of them): not the "
         "lines of one test plan"},
        {good.substr(0, good.rfind("GENE_D\t13\t16\tGENE_D\tomnibus")),
         "line 16: the tests of region GENE_D have no omnibus line: the file ends early"},
        {replaced(good, "TOPGENE\t5\t8\tTOPGENE\tomnibus\ttested",
                  "TOPGENE\t5\t8\tTOPGENE\tomnibus\tskipped:few_selected"),
         "line 9: the omnibus line of region TOPGENE says 'skipped:few_selected', but 3 of its "
         "3 tests were tested"},
        {replaced(good, top_vc, replaced(top_vc, "TOPGENE.M1.0.01", "OTHER.M1.0.01")),
         "line 6: column test: 'OTHER.M1.0.01' is not named REGION.MASK.BIN after its region "
         "TOPGENE"},
        {replaced(good, top_vc, replaced(top_vc, "\tvc\t", "\tro\t")),
         "line 6: column statistic: 'ro' is not vc, burden, skato or omnibus"},
        {replaced(good, top_vc, replaced(top_vc, "\ttested\t", "\tdone\t")),
         "line 6: column status: 'done' is neither tested nor skipped:..."},
        // A region's tests not closed by its omnibus line before the next region's.
        {replaced(good, "<i>x</i>\t1\t4\t<i>x</i>\tomnibus", "GENE_Z\t1\t4\tGENE_Z\tomnibus"),
         "line 5: the omnibus line of region GENE_Z follows no test of it"},
    };
    for (const Case& c : cases) {
        // A new folder for each case, so files from one run cannot hide or explain those of
        // another.
        ScratchDir dir;
        dir.file("t.tsv", c.text);
        // Taken before the run and compared after it: a refusal must leave no report, not even a
        // partial or temporary file.
        const std::set<std::string> before = listing(dir.path);
        // Runs inside the folder with a relative name, so the message shows plain t.tsv and not
        // the scratch path.
        const ProgramResult r = run_program(ORVANE_REPORT_BIN, {"--tests", "t.tsv"}, dir.path);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_EQ(r.err, "orvane-report: error: t.tsv" + std::string(c.message[0] == ':' ? "" : " ") +
                             c.message + "\n");
        EXPECT_EQ(listing(dir.path), before) << c.message;
    }
    // The command line.
    ScratchDir dir;
    dir.file("t.tsv", good);
    dir.file(fixture_result_name, fixture_result);
    // Cuts the table just before variant 13; the leading newline in the search ties the match to
    // the start of a line. GENE_D spans 13 to 16, so its first bound is unknown, and the last case
    // below expects that on its omnibus line, 17.
    dir.file("variants.txt", fixture_variants().substr(0, fixture_variants().find("\n13 ")));
    std::filesystem::create_directory(dir.path + "/empty");
    std::filesystem::create_directory(dir.path + "/run");
    dir.file("run/tests.tsv", good);
    // Arguments and the full message after the program's error prefix. Some combinations are
    // refused for how they are put together although every file named exists, such as an --out
    // that would overwrite the input.
    const std::pair<std::vector<std::string>, std::string> lines[] = {
        {{"empty"}, "empty: is a folder without tests.tsv (the output of orvane --study with a "
                    "test plan); give a result file of orvane --pvalues otherwise"},
        {{"run", "--tests", "t.tsv"}, "run: is a run folder, read for its tests.tsv; --tests "
                                      "names another"},
        {{"--tests", "t.tsv", "--table", "x.txt"},
         "--table is only used with a RESULT_FILE (its tested regions are the result file's "
         "lines)"},
        {{"--tests", "t.tsv", "--out", "t.tsv"}, "t.tsv: is an input of the report; choose "
                                                 "another --out"},
        {{"--tests", "t.tsv", "--variants", "variants.txt"},
         "t.tsv line 17: region GENE_D: variant 13 is not in the variant table"},
    };
    // The cases share one folder, so report.html must be absent after each: one refusal that wrote
    // it would fail the later checks too.
    for (const auto& [args, message] : lines) {
        const ProgramResult r = run_program(ORVANE_REPORT_BIN, args, dir.path);
        EXPECT_EQ(r.status, 2) << message;
        EXPECT_EQ(r.err, "orvane-report: error: " + message + "\n");
        EXPECT_FALSE(file_exists(dir.path + "/report.html")) << message;
    }
}

TEST(ReportTests, ReportsARealRunOfManyTests)
{
    // The simulator's study as annotation files: each variant of a gene in
    // its set, lof or mis by position; two masks, two bins.
    ScratchDir d;
    // The fixed seed keeps the simulated study the same from run to run. The programs that follow
    // form a chain, each reading files the earlier ones wrote, so every status is asserted before
    // going on.
    const ProgramResult sim = run_program(
        ORVANE_SIMULATE_BIN,
        {"--trios", "120", "--variants", "500", "--regions", "20", "--signal-regions", "2",
         "--seed", "4", "--vcf", "sim"},
        d.path);
    ASSERT_EQ(sim.status, 0) << sim.err;
    // Data lines of the VCF split into columns; the ones used below are 0 chromosome, 1 position
    // and 2 identifier. Header lines start with # and are left out.
    std::vector<std::vector<std::string>> vars;
    for (const std::string& l : split(read_file(d.path + "/sim/study.vcf"), '\n'))
        if (!l.empty() && l[0] != '#')
            vars.push_back(split(l, '\t'));
    std::string anno, sets;
    for (const std::string& l : split(read_file(d.path + "/sim/genes.bed"), '\n')) {
        // BED columns: chromosome, start, end, name.
        const std::vector<std::string> g = split(l, '\t');
        std::string ids;
        // BED starts count from 0 and exclude the start itself when compared with VCF positions,
        // which count from 1. A gene from 100 to 200 therefore holds positions 101 to 200, hence
        // the strict comparison with the start and the inclusive one with the end.
        for (const auto& v : vars)
            if (v[0] == g[0] && std::stol(v[1]) > std::stol(g[1]) &&
                std::stol(v[1]) <= std::stol(g[2])) {
                ids += (ids.empty() ? "" : ",") + v[2];
                // Odd positions become lof and even ones mis, so mask M1 takes about a subset of
                // each gene and M2, which lists both, takes all its variants.
                anno += v[2] + " " + g[3] + (std::stol(v[1]) % 2 ? " lof\n" : " mis\n");
            }
        // A gene without variants is left out, since its set line would have an empty list of
        // identifiers.
        if (!ids.empty())
            sets += g[3] + " " + g[0] + " " + g[1] + " " + ids + "\n";
    }
    d.file("anno.txt", anno);
    d.file("sets.txt", sets);
    d.file("masks.txt", "M1 lof\nM2 lof,mis\n");
    const ProgramResult prep = run_program(
        ORVANE_PREPARE_BIN,
        {"--vcf", "sim/study.vcf", "--ped", "sim/study.ped", "--set-list", "sets.txt",
         "--anno-file", "anno.txt", "--mask-def", "masks.txt", "--aaf-bins", "0.01,0.05",
         "--out", "plan"},
        d.path);
    ASSERT_EQ(prep.status, 0) << prep.err;
    // GSL takes its generator and seed from these two variables, so the test sets them itself
    // instead of depending on the caller's environment.
    const ProgramResult run = run_program(
        ORVANE_BIN, {"--study", "plan", "--out", "out", "--n-perm", "100"}, d.path,
        {{"GSL_RNG_TYPE", ""}, {"GSL_RNG_SEED", ""}});
    ASSERT_EQ(run.status, 0) << run.err;
    const ProgramResult r = run_program(
        ORVANE_REPORT_BIN, {"out", "--variants", "plan/variants.txt"}, d.path);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string page = read_file(d.path + "/report.html");
    // The resample count from tests.tsv's n_resamples, and p_acat along the genome.
    EXPECT_NE(page.find("Resamples per region</dt><dd>100 (n_resamples of tests.tsv)</dd>"),
              std::string::npos);
    EXPECT_NE(page.find("<section id=\"omnibus-regions\">"), std::string::npos);

    // The smallest p_acat and its region's smallest p_test, read here from
    // the file's columns directly.
    std::vector<std::string> lines = split(read_file(d.path + "/out/tests.tsv"), '\n');
    // The run fingerprint line comes before the header.
    ASSERT_EQ(lines[0].rfind("# orvane run ", 0), 0u);
    // After this lines[0] is the header. The fixture files have no fingerprint line, so the reader
    // has to accept tests.tsv with and without it.
    lines.erase(lines.begin());
    const std::vector<std::string> head = split(lines[0], '\t');
    // Looks columns up by name, so the test does not depend on their order. The name must be in
    // the header: for an unknown one the result is head.size(), which is no valid index.
    auto col = [&](const char* name) {
        return static_cast<size_t>(std::find(head.begin(), head.end(), name) - head.begin());
    };
    std::string top;
    // Above any p-value, so the first region with a number is taken. The strict comparison below
    // then keeps the earliest of equal values.
    double best = 2;
    size_t regions = 0;
    std::vector<std::vector<std::string>> rows;
    for (size_t k = 1; k < lines.size(); ++k) {
        rows.push_back(split(lines[k], '\t'));
        const auto& f = rows.back();
        if (f[col("statistic")] != "omnibus")
            continue;
        // Counted before the NA check, so regions without a p_acat are included, as they are in
        // the count the page prints.
        ++regions;
        // NA has to be ruled out first, because std::stod throws on text that is not a number.
        if (f[col("p_acat")] != "NA" && std::stod(f[col("p_acat")]) < best) {
            best = std::stod(f[col("p_acat")]);
            top = f[col("region")];
        }
    }
    ASSERT_FALSE(top.empty());
    // Needs a second pass over the rows, since the top region is known only once every omnibus
    // line has been seen. The same conditions as in the fixture test apply: the test was tested
    // and has a p_test.
    std::string driver;
    double driver_p = 2;
    for (const auto& f : rows)
        if (f[col("region")] == top && f[col("statistic")] != "omnibus" &&
            f[col("status")] == "tested" && f[col("p_test")] != "NA" &&
            std::stod(f[col("p_test")]) < driver_p) {
            driver_p = std::stod(f[col("p_test")]);
            // Joins the test name and statistic with the cell boundary between them, so the search
            // below succeeds only if both stand side by side in the same row.
            driver = f[col("test")] + "</td><td>" + f[col("statistic")];
        }
    EXPECT_NE(page.find("<td class=\"num\">1</td><td class=\"name\">" + top + "</td>"),
              std::string::npos)
        << top;
    EXPECT_NE(page.find("<td class=\"name\">" + driver + "</td>"), std::string::npos) << driver;
    EXPECT_NE(page.find(std::to_string(regions) + " regions, "), std::string::npos);
    // Two masks times two frequency bins give 4 pairs, and three statistics for each pair give the
    // 12 tests per region.
    EXPECT_NE(page.find("12: 4 mask and frequency bin pairs (M1.0.01, M1.0.05, M2.0.01, "
                        "M2.0.05) &times; 3 statistics (vc, burden, skato)"),
              std::string::npos);
}
