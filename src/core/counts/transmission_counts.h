// Transmission counts summed over trios and variants, and what a run needs
// to make them: each trio's trait class and centred phenotype, the rules of
// trio_transmission.h, and a walk over a variant's non-zero trios.
#pragma once
#include <cstdint>
#include <vector>

#include "core/counts/trio_transmission.h"
#include "core/data/run_data.h"

struct TransmissionCounts {
    int64_t t = 0, u = 0;                     // every offspring
    int64_t t_affected = 0, u_affected = 0;   // binary trait only
    int64_t t_unaffected = 0, u_unaffected = 0;
    int64_t t_paternal = 0, u_paternal = 0;
    int64_t t_maternal = 0, u_maternal = 0;
};

void add_counts(TransmissionCounts& sum, const TransmissionCounts& c);

// A binary trait is one whose offspring phenotypes are all 0 (unaffected)
// or 1 (affected), as orvane-prepare writes an affection status.
bool binary_trait(const std::vector<float>& pheno);

// Set up once per run, read-only after (any thread).
struct CountContext {
    const RunData* data = nullptr;
    TransmissionTable rules{};
    bool binary = false;
    // Per trio: 1 affected, 0 unaffected (binary trait; else all 2).
    std::vector<uint8_t> trait_class;
    // Per trio: pheno - centre, in single precision (the statistic's r_t).
    std::vector<float> centred;
};

void init_count_context(CountContext& ctx, const RunData& data, float centre);

// The rule for trio t at variant q.
inline const TrioTransmission& trio_rule(const CountContext& ctx, size_t q, uint32_t t,
                                         uint8_t state)
{
    const RunData& d = *ctx.data;
    const uint8_t role = d.x_role.empty() ? 0 : d.x_role[t];
    if (d.on_x(q))
        return ctx.rules.x[role][state];
    // Roles 2 and 4 have the mother in the first parent column.
    return ctx.rules.autosome[role == 2 || role == 4 ? 1 : 0][state];
}

// Adds trio t's transmissions to c by its trait class.
void add_trio(TransmissionCounts& c, const TrioTransmission& r, uint8_t trait_class);

// Calls f(trio, state) for each trio of variant q (0-based, kept) whose
// state is not 0/0/0, in trio order: from the carrier lists when built,
// else from the dense matrix.
template <class F>
void each_carrier_state(const RunData& data, int32_t q, F&& f)
{
    if (data.carriers.built()) {
        for_each_carrier(data.carriers, q, f);
        return;
    }
    const size_t cols = static_cast<size_t>(data.n_cols());
    const size_t c = static_cast<size_t>(q - data.col_lo);
    for (int32_t t = 0; t < data.n; ++t) {
        const uint8_t s = data.trio_state[static_cast<size_t>(t) * cols + c];
        if (s != 0)
            f(static_cast<uint32_t>(t), s);
    }
}
