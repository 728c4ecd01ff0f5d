// Bad input of every kind: exit status 2, one line on stderr naming the
// file, the line and what was wrong, and no output file left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "run/driver/config.h"
#include "support/program_run.h"

namespace {

const std::string three_trios =
    "fam1 kid1 dad1 mom1 1 2.5 0 0 9 9 2\n"
    "fam1 dad1 0 0 1 -9 0 2 0 0 5\n"
    "fam1 mom1 0 0 2 -9 0 2 0 0 0\n"
    "fam2 kid2 dad2 mom2 2 -1 1 1 0 0 1\n"
    "fam2 dad2 0 0 1 -9 0 2 2 9 0\n"
    "fam2 mom2 0 0 2 -9 0 2 -9 0 1\n"
    "fam3 kid3 dad3 mom3 1 0.125 0 2 1 1 0\n"
    "fam3 dad3 0 0 1 -9 0 0 1 1 1\n"
    "fam3 mom3 0 0 2 -9 2 1 1 9 1\n";

// The cases change these by index, while the messages count from 1: args[6] is argument 7, N_PERM.
// With a minimum of 100 variants and only five in the files, no region is tested unless a case
// lowers args[10].
const std::vector<std::string> default_args = {"ped.txt", "pass.txt", "reg.txt", "w.txt",
                                               "res_",    "men_",     "0",       "0.01",
                                               "0.05",    "0",        "100"};
// The cutoffs 0.01 and 0.05 appear with six decimals, followed by the statistic type. A case that
// changes one of these arguments has to spell out the new name itself.
const std::string report_name = "men_0.010000_0.050000_0.txt";
const std::string result_name = "res_0.010000_0.050000_0.txt";

// A folder with a complete set of valid inputs, and the arguments and environment to run on them.
// A case then spoils what it needs to. Every instance makes its own folder and removes it when it
// goes out of scope, so cases cannot see each other's files.
struct Fixture {
    std::string dir = make_temp_dir();
    std::vector<std::string> args = default_args;
    // UnknownGeneratorType changes the first entry by index, so GSL_RNG_TYPE has to stay in front.
    std::vector<std::pair<std::string, std::string>> env = {{"GSL_RNG_TYPE", ""},
                                                            {"GSL_RNG_SEED", ""}};
    Fixture()
    {
        put("ped.txt", three_trios);
        put("pass.txt", "1\n1\n1\n1\n1\n");
        put("reg.txt", "g1 1 3\ng2 4 5\n");
        put("w.txt", "1\n1\n1\n1\n1\n");
    }
    ~Fixture() { std::filesystem::remove_all(dir); }
    void put(const std::string& name, const std::string& content) const
    {
        write_file(dir + "/" + name, content);
    }
    // Replaces the first occurrence of `from` in an input file.
    void edit(const std::string& name, const std::string& from, const std::string& to) const
    {
        std::string s = read_file(dir + "/" + name);
        const size_t at = s.find(from);
        // Without this stop, a changed pedigree text would leave the file as it was, and the case
        // would run on input that lacks its error.
        if (at == std::string::npos)
            throw std::runtime_error("fixture text not found: " + from);
        put(name, s.replace(at, from.size(), to));
    }
    // The input file of that name has to go first, since create_directory does not replace a file.
    // A name that does not exist is no error for remove.
    void make_dir(const std::string& name) const
    {
        std::filesystem::remove(dir + "/" + name);
        std::filesystem::create_directory(dir + "/" + name);
    }
    // /dev/full can be opened like any file, but every write to it fails with "No space left on
    // device". This reaches the errors that show up after the output has been created. The name
    // must not be taken yet.
    void link_to_full_device(const std::string& name) const
    {
        std::filesystem::create_symlink("/dev/full", dir + "/" + name);
    }
    // Holds every entry that is not a directory, subfolders included, so an empty folder left
    // behind would not show. std::filesystem::relative resolves symbolic links, so a link to
    // /dev/full is listed by its target; it looks the same before and after a run as long as the
    // link stays.
    std::set<std::string> listing() const
    {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
            if (!e.is_directory())
                names.insert(std::filesystem::relative(e.path(), dir).string());
        return names;
    }
};

// One row of the table: how to spoil a valid Fixture and what the program must then say. The rows
// are filled in by position, so a new field belongs at the end, with a default, or every row has
// to change.
struct BadCase {
    const char* name;
    std::function<void(Fixture&)> setup;
    std::string file;     // file named in the message; empty when none
    long line;            // line named; 0 when the message names none, -1 to not check
    std::string phrase;   // what was wrong
    bool usage = false;   // the usage text follows the message
    // Paths relative to the fixture folder, in the form listing() gives them.
    std::set<std::string> outputs = {};   // outputs that may remain
    // When set, the row is skipped and this text is given as the reason.
    const char* known_bug = nullptr;
};

// GoogleTest finds this by the namespace of its argument, so it has to stay in the same one as
// BadCase. Failures then show the name of the case and not the bytes of the struct.
void PrintTo(const BadCase& c, std::ostream* os)
{
    *os << c.name;
}


// Several rows build their file name from result_name or report_name while the table itself is
// being initialised, so those strings have to be defined above it in this file.
const BadCase bad_cases[] = {
    // Command line.
    {"NoArguments", [](Fixture& f) { f.args.clear(); }, "", 0,
     "expected 11 arguments, got 0: "
         "PEDIGREE PASS REGIONS WEIGHTS RESULT_PREFIX MENDEL_PREFIX N_PERM MAF_CUTOFF MENDEL_CUTOFF RO MIN_VARIANTS (see --help)"},
    {"TenArguments", [](Fixture& f) { f.args.pop_back(); }, "", 0,
     "expected 11 arguments, got 10: "
         "PEDIGREE PASS REGIONS WEIGHTS RESULT_PREFIX MENDEL_PREFIX N_PERM MAF_CUTOFF MENDEL_CUTOFF RO MIN_VARIANTS (see --help)"},
    {"TenArgumentsAfterDoubleDash",
     [](Fixture& f) {
         f.args.pop_back();
         // The double dash ends the options and is not an argument itself, so the message must
         // count 10, not 11.
         f.args.insert(f.args.begin(), "--");
     },
     "", 0, "expected 11 arguments, got 10: "
         "PEDIGREE PASS REGIONS WEIGHTS RESULT_PREFIX MENDEL_PREFIX N_PERM MAF_CUTOFF MENDEL_CUTOFF RO MIN_VARIANTS (see --help)"},
    {"UnknownOption", [](Fixture& f) { f.args.insert(f.args.begin(), "--bogus"); }, "", 0,
     "unknown option '--bogus' (see --help)", false, {}},
    {"NegativeResampleCount", [](Fixture& f) { f.args[6] = "-1"; }, "", 0,
     "argument 7 (N_PERM): -1 resamples is negative"},
    {"StatisticTypeTwo", [](Fixture& f) { f.args[9] = "2"; }, "", 0,
     "argument 10 (RO): 2 is not a statistic type"},
    {"StatisticTypeMinusOne", [](Fixture& f) { f.args[9] = "-1"; }, "", 0,
     "argument 10 (RO): -1 is not a statistic type"},
    {"ResampleCountOverflows", [](Fixture& f) { f.args[6] = "2147483648"; }, "", 0,
     "argument 7 (N_PERM): '2147483648' does not fit a 32-bit integer", false, {}},
    {"StatisticTypeWouldWrapToZero", [](Fixture& f) { f.args[9] = "4294967296"; }, "", 0,
     "argument 10 (RO): '4294967296' does not fit a 32-bit integer", false, {}},
    {"MinimumOverflows", [](Fixture& f) { f.args[10] = "-2147483649"; }, "", 0,
     "argument 11 (MIN_VARIANTS): '-2147483649' does not fit a 32-bit integer", false, {}},
    {"UnknownGeneratorType", [](Fixture& f) { f.env[0].second = "no_such_rng"; }, "", 0,
     "GSL_RNG_TYPE: 'no_such_rng' is not a generator type of the GSL"},

    // Inputs that cannot be opened or read.
    {"MissingPedigree", [](Fixture& f) { f.args[0] = "nope.txt"; }, "nope.txt", 0,
     "cannot open for reading: No such file or directory"},
    {"MissingPassFile", [](Fixture& f) { f.args[1] = "nope.txt"; }, "nope.txt", 0,
     "cannot open for reading: No such file or directory"},
    {"MissingRegionFile", [](Fixture& f) { f.args[2] = "nope.txt"; }, "nope.txt", 0,
     "cannot open for reading: No such file or directory"},
    {"MissingWeightFile", [](Fixture& f) { f.args[3] = "nope.txt"; }, "nope.txt", 0,
     "cannot open for reading: No such file or directory"},
    {"PedigreeIsADirectory", [](Fixture& f) { f.make_dir("ped.txt"); }, "ped.txt", 0,
     "cannot open for reading: a directory, not a regular file"},
    {"PassFileIsADirectory", [](Fixture& f) { f.make_dir("pass.txt"); }, "pass.txt", 0,
     "cannot open for reading: a directory, not a regular file"},
    {"RegionFileIsADirectory", [](Fixture& f) { f.make_dir("reg.txt"); }, "reg.txt", 0,
     "cannot open for reading: a directory, not a regular file"},
    {"WeightFileIsADirectory", [](Fixture& f) { f.make_dir("w.txt"); }, "w.txt", 0,
     "cannot open for reading: a directory, not a regular file"},
    {"PassFileIsADirectoryWithoutVariants",
     [](Fixture& f) {
         // The records end after the phenotype, so there are no variants, and the empty region and
         // weight files agree with that. No value has to be read from pass.txt, yet a directory in
         // its place must still be refused.
         f.put("ped.txt", "f k a b 1 2.5\nf a 0 0 1 -9\nf b 0 0 2 -9\n");
         f.put("reg.txt", "");
         f.put("w.txt", "");
         f.make_dir("pass.txt");
     },
     "pass.txt", 0, "cannot open for reading: a directory, not a regular file", false, {}},

    // Outputs that cannot be created or written.
    {"ResultFolderMissing", [](Fixture& f) { f.args[4] = "nodir/res_"; },
     "nodir/" + result_name, 0, "cannot create for writing: No such file or directory"},
    {"ResultUnderAFile", [](Fixture& f) { f.args[4] = "/dev/full/res_"; },
     "/dev/full/" + result_name, 0, "cannot create for writing: Not a directory"},
    {"ReportFolderMissing", [](Fixture& f) { f.args[5] = "nodir/men_"; },
     "nodir/" + report_name, 0, "cannot create for writing: No such file or directory"},
    {"ReportOnAFullDevice", [](Fixture& f) { f.link_to_full_device(report_name); }, report_name,
     0, "write failed: No space left on device"},
    {"ResultOnAFullDevice",
     [](Fixture& f) {
         // One region that is tested, so a result line is written.
         f.put("ped.txt", "f k a b 1 2.5 1\nf a 0 0 1 -9 1\nf b 0 0 2 -9 0\n"
                          "g k a b 1 0.5 0\ng a 0 0 1 -9 1\ng b 0 0 2 -9 0\n");
         f.put("pass.txt", "1\n");
         f.put("reg.txt", "g1 1 1\n");
         f.put("w.txt", "1\n");
         f.args[6] = "2";
         // The parents carry the variant on 2 of their 8 alleles, a frequency of 0.25: above the
         // usual cutoff of 0.01 but below 0.5.
         f.args[7] = "0.5";
         // Replaces the usual minimum of 100, under which a region with one variant would not be
         // tested.
         f.args[10] = "0";
         // Under the changed cutoff the result file has another name than result_name, and the
         // link has to bear that name to be hit.
         f.link_to_full_device("res_0.500000_0.050000_0.txt");
     },
     "res_0.500000_0.050000_0.txt", 0, "write failed: No space left on device"},

    // Files with fewer values than the counts require.
    {"PassFileShort", [](Fixture& f) { f.put("pass.txt", "1\n1"); }, "pass.txt", 2,
     "the file ends after 2 of 5 values"},
    {"WeightFileShort", [](Fixture& f) { f.put("w.txt", "1\n1\n1\n1\n "); }, "w.txt", 5,
     "the file ends after 4 of 5 values"},
    {"WeightFileEndsWithAnEmptyLine",
     [](Fixture& f) {
         // Six lines make six variants; the other files hold six.
         std::string ped;
         // Each line end becomes " 1" and a line end, which gives all nine records a sixth
         // genotype code.
         for (char c : three_trios)
             ped += c == '\n' ? std::string(" 1\n") : std::string(1, c);
         f.put("ped.txt", ped);
         f.put("pass.txt", "1\n1\n1\n1\n1\n1\n");
         // Five values on six lines. The empty last line counts towards the number of variants but
         // supplies no value, so the reader runs out after 5 of 6. The line number is left open
         // with -1; only the word "line" is required.
         f.put("w.txt", "1\n1\n1\n1\n1\n\n");
     },
     "w.txt", -1, "the file ends after 5 of 6 values"},
    {"RegionFileShort", [](Fixture& f) { f.put("reg.txt", "g1 1 3\ng2 4"); }, "reg.txt", 2,
     "the file ends in region 2 of 2, before its last variant"},
    {"RegionFileEndsWithAnEmptyLine", [](Fixture& f) { f.put("reg.txt", "g1 1 3\n\n"); },
     "reg.txt", -1, "the file ends after 1 of 2 regions"},
    {"PedigreeShortAtTheEnd",
     [](Fixture& f) { f.edit("ped.txt", "-9 2 1 1 9 1\n", "-9 2 1 1 9"); }, "ped.txt", 9,
     "the file ends in trio 3, second parent record, after 4 of 5 genotype codes"},
    {"PedigreeRecordShortInTheMiddle",
     [](Fixture& f) { f.edit("ped.txt", "-9 0 2 2 9 0\n", "-9 0 2 2 9\n"); }, "ped.txt", 5,
     "trio 2, first parent record: the line holds 4 of 5 genotype codes"},

    // Not a number where a number is needed.
    {"GenotypeNotANumber", [](Fixture& f) { f.edit("ped.txt", "-9 0 2 2 9 0", "-9 0 x 2 9 0"); },
     "ped.txt", 5, "trio 2, first parent record, column 8: 'x' is not an integer genotype code"},
    {"GenotypeWithADecimalPoint",
     [](Fixture& f) { f.edit("ped.txt", "0.125 0 2 1 1 0", "0.125 0 2 1 1.0 0"); }, "ped.txt", 7,
     "trio 3, offspring record, column 10: '1.0' is not an integer genotype code"},
    {"GenotypeOverflows",
     [](Fixture& f) { f.edit("ped.txt", "-9 2 1 1 9 1", "-9 2 1 1 9 4294967297"); }, "ped.txt", 9,
     "trio 3, second parent record, column 11: '4294967297' is not an integer genotype code"},
    {"PhenotypeNotANumber", [](Fixture& f) { f.edit("ped.txt", "2 -1 ", "2 NA "); }, "ped.txt", 4,
     "trio 2, offspring record, column 6: 'NA' is not a decimal phenotype"},
    {"PhenotypeHexadecimal", [](Fixture& f) { f.edit("ped.txt", "2.5", "0x1p3"); }, "ped.txt", 1,
     "trio 1, offspring record, column 6: '0x1p3' is not a decimal phenotype"},
    {"PassValueNotANumber", [](Fixture& f) { f.put("pass.txt", "1\n1\nabc\n1\n1\n"); }, "pass.txt",
     3, "value 3: 'abc' is not a decimal number"},
    {"WeightWithADecimalComma", [](Fixture& f) { f.put("w.txt", "1\n1,5\n1\n1\n1\n"); }, "w.txt",
     2, "value 2: '1,5' is not a decimal number"},
    {"RegionBoundNotANumber", [](Fixture& f) { f.put("reg.txt", "g1 1 3\ng2 four 5\n"); },
     "reg.txt", 2, "region 2: 'four' is not an integer first variant number"},

    // Region names and bounds.
    {"RegionNameTooLong", [](Fixture& f) { f.put("reg.txt", std::string(100, 'n') + " 1 3\ng2 4 5\n"); },
     "reg.txt", 1, "region 1: the name is 100 characters long, more than 99"},
    {"RegionFirstBoundZero", [](Fixture& f) { f.put("reg.txt", "g1 1 3\ng2 0 5\n"); }, "reg.txt",
     2, "region 2: first variant 0 is outside 1 to 5, the number of variants"},
    {"RegionLastBoundBeyondTheVariants", [](Fixture& f) { f.put("reg.txt", "g1 1 6\ng2 4 5\n"); },
     "reg.txt", 1, "region 1: last variant 6 is outside 1 to 5, the number of variants"},
    {"RegionBoundNegative", [](Fixture& f) { f.put("reg.txt", "g1 1 3\ng2 4 -5\n"); }, "reg.txt",
     2, "region 2: last variant -5 is outside 1 to 5, the number of variants"},

    // Codes outside 0 to 2 that the Mendelian check leaves in a complete trio.
    {"NegativeParentCode",
     [](Fixture& f) { f.edit("ped.txt", "-9 2 1 1 9 1", "-9 2 1 -9 9 1"); }, "ped.txt", 9,
     "trio 3, variant 3: codes 1 (offspring), 1 and -9 (parents) are outside 0 to 2 in a "
     "complete trio; missing genotypes are written as 9"},
    {"ParentCodesSummingToEight",
     [](Fixture& f) {
         f.edit("ped.txt", "dad3 0 0 1 -9 0 0 1 1 1", "dad3 0 0 1 -9 0 0 1 1 4");
         f.edit("ped.txt", "mom3 0 0 2 -9 2 1 1 9 1", "mom3 0 0 2 -9 2 1 1 9 4");
     },
     "ped.txt", 8,
     "trio 3, variant 5: codes 0 (offspring), 4 and 4 (parents) are outside 0 to 2 in a "
     "complete trio; missing genotypes are written as 9"},
    {"OffspringCodeThree", [](Fixture& f) { f.edit("ped.txt", "2 -1 1 1 0 0 1", "2 -1 1 1 0 0 3"); },
     "ped.txt", 4,
     "trio 2, variant 5: codes 3 (offspring), 0 and 1 (parents) are outside 0 to 2 in a "
     "complete trio; missing genotypes are written as 9"},
};

// Carries only the table row. The Fixture is made inside the test body, so skipped rows create no
// folder.
class BadInput : public testing::TestWithParam<BadCase> {};

// Runs the program once on the spoiled fixture, then compares the status, the beginning of the
// message, the phrase after it, the length of stderr and the files in the folder with the row.
TEST_P(BadInput, RefusedWithOneLineAndNoOutput)
{
    const BadCase& c = GetParam();
    if (c.known_bug)
        GTEST_SKIP() << c.known_bug;
    Fixture f;
    c.setup(f);
    // Taken after the setup, because the setup itself may turn inputs into directories or add
    // links.
    const std::set<std::string> before = f.listing();
    // The program runs inside the fixture folder with relative names, so its messages contain
    // ped.txt and not a path that changes from run to run.
    const ProgramResult r = run_program(ORVANE_BIN, f.args, f.dir, f.env);

    EXPECT_EQ(r.status, 2) << r.err;
    const size_t eol = r.err.find('\n');
    // An assertion that ends the test, since the lines below cut the text at eol.
    ASSERT_NE(eol, std::string::npos) << "no complete line on stderr: " << r.err;
    const std::string first = r.err.substr(0, eol);
    std::string head = "orvane: error: ";
    if (!c.file.empty()) {
        head += c.file;
        if (c.line > 0)
            head += " line " + std::to_string(c.line) + ": ";
        else if (c.line == 0)
            head += ": ";
    }
    EXPECT_EQ(first.compare(0, head.size(), head), 0) << "expected to begin with: " << head
                                                        << "\n got: " << first;
    if (c.line < 0) {
        // For -1 the head stops at the file name, so this checks that some line number is
        // announced after it.
        EXPECT_EQ(first.compare(head.size(), 6, " line "), 0) << first;
    }
    // The search starts behind the head, so a phrase cannot be satisfied by the file name or line
    // number.
    EXPECT_NE(first.find(c.phrase, head.size()), std::string::npos)
        << "expected: " << c.phrase << "\n got: " << first;
    if (c.usage)
        EXPECT_EQ(r.err.substr(eol + 1), usage_text());
    else
        EXPECT_EQ(eol + 1, r.err.size()) << "more than one line on stderr:\n" << r.err;

    std::set<std::string> allowed = before;
    allowed.insert(c.outputs.begin(), c.outputs.end());
    // The sets have to be equal, so the check fails for a new file and also for an input that the
    // program removed.
    EXPECT_EQ(f.listing(), allowed);
}

// GoogleTest requires these names to be unique and made of letters, digits and underscores, which
// is a rule for the name of each new row.
INSTANTIATE_TEST_SUITE_P(Table, BadInput, testing::ValuesIn(bad_cases),
                         [](const testing::TestParamInfo<BadCase>& row) {
                             return std::string(row.param.name);
                         });

} // namespace

