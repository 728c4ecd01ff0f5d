// Files and settings that other tools (or accidents) produce: every one must
// end in a complete run, or in exactly one line "orvane: error: FILE line N:
// ..." on stderr and exit status 2 -- never a signal, a hang or a status 0
// after a failure, and never a truncated output file for a refused input.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/program_run.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the sanitizer by a macro, Clang through __has_feature. MemoryLimits skips itself
// when this name is defined.
#define ORVANE_TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature test has a nested #if of its own, because a preprocessor without __has_feature would
// fail to parse it in the same condition.
#define ORVANE_TEST_UNDER_ASAN 1
#endif
#endif

namespace {

// Both names follow from the prefixes and the settings 0.5, 0.5 and 0 in RunSetup::args.
// check_outcome also uses them to prove that nothing was written, and such a check would pass
// emptily if the names no longer matched the arguments.
const char* const result_name = "res_0.500000_0.500000_0.txt";
const char* const report_name = "men_0.500000_0.500000_0.txt";

// Two trios at three variants; trio 2 is missing at variant 3 and
// inconsistent at variant 2.
const char* const good_pedigree = "f1 o1 p1 p2 1 2.5 0 1 2\n"
                                  "f1 p1 0 0 1 1 0 1 1\n"
                                  "f1 p2 0 0 2 1 0 0 1\n"
                                  "f2 o2 p3 p4 1 1 1 0 9\n"
                                  "f2 p3 0 0 1 1 1 0 1\n"
                                  "f2 p4 0 0 2 1 0 2 0\n";

// One trio at one variant, for weight files of a single line.
const char* const one_variant_pedigree = "a b c d e 1 0\n"
                                         "f g h i j 0 0\n"
                                         "f g h i j 0 0\n";

// A run's files and arguments, set up in a fresh directory.
struct RunSetup {
    // Set by the caller before setup runs, since setups create files, links and folders below it.
    // The struct does not remove the directory; whoever made it must.
    std::string dir;
    // Name to content, written to disk after setup has edited the map. A setup that creates a file
    // itself erases the entry here, or the default content would overwrite it.
    std::map<std::string, std::string> files = {
        {"ped.txt", good_pedigree},
        {"pass.txt", "1\n1\n1\n"},
        {"regions.txt", "G1 1 3\nG2 2 2\n"},
        {"weights.txt", "1\n0.5\n1\n"},
    };
    // Indices 0 to 3 are the inputs, 4 and 5 the output prefixes, 6 the resample count, 7 and 8
    // the two decimal settings, 9 the statistic type. The last entry, 1, is the least number of
    // selected variants, so even G2 with its single variant can be tested.
    std::vector<std::string> args = {"ped.txt", "pass.txt", "regions.txt", "weights.txt",
                                     "res_",    "men_",     "10",          "0.5",
                                     "0.5",     "0",        "1"};
    // Run through "sh -c WRAPPER BIN ARGS..." when set: "$0" is the program.
    std::string shell;
    std::vector<std::pair<std::string, std::string>> env = {{"GSL_RNG_TYPE", ""},
                                                            {"GSL_RNG_SEED", ""}};
    std::string path(const std::string& name) const { return dir + "/" + name; }
};

// What a row expects.
struct Expect {
    int status = 2;
    std::string file;      // the file the message names; empty: no file part
    long line = -1;        // > 0: that line; -1: no line; 0: some line
    std::string text;      // a part of the message, when not empty
    // When true, the check for missing outputs is left out; it does not demand that they exist.
    bool outputs = false;  // whether output files may exist afterwards
};

// The setup gets a RunSetup whose directory already exists but whose files are not yet on disk, so
// it can both edit the entries and place special files.
struct Case {
    std::string name;
    std::function<void(RunSetup&)> setup;
    Expect expect;
};

// Writes head, then total bytes of unit repeated, then tail, without holding the whole file in
// memory. total counts bytes, not repeats, so the last unit may be cut: "0 " with 3 bytes gives "0
// 0". A failed ASSERT leaves only this function, and the caller goes on.
void write_pattern(const std::string& path, const std::string& head, const std::string& unit,
                   size_t total, const std::string& tail)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::string block;
    // Filling with whole units keeps the pattern unbroken where one block follows another. unit
    // must not be empty, or the block never grows and the loop does not end.
    while (block.size() < (size_t{1} << 20))
        block += unit;
    std::fwrite(head.data(), 1, head.size(), f);
    size_t left = total;
    while (left > 0) {
        const size_t k = left < block.size() ? left : block.size();
        ASSERT_EQ(std::fwrite(block.data(), 1, k, f), k);
        left -= k;
    }
    std::fwrite(tail.data(), 1, tail.size(), f);
    ASSERT_EQ(std::fclose(f), 0);
}

