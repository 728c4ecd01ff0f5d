// Whole runs on tiny inputs: the banner, the Mendelian error report and the
// output names, byte for byte. No region is tested here (the minimum number of
// variants is out of reach), so the result file is always empty.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/version/version.h"
#include "run/driver/config.h"
#include "support/program_run.h"

namespace {

// Environment entries for each program start made through Fixture::run; GSL takes its generator
// type and its seed from these two names.
const std::vector<std::pair<std::string, std::string>> default_rng = {{"GSL_RNG_TYPE", ""},
                                                                      {"GSL_RNG_SEED", ""}};

// Owns one temporary directory from construction to destruction and runs the program in it, so
// relative names in the arguments and messages refer to files put here. A copy would delete the
// same directory a second time, so helpers take a reference; loops build a new one per case to
// keep outputs apart.
struct Fixture {
    std::string dir = make_temp_dir();
    ~Fixture() { std::filesystem::remove_all(dir); }
    void put(const std::string& name, const std::string& content) const
    {
        write_file(dir + "/" + name, content);
    }
    std::string get(const std::string& name) const { return read_file(dir + "/" + name); }
    ProgramResult run(const std::vector<std::string>& args, const char* bin = ORVANE_BIN) const
    {
        return run_program(bin, args, dir, default_rng);
    }
    // Every file below the directory, relative to it.
    std::set<std::string> listing() const
    {
        // Directories are left out, so an empty output folder does not count as a written file,
        // and the set makes the comparison independent of the order in which the entries are
        // visited.
        std::set<std::string> names;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
            if (!e.is_directory())
                names.insert(std::filesystem::relative(e.path(), dir).string());
        return names;
    }
};

std::string banner(int nall, int regions, int trios, const std::vector<std::string>& args)
{
    // Takes the arguments by fixed index, so the list must start at the pedigree name; a leading
    // option would shift every entry.
    return "Orvane Version 2 \n"
           "Last updated Mar 18, 2013 \n"
           "Number of Variants = " + std::to_string(nall) + "\n"
           "Number of Regions = " + std::to_string(regions) + "\n"
           "Number of Trios = " + std::to_string(trios) + "\n"
           "Pedigree file = " + args[0] + "\n"
           "Variant Pass file = " + args[1] + "\n"
           "Gene file = " + args[2] + "\n"
           "Weight file = " + args[3] + "\n"
           "Result File = " + args[4] + "\n"
           "Mendelian Error File = " + args[5] + "\n";
}

// Three trios at five variants (offspring, first parent, second parent):
//   variant 1: 0 0 0 | 1 0 0 (error) | 0 0 2 (error)
//   variant 2: all three inconsistent
//   variant 3: 9 0 0 (missing) | 0 2 -9 (complete, cleared by a rule) | 1 1 1
//   variant 4: no complete trio
//   variant 5: 2 5 0 (complete, cleared by a rule) | 1 0 1 | 0 1 1
// The parents' phenotype columns are text that is never read.
const std::string three_trios =
    "fam1 kid1 dad1 mom1 1 2.5 0 0 9 9 2\n"
    "fam1 dad1 0 0 1 -9 0 2 0 0 5\n"
    "fam1 mom1 0 0 2 NA 0 2 0 0 0\n"
    "fam2 kid2 dad2 mom2 2 -1 1 1 0 0 1\n"
    "fam2 dad2 0 0 1 -9 0 2 2 9 0\n"
    "fam2 mom2 0 0 2 -9 0 2 -9 0 1\n"
    "fam3 kid3 dad3 mom3 1 0.125 0 2 1 1 0\n"
    "fam3 dad3 0 0 1 x 0 0 1 1 1\n"
    "fam3 mom3 0 0 2 -9 2 1 1 9 1\n";

// Each proportion is errors over complete trios. At marker 3 the code 9 takes trio 1 out while
// trio 2 with its -9 still counts, giving 1 of 2; at marker 4 each trio holds a 9, so nothing is
// left to divide by and 0.000000 is printed.
const std::string three_trios_report =
    "For marker 1 there are 2 (0.666667) mendel errors\n"
    "For marker 2 there are 3 (1.000000) mendel errors\n"
    "For marker 3 there are 1 (0.500000) mendel errors\n"
    "For marker 4 there are 0 (0.000000) mendel errors\n"
    "For marker 5 there are 1 (0.333333) mendel errors\n";

const std::string five_passes = "1\n1\n0\n1\n1\n";
// g3 starts after it ends; the run still accepts it and counts it among the three regions.
const std::string three_regions = "g1 1 3\ng2 4 5\ng3 5 2\n";
const std::string five_weights = "0.5\n1\n2\n1\n1\n";

// After the four inputs come the two output prefixes, the resample count, the two decimal settings
// and the statistic type that enter the file names, and the least number of selected variants a
// region needs. That last 100 is beyond the five variants, so each region is skipped.
const std::vector<std::string> args = {"ped.txt", "pass.txt", "reg.txt", "w.txt", "res_", "men_",
                                       "0",       "0.01",     "0.05",    "0",     "100"};
// Spelled out by hand from the prefixes and settings in args; a change there must be followed
// here.
const std::string report_name = "men_0.010000_0.050000_0.txt";
const std::string result_name = "res_0.010000_0.050000_0.txt";

// The names are those of the first four entries of args. Tests that need one bad file call this
// first and then overwrite that file.
void put_inputs(const Fixture& f, const std::string& ped)
{
    f.put("ped.txt", ped);
    f.put("pass.txt", five_passes);
    f.put("reg.txt", three_regions);
    f.put("w.txt", five_weights);
}

const std::set<std::string> inputs = {"ped.txt", "pass.txt", "reg.txt", "w.txt"};

// Takes the first set by value, leaving the shared inputs untouched; equal names collapse into one
// entry.
std::set<std::string> with(std::set<std::string> a, const std::set<std::string>& b)
{
    a.insert(b.begin(), b.end());
    return a;
}

} // namespace

