#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/qc/mendel.h"
#include "core/xchrom/x_check.h"
#include "support/program_run.h"

namespace {

const char* const data_files[] = {"pedigree.txt", "pass.txt", "regions.txt", "weights.txt"};

struct Sim {
    ProgramResult run;
    std::string out;  // the output directory
};

// Runs the simulator into a fresh directory with args before the directory.
Sim simulate(const std::vector<std::string>& args)
{
    Sim s;
    const std::string dir = make_temp_dir();
    s.out = dir + "/out";
    std::vector<std::string> all = args;
    all.push_back(s.out);
    s.run = run_program(ORVANE_SIMULATE_BIN, all, dir);
    return s;
}

// The lines of a text that ends with a line end (checked).
std::vector<std::string> lines_of(const std::string& text)
{
    EXPECT_TRUE(text.empty() || text.back() == '\n') << "last line has no line end";
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1)
        lines.push_back(text.substr(from, nl - from));
    return lines;
}

std::vector<std::string> tokens_of(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> t;
    for (std::string w; in >> w;)
        t.push_back(w);
    return t;
}

struct Region {
    long start, end;
};

// A simulated data set, read back with its structure checked.
struct Data {
    std::vector<double> trait;
    std::vector<std::array<std::vector<int>, 3>> codes;  // per trio: x, p1, p2
    std::vector<std::string> pass, weight;
    std::vector<Region> regions;
};

void read_pedigree(const std::string& path, size_t nall, Data& d)
{
    const std::vector<std::string> lines = lines_of(read_file(path));
    ASSERT_EQ(lines.size() % 3, 0u);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::vector<std::string> t = tokens_of(lines[i]);
        ASSERT_EQ(t.size(), 6 + nall) << "line " << i + 1;
        const size_t member = i % 3;
        if (member == 0) {
            d.codes.emplace_back();
            char* end = nullptr;
            d.trait.push_back(std::strtod(t[5].c_str(), &end));
            EXPECT_EQ(*end, '\0') << "line " << i + 1 << ": trait " << t[5];
        } else {
            EXPECT_EQ(t[5], "-9") << "line " << i + 1;
        }
        // The three lines of a trio belong to one family.
        EXPECT_EQ(t[0], "FAM" + std::to_string(i / 3 + 1)) << "line " << i + 1;
        std::vector<int>& c = d.codes.back()[member];
        for (size_t q = 0; q < nall; ++q) {
            const std::string& code = t[6 + q];
            ASSERT_TRUE(code == "0" || code == "1" || code == "2" || code == "9")
                << "line " << i + 1 << " code " << code;
            c.push_back(code[0] - '0');
        }
    }
}

void read_regions(const std::string& path, long nall, Data& d)
{
    for (const std::string& line : lines_of(read_file(path))) {
        const std::vector<std::string> t = tokens_of(line);
        ASSERT_EQ(t.size(), 3u) << line;
        EXPECT_EQ(t[0], "GENE" + std::to_string(d.regions.size() + 1));
        const Region r = {std::stol(t[1]), std::stol(t[2])};
        EXPECT_LE(1, r.start) << line;
        EXPECT_LE(r.start, r.end) << line;
        EXPECT_LE(r.end, nall) << line;
        // Blocks in order with no gap: each starts after the previous start
        // and no later than just after its end.
        if (d.regions.empty()) {
            EXPECT_EQ(r.start, 1) << line;
        } else {
            EXPECT_GT(r.start, d.regions.back().start) << line;
            EXPECT_LE(r.start, d.regions.back().end + 1) << line;
        }
        d.regions.push_back(r);
    }
    if (!d.regions.empty()) {
        EXPECT_EQ(d.regions.back().end, nall);
    }
}

// Reads the four files of a successful run with the given counts.
Data read_data(const Sim& s, size_t trios, size_t nall, size_t regions)
{
    Data d;
    EXPECT_EQ(s.run.status, 0) << s.run.err;
    EXPECT_EQ(s.run.err, "");
    read_pedigree(s.out + "/pedigree.txt", nall, d);
    EXPECT_EQ(d.codes.size(), trios);
    d.pass = lines_of(read_file(s.out + "/pass.txt"));
    d.weight = lines_of(read_file(s.out + "/weights.txt"));
    EXPECT_EQ(d.pass.size(), nall);
    EXPECT_EQ(d.weight.size(), nall);
    read_regions(s.out + "/regions.txt", static_cast<long>(nall), d);
    EXPECT_EQ(d.regions.size(), regions);
    return d;
}