ProgramResult execute(const RunSetup& run)
{
    if (run.shell.empty())
        return run_program(ORVANE_BIN, run.args, run.dir, run.env);
    // With sh -c the first word after the command string becomes $0 and the rest become $@.
    // Passing the program there lets a wrapper set limits or redirections and then exec it with
    // the arguments unchanged, whatever characters they hold.
    std::vector<std::string> args = {"-c", run.shell, ORVANE_BIN};
    args.insert(args.end(), run.args.begin(), run.args.end());
    return run_program("/bin/sh", args, run.dir, run.env);
}

size_t count_lf(const std::string& s)
{
    size_t c = 0;
    for (char ch : s)
        c += ch == '\n';
    return c;
}

void check_outcome(const ProgramResult& r, const RunSetup& run, const Expect& e)
{
    EXPECT_EQ(r.status, e.status) << r.err;
    if (e.status == 0) {
        EXPECT_EQ(without_run_notes(r.err), "");
        EXPECT_TRUE(file_exists(run.path(result_name)));
        EXPECT_TRUE(file_exists(run.path(report_name)));
        return;
    }
    const std::string lead = "orvane: error: ";
    // One line feed, standing at the end, means one line. The count comes first because back()
    // needs a string that is not empty, and ASSERT stops here if there is none.
    ASSERT_EQ(count_lf(r.err), 1u) << "not one line: " << r.err;
    ASSERT_EQ(r.err.back(), '\n');
    ASSERT_EQ(r.err.compare(0, lead.size(), lead), 0) << r.err;
    const std::string msg = r.err.substr(lead.size());
    if (!e.file.empty()) {
        std::string where = e.file;
        if (e.line > 0)
            where += " line " + std::to_string(e.line) + ": ";
        else if (e.line == 0)
            where += " line ";
        else
            where += ": ";
        EXPECT_EQ(msg.compare(0, where.size(), where), 0)
            << "expected the message to start with '" << where << "': " << msg;
    }
    if (!e.text.empty()) {
        EXPECT_NE(msg.find(e.text), std::string::npos) << "expected '" << e.text << "' in " << msg;
    }
    if (!e.outputs) {
        EXPECT_FALSE(file_exists(run.path(result_name))) << "result file written";
        EXPECT_FALSE(file_exists(run.path(report_name))) << "report written";
    }
}

void run_table(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunSetup run;
        run.dir = make_temp_dir();
        // The order matters: the directory exists before setup, and the files are written after
        // it, so edits to the map reach the disk. An ASSERT that fails inside a setup returns from
        // that lambda only; the row still runs.
        c.setup(run);
        for (const auto& [name, content] : run.files)
            write_file(run.path(name), content);
        const ProgramResult r = execute(run);
        check_outcome(r, run, c.expect);
        // Owner rights are added back in case a row took them from the directory, as removal would
        // then fail. The error_code forms report through ec instead of throwing, so a cleanup
        // problem does not end the table.
        std::error_code ec;
        std::filesystem::permissions(run.dir, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(run.dir, ec);
    }
}

Expect error_at(const std::string& file, long line, const std::string& text = "")
{
    Expect e;
    e.file = file;
    e.line = line;
    e.text = text;
    return e;
}

Expect success()
{
    Expect e;
    e.status = 0;
    e.outputs = true;
    return e;
}

// text with the len characters at pos replaced by with.
std::string edited(const std::string& text, size_t pos, size_t len, const std::string& with)
{
    return text.substr(0, pos) + with + text.substr(pos + len);
}

std::string with_byte(std::string s, size_t pos, char c)
{
    s[pos] = c;
    return s;
}

} // namespace

