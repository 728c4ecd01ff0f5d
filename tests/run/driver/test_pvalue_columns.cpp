// --pvalues: three columns after the seven of every result line, which stay
// byte for byte what a run without the option writes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gsl/gsl_errno.h>

#include "core/stat/pvalues.h"
#include "support/program_run.h"

namespace {

const std::vector<std::pair<std::string, std::string>> default_rng = {{"GSL_RNG_TYPE", ""},
                                                                      {"GSL_RNG_SEED", ""}};

std::vector<std::vector<std::string>> fields_of(const std::string& text)
{
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::vector<std::string> f;
        std::string t;
        while (ls >> t)
            f.push_back(t);
        lines.push_back(f);
    }
    return lines;
}

struct Data {
    ScratchDir dir;
    Data()
    {
        const ProgramResult sim = run_program(ORVANE_SIMULATE_BIN, {"data"}, dir.path);
        if (sim.status != 0)
            throw std::runtime_error(sim.err);
    }
    // The result file of a run with the options, n_perm and statistic type.
    std::string result(const std::vector<std::string>& options, const std::string& n_perm,
                       const std::string& ro, const char* bin = ORVANE_BIN) const
    {
        std::vector<std::string> args = options;
        for (const char* a : {"pedigree.txt", "pass.txt", "regions.txt", "weights.txt", "res_",
                              "men_"})
            args.push_back(a);
        for (const std::string& a : {n_perm, std::string("0.05"), std::string("0.05"), ro,
                                     std::string("1")})
            args.push_back(a);
        const ProgramResult r = run_program(bin, args, dir.path + "/data", default_rng);
        EXPECT_EQ(r.status, 0) << r.err;
        return read_file(dir.path + "/data/res_0.050000_0.050000_" + ro + ".txt");
    }
};

// The tail of the printed columns must agree with the one from the unprinted
// values to the few digits that printing keeps.
void expect_tail_of_printed(const std::string& p, const std::string& stat, const std::string& df)
{
    const double x = std::strtod(stat.c_str(), nullptr);
    const double k = std::strtod(df.c_str(), nullptr);
    const double want = chisq_upper_tail(x, k);
    if (std::isnan(want) || p == "NA") {
        // Undefined either way, or so close to the line that six decimals decide.
        EXPECT_TRUE(p == "NA" || !std::isfinite(x) || !std::isfinite(k) || k < 1e-5)
            << p << " from " << stat << " " << df;
        return;
    }
    const double got = std::strtod(p.c_str(), nullptr);
    EXPECT_NEAR(got, want, 1e-3 * want + 1e-300) << p << " from " << stat << " " << df;
}

} // namespace

TEST(PvalueColumns, AppendedToUnchangedColumns)
{
    gsl_error_handler_t* old = gsl_set_error_handler_off();
    Data data;
    for (const char* ro : {"0", "1"}) {
        SCOPED_TRACE(std::string("statistic type ") + ro);
        const std::string n_perm = "300";
        const auto without = fields_of(data.result({}, n_perm, ro));
        const std::string text = data.result({"--pvalues"}, n_perm, ro);
        const auto with = fields_of(text);
        ASSERT_EQ(with.size(), without.size());
        ASSERT_GT(with.size(), 10u);
        int defined = 0;
        for (size_t i = 0; i < with.size(); ++i) {
            const auto& w = with[i];
            ASSERT_EQ(w.size(), 10u) << i;
            EXPECT_EQ(std::vector<std::string>(w.begin(), w.begin() + 7), without[i]);
            expect_tail_of_printed(w[7], w[3], w[4]);
            expect_tail_of_printed(w[8], w[5], w[6]);
            // (1 + count) / 301, printed with seven digits.
            const double e = std::strtod(w[9].c_str(), nullptr);
            const double count = e * 301.0 - 1.0;
            EXPECT_NEAR(count, std::round(count), 1e-4) << w[9];
            EXPECT_GE(count, -1e-4);
            EXPECT_LE(count, 300.0001);
            defined += w[7] != "NA";
        }
        EXPECT_GT(defined, 0);
        // The reference loops give the same bytes.
        EXPECT_EQ(data.result({"--plain", "--pvalues"}, n_perm, ro, ORVANE_PLAIN_BIN), text);
    }
    // Without resamples nothing is defined.
    for (const auto& w : fields_of(data.result({"--pvalues"}, "0", "0"))) {
        ASSERT_EQ(w.size(), 10u);
        EXPECT_EQ(std::vector<std::string>(w.begin() + 7, w.end()),
                  (std::vector<std::string>{"NA", "NA", "NA"}));
    }
    gsl_set_error_handler(old);
}

TEST(PvalueColumns, ListedInTheHelp)
{
    ScratchDir dir;
    const ProgramResult r = run_program(ORVANE_BIN, {"--help"}, dir.path);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("--pvalues"), std::string::npos);
}
