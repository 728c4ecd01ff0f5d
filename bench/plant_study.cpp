// A study folder of planted regions whose true sign-flip p-values are known,
// for the precision bench of adaptive resampling (bench/run-adaptive-precision).
//
//   orvane_plant_study [--seed S] [--pool N] [--plant K:P,...] [--threads T] OUTDIR
//   orvane_plant_study --check OUTDIR
//
// Each planted region K:P has K informative trios drawn from a pool of N
// (default 64), each with one heterozygous parent at one of the region's
// variants (about five carriers a variant, so the variance component has
// shared variants), and transmissions chosen so that the variance
// component's p is the attainable one nearest P: every sign pattern of the
// region's trios is enumerated, and the observed data are the pattern at
// rank P x 2^(K-1) of that law (a transmission flipped is that trio's sign
// flipped). The folder holds pedigree.txt, pass.txt, regions.txt,
// weights.txt and the manifest study.txt, so `orvane --study OUTDIR` runs it
// (with --maf 0.05: a variant of five carriers among 64 trios has parental
// frequency 6/257); OUTDIR.truth.tsv beside it gives per region and
// statistic (vc, burden) the true p and the region's informative trios.
//
// The truth is not taken from the planting: the written files are read back
// and every region is enumerated afresh, brute force (each pattern's sums
// formed from scratch, in double precision), from the model as the
// documentation states it (parental frequency (copies + 1) / (4n + 1),
// weight 25 (1 - p)^24, residual = child - mean of the parents' codes,
// phenotype centred at the mean). --check does only that and prints it, so
// the enumeration can be run on its own against a run's p_exact.
#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "base/diag/diag.h"
#include "store/study_manifest.h"

namespace {

struct Plant {
    int units = 0;
    double target = 0;
    bool burden = false;  // the target is the burden's p, else the vc's
};

struct Options {
    uint64_t seed = 1;
    int pool = 64;
    int threads = 0;
    bool check = false;
    std::vector<Plant> plants;
    std::string outdir;
};

// One region of the study as read back: the entries r_t * G[t][c] of its
// informative trios (numbered 0 .. units - 1), and its variants' weights.
struct Entry {
    int trio;   // 0 .. units - 1
    int var;    // 0 .. m - 1 within the region
    double a;   // r_t * G[t][c]
};

struct RegionLaw {
    std::string name;
    int units = 0;
    std::vector<Entry> e;
    std::vector<double> w;  // weight of each of the region's variants
};

struct Counts {
    uint64_t vc_at_least = 0;
    uint64_t burden_at_least = 0;
    uint64_t patterns = 0;
};

[[noreturn]] void die(const std::string& what)
{
    std::fprintf(stderr, "orvane_plant_study: error: %s\n", what.c_str());
    std::exit(2);
}

std::vector<Plant> parse_plants(const std::string& text)
{
    std::vector<Plant> out;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        Plant p;
        char* end = nullptr;
        p.units = static_cast<int>(std::strtol(item.c_str(), &end, 10));
        if (*end != ':')
            die("--plant: '" + item + "' is not K:P");
        p.target = std::strtod(end + 1, &end);
        if (std::strcmp(end, ":burden") == 0) {
            p.burden = true;
            end += std::strlen(end);
        }
        if (*end != '\0' || p.units < 4 || p.units > 30 || !(p.target > 0 && p.target < 1))
            die("--plant: '" + item + "': K:P or K:P:burden, K from 4 to 30 and P between 0 and 1");
        out.push_back(p);
    }
    return out;
}

Options parse(int argc, char** argv)
{
    Options o;
    o.plants = parse_plants("22:1e-4,22:3e-5:burden,23:1e-5,24:3e-6:burden,24:1e-6,"
                            "25:1e-6:burden,25:3e-7,26:3e-7:burden,26:1e-7,26:1e-7:burden");
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                die(a + " needs a value");
            return argv[++i];
        };
        if (a == "--seed")
            o.seed = std::strtoull(value().c_str(), nullptr, 10);
        else if (a == "--pool")
            o.pool = std::atoi(value().c_str());
        else if (a == "--plant")
            o.plants = parse_plants(value());
        else if (a == "--threads")
            o.threads = std::atoi(value().c_str());
        else if (a == "--check")
            o.check = true;
        else if (!a.empty() && a[0] == '-')
            die("unknown option " + a);
        else
            o.outdir = a;
    }
    while (o.outdir.size() > 1 && o.outdir.back() == '/')
        o.outdir.pop_back();
    if (o.outdir.empty())
        die("usage: orvane_plant_study [--seed S] [--pool N] [--plant K:P,...] OUTDIR | "
            "--check OUTDIR");
    for (const Plant& p : o.plants)
        if (p.units > o.pool)
            die("--pool must hold the largest region's trios");
    return o;
}