TEST(HostileInput, BinaryBytesAndMalformedNumbers)
{
    // Built by count and character, because a string made from the literal "\0" would stop at the
    // NUL and be empty.
    const std::string nul(1, '\0');
    std::string garbage;
    // The same 4096 bytes every time. The factor 73 is odd, so each stretch of 256 steps gives
    // every byte value once, and the text holds 16 line feeds and 16 NUL bytes.
    for (int i = 0; i < 4096; ++i)
        garbage += static_cast<char>((i * 73 + 11) & 0xff);
    run_table({
        {"NUL byte as a genotype code",
         [&](RunSetup& r) { r.files["ped.txt"] = with_byte(good_pedigree, 38, '\0'); },
         error_at("ped.txt", 2, "not an integer genotype code")},
        {"NUL byte inside a pass value",
         [&](RunSetup& r) { r.files["pass.txt"] = "1\n1" + nul + "\n1\n"; },
         error_at("pass.txt", 2, "not a decimal number")},
        {"NUL byte in a region name",
         [&](RunSetup& r) { r.files["regions.txt"] = "G1 1 3\nG" + nul + "2 2 2\n"; },
         error_at("regions.txt", 2, "NUL")},
        {"binary garbage as the pedigree",
         [&](RunSetup& r) { r.files["ped.txt"] = garbage; }, error_at("ped.txt", 0)},
        {"binary garbage as the weight file",
         [&](RunSetup& r) {
             // The garbage has its own line count, so the number of variants is no longer 3. An
             // empty pedigree has no codes to miscount, 1000 pass values are more than its 16 line
             // feeds call for, and the region stays at variant 1; only the weights can be at
             // fault.
             r.files["ped.txt"] = "";
             std::string pass;
             for (int i = 0; i < 1000; ++i)
                 pass += "1\n";
             r.files["pass.txt"] = pass;
             r.files["weights.txt"] = garbage;
             r.files["regions.txt"] = "G1 1 1\n";
         },
         error_at("weights.txt", 0)},
        {"binary garbage as the region file",
         [&](RunSetup& r) { r.files["regions.txt"] = garbage; }, error_at("regions.txt", 0)},
        {"genotype code beyond 32 bits",
         [](RunSetup& r) {
             r.files["ped.txt"] = edited(good_pedigree, 20, 1, "2147483648");
         },
         error_at("ped.txt", 1, "2147483648")},
        {"genotype code of twenty digits",
         [](RunSetup& r) {
             r.files["ped.txt"] =
                 edited(good_pedigree, 20, 1, "99999999999999999999");
         },
         error_at("ped.txt", 1)},
        {"genotype code 2^32 + 1, which would wrap to 1",
         [](RunSetup& r) {
             // The replaced character is a 1 and this number wraps to 1, so a reader that cut it
             // to 32 bits would give a normal run and the row would fail.
             r.files["ped.txt"] = edited(good_pedigree, 20, 1, "4294967297");
         },
         error_at("ped.txt", 1)},
        {"region bound 2^32 + 1, which would wrap to 1",
         [](RunSetup& r) { r.files["regions.txt"] = "G1 1 3\nG2 4294967297 2\n"; },
         error_at("regions.txt", 2)},
        {"region bound below -2^31",
         [](RunSetup& r) { r.files["regions.txt"] = "G1 -2147483649 3\n"; },
         error_at("regions.txt", 1)},
        {"region bound 2^31 - 1, outside the variants",
         [](RunSetup& r) { r.files["regions.txt"] = "G1 1 2147483647\n"; },
         error_at("regions.txt", 1, "outside 1 to 3")},
        {"n_perm beyond 32 bits",
         [](RunSetup& r) { r.args[6] = "2147483648"; }, error_at("", -1, "argument 7")},
        {"n_perm 2^32 + 10, which would wrap to 10",
         [](RunSetup& r) { r.args[6] = "4294967306"; }, error_at("", -1, "argument 7")},
        {"statistic type beyond 32 bits",
         [](RunSetup& r) { r.args[9] = "4294967296"; }, error_at("", -1, "argument 10")},
        {"hexadecimal pass value", [](RunSetup& r) { r.files["pass.txt"] = "0x1p0\n1\n1\n"; },
         error_at("pass.txt", 1, "0x1p0")},
        {"hexadecimal weight", [](RunSetup& r) { r.files["weights.txt"] = "1\n0X10\n1\n"; },
         error_at("weights.txt", 2)},
        {"hexadecimal phenotype",
         [](RunSetup& r) { r.files["ped.txt"] = edited(good_pedigree, 14, 3, "0x1p1"); },
         error_at("ped.txt", 1, "phenotype")},
        {"hexadecimal region bound", [](RunSetup& r) { r.files["regions.txt"] = "G1 0x1 3\n"; },
         error_at("regions.txt", 1)},
        {"a lone minus as a pass value", [](RunSetup& r) { r.files["pass.txt"] = "1\n-\n1\n"; },
         error_at("pass.txt", 2)},
        {"a lone plus as a weight", [](RunSetup& r) { r.files["weights.txt"] = "+\n1\n1\n"; },
         error_at("weights.txt", 1)},
        {"two signs before a weight", [](RunSetup& r) { r.files["weights.txt"] = "1\n1\n+-1\n"; },
         error_at("weights.txt", 3)},
        {"a lone minus as a genotype code",
         [](RunSetup& r) { r.files["ped.txt"] = edited(good_pedigree, 20, 1, "-"); },
         error_at("ped.txt", 1)},
        {"two signs before a genotype code",
         [](RunSetup& r) { r.files["ped.txt"] = edited(good_pedigree, 20, 1, "+-1"); },
         error_at("ped.txt", 1)},
        {"a lone plus as a region bound", [](RunSetup& r) { r.files["regions.txt"] = "G1 + 3\n"; },
         error_at("regions.txt", 1)},
        {"code 3 in a complete trio",
         [](RunSetup& r) { r.files["ped.txt"] = edited(good_pedigree, 20, 1, "3"); },
         error_at("ped.txt", 1, "outside 0 to 2")},
    });
}

