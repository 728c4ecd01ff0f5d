/*
 * Passes blocks of sign bits from one producer to the workers through a bounded queue.
 * feed_produce draws the bits of each work item in list order, feed_take hands them out first in,
 * first out, and feed_give_back returns buffers for reuse. One mutex and one condition variable
 * serve both sides.
 */
#include "run/schedule/sign_feed.h"

void feed_produce(SignFeed& feed, SignSource& s, const WorkList& work)
{
    for (size_t i = 0; i < work.items.size(); ++i) {
        std::vector<uint32_t> bits;
        {
            std::unique_lock lk(feed.m);
            feed.changed.wait(lk,
                              [&] { return feed.cancelled || feed.queue.size() < feed.capacity; });
            if (feed.cancelled)
                return;
            if (!feed.spare.empty()) {
                bits = std::move(feed.spare.back());
                feed.spare.pop_back();
            }
        }
        const uint64_t draws = work.items[i].draws;
        // One bit per draw, rounded up to whole words: 33 draws take (33 + 31) / 32 = 2.
        bits.resize(static_cast<size_t>((draws + 31) / 32));
        // Drawn with the lock released, so workers can take queued pieces meanwhile.
        draw_sign_bits(s, draws, bits.data());
        std::lock_guard lk(feed.m);
        feed.queue.push_back({i, std::move(bits)});
        feed.changed.notify_all();
    }
    std::lock_guard lk(feed.m);
    feed.finished = true;
    feed.changed.notify_all();
}

bool feed_take(SignFeed& feed, FeedPiece& piece)
{
    std::unique_lock lk(feed.m);
    feed.changed.wait(lk, [&] { return feed.cancelled || feed.finished || !feed.queue.empty(); });
    // Once finished is set, pieces still queued are handed out before this returns false;
    // cancelling drops them.
    if (feed.cancelled || feed.queue.empty())
        return false;
    piece = std::move(feed.queue.front());
    feed.queue.pop_front();
    feed.changed.notify_all();
    return true;
}

void feed_give_back(SignFeed& feed, std::vector<uint32_t>&& bits)
{
    std::lock_guard lk(feed.m);
    if (feed.spare.size() < feed.capacity)
        feed.spare.push_back(std::move(bits));
}

void feed_cancel(SignFeed& feed)
{
    std::lock_guard lk(feed.m);
    feed.cancelled = true;
    feed.changed.notify_all();
}
