// Multiplex families for the families bench: a PLINK 1 set (study.bed/.bim/
// .fam, the .fam the pedigree) and a one-mask plan's files (sets.txt,
// anno.txt, masks.txt) of families of 2 to 4 children, each with at least
// two affected (a binary trait by a liability threshold).
//
// The trait comes from a trait locus: each parental haplotype carries an
// effect there, and a child's liability is the sum of the effects of the two
// haplotypes it received plus noise. With --linked 1 every region lies at
// the trait locus (no recombination): each child receives at a region the
// same parental haplotypes as at the locus, so affected siblings share their
// parents' transmitted haplotypes more often than half the time; the
// region's alleles are drawn independently of the effects (linkage
// equilibrium), so there is no association. With --linked 0 each region's
// transmissions are drawn afresh. The first --signal-regions regions carry
// association: a parent heterozygous there transmits its haplotype with
// more rare alleles to an affected child with probability 0.5 + --bias.
//
//   orvane_family_sim [--families F] [--regions R] [--variants V] [--linked 0|1]
//                     [--signal-regions S] [--bias B] [--seed N] OUTDIR
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Text of several parts (a plain + of a literal and a string trips a false
// -Wrestrict in GCC 12).
std::string join(std::initializer_list<std::string_view> parts)
{
    std::string s;
    for (std::string_view p : parts)
        s += p;
    return s;
}

struct Rng {
    uint64_t s[4];
    explicit Rng(uint64_t seed)
    {
        for (uint64_t& w : s) {
            seed += 0x9e3779b97f4a7c15ull;
            uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
            w = z ^ (z >> 31);
        }
    }
    uint64_t next()
    {
        const uint64_t r = ((s[1] * 5) << 7 | (s[1] * 5) >> 57) * 9;
        const uint64_t t = s[1] << 17;
        s[2] ^= s[0];
        s[3] ^= s[1];
        s[1] ^= s[2];
        s[0] ^= s[3];
        s[2] ^= t;
        s[3] = s[3] << 45 | s[3] >> 19;
        return r;
    }
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    double normal()
    {
        const double u = uniform(), v = uniform();
        return std::sqrt(-2.0 * std::log(1.0 - u)) * std::cos(6.283185307179586 * v);
    }
};

struct Options {
    int families = 1000, regions = 20000, variants = 5, signal = 0;
    bool linked = true;
    double bias = 0.2;
    uint64_t seed = 1;
    std::string out;
};

struct Family {
    int kids = 0;
    double effect[2][2];          // [parent][haplotype] at the trait locus
    int locus[4][2];              // [child][parent]: haplotype received at the locus
    bool affected[4];
};

void fail(const char* what)
{
    std::fprintf(stderr, "orvane_family_sim: error: %s\n", what);
    std::exit(2);
}

FILE* open_out(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        fail(join({"cannot write ", path}).c_str());
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() {
            if (i + 1 >= argc)
                fail(join({a, " needs a value"}).c_str());
            return std::string(argv[++i]);
        };
        if (a == "--families")
            o.families = std::stoi(value());
        else if (a == "--regions")
            o.regions = std::stoi(value());
        else if (a == "--variants")
            o.variants = std::stoi(value());
        else if (a == "--linked")
            o.linked = value() != "0";
        else if (a == "--signal-regions")
            o.signal = std::stoi(value());
        else if (a == "--bias")
            o.bias = std::stod(value());
        else if (a == "--seed")
            o.seed = std::stoull(value());
        else if (a[0] == '-')
            fail(join({"unknown option ", a}).c_str());
        else
            o.out = a;
    }
    if (o.out.empty())
        fail("no output folder given");
    const std::string mk = join({"mkdir -p '", o.out, "'"});
    if (std::system(mk.c_str()) != 0)
        fail("cannot create the output folder");
    Rng rng(o.seed);
    // Families with at least two affected children, liability > 1.
    std::vector<Family> fam(static_cast<size_t>(o.families));
    long shared_aff = 0, pairs_aff = 0;
    for (Family& f : fam) {
        for (;;) {
            f.kids = 2 + static_cast<int>(rng.next() % 3);
            for (auto& p : f.effect)
                for (double& e : p)
                    e = rng.normal();
            int affected = 0;
            for (int k = 0; k < f.kids; ++k) {
                double l = 0.7 * rng.normal();
                for (int p = 0; p < 2; ++p) {
                    f.locus[k][p] = static_cast<int>(rng.next() & 1);
                    l += f.effect[p][f.locus[k][p]];
                }
                f.affected[k] = l > 1.0;
                affected += f.affected[k];
            }
            if (affected >= 2)
                break;
        }
        for (int a = 0; a < f.kids; ++a)
            for (int b = a + 1; b < f.kids; ++b)
                if (f.affected[a] && f.affected[b])
                    for (int p = 0; p < 2; ++p) {
                        ++pairs_aff;
                        shared_aff += f.locus[a][p] == f.locus[b][p];
                    }
    }
    // Samples: per family father, mother, children.
    std::vector<int> first(fam.size());
    int n_samples = 0;
    for (size_t f = 0; f < fam.size(); ++f) {
        first[f] = n_samples;
        n_samples += 2 + fam[f].kids;
    }
    FILE* famf = open_out(join({o.out, "/study.fam"}));
    for (size_t f = 0; f < fam.size(); ++f) {
        const std::string id = join({"F", std::to_string(f)});
        std::fprintf(famf, "%s %s_f 0 0 1 -9\n%s %s_m 0 0 2 -9\n", id.c_str(), id.c_str(),
                     id.c_str(), id.c_str());
        for (int k = 0; k < fam[f].kids; ++k)
            std::fprintf(famf, "%s %s_c%d %s_f %s_m %d %d\n", id.c_str(), id.c_str(), k,
                         id.c_str(), id.c_str(), 1 + static_cast<int>(rng.next() & 1),
                         fam[f].affected[k] ? 2 : 1);
    }
    std::fclose(famf);
    if (std::system(join({"cp '", o.out, "/study.fam' '", o.out, "/study.ped'"}).c_str()) != 0)
        fail("cannot copy the pedigree");
    FILE* bed = open_out(join({o.out, "/study.bed"}));
    FILE* bim = open_out(join({o.out, "/study.bim"}));
    FILE* sets = open_out(join({o.out, "/sets.txt"}));
    FILE* anno = open_out(join({o.out, "/anno.txt"}));
    const unsigned char magic[3] = {0x6c, 0x1b, 0x01};
    std::fwrite(magic, 1, 3, bed);
    const size_t row = (static_cast<size_t>(n_samples) + 3) / 4;
    std::vector<unsigned char> rows(row * static_cast<size_t>(o.variants));
    // Per family and parent: the two haplotypes' rare alleles, one bit per variant.
    std::vector<uint32_t> hap(fam.size() * 4);
    std::vector<double> freq(static_cast<size_t>(o.variants));
    long q = 0;
    for (int r = 0; r < o.regions; ++r) {
        const bool signal = r < o.signal;
        const std::string name = join({signal ? "SIG" : "NULL", std::to_string(r)});
        for (double& p : freq)
            p = 0.001 + 0.007 * rng.uniform();
        std::fill(rows.begin(), rows.end(), 0xff);  // 11: no copy of A1
        for (size_t f = 0; f < fam.size(); ++f) {
            const Family& fa = fam[f];
            uint32_t* h = &hap[4 * f];
            for (int k = 0; k < 4; ++k) {
                h[k] = 0;
                for (int v = 0; v < o.variants; ++v)
                    h[k] |= static_cast<uint32_t>(rng.uniform() < freq[static_cast<size_t>(v)]) << v;
            }
            auto put = [&](int sample, int v, int copies) {
                const size_t at = static_cast<size_t>(v) * row + static_cast<size_t>(sample) / 4;
                const int shift = 2 * (sample % 4);
                const unsigned char code = copies == 2 ? 0 : copies == 1 ? 2 : 3;
                rows[at] = static_cast<unsigned char>((rows[at] & ~(3 << shift)) | (code << shift));
            };
            for (int v = 0; v < o.variants; ++v)
                for (int p = 0; p < 2; ++p)
                    put(first[f] + p, v, static_cast<int>(((h[2 * p] >> v) & 1) + ((h[2 * p + 1] >> v) & 1)));
            for (int k = 0; k < fa.kids; ++k) {
                uint32_t got[2];
                for (int p = 0; p < 2; ++p) {
                    int which = o.linked ? fa.locus[k][p] : static_cast<int>(rng.next() & 1);
                    const uint32_t a = h[2 * p], b = h[2 * p + 1];
                    if (signal && fa.affected[k] && std::popcount(a) != std::popcount(b)) {
                        const int more = std::popcount(b) > std::popcount(a) ? 1 : 0;
                        which = rng.uniform() < 0.5 + o.bias ? more : 1 - more;
                    }
                    got[p] = h[2 * p + which];
                }
                for (int v = 0; v < o.variants; ++v)
                    put(first[f] + 2 + k, v,
                        static_cast<int>(((got[0] >> v) & 1) + ((got[1] >> v) & 1)));
            }
        }
        std::fwrite(rows.data(), 1, rows.size(), bed);
        std::string ids;
        for (int v = 0; v < o.variants; ++v, ++q) {
            const std::string id = join({"v", std::to_string(q)});
            std::fprintf(bim, "1\t%s\t0\t%ld\tC\tA\n", id.c_str(), 1000 + 10 * q);
            std::fprintf(anno, "%s %s lof\n", id.c_str(), name.c_str());
            ids += join({v ? "," : "", id});
        }
        std::fprintf(sets, "%s 1 %ld %s\n", name.c_str(), 1000 + 10 * (q - o.variants), ids.c_str());
    }
    for (FILE* f : {bed, bim, sets, anno})
        if (std::fclose(f) != 0)
            fail("a write failed");
    FILE* masks = open_out(join({o.out, "/masks.txt"}));
    std::fputs("M lof\n", masks);
    std::fclose(masks);
    std::printf("families %d, samples %d, affected sibling pairs sharing a parent's locus "
                "haplotype: %.3f of %ld\n",
                o.families, n_samples, pairs_aff ? static_cast<double>(shared_aff) / static_cast<double>(pairs_aff) : 0.0,
                pairs_aff);
    return 0;
}