bool same_files(const Sim& a, const Sim& b, const char* name)
{
    return read_file(a.out + "/" + name) == read_file(b.out + "/" + name);
}

} // namespace

TEST(Simulate, SeedFixesEveryByte)
{
    const std::vector<std::string> opts = {"--trios", "30", "--variants", "80", "--regions",
                                           "9", "--error-rate", "0.02", "--missing-rate", "0.02"};
    auto with_seed = [&](const char* seed) {
        std::vector<std::string> a = opts;
        a.insert(a.end(), {"--seed", seed});
        return simulate(a);
    };
    const Sim a = with_seed("77");
    const Sim b = with_seed("77");
    const Sim c = with_seed("78");
    for (const Sim* s : {&a, &b, &c})
        ASSERT_EQ(s->run.status, 0) << s->run.err;
    for (const char* f : data_files) {
        EXPECT_FALSE(read_file(a.out + "/" + f).empty()) << f;
        EXPECT_TRUE(same_files(a, b, f)) << f;
    }
    for (const char* f : {"pedigree.txt", "regions.txt", "weights.txt"})
        EXPECT_FALSE(same_files(a, c, f)) << f;
}

namespace {

// FNV-1a, 64 bits: pins a file's bytes in a line of source.
uint64_t fnv1a(const std::string& text)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (const char c : text)
        h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    return h;
}

} // namespace

// The default spectrum's data sets keep the bytes they had before there was
// a choice of spectrum, named or not: benchmarks and examples made from
// them stay comparable.
TEST(Simulate, DefaultSpectrumKeepsItsBytes)
{
    struct Pinned {
        const char* file;
        uint64_t hash;
    };
    struct Case {
        std::vector<std::string> args;
        std::vector<Pinned> files;
    };
    const std::vector<std::string> small = {"--trios", "40", "--variants", "300",
                                            "--regions", "11", "--seed", "5", "--maf-max",
                                            "0.01"};
    const std::vector<Pinned> small_files = {{"pass.txt", 0x7a69c8ed1c326430ull},
                                             {"pedigree.txt", 0xec82abb8c621edf1ull},
                                             {"regions.txt", 0xb2fcb0ce47912792ull},
                                             {"weights.txt", 0x8d149770e2f4dc8cull}};
    std::vector<std::string> named = small;
    named.insert(named.end(), {"--spectrum", "skewed"});
    const Case cases[] = {
        {small, small_files},
        {named, small_files},
        {{"--trios", "10", "--variants", "50", "--regions", "4", "--seed", "9", "--vcf",
          "--unrelated", "3"},
         {{"genes.bed", 0x40d83d51d2aeed06ull},
          {"mask.txt", 0x5979da54e1f86367ull},
          {"pass.txt", 0xf7773fa8c5d3f759ull},
          {"pedigree.txt", 0x7890a3fd926ed0dfull},
          {"regions.txt", 0x207b76a66a722b2eull},
          {"study.ped", 0x374ba19b1213d7c6ull},
          {"study.vcf", 0x7aade8dd6586a489ull},
          {"weights.txt", 0xdf606f1a112e38bull}}},
    };
    for (const Case& c : cases) {
        const Sim s = simulate(c.args);
        ASSERT_EQ(s.run.status, 0) << s.run.err;
        for (const Pinned& f : c.files)
            EXPECT_EQ(fnv1a(read_file(s.out + "/" + f.file)), f.hash) << f.file;
    }
}