TEST(HostileInput, LineEnds)
{
    // CR LF files count and read as LF files do; the results are the same.
    RunSetup base;
    base.dir = make_temp_dir();
    for (const auto& [name, content] : base.files)
        write_file(base.path(name), content);
    const ProgramResult lf = execute(base);
    ASSERT_EQ(lf.status, 0) << lf.err;
    // Read before the directory goes; the CR LF run below has to match it and the same standard
    // output.
    const std::string lf_result = read_file(base.path(result_name));
    std::filesystem::remove_all(base.dir);

    auto crlf = [](std::string s) {
        std::string out;
        for (char c : s)
            out += c == '\n' ? std::string("\r\n") : std::string(1, c);
        return out;
    };
    auto cr = [](std::string s) {
        for (char& c : s)
            c = c == '\n' ? '\r' : c;
        return s;
    };
    {
        RunSetup run;
        run.dir = make_temp_dir();
        for (auto& [name, content] : run.files)
            write_file(run.path(name), crlf(content));
        const ProgramResult r = execute(run);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, lf.out);
        EXPECT_EQ(read_file(run.path(result_name)), lf_result);
        std::filesystem::remove_all(run.dir);
    }

    // A CR alone would make the whole file one line: such a file is refused
    // where its first line ends, whichever it is.
    const std::string lone_cr = "a carriage return without a line feed ends a line here";
    run_table({
        {"CR-only weight file",
         [&](RunSetup& r) { r.files["weights.txt"] = cr(r.files["weights.txt"]); },
         error_at("weights.txt", 1, lone_cr)},
        {"CR-only pedigree",
         [&](RunSetup& r) { r.files["ped.txt"] = cr(good_pedigree); },
         error_at("ped.txt", 1, lone_cr)},
        {"CR-only region file",
         [&](RunSetup& r) { r.files["regions.txt"] = cr(r.files["regions.txt"]); },
         error_at("regions.txt", 1, lone_cr)},
        {"CR-only pass file",
         [&](RunSetup& r) { r.files["pass.txt"] = cr(r.files["pass.txt"]); },
         error_at("pass.txt", 1, lone_cr)},
        {"a lone CR after CR LF lines",
         [&](RunSetup& r) { r.files["pass.txt"] = "1\r\n1\r1\n"; },
         error_at("pass.txt", 2, lone_cr)},
    });
}