TEST(GoldenRun, ThreeTriosFiveVariants)
{
    // Both binaries must give the same bytes from the same inputs, each in its own directory so
    // that neither sees the other's files.
    for (const char* bin : {ORVANE_BIN, ORVANE_PLAIN_BIN}) {
        Fixture f;
        put_inputs(f, three_trios);
        const ProgramResult r = f.run(args, bin);
        EXPECT_EQ(r.status, 0) << bin << ": " << r.err;
        // Every region has fewer selected variants than the 100 asked for.
        EXPECT_EQ(r.err, "orvane: 3 of 3 regions skipped (fewer than 100 selected variants); 0 "
                         "tested regions with no informative trio at any selected variant "
                         "(scale columns undefined)\n")
            << bin;
        EXPECT_EQ(r.out, banner(5, 3, 3, args)) << bin;
        EXPECT_EQ(f.get(report_name), three_trios_report) << bin;
        // The exact listing demands that the result file exists although no region was tested, and
        // that nothing else was left behind.
        EXPECT_EQ(f.listing(), with(inputs, {report_name, result_name})) << bin;
        EXPECT_EQ(f.get(result_name), "") << bin;
    }
}

TEST(GoldenRun, BlankLinesAfterTheTriosAreNoTrio)
{
    struct Case {
        const char* what;
        std::string pedigree;
        int trios;
        std::string report;
    };
    // Without a trio the report still has one line per variant, because the variant count does not
    // come from the pedigree.
    const std::string no_trio_report = "For marker 1 there are 0 (0.000000) mendel errors\n"
                                       "For marker 2 there are 0 (0.000000) mendel errors\n"
                                       "For marker 3 there are 0 (0.000000) mendel errors\n"
                                       "For marker 4 there are 0 (0.000000) mendel errors\n"
                                       "For marker 5 there are 0 (0.000000) mendel errors\n";
    const Case cases[] = {
        {"3n + 1 lines, the last blank", three_trios + "\n", 3, three_trios_report},
        {"3n + 2 lines, both blank", three_trios + " \t\n\n", 3, three_trios_report},
        {"empty pedigree", "", 0, no_trio_report},
        {"two blank lines", "\n \n", 0, no_trio_report},
    };
    for (const Case& c : cases) {
        Fixture f;
        put_inputs(f, c.pedigree);
        const ProgramResult r = f.run(args);
        EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
        EXPECT_EQ(r.out, banner(5, 3, c.trios, args)) << c.what;
        EXPECT_EQ(f.get(report_name), c.report) << c.what;
    }
}

