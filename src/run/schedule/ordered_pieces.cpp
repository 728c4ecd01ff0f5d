/*
 * Shares work items out among threads and hands the regions' texts back in order. With a generator
 * that can be copied, each worker moves its own copy to the start of each item; otherwise one
 * producer thread draws the signs and passes them on through run.feed. Texts, ready flags and the
 * first error are guarded by run.m, and run.changed wakes the thread that waits for a text. The
 * calls go pieces_cut, pieces_workers, pieces_start, then pieces_take for each slot, and
 * pieces_stop at the end.
 */
#include "run/schedule/ordered_pieces.h"

#include <algorithm>
#include <exception>
#include <new>

void pieces_fail(PieceRun& run, const Error& e)
{
    {
        std::lock_guard lk(run.m);
        // The first error is kept; later ones are often only its consequences.
        if (!run.failed) {
            run.failed = true;
            run.err = e;
        }
        // A waiting pieces_take looks at failed, not at stop, so failed must be set before it is
        // woken.
        run.changed.notify_all();
    }
    run.stop.store(true);
    // A thread waiting on the feed does not see the stop flag, so the feed is cancelled as well.
    feed_cancel(run.feed);
}

void pieces_fail_text(PieceRun& run, const std::string& file, const char* text)
{
    Error e;
    set_error(e, file, 0, "%s", text);
    pieces_fail(run, e);
}

// The caller must hold run.m: the text and its ready flag have to change together for pieces_take.
void pieces_deliver_locked(PieceRun& run, int32_t i, std::string&& text, uint64_t cost)
{
    run.texts[static_cast<size_t>(i)] = std::move(text);
    run.ready[static_cast<size_t>(i)] = 1;
    ++run.regions_done;
    run.cost_done += cost;
    run.changed.notify_all();
}

void pieces_deliver(PieceRun& run, int32_t i, std::string&& text, uint64_t cost)
{
    std::lock_guard lk(run.m);
    pieces_deliver_locked(run, i, std::move(text), cost);
}

bool pieces_take(PieceRun& run, size_t i, std::string& text)
{
    std::unique_lock lk(run.m);
    run.changed.wait(lk, [&] { return run.failed || run.ready[i]; });
    // A failure wins even when text i is ready, so nothing more is written after an error.
    if (run.failed)
        return false;
    // The text is moved out while ready stays set, so each slot can be taken only once.
    text = std::move(run.texts[i]);
    return true;
}

void pieces_cut(PieceRun& run, std::span<const PlannedRegion> regions, CutSettings cut,
                uint64_t max_feed_draws)
{
    // Only fed pieces hold their signs in memory, so only they need a limit on draws per piece.
    if (!run.own)
        cut.max_draws = max_feed_draws;
    run.work = cut_work(regions, cut);
    run.texts.resize(regions.size());
    run.ready.assign(regions.size(), 0);
    // Own generator: each worker moves a copy from the stream's start. A
    // generic type: the producer draws on from the first region's signs.
    if (!run.own && !regions.empty())
        advance_signs(run.base, regions.front().first_draw);
}

int32_t pieces_workers(PieceRun& run, int32_t threads)
{
    // A generic type: one thread draws, the others work.
    int32_t workers = run.own ? threads : std::max(1, threads - 1);
    workers = static_cast<int32_t>(
        std::min<size_t>(static_cast<size_t>(workers), std::max<size_t>(1, run.work.items.size())));
    run.feed.capacity = 2 * static_cast<size_t>(workers);
    return workers;
}