// Neutral: frequencies of density 1/p from one parental copy to maf-max, so
// half the variants lie below the geometric middle of the range (the
// default puts three in eight there), none above maf-max, and many are
// carried by one or two parents. Only the frequencies change: the pass and
// weight files, drawn from the same stream, stay.
TEST(Simulate, NeutralSpectrumIsUniformInTheLogOfTheFrequency)
{
    const std::vector<std::string> base = {
        "--trios",      "1000", "--variants",     "600", "--regions", "6",
        "--maf-max",    "0.01", "--common-rate",  "0",   "--error-rate", "0",
        "--bad-rate",   "0",    "--missing-rate", "0",   "--signal-regions", "0"};
    struct Spread {
        double below_middle = 0, above_max = 0, one_or_two = 0;  // fractions of the variants
    };
    auto spread_of = [&](const Sim& s) {
        Spread r;
        const std::vector<std::string> lines = lines_of(read_file(s.out + "/pedigree.txt"));
        std::vector<double> copies(600, 0);
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i % 3 == 0)
                continue;  // offspring
            const std::vector<std::string> t = tokens_of(lines[i]);
            for (size_t q = 0; q < 600 && 6 + q < t.size(); ++q)
                copies[q] += t[6 + q][0] - '0';
        }
        const double lo = 1.0 / 4000, hi = 0.01, middle = std::sqrt(lo * hi);
        for (const double c : copies) {
            const double f = c / 4000;
            r.below_middle += f < middle;
            r.above_max += f > 1.5 * hi;
            r.one_or_two += c >= 1 && c <= 2;
        }
        for (double* v : {&r.below_middle, &r.above_max, &r.one_or_two})
            *v /= 600;
        return r;
    };
    std::vector<std::string> neutral_args = base, again = base;
    neutral_args.insert(neutral_args.end(), {"--spectrum", "neutral"});
    again.insert(again.end(), {"--spectrum=neutral"});
    const Sim neutral = simulate(neutral_args);
    const Sim same = simulate(again);
    const Sim skewed = simulate(base);
    for (const Sim* s : {&neutral, &same, &skewed})
        ASSERT_EQ(s->run.status, 0) << s->run.err;
    for (const char* f : data_files)
        EXPECT_TRUE(same_files(neutral, same, f)) << f;
    EXPECT_FALSE(same_files(neutral, skewed, "pedigree.txt"));
    for (const char* f : {"pass.txt", "regions.txt", "weights.txt"})
        EXPECT_TRUE(same_files(neutral, skewed, f)) << f;

    const Spread n = spread_of(neutral), k = spread_of(skewed);
    EXPECT_NEAR(n.below_middle, 0.5, 0.07);
    EXPECT_NEAR(k.below_middle, 0.375, 0.07);
    EXPECT_EQ(n.above_max, 0);
    EXPECT_GT(n.one_or_two, 0.12);

    // So few trios that one copy is above maf-max: every variant at maf-max.
    const Sim tiny = simulate({"--trios", "2", "--variants", "40", "--regions", "2",
                               "--maf-max", "0.05", "--spectrum", "neutral"});
    EXPECT_EQ(tiny.run.status, 0) << tiny.run.err;
}

TEST(Simulate, RegionCountLeavesGenotypesAloneWithoutSignal)
{
    const Sim a = simulate({"--trios", "20", "--variants", "60", "--regions", "5",
                            "--signal-regions", "0"});
    const Sim b = simulate({"--trios", "20", "--variants", "60", "--regions", "12",
                            "--signal-regions", "0"});
    ASSERT_EQ(a.run.status, 0) << a.run.err;
    ASSERT_EQ(b.run.status, 0) << b.run.err;
    EXPECT_TRUE(same_files(a, b, "pedigree.txt"));
    EXPECT_FALSE(same_files(a, b, "regions.txt"));
}

TEST(Simulate, FilesHaveTheLineStructureOfTheFormats)
{
    struct Case {
        size_t trios, variants, regions;
    };
    const Case cases[] = {{40, 300, 25}, {3, 7, 7}, {5, 1, 1}, {0, 10, 2}, {4, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.trios) + " trios, " + std::to_string(c.variants) +
                     " variants, " + std::to_string(c.regions) + " regions");
        // Default options otherwise: two signal regions, also when there are fewer.
        const Sim s = simulate({"--trios", std::to_string(c.trios), "--variants",
                                std::to_string(c.variants), "--regions",
                                std::to_string(c.regions), "--error-rate", "0.05",
                                "--missing-rate", "0.05"});
        const Data d = read_data(s, c.trios, c.variants, c.regions);
        for (const std::string& p : d.pass)
            EXPECT_TRUE(p == "0" || p == "1") << p;
        for (const std::string& w : d.weight) {
            char* end = nullptr;
            const double v = std::strtod(w.c_str(), &end);
            EXPECT_TRUE(*end == '\0' && v >= 0 && v <= 1) << w;
        }
    }
}

TEST(Simulate, AsManyRegionsAsVariantsGivesOneRegionPerVariant)
{
    for (int seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const Sim s = simulate({"--trios", "1", "--variants", "12", "--regions", "12",
                                "--seed", std::to_string(seed)});
        const Data d = read_data(s, 1, 12, 12);
        for (size_t j = 0; j < d.regions.size(); ++j)
            EXPECT_EQ(d.regions[j].start, static_cast<long>(j + 1));
    }
}