// A line too many, too few or of the wrong shape would shift every later
// record, value or region: each is refused with its line, and nothing is
// written.
TEST(GoldenRun, MalformedLinesAreRefusedWithTheirLine)
{
    auto without_line = [](std::string s, int line) {
        size_t at = 0;
        for (int i = 1; i < line; ++i)
            at = s.find('\n', at) + 1;
        return s.erase(at, s.find('\n', at) + 1 - at);
    };
    // Changes the first match only, and the text must contain one: with none, find returns npos
    // and replace throws std::out_of_range.
    auto replaced = [](std::string s, const std::string& from, const std::string& to) {
        return s.replace(s.find(from), from.size(), to);
    };
    struct Case {
        const char* what;
        const char* file;
        std::string content;
        const char* message;   // after "orvane: error: FILE line "
    };
    const Case cases[] = {
        {"a deleted pedigree line", "ped.txt", without_line(three_trios, 9),
         "7: the line is part of no trio (every trio is three lines; the last whole trio ends "
         "on line 6)"},
        {"a junk line after the trios", "ped.txt", three_trios + "garbage here\n",
         "10: the line is part of no trio (every trio is three lines; the last whole trio ends "
         "on line 9)"},
        {"two junk lines after the trios", "ped.txt", three_trios + "junk\nmore junk",
         "10: the line is part of no trio (every trio is three lines; the last whole trio ends "
         "on line 9)"},
        {"two lines that make no trio", "ped.txt", "junk\njunk\n",
         "1: the line is part of no trio (every trio is three lines)"},
        {"a blank line inside", "ped.txt", replaced(three_trios, "fam2 dad2", "\nfam2 dad2"),
         "5: trio 2, first parent record: the line is blank (every line is one record)"},
        {"a record wrapped after its phenotype", "ped.txt", replaced(three_trios, " 2.5 ", " 2.5\n"),
         "1: trio 1, offspring record: the line holds 0 of 5 genotype codes"},
        {"a record wrapped in its codes", "ped.txt",
         replaced(three_trios, "dad2 0 0 1 -9 0 2", "dad2 0 0 1 -9 0\n2"),
         "5: trio 2, first parent record: the line holds 1 of 5 genotype codes"},
        {"a record wrapped in its leading columns", "ped.txt",
         replaced(three_trios, "fam3 dad3 0 0", "fam3 dad3\n0 0"),
         "8: trio 3, first parent record: the line ends after 2 fields, before its genotype "
         "codes (five identifier columns and the phenotype come first)"},
        {"a code too many", "ped.txt", replaced(three_trios, "0 0 0\n", "0 0 0 1\n"),
         "3: trio 1, second parent record: the line holds more than 5 genotype codes"},
        {"a code too few", "ped.txt", replaced(three_trios, "-9 0 1\n", "-9 0\n"),
         "6: trio 2, second parent record: the line holds 4 of 5 genotype codes"},
        {"two pass values on a line", "pass.txt", "1\n1 0\n1\n1\n1\n",
         "2: value 2 is followed by '0' (one value per line)"},
        {"pass values in a row", "pass.txt", "1 1 1 1 1 extra values\nnot numbers\n",
         "1: value 1 is followed by '1' (one value per line)"},
        {"a blank pass line", "pass.txt", "1\n\n1\n1\n1\n1\n",
         "2: value 2: the line is blank (one value per line)"},
        {"two weights on a line", "w.txt", "1 2\n1\n1\n1\n1\n",
         "1: value 1 is followed by '2' (one value per line)"},
        {"two regions on a line", "reg.txt", "GA 1 3 GB 4 5\ng2 4 5\ng3 5 2\n",
         "1: region 1: the line holds 6 fields, not three (name, first and last variant)"},
        {"a region line of two fields", "reg.txt", "g1 1\ng2 4 5\ng3 5 2\n",
         "1: region 1: the line holds 2 fields, not three (name, first and last variant)"},
        {"a blank region line", "reg.txt", "g1 1 3\n\ng3 5 2\n",
         "2: region 2: the line is blank (one region per line)"},
    };
    for (const Case& c : cases) {
        for (const char* bin : {ORVANE_BIN, ORVANE_PLAIN_BIN}) {
            Fixture f;
            put_inputs(f, three_trios);
            f.put(c.file, c.content);
            const ProgramResult r = f.run(args, bin);
            EXPECT_EQ(r.status, 2) << c.what;
            EXPECT_EQ(r.err, std::string("orvane: error: ") + c.file + " line " + c.message + "\n")
                << c.what << " (" << bin << ")";
            // Only the inputs may be there: a refused run must not even leave an empty output
            // file.
            EXPECT_EQ(f.listing(), inputs) << c.what;
        }
    }
}

