// Signs of a generator type that cannot jump ahead: one producer thread
// draws the whole stream in order, piece by piece, and the workers take the
// pieces with their signs from a bounded queue. Same signs as the serial
// run; the drawing itself stays on one core.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "core/rng/signs.h"
#include "run/schedule/work_items.h"

struct FeedPiece {
    size_t item = 0;             // index into the work list
    std::vector<uint32_t> bits;  // its signs, as draw_sign_bits writes them
};

struct SignFeed {
    std::mutex m;
    std::condition_variable changed;
    std::deque<FeedPiece> queue;
    std::vector<std::vector<uint32_t>> spare; // buffers given back, reused
    size_t capacity = 1;     // pieces drawn ahead at most
    bool finished = false;   // the producer has queued every piece
    bool cancelled = false;  // the run is failing: everyone stops
};

// The producer: draws the signs of every item of work in order from s
// (positioned at the first item's first draw) and queues them. Returns when
// done or cancelled; exceptions (out of memory) propagate.
void feed_produce(SignFeed& feed, SignSource& s, const WorkList& work);

// Takes the next piece; false when there is none left or the feed was
// cancelled.
bool feed_take(SignFeed& feed, FeedPiece& piece);

// Gives a taken piece's buffer back for reuse.
void feed_give_back(SignFeed& feed, std::vector<uint32_t>&& bits);

// Wakes and stops the producer and every taker.
void feed_cancel(SignFeed& feed);
