/*
 * Checks how the driver turns argv into a RunConfig, and which settings it then refuses. Most
 * cases start from one valid list of eleven arguments, change or extend it, and go through a
 * helper that builds an argv like the one main receives. The parser's result, its error text and
 * its warnings are compared in full, so the wording of the messages is part of what is tested.
 * Parsing and the check on the meaning of settings are tested apart: the last test fills a
 * RunConfig by hand and never parses.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/driver/config.h"

namespace {

// A valid command line without the program name, in the order of the usage message. The six paths
// and prefixes take indices 0 to 5 and the numeric settings 6 to 10, so argument N of a message is
// index N - 1 here.
const std::vector<std::string> eleven = {"ped.txt", "pass.txt", "reg.txt", "w.txt", "res_", "men_",
                                         "10",      "0.01",     "0.05",    "1",     "3"};

// Takes the first list by value, so appending to it leaves shared lists such as the eleven
// arguments unchanged.
std::vector<std::string> cat(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// With warnings left out the parser gets a null pointer and must still succeed on malformed
// numbers; the tests that pass "abc" or "1e-2x" without a list depend on that.
ParseResult parse(const std::vector<std::string>& args, RunConfig& cfg, Error& err,
                  std::vector<std::string>* warnings = nullptr)
{
    // The strings must all be in place before pointers to them are taken, since growing the vector
    // could move them, and they must outlive the call. The program name fills slot 0, so the first
    // real argument is argument 1.
    std::vector<std::string> storage{"orvane"};
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : storage)
        argv.push_back(s.data());
    // main's argv ends in a null pointer that argc does not count, which is why the count passed
    // below comes from storage and not from argv.
    argv.push_back(nullptr);
    return parse_command_line(static_cast<int>(storage.size()), argv.data(), cfg, err,
                              warnings);
}

} // namespace

TEST(ParseCommandLine, OptionsComeBeforeThePositionals)
{
    struct Case {
        const char* what;
        std::vector<std::string> args;
        ParseResult result;
        std::string error;
    };
    // Lacks only the final MIN_VARIANTS. Putting one word in front tells options from positionals:
    // "--" or "--plain" still leaves ten, while "-" or an escaped "--help" makes eleven.
    const std::vector<std::string> ten(eleven.begin(), eleven.end() - 1);
    // Where a word is prepended as a positional, every later one moves up a place, so "men_" lands
    // on N_PERM. The expected result is still a run, because text that is not a number only warns.
    const Case cases[] = {
        {"no arguments", {}, ParseResult::error, "expected 11 arguments, got 0: "
         "PEDIGREE PASS REGIONS WEIGHTS RESULT_PREFIX MENDEL_PREFIX N_PERM MAF_CUTOFF MENDEL_CUTOFF RO MIN_VARIANTS (see --help)"},
        {"ten arguments", ten, ParseResult::error, "expected 11 arguments, got 10: "
         "PEDIGREE PASS REGIONS WEIGHTS RESULT_PREFIX MENDEL_PREFIX N_PERM MAF_CUTOFF MENDEL_CUTOFF RO MIN_VARIANTS (see --help)"},
        {"ten after --", cat({"--"}, ten), ParseResult::error,
         "expected 11 arguments, got 10: "
         "PEDIGREE PASS REGIONS WEIGHTS RESULT_PREFIX MENDEL_PREFIX N_PERM MAF_CUTOFF MENDEL_CUTOFF RO MIN_VARIANTS (see --help)"},
        {"ten after --plain", cat({"--plain"}, ten), ParseResult::error,
         "expected 11 arguments, got 10: "
         "PEDIGREE PASS REGIONS WEIGHTS RESULT_PREFIX MENDEL_PREFIX N_PERM MAF_CUTOFF MENDEL_CUTOFF RO MIN_VARIANTS (see --help)"},
        {"--help", {"--help"}, ParseResult::help, ""},
        {"-h", {"-h"}, ParseResult::help, ""},
        {"--help with the arguments", cat({"--help"}, eleven), ParseResult::help, ""},
        {"--version", {"--version"}, ParseResult::version, ""},
        {"the first of two options decides", {"--version", "--help"}, ParseResult::version, ""},
        {"--plain then --help", {"--plain", "--help"}, ParseResult::help, ""},
        {"unknown option", cat({"--bogus"}, eleven), ParseResult::error,
         "unknown option '--bogus' (see --help)"},
        {"a negative number where an option may stand", cat({"-5"}, eleven), ParseResult::error,
         "unknown option '-5' (see --help)"},
        {"an option after the arguments is refused", cat(eleven, {"--pvalues"}),
         ParseResult::error,
         "argument 12: '--pvalues' comes after the eleven arguments; options come before the "
         "arguments (see --help)"},
        {"so is --help there", cat(eleven, {"--help"}), ParseResult::error,
         "argument 12: '--help' comes after the eleven arguments; options come before the "
         "arguments (see --help)"},
        {"an option word after a positional is a positional",
         {"ped.txt", "--help", "reg.txt", "w.txt", "res_", "men_", "10", "0.01", "0.05", "1", "3"},
         ParseResult::run, ""},
        {"-- lets --help be a path", cat({"--", "--help"}, ten), ParseResult::run, ""},
        {"a lone - is a positional", cat({"-"}, ten), ParseResult::run, ""},
        {"anything with a leading - after the eleventh", cat(eleven, {"x", "-y", "12"}),
         ParseResult::error,
         "argument 13: '-y' comes after the eleven arguments; options come before the "
         "arguments (see --help)"},
        {"other arguments after the eleventh are ignored", cat(eleven, {"x", "12"}),
         ParseResult::run, ""},
    };
    // A fresh config and error for each case keep one case's message from reaching the next. Help,
    // version and run must all leave the error text empty.
    for (const Case& c : cases) {
        RunConfig cfg;
        Error err;
        EXPECT_EQ(parse(c.args, cfg, err), c.result) << c.what;
        EXPECT_EQ(err.text, c.error) << c.what;
    }
}

TEST(ParseCommandLine, SettingsThatAreNotWhollyNumbersKeepTheirValueAndWarn)
{
    struct Case {
        const char* what;
        size_t at;           // argument index, 0-based
        std::string text;
        std::string warning; // empty: none
    };
    // The value used is the longest leading part that reads as a decimal number, or 0 if there is
    // none: "200x" gives 200, and "1e3" as an integer stops at the e and gives 1. "0x1p-1" stops
    // after its first 0, where strtod would have read 0.5.
    const Case cases[] = {
        {"a decimal as N_PERM", 6, "0.05", "argument 7 (N_PERM): '0.05' is not a whole number; using 0"},
        {"trailing text", 6, "200x", "argument 7 (N_PERM): '200x' is not a whole number; using 200"},
        {"no digits", 10, "abc", "argument 11 (MIN_VARIANTS): 'abc' is not a whole number; using 0"},
        {"an empty text", 9, "", "argument 10 (RO): '' is not a whole number; using 0"},
        {"exponent notation as an integer", 6, "1e3",
         "argument 7 (N_PERM): '1e3' is not a whole number; using 1"},
        {"a decimal with trailing text", 7, "0.01x",
         "argument 8 (MAF_CUTOFF): '0.01x' is not wholly a number; using 0.01"},
        {"hexadecimal is not decimal", 8, "0x1p-1",
         "argument 9 (MENDEL_CUTOFF): '0x1p-1' is not wholly a number; using 0"},
        {"exponent notation as a decimal", 7, "1e-2", ""},
        {"a sign", 6, "+12", ""},
        {"leading blanks are part of the reading", 10, " 3", ""},
        {"a trailing blank is not", 10, "3 ", "argument 11 (MIN_VARIANTS): '3 ' is not a whole number; using 3"},
        // Numbers that make no sense as these settings are said as loudly.
        {"a NaN bound", 7, "nan",
         "argument 8 (MAF_CUTOFF): 'nan' is not a number (NaN); using nan, which selects no variant"},
        {"a NaN Mendelian bound", 8, "-NaN",
         "argument 9 (MENDEL_CUTOFF): '-NaN' is not a number (NaN); using nan, which selects no "
         "variant"},
        {"a negative least number of variants", 10, "-3",
         "argument 11 (MIN_VARIANTS): '-3' is negative; using -3, which tests every region, as 0 "
         "does"},
        {"an infinite bound is a bound", 7, "inf", ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> a = eleven;
        a[c.at] = c.text;
        RunConfig cfg;
        Error err;
        std::vector<std::string> warnings;
        ASSERT_EQ(parse(a, cfg, err, &warnings), ParseResult::run) << c.what << ": " << err.text;
        // Comparing the whole list also catches a surplus warning, and for the cases with no
        // expected text it requires the list to be empty.
        EXPECT_EQ(warnings, c.warning.empty() ? std::vector<std::string>{}
                                              : std::vector<std::string>{c.warning})
            << c.what;
    }
    // Several at once, in argument order, then the ignored arguments.
    std::vector<std::string> a = cat(eleven, {"extra", "more"});
    // The later argument is changed first, but the order of the expected warnings follows position
    // on the command line: argument 7, then argument 11.
    a[10] = "2.5";
    a[6] = "1k";
    RunConfig cfg;
    Error err;
    std::vector<std::string> warnings;
    ASSERT_EQ(parse(a, cfg, err, &warnings), ParseResult::run) << err.text;
    EXPECT_EQ(cfg.n_perm, 1);
    EXPECT_EQ(cfg.min_variants, 2);
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "argument 7 (N_PERM): '1k' is not a whole number; using 1",
                            "argument 11 (MIN_VARIANTS): '2.5' is not a whole number; using 2",
                            "2 arguments after the eleventh are ignored: 'extra' 'more'"}));
    // Emptied so that the three warnings of the previous parse cannot be mistaken for output of
    // the next one, which checks the singular wording.
    warnings.clear();
    ASSERT_EQ(parse(cat(eleven, {"x"}), cfg, err, &warnings), ParseResult::run);
    EXPECT_EQ(warnings,
              std::vector<std::string>{"1 argument after the eleventh is ignored: 'x'"});
}

TEST(ParseCommandLine, FillsRunConfigInArgumentOrder)
{
    {
        RunConfig cfg;
        Error err;
        ASSERT_EQ(parse(cat(eleven, {"extra"}), cfg, err), ParseResult::run);
        EXPECT_EQ(cfg.pedigree_path, "ped.txt");
        EXPECT_EQ(cfg.pass_path, "pass.txt");
        EXPECT_EQ(cfg.region_path, "reg.txt");
        EXPECT_EQ(cfg.weight_path, "w.txt");
        EXPECT_EQ(cfg.result_prefix, "res_");
        EXPECT_EQ(cfg.mendel_prefix, "men_");
        EXPECT_EQ(cfg.n_perm, 10);
        // The f suffix is needed: 0.01 has no exact binary form, so a float holding it does not
        // equal the double 0.01.
        EXPECT_EQ(cfg.maf_cutoff, 0.01f);
        EXPECT_EQ(cfg.mendel_cutoff, 0.05f);
        EXPECT_EQ(cfg.ro, 1);
        EXPECT_EQ(cfg.min_variants, 3);
        EXPECT_FALSE(cfg.plain);
    }
    {
        RunConfig cfg;
        Error err;
        // Two options, then exactly eleven positionals. After "--" even "-p" is a path, and empty
        // paths and prefixes are accepted as they stand. The numbers are read as "abc" to 0,
        // "1e-2x" to 0.01 and " .5" to 0.5, while -4 is kept and not raised to 0.
        ASSERT_EQ(parse({"--plain", "--", "-p", "", "r", "w", "", "m", "abc", "1e-2x", " .5",
                         "0", "-4"},
                        cfg, err),
                  ParseResult::run);
        EXPECT_TRUE(cfg.plain);
        EXPECT_EQ(cfg.pedigree_path, "-p");
        EXPECT_EQ(cfg.pass_path, "");
        EXPECT_EQ(cfg.result_prefix, "");
        EXPECT_EQ(cfg.n_perm, 0);
        EXPECT_EQ(cfg.maf_cutoff, 0.01f);
        EXPECT_EQ(cfg.mendel_cutoff, 0.5f);
        EXPECT_EQ(cfg.ro, 0);
        EXPECT_EQ(cfg.min_variants, -4);
    }
}

// Unlike malformed text, which keeps its leading number and runs, a value out of range ends the
// parse with an error.
TEST(ParseCommandLine, IntegerSettingsMustFit32Bits)
{
    struct Case {
        int position;   // 1-based argument number
        const char* text;
        std::string error;
    };
    // The limits are passed by one on each side. Cut to 32 bits, 4294967296 would become 0 and
    // 4294967297 would become 1, both valid for RO, so a silent narrowing would pick a statistic
    // nobody asked for. The twenty-digit value does not fit 64 bits either.
    const Case cases[] = {
        {7, "2147483648", "argument 7 (N_PERM): '2147483648' does not fit a 32-bit integer"},
        {10, "4294967296", "argument 10 (RO): '4294967296' does not fit a 32-bit integer"},
        {10, "4294967297", "argument 10 (RO): '4294967297' does not fit a 32-bit integer"},
        {11, "-2147483649", "argument 11 (MIN_VARIANTS): '-2147483649' does not fit a 32-bit integer"},
        {11, "99999999999999999999", "argument 11 (MIN_VARIANTS): '99999999999999999999' does not "
                                     "fit a 32-bit integer"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = eleven;
        args[static_cast<size_t>(c.position - 1)] = c.text;
        RunConfig cfg;
        Error err;
        EXPECT_EQ(parse(args, cfg, err), ParseResult::error) << c.text;
        EXPECT_EQ(err.text, c.error);
    }
}

TEST(CheckConfig, RefusesSettingsWithoutMeaning)
{
    struct Case {
        int32_t n_perm, ro;
        std::string error;
    };
    // Each refused case breaks just one setting, so nothing here fixes which error comes first
    // when both are wrong. Zero resamples and the largest 32-bit count are accepted. The smallest
    // value is written as a subtraction because 2147483648 by itself does not fit an int.
    const Case cases[] = {
        {0, 0, ""},
        {0, 1, ""},
        {1000, 1, ""},
        {2147483647, 0, ""},
        {10, 2, "argument 10 (RO): 2 is not a statistic type; use 0 (variance component) or 1 (burden)"},
        {10, -1, "argument 10 (RO): -1 is not a statistic type; use 0 (variance component) or 1 (burden)"},
        {-1, 0, "argument 7 (N_PERM): -1 resamples is negative"},
        {-2147483647 - 1, 1, "argument 7 (N_PERM): -2147483648 resamples is negative"},
    };
    for (const Case& c : cases) {
        RunConfig cfg;
        cfg.n_perm = c.n_perm;
        cfg.ro = c.ro;
        cfg.min_variants = -5;   // any minimum is meaningful
        Error err;
        // The check must return true exactly when no error text is expected, and the next line
        // makes sure that success leaves the text empty.
        EXPECT_EQ(check_config(cfg, err), c.error.empty()) << c.n_perm << " " << c.ro;
        EXPECT_EQ(err.text, c.error);
    }
}