int thread_count(const Options& o)
{
    if (o.threads > 0)
        return o.threads;
    const unsigned n = std::thread::hardware_concurrency();
    return n ? static_cast<int>(n) : 1;
}

// Patterns 0 .. 2^(k-1) - 1: bit j set flips trio j + 1; trio 0 keeps +1
// (flipping every sign gives the same statistics).
bool flipped(uint64_t pattern, int trio)
{
    return trio > 0 && ((pattern >> (trio - 1)) & 1u);
}

double vc_of(const RegionLaw& r, uint64_t pattern, std::vector<double>& sums)
{
    std::fill(sums.begin(), sums.end(), 0.0);
    for (const Entry& x : r.e)
        sums[static_cast<size_t>(x.var)] += flipped(pattern, x.trio) ? -x.a : x.a;
    double q = 0;
    for (size_t c = 0; c < sums.size(); ++c)
        q += r.w[c] * r.w[c] * sums[c] * sums[c];
    return q;
}

double burden_of(const RegionLaw& r, uint64_t pattern)
{
    double b = 0;
    for (const Entry& x : r.e) {
        const double y = r.w[static_cast<size_t>(x.var)] * x.a;
        b += flipped(pattern, x.trio) ? -y : y;
    }
    return std::fabs(b);
}

// Every pattern of the region, each formed from scratch, on threads; with
// values, also every pattern's variance component (or |burden|) in pattern
// order.
Counts enumerate(const RegionLaw& r, int threads, std::vector<double>* values,
                 bool burden_values = false)
{
    const uint64_t n = uint64_t{1} << (r.units - 1);
    std::vector<double> sums(r.w.size());
    const double vc_obs = vc_of(r, 0, sums);
    const double b_obs = burden_of(r, 0);
    if (values)
        values->assign(n, 0.0);
    std::vector<Counts> part(static_cast<size_t>(threads));
    std::vector<std::thread> pool;
    for (int k = 0; k < threads; ++k)
        pool.emplace_back([&, k] {
            std::vector<double> s(r.w.size());
            Counts c;
            for (uint64_t p = n * static_cast<uint64_t>(k) / static_cast<uint64_t>(threads);
                 p < n * static_cast<uint64_t>(k + 1) / static_cast<uint64_t>(threads); ++p) {
                const double q = vc_of(r, p, s);
                const double b = burden_of(r, p);
                // Ties: the same sums in another order.
                c.vc_at_least += q >= vc_obs * (1 - 1e-10);
                c.burden_at_least += b >= b_obs * (1 - 1e-12);
                if (values)
                    (*values)[p] = burden_values ? b : q;
            }
            part[static_cast<size_t>(k)] = c;
        });
    for (std::thread& t : pool)
        t.join();
    Counts all;
    all.patterns = n;
    for (const Counts& c : part) {
        all.vc_at_least += c.vc_at_least;
        all.burden_at_least += c.burden_at_least;
    }
    return all;
}

std::vector<std::string> lines_of(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        die(path + ": cannot open");
    std::vector<std::string> out;
    std::string line;
    while (std::getline(in, line))
        out.push_back(line);
    return out;
}

