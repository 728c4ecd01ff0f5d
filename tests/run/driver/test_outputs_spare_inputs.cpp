// No output of a run may replace one of its inputs: every output name is
// compared with every input as the file it leads to (links resolved), and
// the run is refused before anything is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/program_run.h"

namespace fs = std::filesystem;

TEST(OutputsSpareInputs, EveryOutputNameAgainstEveryInput)
{
    const std::string ped = "f k a b 1 2.5 1\nf a 0 0 1 -9 1\nf b 0 0 2 -9 0\n";
    const std::string result = "r_0.500000_0.500000_0.txt";
    const std::string report = "m_0.500000_0.500000_0.txt";
    struct Case {
        const char* input;    // the input's file name (and its role in the message)
        const char* role;
        std::string output;   // the output name that leads to it
        bool link;            // the output name is a link to the input, else a copy given as input
    };
    const Case cases[] = {
        {"pass.txt", "pass file", result, false},
        {"w.txt", "weight file", report, false},
        {"reg.txt", "region file", "t.txt", false},
        {"ped.txt", "trio genotype file", result, false},
        {"pass.txt", "pass file", report, true},
        {"w.txt", "weight file", "t.txt", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output + " / " + c.input);
        ScratchDir d;
        d.file("ped.txt", ped);
        d.file("pass.txt", "1\n");
        d.file("w.txt", "1\n");
        d.file("reg.txt", "g 1 1\n");
        std::vector<std::string> args = {"--table", "t.txt", "ped.txt", "pass.txt", "reg.txt",
                                         "w.txt", "r_", "m_", "2", "0.5", "0.5", "0", "1"};
        std::string shown = c.input;   // the input as the run is given it
        if (c.link) {
            fs::create_symlink(c.input, d.path + "/" + c.output);
        } else {
            fs::copy_file(d.path + "/" + c.input, d.path + "/" + c.output);
            for (std::string& a : args)
                if (a == c.input)
                    a = c.output;
            shown = c.output;
        }
        const std::string before = read_file(d.path + "/" + c.output);
        const ProgramResult r = run_program(ORVANE_BIN, args, d.path);
        EXPECT_EQ(r.status, 2);
        const std::string what = c.output == result   ? "result file"
                                 : c.output == report ? "Mendelian error report"
                                                      : "--table file";
        EXPECT_EQ(r.err, "orvane: error: " + c.output + ": this " + what + " would replace the " +
                             c.role + " " + shown + ", an input of the run\n");
        EXPECT_EQ(read_file(d.path + "/" + c.output), before);
        for (const auto& e : fs::directory_iterator(d.path))
            EXPECT_EQ(e.path().filename().string().find(".tmp."), std::string::npos);
    }
}