TEST(Simulate, RatesAtTheirEnds)
{
    auto count = [](const Data& d, const std::function<bool(int, int, int)>& pred) {
        size_t k = 0;
        for (const auto& c : d.codes)
            for (size_t q = 0; q < c[0].size(); ++q)
                k += pred(c[0][q], c[1][q], c[2][q]);
        return k;
    };
    auto lines_equal = [](const std::vector<std::string>& lines, const char* v) {
        size_t k = 0;
        for (const std::string& l : lines)
            k += l == v;
        return k;
    };
    const size_t trios = 30, nall = 120, cells = trios * nall;
    struct Case {
        std::vector<std::string> opts;
        std::function<void(const Data&)> check;
    };
    const Case cases[] = {
        {{"--error-rate", "0", "--bad-rate", "0", "--missing-rate", "0"},
         [&](const Data& d) {
             EXPECT_EQ(count(d, [](int x, int p1, int p2) { return mendel_error(p1, p2, x) != 0; }), 0u);
             EXPECT_EQ(count(d, [](int x, int p1, int p2) { return x + p1 + p2 > 8; }), 0u);
         }},
        {{"--error-rate", "1", "--missing-rate", "0"},
         // Every trio is made inconsistent unless both parents are heterozygous.
         [&](const Data& d) {
             EXPECT_EQ(count(d, [](int x, int p1, int p2) {
                           return mendel_error(p1, p2, x) == (p1 == 1 && p2 == 1);
                       }),
                       0u);
         }},
        {{"--missing-rate", "1", "--error-rate", "0", "--bad-rate", "0"},
         [&](const Data& d) {
             EXPECT_EQ(count(d, [](int x, int p1, int p2) {
                           return (x == 9) + (p1 == 9) + (p2 == 9) == 1;
                       }),
                       cells);
         }},
        {{"--bad-rate", "1", "--error-rate", "0", "--missing-rate", "0"},
         // One in ten trios inconsistent at every variant (minus 1-1 matings).
         [&](const Data& d) {
             const size_t e = count(d, [](int x, int p1, int p2) { return mendel_error(p1, p2, x) != 0; });
             EXPECT_GT(e, cells / 20);
             EXPECT_LT(e, cells / 6);
         }},
        {{"--fail-rate", "1", "--zero-weight-rate", "1"},
         [&](const Data& d) {
             EXPECT_EQ(lines_equal(d.pass, "0"), nall);
             EXPECT_EQ(lines_equal(d.weight, "0"), nall);
         }},
        {{"--fail-rate", "0", "--zero-weight-rate", "0"},
         [&](const Data& d) {
             EXPECT_EQ(lines_equal(d.pass, "1"), nall);
             EXPECT_EQ(lines_equal(d.weight, "0"), 0u);
         }},
    };
    for (const Case& c : cases) {
        std::string name;
        for (const std::string& o : c.opts)
            name += o + " ";
        SCOPED_TRACE(name);
        std::vector<std::string> args = {"--trios", std::to_string(trios), "--variants",
                                         std::to_string(nall), "--regions", "10"};
        args.insert(args.end(), c.opts.begin(), c.opts.end());
        c.check(read_data(simulate(args), trios, nall, 10));
    }
}

// Parental allele counts, heterozygote counts and transmissions of a data
// set without errors or missing codes.
struct Tally {
    double alleles = 0, parents = 0, hets = 0, expected_hets = 0;
    double het_by_hom = 0, het_by_hom_transmitted = 0;
};

Tally tally(const Data& d, long first, long last)
{
    Tally t;
    for (long q = first - 1; q < last; ++q) {
        double a = 0, h = 0;
        for (const auto& c : d.codes) {
            a += c[1][q] + c[2][q];
            h += (c[1][q] == 1) + (c[2][q] == 1);
            // First parent heterozygous, second homozygous for the other allele.
            if (c[1][q] == 1 && c[2][q] == 0) {
                t.het_by_hom += 1;
                t.het_by_hom_transmitted += c[0][q];
            }
        }
        const double n = 2.0 * static_cast<double>(d.codes.size());
        const double f = a / (2 * n);
        t.alleles += a;
        t.parents += n;
        t.hets += h;
        t.expected_hets += 2 * f * (1 - f) * n;
    }
    return t;
}