void pieces_worker(PieceRun& run, const PieceWork& work)
{
    try {
        if (run.own) {
            // A copy of the generator, moved forward to each piece's start.
            SignSource signs = run.base;
            // The stream position of this worker's copy. After an item covering draws 0 to 500,
            // one starting at 1500 moves it by 1000. The difference is unsigned, so items must be
            // listed in stream order.
            uint64_t at = 0;
            while (!run.stop.load(std::memory_order_relaxed)) {
                // Gives each item to exactly one worker, in rising order.
                const size_t i = run.next_item.fetch_add(1);
                if (i >= run.work.items.size())
                    break;
                const WorkItem& item = run.work.items[i];
                advance_signs(signs, item.first_draw - at);
                work(item, signs);
                at = item.first_draw + item.draws;
            }
            return;
        }
        SignSource signs;
        FeedPiece piece;
        while (!run.stop.load(std::memory_order_relaxed) && feed_take(run.feed, piece)) {
            feed_sign_bits(signs, piece.bits.data());
            work(run.work.items[piece.item], signs);
            // The buffer goes back only after the work, because signs reads its bits from it.
            feed_give_back(run.feed, std::move(piece.bits));
        }
    } catch (const std::bad_alloc&) {
        // A region's work arrays hold 8 bytes per carrier of its selected variants.
        pieces_fail_text(run, run.out_path, "out of memory while testing the regions");
    } catch (const std::exception& e) {
        Error err;
        set_error(err, "", 0, "internal error: %s", e.what());
        pieces_fail(run, err);
    }
}

namespace {

void producer(PieceRun& run)
{
    try {
        feed_produce(run.feed, run.base, run.work);
    } catch (const std::bad_alloc&) {
        pieces_fail_text(run, run.out_path, "out of memory while drawing the signs");
    } catch (const std::exception& e) {
        Error err;
        set_error(err, "", 0, "internal error: %s", e.what());
        pieces_fail(run, err);
    }
}

} // namespace

void pieces_start(PieceRun& run, TaskPool& pool, int tasks, const std::function<void()>& worker)
{
    if (tasks <= 0)
        return;
    // The worker is copied into the task because the caller's function object may be gone before
    // the threads are.
    run.task = [&run, worker](int k) {
        // For a generic type task 0 draws the signs, so the caller must ask for one task more than
        // it has workers.
        if (!run.own && k == 0)
            producer(run);
        else
            worker();
    };
    StartFailure why;
    const int started = pool.start(tasks, run.task, &why);
    // The threads that did start are told to stop through the failure; pieces_stop still has to
    // join them.
    if (started < tasks) {
        if (why.out_of_memory) {
            pieces_fail_text(run, "", "out of memory while starting the threads");
        } else {
            Error e2;
            set_error(e2, "", 0, "cannot start thread %d of %d: %s", started + 1, tasks,
                      why.what.c_str());
            pieces_fail(run, e2);
        }
    }
}

void pieces_stop(PieceRun& run, TaskPool& pool)
{
    // Both signals come before the join, which would otherwise wait for threads that are still
    // working or waiting on the feed.
    run.stop.store(true);
    feed_cancel(run.feed);
    pool.join();
}

bool split_prepared(SplitGate& g, const std::function<void()>& prepare)
{
    std::unique_lock lk(g.m);
    if (g.state == SplitGate::State::empty) {
        g.state = SplitGate::State::preparing;
        // The preparation runs without the lock; the preparing state alone keeps other blocks from
        // starting it again.
        lk.unlock();
        try {
            prepare();
        } catch (...) {
            lk.lock();
            // The state must leave preparing before the wake-up, or the blocks waiting below would
            // sleep for good.
            g.state = SplitGate::State::failed;
            g.prepared.notify_all();
            throw;
        }
        lk.lock();
        g.state = SplitGate::State::ready;
        g.prepared.notify_all();
    }
    // The thread that prepared passes straight through; the others wait until the region is ready
    // or failed.
    g.prepared.wait(lk, [&] { return g.state != SplitGate::State::preparing; });
    return g.state == SplitGate::State::ready;
}

bool split_block_done(SplitGate& g)
{
    std::lock_guard lk(g.m);
    // With 3 blocks the calls return false, false, true. The lock also makes the results of the
    // earlier blocks visible to the last one, which reads them all.
    return --g.blocks_left <= 0;
}
