// The one processor dispatch: set_simd_level reaches every kernel family,
// and ORVANE_TEST_SIMD_LEVEL runs a test binary's checks at one level (the
// CTests KernelChecks.<level>, tests/CMakeLists.txt).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "base/cpu/cpu.h"
#include "core/qc/mendel_kernels.h"
#include "core/rng/gf2_poly.h"
#include "core/rng/mt19937.h"
#include "core/rng/sign_kernels.h"
#include "core/stat/sparse_kernels.h"
#include "core/stat/sparse_stat.h"
#include "core/stat/stat_kernels.h"
#include "prepare/triocheck/trio_counts.h"

namespace {

// Sets the level named by ORVANE_TEST_SIMD_LEVEL before any test runs; a
// level this machine lacks ends the binary with 77, which CTest reports as
// skipped.
struct LevelFromEnvironment : testing::Environment {
    // googletest calls this once the run starts, ahead of the first test. With the variable unset
    // it returns at once and the level in force stays as it was.
    void SetUp() override
    {
        const char* name = std::getenv("ORVANE_TEST_SIMD_LEVEL");
        if (!name)
            return;
        // Names are compared with simd_level_name, so the accepted spellings are the library's
        // own. A level added to the enum must be added to this list too, or its name ends in the
        // unknown-level exit below.
        for (SimdLevel level : {SimdLevel::plain, SimdLevel::sse2, SimdLevel::avx2}) {
            if (std::strcmp(name, simd_level_name(level)) != 0)
                continue;
            // This has to come before set_simd_level, which settles for the machine's best level
            // when asked for more. Without it an avx2 run on an sse2 machine would check the sse2
            // kernels and pass under the wrong name.
            if (!simd_level_available(level)) {
                std::printf("this machine has no %s kernels\n", name);
                std::exit(77);
            }
            set_simd_level(level);
            return;
        }
        // A misspelt level exits with 1 and not 77, so CTest reports a failure instead of a skip.
        std::fprintf(stderr, "ORVANE_TEST_SIMD_LEVEL: unknown level '%s'\n", name);
        std::exit(1);
    }
};
// The initializer runs during static initialization, which registers the environment before main.
// googletest takes ownership of the object, so nothing here deletes it.
testing::Environment* const level_from_environment =
    testing::AddGlobalTestEnvironment(new LevelFromEnvironment);

// Puts one level in force for a scope. The member initializer of saved runs before the constructor
// body, so it holds the level from before the change, and the destructor restores it even when an
// ASSERT returns early.
struct LevelGuard {
    SimdLevel saved = simd_level();
    explicit LevelGuard(SimdLevel level) { set_simd_level(level); }
    ~LevelGuard() { set_simd_level(saved); }
};

} // namespace

TEST(CpuDispatch, PlainReachesEveryKernelFamily)
{
    LevelGuard plain(SimdLevel::plain);
    EXPECT_EQ(simd_level(), SimdLevel::plain);
    EXPECT_STREQ(stat_kernel_name(), "plain");
    EXPECT_EQ(&stat_kernels_at(simd_level()), &stat_kernels_at(SimdLevel::plain));
    EXPECT_EQ(&sign_kernels_at(simd_level()), &sign_kernels_at(SimdLevel::plain));
    EXPECT_EQ(&sparse_kernels_at(simd_level()), &sparse_kernels_at(SimdLevel::plain));
    // At the plain level the table has a null blocks pointer, so code that takes this table must
    // test the pointer before calling through it.
    EXPECT_EQ(mendel_kernels_at(simd_level()).blocks, nullptr);
    EXPECT_EQ(sign_kernel_for(Mt19937{}), SimdLevel::plain);
    EXPECT_EQ(mt19937_kernels_at(simd_level()).twist, mt19937_twist_scalar);
    EXPECT_EQ(mt19937_kernels_at(simd_level()).temper, mt19937_temper_scalar);
    // mt19937_kernels_for chooses from a generator instead of a level, so it is checked apart from
    // mt19937_kernels_at: it too must follow the level in force.
    Mt19937 g;
    mt19937_seed(g, 1);
    EXPECT_EQ(mt19937_kernels_for(g).temper, mt19937_temper_scalar);
    EXPECT_EQ(&gf2_kernels_at(simd_level()), &gf2_kernels_at(SimdLevel::plain));
    EXPECT_EQ(trio_count_kernels_at(simd_level()).count_words, count_trio_words_plain);
    // These queries must turn false by the level alone, even on a processor that has the
    // instructions.
    EXPECT_FALSE(sparse_lanes_vector());
    EXPECT_FALSE(mt19937_use_avx2());
    EXPECT_FALSE(gf2_use_pclmul());
    EXPECT_FALSE(use_popcnt());
}

TEST(CpuDispatch, EachLevelHasItsOwnTablesAndNoneAboveTheMachine)
{
    const SimdLevel best = best_simd_level();
    EXPECT_TRUE(simd_level_available(SimdLevel::plain));
    for (SimdLevel level : {SimdLevel::plain, SimdLevel::sse2, SimdLevel::avx2}) {
        SCOPED_TRACE(simd_level_name(level));
        LevelGuard in_force(level);
        // A request above the machine falls back to its best level. With best at sse2, asking for
        // avx2 gives got = sse2, and stat_kernels_at(avx2) must return the very table of sse2. The
        // comparison relies on the enumerators rising from plain to avx2.
        const SimdLevel got = level > best ? best : level;
        EXPECT_EQ(simd_level(), got);
        EXPECT_EQ(simd_level_available(level), level <= best);
        EXPECT_STREQ(stat_kernel_name(), simd_level_name(got));
        EXPECT_EQ(&stat_kernels_at(level), &stat_kernels_at(got));
        EXPECT_EQ(mt19937_use_avx2(), got == SimdLevel::avx2);
        EXPECT_EQ(sparse_lanes_vector(), got == SimdLevel::avx2);
        EXPECT_EQ(mendel_kernels_at(level).blocks != nullptr, got == SimdLevel::avx2);
        EXPECT_EQ(mt19937_kernels_at(level).twist != mt19937_twist_scalar, got == SimdLevel::avx2);
        EXPECT_EQ(mt19937_kernels_at(level).temper != mt19937_temper_scalar, got == SimdLevel::avx2);
        // Carry-less multiplication is a processor feature of its own, not implied by a level: at
        // sse2 or avx2 the gf2 kernels differ from the plain ones just when the processor reports
        // pclmul. The popcnt check below follows the same pattern.
        const bool pclmul = got != SimdLevel::plain && cpu_features().pclmul;
        EXPECT_EQ(gf2_kernels_at(level).mul_words != gf2_kernels_at(SimdLevel::plain).mul_words,
                  pclmul);
        EXPECT_EQ(gf2_kernels_at(level).square != gf2_kernels_at(SimdLevel::plain).square, pclmul);
        EXPECT_EQ(trio_count_kernels_at(level).count_words != count_trio_words_plain,
                  got != SimdLevel::plain && cpu_features().popcnt);
        if (got != SimdLevel::plain) {
            EXPECT_EQ(use_popcnt(), cpu_features().popcnt);
            EXPECT_EQ(gf2_use_pclmul(), cpu_features().pclmul);
        }
    }
}