// Reads the four files back and makes every region's law, from the model's
// definitions and nothing of the planting.
std::vector<RegionLaw> read_back(const std::string& dir)
{
    const std::vector<std::string> ped = lines_of(dir + "/pedigree.txt");
    const size_t n = ped.size() / 3;
    std::vector<double> phen(n);
    std::vector<std::vector<int>> codes(3 * n);
    for (size_t i = 0; i < 3 * n; ++i) {
        std::istringstream in(ped[i]);
        std::string field;
        for (int f = 0; f < 5; ++f)
            in >> field;
        double x = 0;
        in >> x;
        if (i % 3 == 0)
            phen[i / 3] = x;
        int c = 0;
        while (in >> c)
            codes[i].push_back(c);
    }
    double mean = 0;
    for (double x : phen)
        mean += x;
    mean /= static_cast<double>(n);
    std::vector<RegionLaw> out;
    for (const std::string& line : lines_of(dir + "/regions.txt")) {
        std::istringstream in(line);
        RegionLaw r;
        int first = 0, last = 0;
        in >> r.name >> first >> last;
        for (int v = first - 1; v < last; ++v) {
            int copies = 0;
            for (size_t t = 0; t < n; ++t)
                copies += codes[3 * t + 1][v] + codes[3 * t + 2][v];
            const double p = (copies + 1.0) / (4.0 * static_cast<double>(n) + 1.0);
            r.w.push_back(25 * std::pow(1 - p, 24));
            for (size_t t = 0; t < n; ++t) {
                const double g =
                    codes[3 * t][v] - (codes[3 * t + 1][v] + codes[3 * t + 2][v]) / 2.0;
                if (g != 0 && phen[t] != mean)
                    r.e.push_back({static_cast<int>(t), v - (first - 1), (phen[t] - mean) * g});
            }
        }
        // Number the informative trios 0 .. units - 1.
        std::vector<int> number(n, -1);
        for (Entry& x : r.e) {
            if (number[static_cast<size_t>(x.trio)] < 0)
                number[static_cast<size_t>(x.trio)] = r.units++;
            x.trio = number[static_cast<size_t>(x.trio)];
        }
        out.push_back(r);
    }
    return out;
}

void write_file(const std::string& path, const std::string& text)
{
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0)
        die(path + ": cannot write");
}

// The truth table of the folder, from its files.
std::string truth(const std::string& dir, int threads, bool print)
{
    std::string out = "region\tstatistic\tunits\tp_true\tpatterns_at_least\tpatterns\n";
    for (const RegionLaw& r : read_back(dir)) {
        const Counts c = enumerate(r, threads, nullptr);
        char line[256];
        for (int s = 0; s < 2; ++s) {
            const uint64_t at = s == 0 ? c.vc_at_least : c.burden_at_least;
            std::snprintf(line, sizeof line, "%s\t%s\t%d\t%.9g\t%" PRIu64 "\t%" PRIu64 "\n",
                          r.name.c_str(), s == 0 ? "vc" : "burden", r.units,
                          static_cast<double>(at) / static_cast<double>(c.patterns), at,
                          c.patterns);
            out += line;
        }
    }
    if (print)
        std::fputs(out.c_str(), stdout);
    return out;
}