TEST(GoldenRun, OutputNamesCarryTheSettings)
{
    struct Case {
        const char* maf;
        const char* mendel;
        const char* ro;
        const char* result_prefix;
        const char* mendel_prefix;
        std::string result, report;
    };
    // Settings are printed with six decimals after conversion: 1e-2 becomes 0.010000, 5e-7 becomes
    // 0.000000, abc reads as 0 and +1 as 1. A prefix is put in front as it stands, so out/r names
    // a file in out, and an empty prefix leaves the bare settings.
    const Case cases[] = {
        {"0.01", "0.05", "0", "res_", "men_", "res_0.010000_0.050000_0.txt",
         "men_0.010000_0.050000_0.txt"},
        {"1e-2", "5E-2", "1", "res_", "men_", "res_0.010000_0.050000_1.txt",
         "men_0.010000_0.050000_1.txt"},
        // Agreeing to six decimals after narrowing gives the same names.
        {"0.0100000001", "5e-7", "0", "r", "m", "r0.010000_0.000000_0.txt",
         "m0.010000_0.000000_0.txt"},
        {"abc", " 0.5xyz", "+1", "r", "m", "r0.000000_0.500000_1.txt", "m0.000000_0.500000_1.txt"},
        {"0.3", "1", "0", "out/r", "out/sub/m", "out/r0.300000_1.000000_0.txt",
         "out/sub/m0.300000_1.000000_0.txt"},
        {"0.01", "0.05", "0", "", "m_", "0.010000_0.050000_0.txt", "m_0.010000_0.050000_0.txt"},
    };
    for (const Case& c : cases) {
        Fixture f;
        put_inputs(f, three_trios);
        // The folders must exist before the run, which does not create them; the listing names
        // files only, so rows that leave them empty still match.
        std::filesystem::create_directories(f.dir + "/out/sub");
        std::vector<std::string> a = args;
        a[4] = c.result_prefix;
        a[5] = c.mendel_prefix;
        a[7] = c.maf;
        a[8] = c.mendel;
        a[9] = c.ro;
        const ProgramResult r = f.run(a);
        EXPECT_EQ(r.status, 0) << c.result << ": " << r.err;
        // The banner shows the prefixes, not the derived names.
        EXPECT_EQ(r.out, banner(5, 3, 3, a)) << c.result;
        EXPECT_EQ(f.listing(), with(inputs, {c.result, c.report})) << c.result;
        EXPECT_EQ(f.get(c.report), three_trios_report) << c.result;
    }
}

TEST(GoldenRun, SamePrefixTheResultReplacesTheReport)
{
    Fixture f;
    put_inputs(f, three_trios);
    std::vector<std::string> a = args;
    // Both outputs get the same name. The report has five lines and the result none, so an empty
    // file shows that the result was the last to be put in place.
    a[4] = a[5] = "both_";
    const ProgramResult r = f.run(a);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(f.listing(), with(inputs, {"both_0.010000_0.050000_0.txt"}));
    EXPECT_EQ(f.get("both_0.010000_0.050000_0.txt"), "");
}

TEST(GoldenRun, CrLfFilesReadLikeLfFiles)
{
    // Puts a CR before each LF and leaves all else alone, so the line count stays the same.
    auto crlf = [](const std::string& s) {
        std::string t;
        for (char c : s)
            t += c == '\n' ? std::string("\r\n") : std::string(1, c);
        return t;
    };
    Fixture f;
    f.put("ped.txt", crlf(three_trios));
    f.put("pass.txt", crlf(five_passes));
    f.put("reg.txt", crlf(three_regions));
    f.put("w.txt", crlf(five_weights));
    const ProgramResult r = f.run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, banner(5, 3, 3, args));
    EXPECT_EQ(f.get(report_name), three_trios_report);
}

