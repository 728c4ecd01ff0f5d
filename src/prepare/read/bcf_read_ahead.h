// BCF records read on a thread of their own, up to a ring of them ahead of the
// thread that decodes them: bcf_read's copying and waiting on htslib's
// decompression then overlap the decoding instead of adding to it.
// Optionally, decoding threads of the caller's work on the records as soon
// as they are read, in batches of consecutive records, each record by one
// of them into the caller's slot of its own; the records still come out in
// file order, once that work is done, so nothing depends on which thread
// did it.
#pragma once
#include <array>
#include <functional>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <htslib/vcf.h>

#include "prepare/read/hts_messages.h"

struct ReadAheadRecord {
    bcf1_t* rec = nullptr;
    int read_rc = 0;    // bcf_read's
    int unpack_rc = 0;  // bcf_unpack(BCF_UN_ALL)'s, when it was unpacked
    bool unpacked = false;
};

// A decoding thread's work on one record: (thread, slot, record), the slot
// being the record's number modulo the ring. It must not call htslib on
// the file or change the record.
using ReadAheadDecode = std::function<void(int, unsigned, const ReadAheadRecord&)>;

struct BcfReadAhead {
    static constexpr unsigned ring = 256;
    static constexpr unsigned batch = 16;  // records a decoding thread takes at once
    htsFile* fp = nullptr;
    bcf_hdr_t* hdr = nullptr;
    const HtsMessages* messages = nullptr;
    int nsamples = 0;
    std::array<ReadAheadRecord, ring> slots;
    // Records handed over and given back, counted from the first; the
    // slot of record i is slots[i % ring].
    std::atomic<unsigned> produced{0}, consumed{0};
    std::atomic<bool> stop{false};
    // Where the captured htslib messages ended after each record that made
    // them grow, in file order: htslib logs per process, so what it said
    // about a record is found by its place here, not by what is last now.
    struct Said {
        long record;  // 1-based; 0 before the first
        int after;    // 0: by the reading, 1: by the decoding thread
        long end;
    };
    std::mutex said_mutex;
    std::vector<Said> said;
    long said_size = 0;  // reader's: the size at its last look
    std::thread thread;
    unsigned taken = 0;  // decoder's: records taken so far
    // The decoding threads, when there are any.
    ReadAheadDecode decode;
    std::vector<std::thread> decoders;
    std::atomic<unsigned> next_batch{0};
    std::atomic<bool> ended{false};  // the reader has handed over its last record
    // Rung after every batch read, at the end and at a stop: what the
    // decoding threads wait on.
    std::atomic<unsigned> bell{0};
    std::array<std::atomic<unsigned>, ring> done{};  // per slot: its record's number + 1 once decoded
};

// Starts reading; the records come out in file order from next_read_ahead.
// htslib must not be called on fp or hdr by anyone else until stopped.
void start_read_ahead(BcfReadAhead& r, htsFile* fp, bcf_hdr_t* hdr, const HtsMessages& messages,
                      int nsamples);

// Decoding threads running decode from the first record on (0: none);
// before the first next_read_ahead, by the caller.
void start_decoders(BcfReadAhead& r, int decoders, ReadAheadDecode decode);

// The next record, valid until the next call (and decoded when there are
// decoding threads); it was unpacked when it read
// without error, its position is valid and it has nsamples columns. The
// record with the end (read_rc -1) or an error is the last one handed over.
ReadAheadRecord& next_read_ahead(BcfReadAhead& r);

// htslib's last message as of the decoding of the record taken last
// (`after`: once the decoding thread's own htslib calls for it are done).
std::string read_ahead_message(BcfReadAhead& r, bool after);

// For the decoding thread around its own htslib calls about the record
// taken last: the size of the messages before them (hts_messages_mark),
// then note what they added.
long hts_messages_mark(const BcfReadAhead& r);
void note_decoder_messages(BcfReadAhead& r, long before);

// Stops the threads (they may be ahead or waiting) and frees the records.
void stop_read_ahead(BcfReadAhead& r);
