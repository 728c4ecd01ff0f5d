// The text of tests.tsv: one line per region x mask x bin x statistic and
// one omnibus line per region (columns in plan_tests.h).
#pragma once
#include <limits>
#include <string>
#include <vector>

#include "core/data/run_data.h"
#include "core/data/region_place.h"

struct TestLine {
    std::string name;  // REGION.MASK.BIN
    const char* statistic = "";
    bool tested = false;
    int32_t n_selected = 0;
    int32_t informative = -1;
    long long mac = 0;
    std::vector<std::string> result;  // the result line's fields, when tested
    float q_obs = 0.0f;
    double p_test = std::numeric_limits<double>::quiet_NaN();
    double rho = std::numeric_limits<double>::quiet_NaN();
    double p_analytic = std::numeric_limits<double>::quiet_NaN();  // vc and burden
    int64_t n_resamples = 0;  // N_PERM when tested; an adaptive run's own count
    // The transmission counts' columns (counts/count_columns.h), last;
    // empty: NA.
    std::string counts;
    // Exact p-values (core/exact): p_exact where enumerated; a degenerate
    // test (its statistic cannot change under flips) has no p-value at all.
    double p_exact = std::numeric_limits<double>::quiet_NaN();
    bool degenerate = false;
    // An adaptive run's sequential p (run/plan/sequential_p.h); NaN: NA.
    double p_resampled = std::numeric_limits<double>::quiet_NaN();
    int64_t n_exceed = -1;
    double rel_se = std::numeric_limits<double>::quiet_NaN();
};

// An adaptive run's test: its own resample count, p_resampled, n_exceed
// and rel_se, and p_test = p_exact where defined, else p_resampled. Call
// after set_exact_tail.
struct SequentialP;
void set_adaptive_p(TestLine& t, const SequentialP& seq);

// The exact tail e of a tested test into t: degenerate (e's, or every
// resample equal to the observed statistic), else p_exact, which becomes
// p_test where defined.
struct ExactTail;
void set_exact_tail(TestLine& t, const ExactTail& e, bool resamples_constant);

// A burden test's p without p_exact: its p_analytic, the saddlepoint tail
// of the exact sign-flip law, where defined (the kurtosis-matched
// chi-square strays from that law when few units carry the region, as
// under family flips). Call after set_exact_tail and with p_analytic set.
void set_burden_saddlepoint(TestLine& t);

// "NA" for NaN, else v in fmt.
std::string plan_number(const char* fmt, double v);

// The whitespace-separated fields of a result line.
std::vector<std::string> result_fields(const std::string& line);

// place: the region's chromosome and positions (NA where unknown).
std::string test_line_text(const Region& g, const RegionPlace& place, const TestLine& t);

// any: one of the region's tests was tested; then n_resamples is N_PERM,
// on which p_minp is calibrated. degenerate: every tested one is degenerate
// (status tested:degenerate, no p-value).
std::string omnibus_line_text(const Region& g, const RegionPlace& place, bool any, double acat,
                              double minp, int64_t n_resamples, bool degenerate,
                              const SequentialP* minp_seq = nullptr);

// Region j's place, or all NA when places is empty.
RegionPlace plan_region_place(const RegionPlaces& places, int32_t j);

// The statistic names in line order, for the bits of plan_tests.h.
const char* plan_statistic_name(uint32_t bit);
