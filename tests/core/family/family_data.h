// Hand-built run data of sibling families: each family's parents hold one
// code per variant, and each child inherits one allele of each parent, so
// siblings list the same parental codes; the family's trios are spread
// through the trio order (not neighbours).
#pragma once
#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "core/qc/trio_state.h"
#include "core/region/region_data.h"

// children[f]: the children of family f. With identity set, each trio is
// given its own family (the family machinery on a trio study).
inline HandData family_data(uint32_t seed, const std::vector<int32_t>& children, int32_t nall,
                            bool identity = false)
{
    std::mt19937 gen(seed);
    const int32_t n = std::accumulate(children.begin(), children.end(), 0);
    HandData h(n, nall);
    // Trio t of the file belongs to family of[t]: families interleaved.
    std::vector<uint32_t> of;
    for (size_t f = 0; f < children.size(); ++f)
        for (int32_t k = 0; k < children[f]; ++k)
            of.push_back(static_cast<uint32_t>(f));
    std::shuffle(of.begin(), of.end(), gen);
    // Numbered by first trio, as prepare numbers them.
    std::vector<int32_t> number(children.size(), -1);
    int32_t next = 0;
    for (uint32_t& f : of) {
        if (number[f] < 0)
            number[f] = next++;
        f = static_cast<uint32_t>(number[f]);
    }
    const size_t nf = children.size();
    h.d.parent_alleles.assign(static_cast<size_t>(nall), 0);
    h.d.family_parent_alleles.assign(static_cast<size_t>(nall), 0);
    for (int32_t q = 0; q < nall; ++q) {
        const bool rare = q % 3 != 0;
        std::vector<int> p1(nf), p2(nf);
        for (size_t f = 0; f < nf; ++f) {
            p1[f] = gen() % (rare ? 9 : 2) == 0 ? 1 + (gen() % 8 == 0) : 0;
            p2[f] = gen() % (rare ? 11 : 2) == 0 ? 1 : 0;
            h.d.family_parent_alleles[static_cast<size_t>(q)] += p1[f] + p2[f];
        }
        for (int32_t t = 0; t < n; ++t) {
            const uint32_t f = of[static_cast<size_t>(t)];
            const int a = p1[f] == 2 ? 1 : p1[f] == 1 ? static_cast<int>(gen() % 2) : 0;
            const int b = p2[f] == 1 ? static_cast<int>(gen() % 2) : 0;
            h.set(t, q, a + b, p1[f], p2[f]);
            h.d.parent_alleles[static_cast<size_t>(q)] += p1[f] + p2[f];
        }
    }
    for (int32_t t = 0; t < n; ++t)
        h.d.pheno[static_cast<size_t>(t)] = static_cast<float>(gen() % 9) * 0.375f - 1.0f;
    h.d.family = of;
    h.d.n_families = static_cast<int32_t>(nf);
    if (identity) {
        h.d.family.resize(static_cast<size_t>(n));
        std::iota(h.d.family.begin(), h.d.family.end(), 0u);
        h.d.n_families = n;
        h.d.family_parent_alleles = h.d.parent_alleles;
    }
    return h;
}