TEST(Simulate, ParentsFollowHardyWeinbergAndOffspringMendel)
{
    const std::vector<std::string> clean = {"--error-rate", "0", "--bad-rate", "0",
                                            "--missing-rate", "0", "--signal-regions", "0"};
    auto run = [&](std::vector<std::string> args) {
        args.insert(args.end(), clean.begin(), clean.end());
        return read_data(simulate(args), 200, 60, 6);
    };
    const std::vector<std::string> size = {"--trios", "200", "--variants", "60", "--regions",
                                           "6"};
    std::vector<std::string> common = size, rare = size;
    common.insert(common.end(), {"--common-rate", "1"});
    rare.insert(rare.end(), {"--common-rate", "0", "--maf-max", "0.02"});

    const Tally c = tally(run(common), 1, 60);
    // Common frequencies are uniform on 0.05 to 0.5: mean 0.275.
    EXPECT_NEAR(c.alleles / (2 * c.parents), 0.275, 0.05);
    EXPECT_NEAR(c.hets / c.expected_hets, 1.0, 0.05);
    EXPECT_NEAR(c.het_by_hom_transmitted / c.het_by_hom, 0.5, 0.05);

    // Rare frequencies have mean 0.02 * (0.02 + 0.98 / 3), about 0.0069.
    const Tally r = tally(run(rare), 1, 60);
    EXPECT_GT(r.alleles / (2 * r.parents), 0.003);
    EXPECT_LT(r.alleles / (2 * r.parents), 0.012);
}

TEST(Simulate, FullBiasTransmitsToEveryHighTraitOffspringInSignalRegions)
{
    const Sim s = simulate({"--trios", "60", "--variants", "40", "--regions", "4",
                            "--signal-regions", "1", "--bias", "0.5", "--common-rate", "1",
                            "--error-rate", "0", "--bad-rate", "0", "--missing-rate", "0"});
    const Data d = read_data(s, 60, 40, 4);
    ASSERT_EQ(d.regions.size(), 4u);
    const Region sig = d.regions[0];
    size_t checked = 0, untransmitted_elsewhere = 0;
    for (size_t t = 0; t < d.codes.size(); ++t) {
        const auto& c = d.codes[t];
        for (long q = 1; q <= 40; ++q) {
            const int x = c[0][q - 1], p1 = c[1][q - 1], p2 = c[2][q - 1];
            const int all_counted = (p1 + 1) / 2 + (p2 + 1) / 2;
            const bool het = p1 == 1 || p2 == 1;
            if (q >= sig.start && q <= sig.end && d.trait[t] > 0) {
                EXPECT_EQ(x, all_counted) << "trio " << t + 1 << " variant " << q;
                checked += het;
            } else if (q > sig.end && d.trait[t] > 0) {
                untransmitted_elsewhere += het && x < all_counted;
            }
        }
    }
    EXPECT_GT(checked, 20u);
    EXPECT_GT(untransmitted_elsewhere, 20u);
}

// --signal-bias gives each of the first regions its own bias: one value is
// --signal-regions 1 with that --bias, byte for byte (text and store), and
// a 0.5 and a 0 region follow their own.
TEST(Simulate, SignalBiasListGivesEachRegionItsBias)
{
    const std::vector<std::string> base = {"--trios", "60", "--variants", "40", "--regions",
                                           "4", "--common-rate", "1", "--error-rate", "0",
                                           "--bad-rate", "0", "--missing-rate", "0"};
    auto with = [&](std::vector<std::string> more) {
        more.insert(more.begin(), base.begin(), base.end());
        return more;
    };
    for (const bool store : {false, true}) {
        SCOPED_TRACE(store ? "store" : "text");
        std::vector<std::string> s0 = store ? std::vector<std::string>{"--store", "--text"}
                                            : std::vector<std::string>{};
        auto plus = [&](std::vector<std::string> more) {
            more.insert(more.end(), s0.begin(), s0.end());
            return with(more);
        };
        const Sim one = simulate(plus({"--signal-regions", "1", "--bias", "0.3"}));
        const Sim list = simulate(plus({"--signal-bias", "0.3"}));
        ASSERT_EQ(one.run.status, 0) << one.run.err;
        ASSERT_EQ(list.run.status, 0) << list.run.err;
        for (const char* f : data_files)
            EXPECT_TRUE(same_files(one, list, f)) << f;
    }
    const Sim s = simulate(with({"--signal-bias", "0,0.5"}));
    const Data d = read_data(s, 60, 40, 4);
    size_t full = 0, fair_untransmitted = 0;
    for (size_t t = 0; t < d.codes.size(); ++t) {
        if (d.trait[t] <= 0)
            continue;
        const auto& c = d.codes[t];
        for (long q = 1; q <= 40; ++q) {
            const int x = c[0][q - 1], p1 = c[1][q - 1], p2 = c[2][q - 1];
            const int all_counted = (p1 + 1) / 2 + (p2 + 1) / 2;
            const bool het = p1 == 1 || p2 == 1;
            const bool in0 = q >= d.regions[0].start && q <= d.regions[0].end;
            const bool in1 = q >= d.regions[1].start && q <= d.regions[1].end;
            if (in1) {
                EXPECT_EQ(x, all_counted) << "trio " << t + 1 << " variant " << q;
                full += het;
            } else if (in0) {
                fair_untransmitted += het && x < all_counted;
            }
        }
    }
    EXPECT_GT(full, 10u);
    EXPECT_GT(fair_untransmitted, 5u);
    for (const char* bad : {"0.6", "0.1,", "", "0.1,,0.2"}) {
        const std::string dir = make_temp_dir();
        const ProgramResult r =
            run_program(ORVANE_SIMULATE_BIN, {"--signal-bias", bad, dir + "/out"}, dir);
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_EQ(r.err.rfind("orvane_simulate: error: --signal-bias: ", 0), 0u) << r.err;
    }
}