TEST(HostileInput, FilesThatEndEarly)
{
    // A store cut below its 8-byte magic is no empty text pedigree.
    const std::string magic("\x89ORV\r\n\x1a\n", 8);
    // Lengths from one byte to one short of the whole magic. The expected message has no line, as
    // such a file is not taken for text.
    for (size_t len : {size_t{1}, size_t{4}, size_t{7}})
        run_table({{"store cut to " + std::to_string(len) + " bytes",
                    [&](RunSetup& r) { r.files["ped.txt"] = magic.substr(0, len); },
                    error_at("ped.txt", -1, "a study store cut short: " + std::to_string(len) +
                                                " bytes, fewer than its 8-byte magic")}});
    run_table({
        {"pedigree ends in the middle of the last record",
         [](RunSetup& r) {
             std::string p = good_pedigree;
             r.files["ped.txt"] = p.substr(0, p.size() - 2) + "\n";
         },
         error_at("ped.txt", 6, "after 2 of 3 genotype codes")},
        {"pedigree ends in the skipped columns of the last record, without a line end",
         [](RunSetup& r) {
             std::string p = good_pedigree;
             // The last line has 20 characters with its line feed, so taking 15 leaves "f2 p4",
             // two of the leading columns.
             r.files["ped.txt"] = p.substr(0, p.size() - 15);
         },
         error_at("ped.txt", 6, "before column")},
        {"pedigree ends before a phenotype",
         [](RunSetup& r) {
             r.files["ped.txt"] = "a b c d e\n\n\n";
         },
         error_at("ped.txt", 3, "before the phenotype")},
        {"pass file one value short", [](RunSetup& r) { r.files["pass.txt"] = "1\n1\n"; },
         error_at("pass.txt", 2, "after 2 of 3 values")},
        {"empty pass file names no line", [](RunSetup& r) { r.files["pass.txt"] = ""; },
         error_at("pass.txt", -1, "after 0 of 3 values")},
        {"weight file ending in an empty line counts one variant more",
         [](RunSetup& r) {
             // The empty fourth line raises the variant count to 4. The pass file and pedigree are
             // given four values too, so that the missing weight is the one fault.
             r.files["weights.txt"] = "1\n0.5\n1\n\n";
             r.files["pass.txt"] = "1\n1\n1\n1\n";
             r.files["ped.txt"] = "a b c d e 1 0 1 2 0\nf 0 0 0 0 0 1 1 1 0\n"
                                  "f 0 0 0 0 0 1 1 1 0\n";
         },
         error_at("weights.txt", 4, "after 3 of 4 values")},
        {"region file ends inside a region",
         [](RunSetup& r) { r.files["regions.txt"] = "G1 1 3\nG2 2"; },
         error_at("regions.txt", 2, "last variant")},
        {"region file with a blank last line",
         [](RunSetup& r) { r.files["regions.txt"] = "G1 1 3\n\n"; },
         error_at("regions.txt", 2, "after 1 of 2 regions")},
    });
}

TEST(HostileInput, InputsThatAreNotRegularFiles)
{
    const char* const inputs[] = {"ped.txt", "pass.txt", "regions.txt", "weights.txt"};
    std::vector<Case> cases;
    for (int i = 0; i < 4; ++i) {
        // i is the position of the input both in inputs and in the program's arguments. The
        // lambdas copy i and name, because they run in run_table after this loop has ended.
        const std::string name = inputs[i];
        cases.push_back({name + " is a directory", [i, name](RunSetup& r) {
                             r.files.erase(name);
                             r.args[static_cast<size_t>(i)] = "a_dir";
                             ASSERT_EQ(::mkdir(r.path("a_dir").c_str(), 0755), 0);
                         },
                         error_at("a_dir", -1, "a directory, not a regular file")});
        // A FIFO cannot be read twice, and one without a writer must not
        // block the run.
        cases.push_back({name + " is a FIFO without a writer", [i, name](RunSetup& r) {
                             r.files.erase(name);
                             r.args[static_cast<size_t>(i)] = "a_fifo";
                             ASSERT_EQ(::mkfifo(r.path("a_fifo").c_str(), 0644), 0);
                         },
                         error_at("a_fifo", -1, "not a regular file")});
        cases.push_back({name + " is a device", [i](RunSetup& r) { r.args[static_cast<size_t>(i)] = "/dev/null"; },
                         error_at("/dev/null", -1, "not a regular file")});
        cases.push_back({name + " is missing", [i, name](RunSetup& r) {
                             r.files.erase(name);
                             r.args[static_cast<size_t>(i)] = "no_such_file";
                         },
                         error_at("no_such_file", -1, "cannot open")});
        if (::geteuid() != 0) {
            // As root the mode does not stop reading; the row needs a user.
            cases.push_back({name + " is unreadable", [i, name](RunSetup& r) {
                                 // The good content is written first and the mode taken away
                                 // after, so the open must fail for its rights alone; the map
                                 // entry goes last because its content is still needed.
                                 write_file(r.path("locked"), r.files[name]);
                                 ::chmod(r.path("locked").c_str(), 0);
                                 r.files.erase(name);
                                 r.args[static_cast<size_t>(i)] = "locked";
                             },
                             error_at("locked", -1, "Permission denied")});
        }
    }
    run_table(cases);
}