namespace {

// Runs the program with its standard output on a full device.
ProgramResult run_into_full_stdout(const Fixture& f, const std::vector<std::string>& args)
{
    // The shell sets $0 to the program and "$@" to the arguments that follow, so each argument
    // arrives unchanged, spaces included. With exec the program takes the place of the shell, and
    // the status and stderr seen by the test are its own.
    std::vector<std::string> sh = {"-c", "exec \"$0\" \"$@\" >/dev/full", ORVANE_BIN};
    sh.insert(sh.end(), args.begin(), args.end());
    return run_program("/bin/sh", sh, f.dir, f.env);
}

} // namespace

// The inputs and arguments are the valid ones, so the full device is the only reason to fail. The
// unchanged listing shows that neither a result nor a report file is left.
TEST(FullStandardOutput, BannerThatCannotBeWrittenStopsTheRun)
{
    Fixture f;
    const std::set<std::string> before = f.listing();
    const ProgramResult r = run_into_full_stdout(f, f.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "orvane: error: standard output: write failed: No space left on device\n");
    EXPECT_EQ(f.listing(), before);
}

// These options need no input and would otherwise succeed, so status 2 can come only from noticing
// that the text was not written. The whole of stderr is compared, which rules out any further
// message.
TEST(FullStandardOutput, HelpAndVersionThatCannotBeWrittenSaySo)
{
    Fixture f;
    for (const char* opt : {"--help", "--version"}) {
        const ProgramResult r = run_into_full_stdout(f, {opt});
        EXPECT_EQ(r.status, 2) << opt;
        EXPECT_EQ(r.err, "orvane: error: standard output: write failed: No space left on device\n")
            << opt;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << opt;
    }
}