TEST(Simulate, ProgramRunsOnTheOutput)
{
    const Sim s = simulate({"--trios", "50", "--variants", "150", "--regions", "12"});
    ASSERT_EQ(s.run.status, 0) << s.run.err;
    const std::string p = s.out + "/";
    const ProgramResult r =
        run_program(ORVANE_BIN,
                    {p + "pedigree.txt", p + "pass.txt", p + "regions.txt", p + "weights.txt",
                     p + "res_", p + "mendel_", "50", "0.05", "0.05", "0", "1"},
                    s.out);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Number of Trios = 50\n"), std::string::npos);
    EXPECT_EQ(lines_of(read_file(p + "mendel_0.050000_0.050000_0.txt")).size(), 150u);
    const std::vector<std::string> results = lines_of(read_file(p + "res_0.050000_0.050000_0.txt"));
    EXPECT_GE(results.size(), 6u);
    for (const std::string& l : results)
        EXPECT_EQ(tokens_of(l).size(), 7u) << l;
}

TEST(Simulate, BadOptionsExitTwoWithOneErrorLine)
{
    const std::vector<std::vector<std::string>> cases = {
        {"--trios", "abc", "out"},       {"--trios", "-1", "out"},
        {"--trios", "", "out"},          {"--trios=", "out"},
        {"--variants", "1e3", "out"},    {"--trios", "715827883", "out"},
        {"--seed", "18446744073709551616", "out"},
        {"--maf-max", "0", "out"},       {"--maf-max", "0.6", "out"},
        {"--bias", "0.51", "out"},       {"--error-rate", "nan", "out"},
        {"--fail-rate", "1.5", "out"},   {"--missing-rate", " 0.1", "out"},
        {"--frobnicate", "1", "out"},    {"out", "--seed"},
        {},                              {"out", "other"},
        {"--variants", "5", "--regions", "6", "out"},
        {"--spectrum", "flat", "out"},   {"--spectrum", "", "out"},
        {"out", "--spectrum"},
        {"--design", "binary", "out"},   {"--design", "", "out"},
        {"--variants", "5", "--regions", "2", "--x-variants", "6", "out"},
        {"--variants", "9000000", "--x-variants", "7000001", "out"},
        {"--denovo-rate", "0.01", "out"},  // needs --vcf
        {"--vcf", "--denovo-genes", "2", "out"},
        {"--vcf", "--denovo-error-rate", "0.01", "out"},
        {"--vcf", "--denovo-rate", "1.5", "out"},
        {"--vcf", "--denovo-rate", "0.2", "--denovo-genes", "1", "--denovo-ratio", "6", "out"},
        {"--vcf", "--denovo-rate", "0.01", "--denovo-ratio", "1001", "out"},
    };
    for (const auto& args : cases) {
        std::string name;
        for (const std::string& a : args)
            name += "[" + a + "] ";
        SCOPED_TRACE(name);
        const std::string dir = make_temp_dir();
        const ProgramResult r = run_program(ORVANE_SIMULATE_BIN, args, dir);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("orvane_simulate: error: ", 0), 0u) << r.err;
        EXPECT_EQ(lines_of(r.err).size(), 1u) << r.err;
        EXPECT_FALSE(file_exists(dir + "/out")) << "output written despite the error";
    }
}

