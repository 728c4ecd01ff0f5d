/*
 * Makes up families in memory, then prints them as the study's files. Founders get random
 * haplotypes, and each child copies one haplotype of each parent, so parents must be in the list
 * before their children. All random values come from one generator, so adding, removing or moving
 * a draw changes everything drawn after it. The order of the people list sets both the PED rows
 * and the VCF sample columns. The returned counts are tallied while the families are made, not
 * read back from the files.
 */
#include "support/family_study.h"

#include <array>
#include <random>
#include <vector>

namespace {

// A letter and a number (a plain + of the two trips a false -Wrestrict in GCC 12).
std::string named(char letter, int k)
{
    std::string s(1, letter);
    s += std::to_string(k);
    return s;
}

} // namespace

FamilyStudyCounts write_family_study(const ScratchDir& d, const FamilyStudyShape& shape)
{
    // The standard fixes this engine's sequence for a given seed, but not how
    // uniform_real_distribution uses it, so genotypes may differ between standard libraries.
    std::mt19937 gen(shape.seed);
    const int nv = shape.variants;
    struct Person {
        std::string fid, iid, pat = "0", mat = "0";
        int sex = 1;
        std::string pheno = "-9";
        std::vector<std::array<uint8_t, 2>> hap;
    };
    std::vector<Person> people;
    // Rare alleles, a few common ones.
    std::vector<double> freq(static_cast<size_t>(nv));
    // Every tenth variant has frequency 0.3; the others run from 0.004 to 0.016. Variant 13, for
    // example, gets 0.004 + 0.002 * 6 = 0.016.
    for (int q = 0; q < nv; ++q)
        freq[static_cast<size_t>(q)] = q % 10 == 0 ? 0.3 : 0.004 + 0.002 * (q % 7);
    // Adds a person without parents, drawing two independent alleles per variant. It returns an
    // index, not a reference, because later additions may move the list's elements.
    auto founder = [&](const std::string& fid, const std::string& iid, int sex) {
        Person p;
        p.fid = fid;
        p.iid = iid;
        p.sex = sex;
        std::uniform_real_distribution<double> u(0.0, 1.0);
        for (int q = 0; q < nv; ++q)
            p.hap.push_back({static_cast<uint8_t>(u(gen) < freq[static_cast<size_t>(q)]),
                             static_cast<uint8_t>(u(gen) < freq[static_cast<size_t>(q)])});
        people.push_back(p);
        return people.size() - 1;
    };
    FamilyStudyCounts c;
    // One entry is added per family, so the index here is the family number.
    std::vector<size_t> first_children;  // a child of each family
    size_t shared_father = 0;
    std::vector<int> kids_of_shared;
    for (int f = 0; f < shape.families; ++f) {
        const std::string fid = named('F', f);
        size_t father;
        // The special families have fixed numbers, so the half siblings need at least 6 families
        // and the third generation at least 10.
        if (shape.half_sibs && f == 5) {
            father = shared_father;  // the father of family 4, a new mother
        } else if (shape.three_generations && f == 9) {
            father = first_children[2];  // a son of family 2
            // His sex was drawn at random when he was made, and a father must be male in the PED.
            people[father].sex = 1;
        } else {
            father = founder(fid, fid + "_f", 1);
        }
        const size_t mother = founder(fid, fid + "_m", 2);
        if (f == 4)
            shared_father = father;
        // Gives 1 to 4 children, which stays inside by_children; its entry 0 remains 0.
        const int kids = 1 + static_cast<int>(gen() % 4);
        ++c.by_children[kids];
        c.trios += kids;
        // Families of 1 and 3 children give 4 trios, of which 3 count here.
        c.trios_in_multi += kids > 1 ? kids : 0;
        if (f == 4 || f == 5)
            kids_of_shared.push_back(kids);
        for (int k = 0; k < kids; ++k) {
            Person p;
            p.fid = fid;
            p.iid = fid + "_c" + std::to_string(k);
            p.pat = people[father].iid;
            p.mat = people[mother].iid;
            p.sex = 1 + static_cast<int>(gen() % 2);
            // The whole part runs from -15 to 24. The added .25 keeps a child's value from ever
            // being exactly -9, the value founders carry.
            p.pheno = std::to_string(static_cast<int>(gen() % 40) - 15);
            p.pheno += ".25";
            // One choice per parent holds for all variants, so a haplotype is passed on whole,
            // without recombination.
            const int a = static_cast<int>(gen() % 2), b = static_cast<int>(gen() % 2);
            for (int q = 0; q < nv; ++q)
                p.hap.push_back({people[father].hap[static_cast<size_t>(q)][static_cast<size_t>(a)],
                                 people[mother].hap[static_cast<size_t>(q)][static_cast<size_t>(b)]});
            people.push_back(p);
            if (k == 0)
                first_children.push_back(people.size() - 1);
        }
    }
    // Each child of one family pairs with each child of the other: 3 and 2 children make 6 pairs.
    if (shape.half_sibs && kids_of_shared.size() == 2)
        c.half_sib_pairs = kids_of_shared[0] * kids_of_shared[1];
    c.three_generation = shape.three_generations ? 1 : 0;
    std::string ped, vcf =
        "##fileformat=VCFv4.2\n##contig=<ID=chr1>\n"
        "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
        "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT";
    for (const Person& p : people) {
        vcf += "\t" + p.iid;
        ped += p.fid + " " + p.iid + " " + p.pat + " " + p.mat + " " + std::to_string(p.sex) +
               " " + p.pheno + "\n";
    }
    vcf += "\n";
    for (int q = 0; q < nv; ++q) {
        vcf += "chr1\t" + std::to_string(1000 + 10 * q) + "\tv" + std::to_string(q) +
               "\tA\tC\t.\tPASS\t.\tGT";
        // Must walk the people in the same order as the header line above, or genotypes would land
        // under the wrong sample.
        for (const Person& p : people) {
            const auto& h = p.hap[static_cast<size_t>(q)];
            const char gt[5] = {'\t', static_cast<char>('0' + h[0]), '/',
                                static_cast<char>('0' + h[1]), '\0'};
            vcf += gt;
        }
        vcf += "\n";
    }
    std::string genes, anno, sets;
    // The division rounds down and the last gene takes the remainder: 310 variants in 15 genes
    // give 20 each and 30 in the last.
    const int per = nv / shape.genes;
    for (int g = 0; g < shape.genes; ++g) {
        const std::string name = named('G', g);
        const int lo = g * per, hi = g == shape.genes - 1 ? nv : (g + 1) * per;
        // BED starts count from 0 and ends are exclusive, hence the -1 on the start only. Twenty
        // variants at 1000 to 1190 become 999 to 1190.
        genes += "chr1\t" + std::to_string(1000 + 10 * lo - 1) + "\t" +
                 std::to_string(1000 + 10 * (hi - 1)) + "\t" + name + "\n";
        std::string ids;
        for (int q = lo; q < hi; ++q) {
            if (!ids.empty())
                ids += ',';
            ids += 'v';
            ids += std::to_string(q);
            anno += named('v', q) + " " + name + " lof\n";
        }
        sets += name + " chr1 " + std::to_string(1000 + 10 * lo) + " " + ids + "\n";
    }
    d.file("study.vcf", vcf);
    d.file("study.ped", ped);
    d.file("genes.bed", genes);
    d.file("anno.txt", anno);
    d.file("sets.txt", sets);
    d.file("masks.txt", "M lof\n");
    return c;
}
