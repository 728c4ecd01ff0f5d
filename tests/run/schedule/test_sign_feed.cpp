/*
 * Checks that random signs come out the same however they are reached: drawn directly, read back
 * from packed bits, passed between threads in pieces, or after a jump ahead. Each comparison
 * starts from two generators of one type and seed, one of them drawn from plainly as the
 * reference. The reference is not rewound between batches or pieces, so a sign lost or doubled in
 * one also shifts those after it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include <gsl/gsl_rng.h>

#include "core/rng/mt19937_jump.h"
#include "core/rng/signs.h"
#include "run/schedule/sign_feed.h"

namespace {

struct RngDeleter {
    void operator()(gsl_rng* r) const { gsl_rng_free(r); }
};
using RngPtr = std::unique_ptr<gsl_rng, RngDeleter>;

// A source over a fresh generator of the type, seeded 3.
struct Source {
    // Declared before s, so the generator is allocated before init_sign_source needs it and freed
    // after s is destroyed.
    RngPtr r;
    SignSource s;
    explicit Source(const gsl_rng_type* type) : r(gsl_rng_alloc(type))
    {
        gsl_rng_set(r.get(), 3);
        init_sign_source(s, r.get(), 3);
    }
};

TEST(SignFeed, BitsReadBackAsTheMasksOfTheStream)
{
    for (const gsl_rng_type* type : {gsl_rng_taus2, gsl_rng_ranlxd2, gsl_rng_mt19937}) {
        Source drawn(type), direct(type);
        const int32_t n = 37;
        // Batches of 32 and 5 resamples and single ones, as the loops draw.
        const int32_t lanes[] = {32, 1, 5, 1, 32};
        uint64_t total = 0;
        for (int32_t l : lanes)
            total += static_cast<uint64_t>(n) * static_cast<uint64_t>(l);
        // The batches hold 71 lanes of 37 signs, 2627 in all, so 83 words with 3 bits used in the
        // last. Starting from all ones shows whether the other 29 are really cleared. The batch of
        // 5 lanes starts at sign 1221, 5 bits into a word, so reading across word boundaries is
        // covered too.
        std::vector<uint32_t> bits((total + 31) / 32, 0xffffffffu);
        draw_sign_bits(drawn.s, total, bits.data());
        SignSource fed;
        feed_sign_bits(fed, bits.data());
        for (int32_t l : lanes) {
            std::vector<uint32_t> want(static_cast<size_t>(n * l)), got(want.size());
            draw_sign_masks(direct.s, n, l, want.data());
            draw_sign_masks(fed, n, l, got.data());
            EXPECT_EQ(got, want) << type->name << " lanes " << l;
        }
        EXPECT_EQ(bits.back() >> (total % 32), 0u) << "unused bits are 0";
    }
}

TEST(SignFeed, PiecesArriveInOrderWithTheirSignsAndCancelWakesTheProducer)
{
    WorkList work;
    uint64_t at = 0;
    // The item without draws must still come through as a piece, since the taker counts one piece
    // per item.
    for (uint64_t draws : {100ull, 0ull, 1ull, 4096ull, 33ull, 700ull}) {
        WorkItem it;
        it.first_draw = at;
        it.draws = draws;
        work.items.push_back(it);
        at += draws;
    }
    Source produced(gsl_rng_taus2), direct(gsl_rng_taus2);
    SignFeed feed;
    feed.capacity = 2;
    std::thread producer([&] { feed_produce(feed, produced.s, work); });
    FeedPiece piece;
    size_t expect = 0;
    while (feed_take(feed, piece)) {
        ASSERT_EQ(piece.item, expect);
        const uint64_t draws = work.items[expect].draws;
        SignSource fed;
        feed_sign_bits(fed, piece.bits.data());
        std::vector<uint32_t> want(draws), got(draws);
        draw_sign_masks(direct.s, static_cast<int32_t>(draws), 1, want.data());
        draw_sign_masks(fed, static_cast<int32_t>(draws), 1, got.data());
        EXPECT_EQ(got, want) << "piece " << expect;
        feed_give_back(feed, std::move(piece.bits));
        ++expect;
    }
    producer.join();
    EXPECT_EQ(expect, work.items.size());

    // Nobody takes: the producer fills the queue, waits, and cancel ends it.
    SignFeed stuck;
    stuck.capacity = 1;
    Source again(gsl_rng_taus2);
    std::thread blocked([&] { feed_produce(stuck, again.s, work); });
    {
        std::unique_lock lk(stuck.m);
        // With capacity 1 and more items to come, the producer cannot finish by itself once this
        // holds, so the join below returns only if the cancel reaches it.
        stuck.changed.wait(lk, [&] { return stuck.queue.size() == 1; });
    }
    feed_cancel(stuck);
    blocked.join();
    // The piece left in the queue is not handed out after a cancel.
    EXPECT_FALSE(feed_take(stuck, piece));
}

TEST(AdvanceSigns, JumpsLandWhereDrawingDoes)
{
    Mt19937Jumper jumper;
    ASSERT_TRUE(mt19937_jumper_init(jumper));
    for (uint64_t skip : {0ull, 1ull, 623ull, 1000000ull, 5000000ull, 40000001ull}) {
        Source drawn(gsl_rng_mt19937), jumped(gsl_rng_mt19937);
        ASSERT_TRUE(uses_own_generator(jumped.s));
        use_jumps(jumped.s, jumper);
        // From inside a block, as a worker is after a piece.
        std::vector<uint32_t> head(100), a(300), b(300);
        draw_sign_masks(drawn.s, 100, 1, head.data());
        draw_sign_masks(jumped.s, 100, 1, head.data());
        for (uint64_t left = skip; left > 0;) {
            // Drawing in chunks of 2^20 keeps the buffer at 4 MiB; the longest skip takes 39
            // rounds, and a skip of 0 takes none.
            const uint64_t k = std::min<uint64_t>(left, 1 << 20);
            std::vector<uint32_t> thrown(k);
            draw_sign_masks(drawn.s, static_cast<int32_t>(k), 1, thrown.data());
            left -= k;
        }
        advance_signs(jumped.s, skip);
        draw_sign_masks(drawn.s, 10, 30, a.data());
        draw_sign_masks(jumped.s, 10, 30, b.data());
        EXPECT_EQ(a, b) << "skip " << skip;
    }
}

} // namespace