TEST(Simulate, FileErrorsExitTwoNamingTheFile)
{
    const std::string dir = make_temp_dir();
    write_file(dir + "/plain", "not a directory\n");
    ProgramResult r = run_program(ORVANE_SIMULATE_BIN, {"plain/out"}, dir);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("orvane_simulate: error: plain/out: ", 0), 0u) << r.err;
    EXPECT_EQ(lines_of(r.err).size(), 1u) << r.err;

    // A full device fails at a write or at the close, never silently.
    if (!file_exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    ASSERT_EQ(::mkdir((dir + "/full").c_str(), 0777), 0);
    ASSERT_EQ(::symlink("/dev/full", (dir + "/full/pedigree.txt").c_str()), 0);
    r = run_program(ORVANE_SIMULATE_BIN, {"full"}, dir);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("orvane_simulate: error: full/pedigree.txt: write failed: ", 0), 0u)
        << r.err;
    EXPECT_EQ(lines_of(r.err).size(), 1u) << r.err;
}

TEST(Simulate, HelpNamesEveryOption)
{
    const ProgramResult r = run_program(ORVANE_SIMULATE_BIN, {"--help"}, make_temp_dir());
    EXPECT_EQ(r.status, 0);
    for (const char* o : {"--trios", "--variants", "--regions", "--seed", "--maf-max",
                          "--common-rate", "--error-rate", "--bad-rate", "--missing-rate",
                          "--fail-rate", "--zero-weight-rate", "--signal-regions", "--bias",
                          "--spectrum", "neutral", "skewed", "--design", "--x-variants",
                          "--denovo-rate", "--denovo-error-rate", "--denovo-genes",
                          "--denovo-ratio"})
        EXPECT_NE(r.out.find(o), std::string::npos) << o;
}

// study.ped writes a binary design as PED affection status (2 affected,
// 1 unaffected), so prepare reads it back as the trio file's 1 and 0.
TEST(Simulate, BinaryDesignsAreAffectionStatusInThePedFile)
{
    for (const char* design : {"affected", "case-control"}) {
        const Sim s = simulate({"--vcf", "--trios", "30", "--variants", "20", "--regions", "3",
                                "--seed", "8", "--design", design});
        ASSERT_EQ(s.run.status, 0) << s.run.err;
        const std::vector<std::string> trio = lines_of(read_file(s.out + "/pedigree.txt"));
        const std::vector<std::string> ped = lines_of(read_file(s.out + "/study.ped"));
        ASSERT_EQ(trio.size(), ped.size());
        for (size_t k = 0; k < trio.size(); k += 3) {
            const std::string want = tokens_of(trio[k])[5] == "1" ? "2" : "1";
            // study.ped lists the parents first, then the offspring.
            EXPECT_EQ(tokens_of(ped[k + 2])[5], want) << design << " line " << k + 3;
        }
    }
}

TEST(Simulate, DesignChangesOnlyTheOffspringPhenotype)
{
    const std::vector<std::string> opts = {"--trios", "40", "--variants", "30", "--regions",
                                           "4", "--seed", "21"};
    auto with = [&](const char* design) {
        std::vector<std::string> a = opts;
        if (design)
            a.insert(a.end(), {"--design", design});
        return simulate(a);
    };
    const Sim plain = with(nullptr), quant = with("quantitative"), aff = with("affected"),
              cc = with("case-control");
    for (const Sim* s : {&plain, &quant, &aff, &cc})
        ASSERT_EQ(s->run.status, 0) << s->run.err;
    for (const char* f : data_files)
        EXPECT_TRUE(same_files(plain, quant, f)) << f;   // the default
    for (const char* f : {"pass.txt", "regions.txt", "weights.txt"}) {
        EXPECT_TRUE(same_files(plain, aff, f)) << f;
        EXPECT_TRUE(same_files(plain, cc, f)) << f;
    }
    const std::vector<std::string> q = lines_of(read_file(plain.out + "/pedigree.txt"));
    const std::vector<std::string> a = lines_of(read_file(aff.out + "/pedigree.txt"));
    const std::vector<std::string> c = lines_of(read_file(cc.out + "/pedigree.txt"));
    ASSERT_EQ(q.size(), a.size());
    ASSERT_EQ(q.size(), c.size());
    int cases = 0;
    for (size_t k = 0; k < q.size(); ++k) {
        std::vector<std::string> tq = tokens_of(q[k]), ta = tokens_of(a[k]), tc = tokens_of(c[k]);
        if (k % 3 != 0) {   // parents: unchanged
            EXPECT_EQ(a[k], q[k]);
            EXPECT_EQ(c[k], q[k]);
            continue;
        }
        EXPECT_EQ(ta[5], "1");
        const std::string want = std::stod(tq[5]) > 0 ? "1" : "0";
        EXPECT_EQ(tc[5], want) << tq[5];
        cases += want == "1";
        // Everything but the phenotype column is the same.
        tq[5] = ta[5] = tc[5] = "";
        EXPECT_EQ(ta, tq);
        EXPECT_EQ(tc, tq);
    }
    EXPECT_GT(cases, 5);
    EXPECT_LT(cases, 35);
}

