#include "prepare/read/bcf_read_ahead.h"

#include <algorithm>
#include <new>
#include <tuple>

namespace {

void ring_bell(BcfReadAhead& r)
{
    r.bell.fetch_add(1, std::memory_order_acq_rel);
    r.bell.notify_all();
}

// Reading stops at the end, or at an error the decoder will report.
bool last_record(const ReadAheadRecord& s)
{
    return s.read_rc != 0 || (s.unpacked && s.unpack_rc != 0) ||
           (s.rec->errcode & ~(BCF_ERR_CTG_UNDEF | BCF_ERR_TAG_UNDEF));
}

void note_said(BcfReadAhead& r, long record, int after)
{
    const long end = hts_messages_size(*r.messages);
    std::lock_guard<std::mutex> lock(r.said_mutex);
    if (end > r.said_size) {
        r.said.push_back({record, after, end});
        r.said_size = end;
    }
}

void read_records(BcfReadAhead& r)
{
    for (unsigned i = 0;; ++i) {
        unsigned c = r.consumed.load(std::memory_order_acquire);
        while (i - c == BcfReadAhead::ring) {
            if (r.stop.load(std::memory_order_acquire))
                return;
            r.consumed.wait(c, std::memory_order_acquire);
            c = r.consumed.load(std::memory_order_acquire);
        }
        if (r.stop.load(std::memory_order_acquire))
            return;
        ReadAheadRecord& s = r.slots[i % BcfReadAhead::ring];
        s.read_rc = bcf_read(r.fp, r.hdr, s.rec);
        s.unpacked = s.read_rc == 0 && !(s.rec->errcode & ~(BCF_ERR_CTG_UNDEF | BCF_ERR_TAG_UNDEF)) &&
                     s.rec->pos >= 0 && static_cast<int>(s.rec->n_sample) == r.nsamples;
        s.unpack_rc = s.unpacked ? bcf_unpack(s.rec, BCF_UN_ALL) : 0;
        if (r.messages->capture_fd >= 0)
            note_said(r, static_cast<long>(i) + 1, 0);
        const bool last = last_record(s);
        r.produced.store(i + 1, std::memory_order_release);
        // For a caller that takes the records as read (no cost when it does
        // not wait), and for decoding threads, which may start later.
        r.produced.notify_one();
        if (last || (i + 1) % BcfReadAhead::batch == 0) {
            if (last)
                r.ended.store(true, std::memory_order_release);
            ring_bell(r);
        }
        if (last)
            return;
    }
}

// A decoding thread: batches of consecutive records, taken in turn, each
// decoded once all of it is read (or the reading ended within it).
void decode_records(BcfReadAhead& r, int worker)
{
    constexpr unsigned batch = BcfReadAhead::batch;
    for (;;) {
        const unsigned first = r.next_batch.fetch_add(1, std::memory_order_relaxed) * batch;
        unsigned count = 0;
        for (;;) {
            // The bell is read before the state it announces, so a change
            // after this look rings it again and the wait returns.
            const unsigned bell = r.bell.load(std::memory_order_acquire);
            if (r.stop.load(std::memory_order_acquire))
                return;
            const bool ended = r.ended.load(std::memory_order_acquire);
            const int read = static_cast<int>(r.produced.load(std::memory_order_acquire) - first);
            if (read >= static_cast<int>(batch) || (ended && read > 0)) {
                count = static_cast<unsigned>(std::min(read, static_cast<int>(batch)));
                break;
            }
            if (ended)
                return;
            r.bell.wait(bell, std::memory_order_acquire);
        }
        for (unsigned i = first; i != first + count; ++i) {
            const unsigned slot = i % BcfReadAhead::ring;
            r.decode(worker, slot, r.slots[slot]);
            if (i != first)
                r.done[slot].store(i + 1, std::memory_order_release);
        }
        // The batch's first record last: the gatherer waits only on that
        // one, once per batch, and then finds the others done.
        std::atomic<unsigned>& done = r.done[first % BcfReadAhead::ring];
        done.store(first + 1, std::memory_order_release);
        done.notify_one();
    }
}

std::string message_as_of(BcfReadAhead& r, long record, int after)
{
    long end = 0;
    {
        std::lock_guard<std::mutex> lock(r.said_mutex);
        // The latest in file order (record, then reading before decoding)
        // up to this point.
        const BcfReadAhead::Said* best = nullptr;
        for (const BcfReadAhead::Said& s : r.said)
            if ((s.record < record || (s.record == record && s.after <= after)) &&
                (!best || std::tie(s.record, s.after, s.end) > std::tie(best->record, best->after, best->end)))
                best = &s;
        if (best)
            end = best->end;
    }
    return end > 0 ? last_hts_message(*r.messages, end) : std::string();
}

} // namespace