void plant(const Options& o)
{
    std::mt19937_64 rng(o.seed);
    const int n = o.pool;
    std::vector<double> phen(static_cast<size_t>(n));
    std::normal_distribution<double> normal;
    double mean = 0;
    for (double& x : phen) {
        // Three decimals, as written; no trio sits at the mean.
        x = std::round(normal(rng) * 1000) / 1000;
        mean += x;
    }
    mean /= n;
    // Per variant: (trio, het parent 1 or 2, transmitted) of its carriers.
    struct Carrier {
        int trio, parent, child;
    };
    std::vector<std::vector<Carrier>> variants;
    std::string regions;
    for (size_t j = 0; j < o.plants.size(); ++j) {
        const Plant& p = o.plants[j];
        const int m = std::max(2, p.units / 5);
        std::vector<int> trios(static_cast<size_t>(n));
        for (int t = 0; t < n; ++t)
            trios[static_cast<size_t>(t)] = t;
        std::shuffle(trios.begin(), trios.end(), rng);
        trios.resize(static_cast<size_t>(p.units));
        std::sort(trios.begin(), trios.end());
        // Each trio one heterozygous parent at a variant, every third trio
        // its other parent too at another variant (so that flipping one
        // variant's carriers is not a symmetry of the variance component).
        struct Het {
            int trio, var, parent;
        };
        std::vector<Het> hets;
        for (int i = 0; i < p.units; ++i) {
            const int c = i < 2 * m ? i % m : static_cast<int>(rng() % static_cast<uint64_t>(m));
            const int parent = static_cast<int>(rng() % 2) + 1;
            hets.push_back({i, c, parent});
            if (i % 3 == 2)
                hets.push_back({i, (c + 1 + static_cast<int>(rng() % static_cast<uint64_t>(m - 1))) % m,
                                3 - parent});
        }
        RegionLaw law;
        law.units = p.units;
        std::vector<int> per(static_cast<size_t>(m), 0);
        for (const Het& h : hets)
            ++per[static_cast<size_t>(h.var)];
        for (int c = 0; c < m; ++c) {
            const double f = (per[static_cast<size_t>(c)] + 1.0) / (4.0 * n + 1.0);
            law.w.push_back(25 * std::pow(1 - f, 24));
        }
        for (const Het& h : hets)
            law.e.push_back({h.trio, h.var,
                             0.5 * std::fabs(phen[static_cast<size_t>(trios[static_cast<size_t>(h.trio)])] - mean)});
        // The pattern at the target's rank of the law: the observed data.
        std::vector<double> values;
        const Counts all = enumerate(law, thread_count(o), &values, p.burden);
        std::vector<double> sorted = values;
        const uint64_t rank = std::min<uint64_t>(
            all.patterns,
            std::max<uint64_t>(1, static_cast<uint64_t>(std::llround(
                                      p.target * static_cast<double>(all.patterns)))));
        std::nth_element(sorted.begin(), sorted.begin() + static_cast<ptrdiff_t>(rank - 1),
                         sorted.end(), std::greater<double>());
        const double q = sorted[rank - 1];
        const uint64_t pattern = static_cast<uint64_t>(
            std::find(values.begin(), values.end(), q) - values.begin());
        const size_t first = variants.size();
        variants.resize(first + static_cast<size_t>(m));
        for (const Het& h : hets) {
            const int t = trios[static_cast<size_t>(h.trio)];
            const bool high = phen[static_cast<size_t>(t)] > mean;
            // Transmitted (residual +1/2) to a high trait keeps the sign +.
            const int child = (high != flipped(pattern, h.trio)) ? 1 : 0;
            variants[first + static_cast<size_t>(h.var)].push_back({t, h.parent, child});
        }
        regions += "PLANT" + std::to_string(j + 1) + "_k" + std::to_string(p.units) + " " +
                   std::to_string(first + 1) + " " + std::to_string(first + static_cast<size_t>(m)) +
                   "\n";
    }
    // pedigree.txt: three lines a trio, one code per variant.
    const size_t nv = variants.size();
    std::vector<std::string> codes(3 * static_cast<size_t>(n), std::string(2 * nv, ' '));
    for (std::string& s : codes)
        for (size_t v = 0; v < nv; ++v)
            s[2 * v + 1] = '0';
    for (size_t v = 0; v < nv; ++v)
        for (const Carrier& c : variants[v]) {
            codes[3 * static_cast<size_t>(c.trio) + static_cast<size_t>(c.parent)][2 * v + 1] = '1';
            if (c.child)
                codes[3 * static_cast<size_t>(c.trio)][2 * v + 1] = '1';
        }
    std::string ped;
    for (int t = 0; t < n; ++t) {
        const std::string fam = "FAM" + std::to_string(t + 1);
        char ph[32];
        std::snprintf(ph, sizeof ph, "%.3f", phen[static_cast<size_t>(t)]);
        ped += fam + " " + fam + "_3 " + fam + "_1 " + fam + "_2 2 " + ph +
               codes[3 * static_cast<size_t>(t)] + "\n";
        ped += fam + " " + fam + "_1 0 0 1 -9" + codes[3 * static_cast<size_t>(t) + 1] + "\n";
        ped += fam + " " + fam + "_2 0 0 2 -9" + codes[3 * static_cast<size_t>(t) + 2] + "\n";
    }
    std::string ones;
    for (size_t v = 0; v < nv; ++v)
        ones += "1\n";
    if (mkdir(o.outdir.c_str(), 0777) != 0 && errno != EEXIST)
        die(o.outdir + ": cannot make the folder");
    write_file(o.outdir + "/pedigree.txt", ped);
    write_file(o.outdir + "/pass.txt", ones);
    write_file(o.outdir + "/weights.txt", ones);
    write_file(o.outdir + "/regions.txt", regions);
    StudyManifest m;
    m.settings = {{"trait", "quantitative"}, {"build", "GRCh38"}, {"counted", "alt"},
                  {"plan", "no"}, {"trios", "pedigree.txt"}};
    Error err;
    if (!write_study_manifest(o.outdir, m,
                              {"pass.txt", "regions.txt", "weights.txt", "pedigree.txt"}, err))
        die(o.outdir + ": cannot write the manifest");
    // Beside the folder, which must hold only what its manifest lists.
    write_file(o.outdir + ".truth.tsv", truth(o.outdir, thread_count(o), false));
}

} // namespace

int main(int argc, char** argv)
{
    const Options o = parse(argc, argv);
    if (o.check)
        truth(o.outdir, thread_count(o), true);
    else
        plant(o);
    return 0;
}