// Without --x-variants (or with 0) the output is the shipped example's,
// byte for byte: X left every earlier data set as it was.
TEST(Simulate, DefaultOutputIsTheShippedExample)
{
    const std::vector<std::string> example = {"--trios", "100", "--variants", "400",
                                              "--regions", "30", "--seed", "19"};
    std::vector<std::string> zero = example;
    zero.insert(zero.end(), {"--x-variants", "0"});
    for (const auto& args : {example, zero}) {
        const Sim s = simulate(args);
        ASSERT_EQ(s.run.status, 0) << s.run.err;
        for (const char* f : data_files)
            EXPECT_EQ(read_file(s.out + "/" + f),
                      read_file(std::string(ORVANE_SOURCE_DIR) + "/examples/" + f))
                << f;
    }
}

// The last variants on X: fathers and sons carry one allele, a son has his
// mother's, a daughter her father's and one of her mother's; errors only
// where they are planted; no region holds both sides of the boundary; full
// bias from mothers reaches every high-trait child of a heterozygous mother.
TEST(Simulate, XVariantsFollowTheXModel)
{
    constexpr size_t nall = 60, first_x = 35;
    auto run = [&](const char* error_rate, const char* bias) {
        return simulate({"--trios", "80", "--variants", "60", "--regions", "7", "--x-variants",
                         "25", "--common-rate", "1", "--error-rate", error_rate, "--bad-rate",
                         "0", "--missing-rate", "0", "--signal-regions", "7", "--bias", bias});
    };
    for (const char* rate : {"0", "0.2"}) {
        SCOPED_TRACE(rate);
        const bool clean = rate[0] == '0' && rate[1] == '\0';
        const Sim s = run(rate, clean ? "0.5" : "0");
        ASSERT_EQ(s.run.status, 0) << s.run.err;
        const std::vector<std::string> lines = lines_of(read_file(s.out + "/pedigree.txt"));
        ASSERT_EQ(lines.size(), 240u);
        long errors = 0, checked = 0, biased = 0;
        for (size_t t = 0; t < 80; ++t) {
            std::vector<std::string> w[3];
            for (int k = 0; k < 3; ++k)
                w[k] = tokens_of(lines[3 * t + static_cast<size_t>(k)]);
            const bool son = w[0][4] == "1";
            const bool high = std::strtod(w[0][5].c_str(), nullptr) > 0;
            const XTrio who = x_trio(son ? sex_male : sex_female, sex_male, sex_female);
            for (size_t q = first_x; q < nall; ++q) {
                const int x = std::stoi(w[0][6 + q]), f = std::stoi(w[1][6 + q]),
                          m = std::stoi(w[2][6 + q]);
                EXPECT_LE(f, 1);
                if (son) {
                    EXPECT_LE(x, 1);
                }
                const XTrioOutcome r = x_trio_outcome(who, x, f, m);
                EXPECT_NE(r.check, XTrioCheck::outside);
                errors += r.check == XTrioCheck::error;
                if (clean && high && m == 1) {
                    EXPECT_EQ(x, (son ? 0 : f) + 1) << "trio " << t + 1 << " variant " << q + 1;
                    ++biased;
                }
                ++checked;
            }
            // Before the boundary the autosomal model, two alleles each.
            for (size_t q = 0; q < first_x && clean; ++q)
                EXPECT_EQ(mendel_error(std::stoi(w[1][6 + q]), std::stoi(w[2][6 + q]),
                                       std::stoi(w[0][6 + q])),
                          0);
        }
        EXPECT_EQ(checked, 80 * 25);
        if (clean) {
            EXPECT_EQ(errors, 0);
            EXPECT_GT(biased, 50);
        } else {
            EXPECT_GT(errors, 80 * 25 / 10);  // 0.2, less sons of heterozygous mothers
        }
        Data d;
        read_regions(s.out + "/regions.txt", static_cast<long>(nall), d);
        for (const Region& r : d.regions)
            EXPECT_TRUE(r.end <= static_cast<long>(first_x) || r.start > static_cast<long>(first_x))
                << r.start << "-" << r.end;
    }
}