TEST(HostileInput, HugeLinesAndTokens)
{
    const size_t mb = size_t{1} << 20;
    run_table({
        {"pedigree of one 300 MB line without a line end: no trio",
         [&](RunSetup& r) {
             // run_table writes the map after setup, so an entry left here would replace the large
             // file with the small default. The other rows that call write_pattern do the same.
             r.files.erase("ped.txt");
             write_pattern(r.path("ped.txt"), "", "0 ", 300 * mb, "");
         },
         error_at("ped.txt", 1, "the line is part of no trio")},
        {"pedigree whose first line is 300 MB: far more codes than variants",
         [&](RunSetup& r) {
             r.files.erase("ped.txt");
             // Three lines now, hence one trio, and the weight file still sets three variants: the
             // file passes the count of lines and fails on the codes of its first.
             write_pattern(r.path("ped.txt"), "", "0 ", 300 * mb,
                           "\nf 0 0 0 0 0 1 1 1\nf 0 0 0 0 0 1 1 1\n");
         },
         error_at("ped.txt", 1, "the line holds more than 3 genotype codes")},
        {"weight file of one 300 MB token",
         [&](RunSetup& r) {
             r.files.erase("weights.txt");
             write_pattern(r.path("weights.txt"), "", "1", 300 * mb, "");
             // One line in the weight file means one variant, so the pedigree and the region
             // shrink with it; the pass file may be longer.
             r.files["ped.txt"] = one_variant_pedigree;
             r.files["regions.txt"] = "G1 1 1\n";
         },
         error_at("weights.txt", 1, "longer than")},
        {"a 3 MB genotype code",
         [&](RunSetup& r) {
             r.files.erase("ped.txt");
             write_pattern(r.path("ped.txt"), "a b c d e 1 0 1 ", "1", 3 * mb,
                           "\nf 0 0 0 0 0 1 1 1\nf 0 0 0 0 0 1 1 1\n");
         },
         error_at("ped.txt", 1, "longer than")},
        {"a 3 MB skipped column is only skipped",
         [&](RunSetup& r) {
             r.files.erase("ped.txt");
             // The long token is the first identifier column, whose content is not used, so its
             // length must not matter.
             write_pattern(r.path("ped.txt"), "", "x", 3 * mb,
                           " b c d e 1 0 1 2\nf 0 0 0 0 0 1 1 1\nf 0 0 0 0 0 1 1 1\n");
         },
         success()},
        {"a 3 MB region name",
         [&](RunSetup& r) {
             r.files.erase("regions.txt");
             write_pattern(r.path("regions.txt"), "G1 1 3\n", "G", 3 * mb, " 1 2\n");
         },
         error_at("regions.txt", 2)},
        {"a 100 character region name",
         [](RunSetup& r) { r.files["regions.txt"] = std::string(100, 'G') + " 1 3\n"; },
         error_at("regions.txt", 1, "more than 99")},
        {"a pass value of 500 000 leading zeros is the value 1",
         [&](RunSetup& r) {
             r.files.erase("pass.txt");
             // The zeros run straight into the first 1, making one valid value of 500 001
             // characters; the next two lines complete the three values.
             write_pattern(r.path("pass.txt"), "", "0", 500000, "1\n1\n1\n");
         },
         success()},
    });
}

TEST(HostileInput, SpecialValuesAreValues)
{
    // None of these is a syntax error: infinities and NaN parse as numbers, 1e999 becomes infinity
    // and 1e-999 becomes 0, and the run must finish with both outputs.
    run_table({
        {"nan and inf in the pass file",
         [](RunSetup& r) { r.files["pass.txt"] = "nan\ninf\n-inf\n"; }, success()},
        {"nan and inf in the weight file",
         [](RunSetup& r) { r.files["weights.txt"] = "inf\nNaN\n-nan\n"; }, success()},
        {"a phenotype of inf", [](RunSetup& r) {
             r.files["ped.txt"] = edited(good_pedigree, 14, 3, "inf");
         },
         success()},
        {"a value beyond the float range rounds to infinity",
         [](RunSetup& r) { r.files["weights.txt"] = "1e999\n1e-999\n1\n"; }, success()},
    });
}

