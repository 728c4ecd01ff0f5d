// Hand-built run data for the region tests: trio codes set one by one, every
// variant eligible until a test says otherwise.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

#include "core/data/run_config.h"
#include "core/data/run_data.h"
#include "core/qc/trio_state.h"

struct HandData {
    RunData d;

    // All trios cleared, phenotypes 1, pass and weight 1, error rates 0.
    HandData(int32_t n, int32_t nall)
    {
        d.n = n;
        d.nall = nall;
        const size_t bytes = static_cast<size_t>(n) * static_cast<size_t>(nall);
        d.trio_state.reset(new uint8_t[bytes ? bytes : 1]);
        std::memset(d.trio_state.get(), cleared_trio_state, bytes ? bytes : 1);
        d.pheno.assign(static_cast<size_t>(n), 1.0f);
        d.pass.assign(static_cast<size_t>(nall), 1.0f);
        d.weight_ns.assign(static_cast<size_t>(nall), 1.0f);
        d.mend.assign(static_cast<size_t>(nall), 0.0f);
    }

    // 0-based trio and variant.
    void set(int32_t t, int32_t q, int x, int p1, int p2)
    {
        d.trio_state[static_cast<size_t>(t) * static_cast<size_t>(d.nall) +
                     static_cast<size_t>(q)] = encode_trio_state(x, p1, p2);
    }

    // 1-based inclusive bounds, as in the region file.
    void region(const std::string& name, int32_t start, int32_t end)
    {
        Region g;
        g.gene = name;
        g.start_gene = start;
        g.end_gene = end;
        d.regions.push_back(g);
        d.n_regions = static_cast<int32_t>(d.regions.size());
    }
};

inline RunConfig region_config(float maf_cutoff, float mendel_cutoff, int32_t min_variants)
{
    RunConfig c;
    c.maf_cutoff = maf_cutoff;
    c.mendel_cutoff = mendel_cutoff;
    c.min_variants = min_variants;
    return c;
}