void start_read_ahead(BcfReadAhead& r, htsFile* fp, bcf_hdr_t* hdr, const HtsMessages& messages,
                      int nsamples)
{
    r.fp = fp;
    r.hdr = hdr;
    r.messages = &messages;
    r.nsamples = nsamples;
    for (ReadAheadRecord& s : r.slots) {
        s.rec = bcf_init();
        if (!s.rec)
            throw std::bad_alloc();
    }
    r.said_size = hts_messages_size(messages);
    if (r.said_size > 0)
        r.said.push_back({0, 1, r.said_size});
    r.thread = std::thread(read_records, std::ref(r));
}

void start_decoders(BcfReadAhead& r, int decoders, ReadAheadDecode decode)
{
    r.decode = std::move(decode);
    for (int w = 0; w < decoders; ++w)
        r.decoders.emplace_back(decode_records, std::ref(r), w);
}

ReadAheadRecord& next_read_ahead(BcfReadAhead& r)
{
    const unsigned slot = r.taken % BcfReadAhead::ring;
    if (!r.decoders.empty()) {
        // Given back and waited for a batch at a time (every record handed
        // over is decoded, the last one too).
        if (r.taken % BcfReadAhead::batch == 0) {
            if (r.taken > 0) {
                r.consumed.store(r.taken, std::memory_order_release);
                r.consumed.notify_one();
            }
            std::atomic<unsigned>& done = r.done[slot];
            for (unsigned d; (d = done.load(std::memory_order_acquire)) != r.taken + 1;)
                done.wait(d, std::memory_order_acquire);
        }
        ++r.taken;
        return r.slots[slot];
    }
    if (r.taken > 0) {  // give the previous record back
        r.consumed.store(r.taken, std::memory_order_release);
        r.consumed.notify_one();
    }
    unsigned p = r.produced.load(std::memory_order_acquire);
    while (p == r.taken) {
        r.produced.wait(p, std::memory_order_acquire);
        p = r.produced.load(std::memory_order_acquire);
    }
    ++r.taken;
    return r.slots[slot];
}

std::string read_ahead_message(BcfReadAhead& r, bool after)
{
    return message_as_of(r, static_cast<long>(r.taken), after ? 1 : 0);
}

long hts_messages_mark(const BcfReadAhead& r)
{
    return hts_messages_size(*r.messages);
}

void note_decoder_messages(BcfReadAhead& r, long before)
{
    const long end = hts_messages_size(*r.messages);
    if (end <= before)
        return;
    // Noted even if the reader's look already took these bytes in.
    std::lock_guard<std::mutex> lock(r.said_mutex);
    r.said.push_back({static_cast<long>(r.taken), 1, end});
    if (end > r.said_size)
        r.said_size = end;
}

void stop_read_ahead(BcfReadAhead& r)
{
    if (r.thread.joinable()) {
        r.stop.store(true, std::memory_order_release);
        // Wake it if it waits for a free slot.
        r.consumed.fetch_add(1, std::memory_order_acq_rel);
        r.consumed.notify_one();
        r.thread.join();
    }
    if (!r.decoders.empty()) {
        r.stop.store(true, std::memory_order_release);
        ring_bell(r);
        for (std::thread& t : r.decoders)
            t.join();
        r.decoders.clear();
    }
    for (ReadAheadRecord& s : r.slots) {
        if (s.rec)
            bcf_destroy(s.rec);
        s.rec = nullptr;
    }
}