TEST(HostileInput, MemoryLimits)
{
#ifdef ORVANE_TEST_UNDER_ASAN
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#else
    // Each row runs under a 4 GB address-space limit, so allocation fails the
    // same way on every machine. Old output files must survive a refusal.
    const std::string limited = "ulimit -v 4000000 && exec \"$0\" \"$@\"";
    auto keep_old_outputs = [](RunSetup& r) {
        // Old files under the very names the run will write. They are still intact afterwards only
        // if the run fails before it opens or replaces its outputs.
        r.files[result_name] = "old result\n";
        r.files[report_name] = "old report\n";
    };
    std::vector<Case> cases = {
        {"2 000 000 000 resamples need 8 GB",
         [&](RunSetup& r) {
             r.shell = limited;
             // At 4 bytes each this is 8 000 000 000 bytes, about twice the limit, and the message
             // must name that size.
             r.args[6] = "2000000000";
             keep_old_outputs(r);
         },
         error_at("", -1, "8000000000 bytes")},
        // Only the reference loops hold the genotypes dense; the carrier
        // lists grow as the file is read, so the run meets the file's fault.
        {"a million trios at a million variants need a terabyte dense",
         [&](RunSetup& r) {
             r.shell = limited;
             // Three million blank lines count as a million trios. With as many variants, one byte
             // for each pair makes 10^12 bytes, which is asked for and refused before any record
             // is read.
             r.files["ped.txt"] = std::string(3000000, '\n');
             r.files["weights.txt"] = std::string(1000000, '\n');
             r.args.insert(r.args.begin(), "--plain");
             keep_old_outputs(r);
         },
         error_at("", -1, "1000000000000 bytes")},
        {"a million trios at a million variants as carrier lists",
         [&](RunSetup& r) {
             r.shell = limited;
             r.files["ped.txt"] = std::string(3000000, '\n');
             r.files["weights.txt"] = std::string(1000000, '\n');
             keep_old_outputs(r);
         },
         error_at("ped.txt", 3000000, "the file ends in trio 1")},
        {"300 million variants need more than 4 GB of values",
         [&](RunSetup& r) {
             r.shell = limited;
             r.files["ped.txt"] = "";
             r.files.erase("weights.txt");
             // 300 000 000 lines at 24 bytes a variant make the 7 200 000 000 bytes of the
             // message; the empty pedigree adds nothing to it.
             write_pattern(r.path("weights.txt"), "", "\n", 300000000, "");
             keep_old_outputs(r);
         },
         error_at("", -1, "7200000000 bytes")},
    };
    for (Case& c : cases)
        c.expect.outputs = true;   // checked below instead
    // Not run_table, because the old files must be read after the run and before the directory is
    // removed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunSetup run;
        run.dir = make_temp_dir();
        c.setup(run);
        for (const auto& [name, content] : run.files)
            write_file(run.path(name), content);
        const ProgramResult r = execute(run);
        check_outcome(r, run, c.expect);
        EXPECT_EQ(read_file(run.path(result_name)), "old result\n");
        EXPECT_EQ(read_file(run.path(report_name)), "old report\n");
        std::filesystem::remove_all(run.dir);
    }
#endif
}