TEST(GoldenRun, LinesBeyondTheVariantsAreNeverRead)
{
    Fixture f;
    f.put("ped.txt", three_trios);
    // The five weight lines set the number of variants, so reading stops after the fifth pass
    // value and the two lines of words behind it do no harm.
    f.put("pass.txt", "1\n1\n1\n1\n1\nextra values\nnot numbers\n");
    f.put("reg.txt", "g1 1 3\ng2 4 5\n");
    f.put("w.txt", "1\n1\n1\n1\n1\n");
    const ProgramResult r = f.run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, banner(5, 2, 3, args));
    EXPECT_EQ(f.get(report_name), three_trios_report);
}

TEST(GoldenRun, NoVariantsGiveAnEmptyReport)
{
    Fixture f;
    // With no weight lines a record needs no genotype codes: the six leading columns are a whole
    // record, and the three lines still count as one trio.
    f.put("ped.txt", "f k a b 1 2.5\nf a 0 0 1 -9\nf b 0 0 2 -9\n");
    f.put("pass.txt", "");
    f.put("reg.txt", "");
    f.put("w.txt", "");
    const ProgramResult r = f.run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, banner(0, 0, 1, args));
    EXPECT_EQ(f.listing(), with(inputs, {report_name, result_name}));
    EXPECT_EQ(f.get(report_name), "");
    EXPECT_EQ(f.get(result_name), "");
}

TEST(GoldenRun, OptionsAndIgnoredArguments)
{
    // Each entry is built by a lambda called on the spot, which edits its own copy of args. Extra
    // arguments at the end are ignored, options in front are taken off before positions are
    // counted, and a bare -- ends the options.
    const std::vector<std::vector<std::string>> variants = {
        [] { auto a = args; a.insert(a.end(), {"ignored", "also"}); return a; }(),
        [] { auto a = args; a.insert(a.begin(), "--"); return a; }(),
        [] { auto a = args; a.insert(a.begin(), "--plain"); return a; }(),
        [] { auto a = args; a.insert(a.begin(), {"--plain", "--"}); return a; }(),
        // A resample count without digits is 0.
        [] { auto a = args; a[6] = "none"; return a; }(),
    };
    for (const auto& a : variants) {
        Fixture f;
        put_inputs(f, three_trios);
        const ProgramResult r = f.run(a);
        EXPECT_EQ(r.status, 0) << a[0] << ": " << r.err;
        // Compared against the unchanged args, since the banner takes names by index and none of
        // the variants changes the six names it shows.
        EXPECT_EQ(r.out, banner(5, 3, 3, args)) << a[0];
        EXPECT_EQ(f.get(report_name), three_trios_report) << a[0];
    }
}

TEST(GoldenRun, HelpAndVersion)
{
    Fixture f;
    for (const char* opt : {"--help", "-h"}) {
        const ProgramResult r = f.run({opt, "ignored"});
        EXPECT_EQ(r.status, 0) << opt;
        EXPECT_EQ(r.out, usage_text()) << opt;
        EXPECT_EQ(r.err, "") << opt;
    }
    const ProgramResult r = f.run({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string("orvane ") + ORVANE_VERSION + "\n");
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(f.listing().empty());
}

// The counts come first, then the banner, then the data: a bad value in the
// pedigree is found after the banner is out.
TEST(GoldenRun, BannerBeforeAnyValueIsRead)
{
    Fixture f;
    std::string ped = three_trios;
    ped.replace(ped.find("0.125"), 5, "oops!");
    put_inputs(f, ped);
    const ProgramResult r = f.run(args);
    EXPECT_EQ(r.status, 2);
    // Standard output already holds the full banner although the run fails, because the counting
    // pass has finished before the value is parsed.
    EXPECT_EQ(r.out, banner(5, 3, 3, args));
    EXPECT_EQ(r.err, "orvane: error: ped.txt line 7: trio 3, offspring record, column 6: 'oops!' "
                     "is not a decimal phenotype\n");
}