TEST(HostileInput, WriteFailures)
{
    auto link_to_full = [](RunSetup& r, const char* name) {
        // The output name leads to /dev/full, which opens for writing but fails each write with
        // ENOSPC, so the error arises at writing and not at opening. The message has to name the
        // link, not its target.
        ASSERT_EQ(::symlink("/dev/full", r.path(name).c_str()), 0);
    };
    std::vector<Case> cases = {
        {"report on a full device",
         [&](RunSetup& r) { link_to_full(r, report_name); },
         error_at(report_name, -1, "No space left on device")},
        {"result on a full device",
         [&](RunSetup& r) { link_to_full(r, result_name); },
         error_at(result_name, -1, "No space left on device")},
        {"result in a missing folder", [](RunSetup& r) { r.args[4] = "missing/res_"; },
         error_at(std::string("missing/") + result_name, -1, "cannot create")},
        {"report under a regular file",
         [](RunSetup& r) { r.args[5] = "ped.txt/men_"; },
         error_at(std::string("ped.txt/") + report_name, -1, "Not a directory")},
        {"result in a folder where files cannot be created",
         [](RunSetup& r) { r.args[4] = "/proc/res_"; },
         error_at(std::string("/proc/") + result_name, -1, "cannot create")},
        {"standard output on a full device",
         [](RunSetup& r) { r.shell = "exec \"$0\" \"$@\" >/dev/full"; },
         error_at("standard output", -1, "No space left on device")},
        {"standard output closed", [](RunSetup& r) { r.shell = "exec \"$0\" \"$@\" >&-"; },
         error_at("standard output", -1)},
        {"report beyond the file size limit",
         [](RunSetup& r) {
             // 512-byte blocks: the banner and the message fit, the report of
             // 20 lines does not. Past the limit a write raises SIGXFSZ.
             r.shell = "ulimit -f 1 && exec \"$0\" \"$@\"";
             std::string zeros;
             // Twenty variants give twenty report lines of 50 or 51 characters, about 1000 bytes
             // against a limit of 512.
             for (int q = 0; q < 20; ++q)
                 zeros += " 0";
             r.files["ped.txt"] = "a b c d e 1" + zeros + "\nf 0 0 0 0 0" + zeros +
                                  "\nf 0 0 0 0 0" + zeros + "\n";
             std::string ones;
             for (int q = 0; q < 20; ++q)
                 ones += "1\n";
             r.files["pass.txt"] = ones;
             r.files["weights.txt"] = ones;
             r.files["regions.txt"] = "G1 1 20\n";
         },
         error_at(report_name, -1, "File too large")},
        {"--help on a full device",
         [](RunSetup& r) {
             // "$@" is left out, so the run's arguments are dropped and --help stands alone.
             r.shell = "exec \"$0\" --help >/dev/full";
         },
         error_at("standard output", -1, "No space left on device")},
    };
    // The fault comes while writing, when one output may already exist or be a link the row placed
    // itself, so its absence is not checked.
    for (Case& c : cases)
        c.expect.outputs = true;
    run_table(cases);
}

TEST(HostileInput, StandardOutputReaderGone)
{
    // The reader of standard output has gone before the first line: the
    // write fails (no SIGPIPE death) and the run ends with one message.
    const std::string dir = make_temp_dir();
    RunSetup run;
    for (const auto& [name, content] : run.files)
        write_file(dir + "/" + name, content);
    // The read end is closed before the fork, so neither process holds a reader and the child's
    // first write to the pipe fails with EPIPE.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    const std::string err_path = dir + "/.err";
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // An ignored signal stays ignored across exec. With the default restored, the program
        // survives the write only if it deals with SIGPIPE itself.
        std::signal(SIGPIPE, SIG_DFL);
        int e = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (e < 0 || ::chdir(dir.c_str()) != 0)
            _exit(127);
        ::dup2(fds[1], 1);
        ::dup2(e, 2);
        // The pointers lead into exe and run.args, which last until execv replaces the process;
        // the null pointer ends the list.
        std::vector<char*> argv;
        std::string exe = ORVANE_BIN;
        argv.push_back(exe.data());
        for (std::string& a : run.args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(exe.c_str(), argv.data());
        // Reached only if execv failed. _exit keeps the child from going on with the tests, and
        // 127 cannot be mistaken for the expected 2.
        _exit(127);
    }
    ::close(fds[1]);
    int ws = 0;
    ASSERT_EQ(::waitpid(pid, &ws, 0), pid);
    // A death by SIGPIPE fails here, before the exit status is looked at.
    ASSERT_TRUE(WIFEXITED(ws)) << "ended by signal " << WTERMSIG(ws);
    EXPECT_EQ(WEXITSTATUS(ws), 2);
    const std::string err = read_file(err_path);
    EXPECT_EQ(err, "orvane: error: standard output: write failed: Broken pipe\n");
    std::filesystem::remove_all(dir);
}

TEST(HostileInput, CommandLineErrorsAreOneLine)
{
    run_table({
        {"too few arguments", [](RunSetup& r) { r.args.resize(3); },
         error_at("", -1, "expected 11 arguments, got 3")},
        {"unknown option", [](RunSetup& r) { r.args.insert(r.args.begin(), "--frobnicate"); },
         error_at("", -1, "unknown option")},
        {"a missing input whose name holds a line end",
         [](RunSetup& r) {
             r.files.erase("ped.txt");
             // The line feed in the name is printed as backslash and n, so the message remains one
             // line and passes the count in check_outcome.
             r.args[0] = "bad\nname";
         },
         error_at("bad\\nname", -1, "cannot open")},
        {"unknown generator type",
         [](RunSetup& r) { r.env = {{"GSL_RNG_TYPE", "no_such_generator"}}; },
         error_at("", -1, "GSL_RNG_TYPE")},
    });
}
