// The store's reader against its writer: lists, counts and trios come back
// as written, for whole runs and windows across block edges; and every
// damaged store (cut at any byte, any byte flipped, a newer version, counts
// that disagree) is refused with one message naming the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <random>
#include <string>
#include <vector>

#include <xxhash.h>

#include "core/qc/trio_state.h"
#include "store/store_load.h"
#include "store/store_reader.h"
#include "core/data/run_data.h"
#include "store/store_writer.h"
#include "support/program_run.h"

namespace {

// What went into one store, held together so that a test can compare it with what the reader gives
// back. The counts are derived from the lists and the families, so a test that alters either has
// to count again before writing.
struct Made {
    StoreTrios trios;
    StoreCounts counts;
    CarrierLists lists;
};

// Dense random states: a third of the columns empty, others from one
// carrier to most trios.
Made make_data(int32_t n, int32_t nall, uint32_t seed)
{
    // A fixed seed and plain remainders of the engine's output give the same study on any standard
    // library; the standard's distributions may draw different numbers from one library to the
    // next.
    std::mt19937 gen(seed);
    // One row per trio: variant q of trio t sits at t * nall + q. Cells start at 0, and a drawn
    // state is at least 1, so 0 keeps meaning "not a carrier".
    std::vector<uint8_t> rows(static_cast<size_t>(n) * static_cast<size_t>(nall), 0);
    std::vector<int32_t> missing(static_cast<size_t>(nall)), errors(static_cast<size_t>(nall));
    for (int32_t q = 0; q < nall; ++q) {
        const uint32_t kind = gen() % 3;
        // Carriers per hundred trios. With 40 trios, a rate of 2 gives about one carrier in a
        // column and a rate of 60 about 24.
        const uint32_t rate = kind == 0 ? 0 : kind == 1 ? 2 : 60;
        for (int32_t t = 0; t < n; ++t)
            if (gen() % 100 < rate)
                rows[static_cast<size_t>(t) * static_cast<size_t>(nall) + static_cast<size_t>(q)] =
                    static_cast<uint8_t>(1 + gen() % (n_trio_states - 1));
        // At most one missing and one inconsistent trio per variant, so the two together need no
        // more than two unlisted trios.
        missing[static_cast<size_t>(q)] = static_cast<int32_t>(gen() % 2);
        errors[static_cast<size_t>(q)] = static_cast<int32_t>(gen() % 2);
    }
    Made m;
    m.lists = carriers_from_rows(rows.data(), n, 0, nall);
    // The missing and inconsistent trios are among those not listed.
    for (int32_t q = 0; q < nall; ++q) {
        // A column with fewer than two unlisted trios has both numbers set to 0. Of 40 trios, 38
        // listed leaves room (38 + 2 is not above 40), while 39 does not. Adding 2 on the left,
        // instead of taking 2 from n, keeps the unsigned comparison right for n below 2.
        uint64_t listed = 0;
        for_each_carrier(m.lists, q, [&](uint32_t, uint8_t) { ++listed; });
        if (listed + 2 > static_cast<uint64_t>(n))
            missing[static_cast<size_t>(q)] = errors[static_cast<size_t>(q)] = 0;
    }
    // Has to follow the loop above: the counts are made from the missing and error numbers as
    // corrected there, and the reader refuses counts that disagree with the lists.
    count_from_lists(m.lists, n, missing, errors, m.counts);
    for (int32_t t = 0; t < n; ++t) {
        // Quarters are exact in a float, so the tests can compare phenotypes with plain equality:
        // trio 0 gets -3, trio 1 gets -2.75, trio 12 gets 0.
        m.trios.pheno.push_back(static_cast<float>(t) * 0.25f - 3.0f);
        std::string fam = "F";
        fam += std::to_string(t);
        m.trios.lines.push_back({fam + " o p1 p2 1 x", fam + " p1 0 0 1 -9",
                                 fam + " p2 0 0 2 -9"});
    }
    return m;
}

// Writes the parts through the real writer and returns the file's bytes as read back after
// closing, so a test can damage a copy of them. The steps are chained with &&, so the first
// failure stops the rest and its message is shown; the failure is recorded but the calling test
// goes on.
std::string write_store_file(const std::string& path, const StoreParts& parts)
{
    OutputFile f;
    Error err;
    EXPECT_TRUE(open_output(f, path, err) && write_store(f, parts, err) && close_output(f, err))
        << err.text;
    return read_file(path);
}

// Opens the store at path and reads every list: the message, or "".
std::string read_all(const std::string& path, CarrierLists* out = nullptr)
{
    StoreFile s;
    CarrierLists lists;
    Error err;
    if (!open_store(path, s, err) ||
        !read_store_lists(s, 0, s.header.n_variants, lists, err))
        return err.text.empty() ? "failed without a message" : err.text;
    if (out)
        *out = std::move(lists);
    return "";
}

// Compares a window [lo, hi) with the same columns of the full lists. Both are asked by the
// variant's number in the whole study, not by its place in the window. A failed ASSERT here
// returns from this helper alone; the calling test records the failure and continues.
void expect_window(const CarrierLists& all, const CarrierLists& w, int32_t lo, int32_t hi)
{
    ASSERT_EQ(w.col_lo, lo);
    ASSERT_EQ(w.n_cols, hi - lo);
    // Checked apart from the columns because an empty window, such as 10 to 10, runs the loop
    // below zero times and must still come back as built lists.
    ASSERT_TRUE(w.built());
    std::vector<uint32_t> wt, at;
    std::vector<uint8_t> ws, as;
    for (int32_t q = lo; q < hi; ++q) {
        carriers_of(w, q, wt, ws);
        carriers_of(all, q, at, as);
        ASSERT_EQ(wt, at) << q;
        ASSERT_EQ(ws, as) << q;
    }
}

TEST(StoreFile, ListsCountsAndTriosComeBackWholeAndByWindow)
{
    ScratchDir d;
    // Two full blocks and a third of 700 variants, so the last block is a partial one; this is
    // where the 3 blocks expected below come from.
    const int32_t n = 40, nall = 2 * static_cast<int32_t>(store_block_variants) + 700;
    const Made m = make_data(n, nall, 7);
    for (const bool compress : {false, true}) {
        SCOPED_TRACE(compress);
        const std::string path = d.path + "/trios.orv";
        write_store_file(path, make_store_parts(m.trios, m.counts, m.lists, compress));
        ASSERT_TRUE(is_store_file(path));
        StoreFile s;
        Error err;
        ASSERT_TRUE(open_store(path, s, err)) << err.text;
        EXPECT_EQ(s.header.n_trios, n);
        EXPECT_EQ(s.header.n_variants, nall);
        EXPECT_EQ(s.header.n_blocks, 3u);
        EXPECT_EQ(s.pheno, m.trios.pheno);
        std::vector<std::array<std::string, 3>> lines;
        ASSERT_TRUE(read_store_members(s, lines, err)) << err.text;
        EXPECT_EQ(lines, m.trios.lines);
        for (int k = 0; k < n_store_counts; ++k)
            EXPECT_EQ(s.counts[static_cast<size_t>(k)], m.counts[static_cast<size_t>(k)]);
        const int32_t b = static_cast<int32_t>(store_block_variants);
        // Half-open ranges, b being the block size: the whole study, five variants on each side of
        // the first block edge, exactly the second block, the very last variant, no variant at
        // all, and the last variant of the first block.
        const std::pair<int32_t, int32_t> windows[] = {
            {0, nall}, {b - 5, b + 5}, {b, 2 * b}, {2 * b + 699, nall}, {10, 10}, {b - 1, b}};
        for (const auto& [lo, hi] : windows)
            for (const int threads : {1, 3}) {
                SCOPED_TRACE(lo);
                CarrierLists w;
                ASSERT_TRUE(read_store_lists(s, lo, hi, w, err, threads)) << err.text;
                expect_window(m.lists, w, lo, hi);
            }
    }
}

TEST(StoreFile, AnEmptyStudyAndTextAreTold)
{
    ScratchDir d;
    // No trios and no variants: both loops of make_data run zero times, and the writer and reader
    // must still agree on the file.
    const Made m = make_data(0, 0, 1);
    write_store_file(d.path + "/empty.orv", make_store_parts(m.trios, m.counts, m.lists, true));
    EXPECT_EQ(read_all(d.path + "/empty.orv"), "");
    d.file("text", "F o p1 p2 1 0.5 0 1\n");
    // Text, a folder and an absent path each answer false; is_store_file has no error to return,
    // so a caller that gets false must report the file's own trouble elsewhere.
    EXPECT_FALSE(is_store_file(d.path + "/text"));
    EXPECT_FALSE(is_store_file(d.path));
    EXPECT_FALSE(is_store_file(d.path + "/absent"));
}

// Long runs of zeros (no carriers, every variant autosomal) pack far better
// than a reader lets a frame claim: such a piece is kept unpacked, so the
// store the writer made is one the reader takes.
TEST(StoreFile, APieceThatPacksBeyondTheReadersBoundIsKeptAsItIs)
{
    // Compression is asked for, yet the 4 MiB of zeros must come back at their raw size. The 4096
    // zeros below must shrink, which shows that the rule turns on how well a piece packs and not
    // on its being zeros.
    const StoredPiece zeros = pack_piece(std::vector<uint8_t>(1 << 22, 0), true);
    EXPECT_EQ(zeros.bytes.size(), zeros.raw);
    const StoredPiece some = pack_piece(std::vector<uint8_t>(1 << 12, 0), true);
    EXPECT_LT(some.bytes.size(), some.raw);
    ScratchDir d;
    const Made m = make_data(30, 300000, 2);
    write_store_file(d.path + "/long.orv", make_store_parts(m.trios, m.counts, m.lists, true));
    StoreFile s;
    Error err;
    ASSERT_TRUE(open_store(d.path + "/long.orv", s, err)) << err.text;
    RunData data;
    // The run's size and its column range are set before load_store, which gets the opened store
    // and this run together; here the range is the whole study.
    data.n = 30;
    data.nall = 300000;
    data.col_lo = 0;
    data.col_hi = 300000;
    EXPECT_TRUE(load_store(s, data, err)) << err.text;
}

// A small store of two blocks, as bytes.
std::string small_store(const ScratchDir& d, const Made& m)
{
    return write_store_file(d.path + "/good.orv",
                            make_store_parts(m.trios, m.counts, m.lists, true, 64));
}

TEST(StoreFile, EveryCutAndEveryFlippedByteIsRefusedNamingTheFile)
{
    ScratchDir d;
    const Made m = make_data(6, 100, 3);
    const std::string good = small_store(d, m);
    // The undamaged store has to read without a message first; otherwise the refusals below would
    // prove nothing about the damage.
    ASSERT_EQ(read_all(d.path + "/good.orv"), "");
    const std::string bad = d.path + "/bad.orv";
    // In memory, as the fuzz target reads, for speed; the file path is the same code.
    auto read_bytes = [&](const std::string& b) {
        StoreFile s;
        CarrierLists lists;
        Error err;
        if (read_store_bytes(bad, reinterpret_cast<const uint8_t*>(b.data()), b.size(), s,
                             lists, err))
            return std::string();
        return err.text.empty() ? std::string("failed without a message") : err.text;
    };
    ASSERT_EQ(read_bytes(good), "");
    // Lengths run from 0 to one byte short of the whole. Each message must begin with the path and
    // hold no line break, so that a program can print it as its one error line.
    for (size_t len = 0; len < good.size(); ++len) {
        const std::string msg = read_bytes(good.substr(0, len));
        ASSERT_EQ(msg.rfind(bad + ": ", 0), 0u) << len << ": " << msg;
        ASSERT_EQ(msg.find('\n'), std::string::npos);
    }
    EXPECT_NE(read_bytes(good + "x").find("too long"), std::string::npos);
    for (size_t at = 0; at < good.size(); ++at) {
        std::string b = good;
        // One bit per byte, the bit moving with the position: byte 0 has bit 0 flipped, byte 10
        // has bit 2 (10 % 8). Any eight neighbouring bytes thus try all eight bits without reading
        // the store eight times per byte.
        b[at] = static_cast<char>(b[at] ^ (1 << (at % 8)));
        const std::string msg = read_bytes(b);
        ASSERT_EQ(msg.rfind(bad + ": ", 0), 0u) << at << ": " << msg;
    }
    // Cut through the file path too, at each piece's edge.
    for (const size_t len : {size_t{0}, size_t{7}, store_header_bytes, good.size() - 1}) {
        write_file(bad, good.substr(0, len));
        const std::string msg = read_all(bad);
        EXPECT_EQ(msg.rfind(bad + ": ", 0), 0u) << len << ": " << msg;
    }
    // A flip in the last block names the block and its variants.
    std::string b = good;
    // The blocks end the file, so the third byte from the end is in the last one. Messages number
    // blocks and variants from 1: the second block of 64 starts at variant 65 and stops at the
    // study's 100.
    b[b.size() - 3] = static_cast<char>(b[b.size() - 3] ^ 0x40);
    write_file(bad, b);
    EXPECT_EQ(read_all(bad), bad + ": block 2 (variants 65 to 100) is damaged (checksum "
                               "mismatch)");
    // A flipped magic byte is a damaged store, not a text pedigree to read.
    for (size_t at = 0; at < sizeof store_magic; ++at) {
        // Starts from the good bytes each time, so a single magic byte is wrong at once. The first
        // becomes 'F', the letter a text pedigree here would begin with.
        b = good;
        b[at] = at == 0 ? 'F' : static_cast<char>(b[at] ^ 0x20);
        write_file(bad, b);
        EXPECT_TRUE(is_store_file(bad)) << at;
        EXPECT_EQ(read_all(bad), bad + ": a damaged study store: its magic number (the first 8 "
                                       "bytes) is not a store's; prepare the study again")
            << at;
    }
    // Two of them, or a text file: not a store at all.
    b = good;
    b[1] = 'X';
    b[2] = 'Y';
    b[3] = 'Z';
    write_file(bad, b);
    EXPECT_FALSE(is_store_file(bad));
    EXPECT_EQ(read_all(bad), bad + ": not a study store (wrong magic number)");
    write_file(bad, "F1 o1 f1 m1 1 0.5 0 1 2\n");
    EXPECT_FALSE(is_store_file(bad));
}

// Every byte lies in the header, a section or a block; a flip is refused by
// every window a shard may read when it lies outside the blocks (the member
// section too, which no statistic needs), and by each window that reads
// its block otherwise. Through the file path, on a file in memory.
TEST(StoreFile, EveryFlipIsRefusedByEveryWindowThatReadsItsByte)
{
    ScratchDir d;
    const Made m = make_data(6, 200, 5);
    const std::string good = small_store(d, m);
    // The descriptor lets the test change single bytes in place, while the path under
    // /proc/self/fd lets open_store open the same bytes by name as it would any file.
    const int fd = ::memfd_create("store", 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, good.data(), good.size(), 0), static_cast<ssize_t>(good.size()));
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    // Opened before any damage: its header and block index supply the offsets from which the map
    // of bytes to pieces is built.
    StoreFile pristine;
    Error err;
    ASSERT_TRUE(open_store(path, pristine, err)) << err.text;
    const StoreHeader& h = pristine.header;
    // 200 variants in blocks of 64 are 64, 64, 64 and 8.
    ASSERT_EQ(pristine.blocks.size(), 4u);
    // Which piece holds each byte: -1 the header and the sections, b for block b.
    std::vector<int> piece(good.size(), -2);
    std::fill(piece.begin(), piece.begin() + store_header_bytes, -1);
    for (const StoreSection* sec : {&h.pheno, &h.members, &h.counts, &h.model, &h.families,
                                    &h.index})
        std::fill(piece.begin() + static_cast<long>(sec->offset),
                  piece.begin() + static_cast<long>(sec->offset + sec->stored), -1);
    for (size_t b = 0; b < pristine.blocks.size(); ++b)
        std::fill(piece.begin() + static_cast<long>(pristine.blocks[b].offset),
                  piece.begin() + static_cast<long>(pristine.blocks[b].offset +
                                                    pristine.blocks[b].stored),
                  static_cast<int>(b));
    // Any byte still at -2 belongs to neither the header, a section nor a block. The loop below
    // could not say which windows must refuse it, so the layout has to leave no gap.
    ASSERT_EQ(std::count(piece.begin(), piece.end(), -2), 0) << "bytes no checksum covers";
    for (size_t at = 0; at < good.size(); ++at) {
        const char flipped = static_cast<char>(good[at] ^ (1 << (at % 8)));
        ASSERT_EQ(::pwrite(fd, &flipped, 1, static_cast<off_t>(at)), 1);
        for (int32_t w = 0; w < 4; ++w) {
            // Window w covers exactly the variants of block w; the last is cut from 256 to 200.
            // That is why a block's number can be compared directly with a window's below.
            const int32_t lo = 64 * w, hi = std::min(200, 64 * (w + 1));
            StoreFile s;
            CarrierLists lists;
            Error e;
            const bool read = open_store(path, s, e) && read_store_lists(s, lo, hi, lists, e);
            // A flip in another window's block is not required to fail here, since this window
            // need not read that block. If it does fail, the message must still name the file.
            if (piece[at] == -1 || piece[at] == w) {
                ASSERT_FALSE(read) << "byte " << at << " flipped, window " << w;
            }
            if (!read) {
                ASSERT_EQ(e.text.rfind(path + ": ", 0), 0u) << at << ": " << e.text;
            }
        }
        // Puts the good byte back before the next flip, so each round tests one damaged byte
        // alone.
        ASSERT_EQ(::pwrite(fd, good.data() + at, 1, static_cast<off_t>(at)), 1);
    }
    ::close(fd);
}

// The header with its version set and its checksum made again.
std::string with_version(std::string s, uint16_t major, uint16_t minor)
{
    std::memcpy(s.data() + 8, &major, 2);
    std::memcpy(s.data() + 10, &minor, 2);
    const uint64_t h = XXH3_64bits(s.data(), store_header_bytes - 8);
    std::memcpy(s.data() + store_header_bytes - 8, &h, 8);
    return s;
}

TEST(StoreFile, ThreadsReadTheSameListsAndReportTheFirstDamagedBlock)
{
    ScratchDir d;
    // 1285 variants in blocks of 64: twenty full blocks and one of 5.
    const Made m = make_data(7, 64 * 20 + 5, 9);
    const std::string good = write_store_file(
        d.path + "/good.orv", make_store_parts(m.trios, m.counts, m.lists, true, 64));
    StoreFile s;
    Error err;
    ASSERT_TRUE(open_store(d.path + "/good.orv", s, err)) << err.text;
    ASSERT_EQ(s.blocks.size(), 21u);
    for (const int threads : {2, 4, 7}) {
        CarrierLists w;
        // From variant index 3 up to 1282, so the window begins inside the first block and ends
        // inside the last, and threads must join partly used blocks at both ends.
        ASSERT_TRUE(read_store_lists(s, 3, 64 * 20 + 2, w, err, threads)) << err.text;
        expect_window(m.lists, w, 3, 64 * 20 + 2);
    }
    // Blocks 6 and 15 damaged: block 6 is named, on any thread count.
    std::string bad = good;
    // Indexes 5 and 14 are blocks 6 and 15 in messages; index 5 holds variants 5 * 64 + 1 = 321 to
    // 384.
    for (const size_t b : {5u, 14u})
        bad[s.blocks[b].offset + 1] = static_cast<char>(bad[s.blocks[b].offset + 1] ^ 0x10);
    const std::string path = d.path + "/bad.orv";
    write_file(path, bad);
    StoreFile sb;
    // Opening still succeeds: the damage is in the blocks, whose checksums are tested when their
    // lists are read.
    ASSERT_TRUE(open_store(path, sb, err)) << err.text;
    for (const int threads : {1, 3, 8}) {
        CarrierLists w;
        Error e;
        EXPECT_FALSE(read_store_lists(sb, 0, sb.header.n_variants, w, e, threads));
        EXPECT_EQ(e.text, path + ": block 6 (variants 321 to 384) is damaged (checksum mismatch)")
            << threads;
    }
}

TEST(StoreFile, ANewerMajorVersionIsRefusedANewerMinorRead)
{
    ScratchDir d;
    const Made m = make_data(6, 100, 4);
    const std::string good = small_store(d, m);
    const std::string path = d.path + "/v.orv";
    write_file(path, with_version(good, 4, 0));
    EXPECT_EQ(read_all(path), path + ": store format version 4.0 is newer than this orvane "
                                     "reads (3.x): use a newer orvane or prepare the study "
                                     "again");
    // The major number alone decides here: 3.3 reads without a message, while 4.0 and 1.0 are
    // refused with different advice.
    write_file(path, with_version(good, 3, 3));
    EXPECT_EQ(read_all(path), "");
    // Version 1 knew no sexes or models: its X would be read as autosomal.
    write_file(path, with_version(good, 1, 0));
    EXPECT_EQ(read_all(path), path + ": store format version 1.0 is older than this orvane "
                                     "reads (3.x, which knows each variant's model and each "
                                     "member's sex): prepare the study again");
}

// The bytes a version 2 writer made of the same parts (uncompressed): no
// family section, four counts.
std::string version2_bytes(const StoreParts& p)
{
    // Zeros hold the header's place from the start, so out.size() is already the true file offset
    // of each section as it is added.
    std::string out(store_v2_header_bytes, '\0');
    std::vector<std::pair<uint64_t, uint64_t>> at;  // offset, size
    auto add = [&](const std::vector<uint8_t>& b, size_t size) {
        at.push_back({out.size(), size});
        out.append(reinterpret_cast<const char*>(b.data()), size);
    };
    const size_t nall = static_cast<size_t>(p.n_variants);
    add(p.pheno.bytes, p.pheno.bytes.size());
    add(p.members.bytes, p.members.bytes.size());
    // Each count is an array of nall four-byte numbers, one array after another, so cutting the
    // length keeps the first store_v2_counts arrays and drops the later one.
    add(p.counts.bytes, store_v2_counts * 4 * nall);
    add(p.model.bytes, p.model.bytes.size());
    std::vector<uint8_t> index;
    // The index precedes the blocks but has to hold their offsets, so the first block's place is
    // worked out as the end of the sections so far plus the index's full length, one entry per
    // block.
    uint64_t block_at = out.size() + store_section_bytes * p.blocks.size();
    for (const StoredPiece& b : p.blocks) {
        const uint64_t sec[4] = {block_at, b.bytes.size(), b.raw,
                                 XXH3_64bits(b.bytes.data(), b.bytes.size())};
        index.insert(index.end(), reinterpret_cast<const uint8_t*>(sec),
                     reinterpret_cast<const uint8_t*>(sec) + sizeof sec);
        block_at += b.bytes.size();
    }
    add(index, index.size());
    for (const StoredPiece& b : p.blocks)
        out.append(reinterpret_cast<const char*>(b.bytes.data()), b.bytes.size());
    std::string head(reinterpret_cast<const char*>(store_magic), sizeof store_magic);
    // Appends a value's bytes at the width of its type, so the type passed is part of the format;
    // hence the explicit uint16_t and the casts to uint32_t and uint64_t.
    auto put = [&](const auto v) { head.append(reinterpret_cast<const char*>(&v), sizeof v); };
    put(uint16_t{2});
    put(uint16_t{0});
    put(static_cast<uint32_t>(store_v2_header_bytes));
    put(p.n_trios);
    put(p.n_variants);
    put(p.block_variants);
    put(static_cast<uint32_t>(p.blocks.size()));
    for (const auto& [offset, size] : at) {
        put(offset);
        // The size is put twice because an entry holds the stored size and the raw size, which are
        // equal for an unpacked section.
        put(size);
        put(size);
        put(static_cast<uint64_t>(XXH3_64bits(out.data() + offset, size)));
    }
    put(static_cast<uint64_t>(out.size()));
    // Must be the last field: it covers all header bytes put so far, the file's length included.
    // The hash is taken before put appends it, so it does not cover itself.
    put(static_cast<uint64_t>(XXH3_64bits(head.data(), head.size())));
    out.replace(0, head.size(), head);
    return out;
}

TEST(StoreFile, AVersion2StoreIsReadWithATrioPerFamily)
{
    ScratchDir d;
    const Made m = make_data(6, 150, 5);
    const std::string path = d.path + "/v2.orv";
    write_file(path, version2_bytes(make_store_parts(m.trios, m.counts, m.lists, false, 64)));
    CarrierLists lists;
    EXPECT_EQ(read_all(path, &lists), "");
    expect_window(m.lists, lists, 0, 150);
    StoreFile s;
    Error err;
    ASSERT_TRUE(open_store(path, s, err)) << err.text;
    EXPECT_EQ(s.header.major, 2);
    EXPECT_TRUE(s.family.empty());
    EXPECT_EQ(s.n_families, 6);
    // With each trio a family of its own, counting parents once per family gives the same number
    // as counting them once per trio, so the old parents count stands in for the count the file
    // lacks.
    EXPECT_EQ(s.counts[count_family_parents], m.counts[count_parents]);
    RunData data;
    data.n = 6;
    data.nall = 150;
    load_store_counts(s, data);
    EXPECT_FALSE(data.by_family());
}

TEST(StoreFile, FamiliesComeBackAndBadNumbersAreRefused)
{
    ScratchDir d;
    Made m = make_data(6, 100, 6);
    // Trios 0, 2 and 5 siblings; 1 and 4 siblings; 3 alone.
    m.trios.family = {0, 1, 0, 2, 1, 0};
    // Counted again because the family count depends on the families just set. Missing and error
    // numbers are 0 for each variant, so the lists alone decide the rest.
    count_from_lists(m.lists, 6, std::vector<int32_t>(100, 0), std::vector<int32_t>(100, 0),
                     m.counts, m.trios.family);
    const std::string path = d.path + "/f.orv";
    write_store_file(path, make_store_parts(m.trios, m.counts, m.lists, false, 64));
    StoreFile s;
    Error err;
    ASSERT_TRUE(open_store(path, s, err)) << err.text;
    EXPECT_EQ(s.family, m.trios.family);
    EXPECT_EQ(s.n_families, 3);
    EXPECT_EQ(s.counts[count_family_parents], m.counts[count_family_parents]);
    RunData data;
    data.n = 6;
    data.nall = 100;
    load_store_counts(s, data);
    EXPECT_TRUE(data.by_family());
    // Three families among six trios, so signs go to three units; the version 2 store above has no
    // families and is not by family.
    EXPECT_EQ(data.sign_units(), 3);
    // A family number that skips one is not the numbering by first trio.
    m.trios.family = {0, 2, 0, 1, 2, 0};
    // The groups are the same as before (0, 2 and 5; 1 and 4; 3), so the counts still fit and the
    // numbering is the one thing wrong. The second trio has number 2 when only 0 has been used;
    // the message counts from 1, hence trio 2 and family 3.
    write_store_file(path, make_store_parts(m.trios, m.counts, m.lists, false, 64));
    EXPECT_EQ(read_all(path), path + ": trio 2: the store's family section gives family 3 "
                                     "after 1 families (families are numbered in order of "
                                     "their first trio)");
}

TEST(StoreFile, CountsThatDisagreeAreRefused)
{
    ScratchDir d;
    const Made m = make_data(8, 300, 5);
    auto listed = [&](int32_t q) {
        int32_t k = 0;
        for_each_carrier(m.lists, q, [&](uint32_t, uint8_t) { ++k; });
        return k;
    };
    // The first variant with a carrier. The cases on allele counts and on usable trios need one,
    // as an empty column has no listed carriers to disagree with.
    int32_t carried = 0;
    while (listed(carried) == 0)
        ++carried;
    struct Case {
        int count;
        int32_t q;
        int32_t delta;
        const char* says;
    };
    // The first two cases set a count against the alleles in the lists; the next two break the
    // counts among themselves, 20 or 9 more being too many for 8 trios. The last delta leaves one
    // usable trio too few: with 8 complete, 1 error and 5 listed it is 8 - 1 - 5 + 1 = 3, so
    // errors become 4 and 4 usable trios face 5 carriers.
    const Case cases[] = {
        {count_parents, carried, 1, "its counts say"},
        {count_offspring, carried, 2, "its counts say"},
        {count_errors, 0, 20, "the store's counts disagree"},
        {count_complete, 0, 9, "the store's counts disagree"},
        // Fewer usable trios than listed carriers.
        {count_errors, carried,
         m.counts[count_complete][static_cast<size_t>(carried)] -
             m.counts[count_errors][static_cast<size_t>(carried)] -
             listed(carried) + 1,
         "more than its"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        // A fresh copy per case, so one number is wrong at a time. The writer makes the checksums
        // from the altered counts, so they match and the refusal has to come from comparing the
        // numbers.
        StoreCounts k = m.counts;
        k[static_cast<size_t>(c.count)][static_cast<size_t>(c.q)] += c.delta;
        const std::string path = d.path + "/c.orv";
        write_store_file(path, make_store_parts(m.trios, k, m.lists, true, 64));
        const std::string msg = read_all(path);
        EXPECT_NE(msg.find(c.says), std::string::npos) << msg;
        EXPECT_NE(msg.find("variant " + std::to_string(c.q + 1)), std::string::npos) << msg;
    }
}

// A run that wants only some columns gets their lists and empty ones for
// the rest, on any thread count (more threads than blocks too), yet every
// block is checked whole: a fault in a column it does not want still stops it.
TEST(StoreFile, KeptColumnsAloneAreListedYetEveryBlockIsChecked)
{
    ScratchDir d;
    const int32_t nall = 64 * 5 + 3;
    const Made m = make_data(9, nall, 11);
    const std::string path = d.path + "/k.orv";
    write_store_file(path, make_store_parts(m.trios, m.counts, m.lists, true, 64));
    // The window starts inside the first block and takes one variant of the sixth, which is the
    // last.
    const int32_t lo = 5, hi = 64 * 5 + 1;
    // Indexed from the window's start, not by variant: entry 0 stands for column 5. Entries 1, 4,
    // 7 and so on are 0, which leaves out columns 6, 9, 12.
    std::vector<uint8_t> keep(static_cast<size_t>(hi - lo));
    for (size_t c = 0; c < keep.size(); ++c)
        keep[c] = c % 3 != 1;
    StoreFile s;
    Error err;
    ASSERT_TRUE(open_store(path, s, err)) << err.text;
    for (const int threads : {1, 2, 6, 9}) {
        SCOPED_TRACE(threads);
        CarrierLists w;
        ASSERT_TRUE(read_store_lists(s, lo, hi, w, err, threads, &keep)) << err.text;
        ASSERT_EQ(w.col_lo, lo);
        ASSERT_EQ(w.n_cols, hi - lo);
        uint64_t listed = 0;
        std::vector<uint32_t> wt, at;
        std::vector<uint8_t> ws, as;
        for (int32_t q = lo; q < hi; ++q) {
            carriers_of(w, q, wt, ws);
            carriers_of(m.lists, q, at, as);
            if (!keep[static_cast<size_t>(q - lo)])
                at.clear(), as.clear();
            ASSERT_EQ(wt, at) << q;
            ASSERT_EQ(ws, as) << q;
            listed += at.size();
        }
        // The total must match the wanted columns' entries exactly, so nothing of an unwanted
        // column stays behind in the lists.
        EXPECT_EQ(w.entries(), listed);
    }
    // An unwanted column whose alleles disagree with its counts.
    int32_t q = lo + 1;
    auto carried = [&](int32_t v) {
        int32_t k = 0;
        for_each_carrier(m.lists, v, [&](uint32_t, uint8_t) { ++k; });
        return k;
    };
    // Moves on to a column that is both left out and carried, so that its parents count, raised by
    // one below, disagrees with alleles that are really there.
    while (keep[static_cast<size_t>(q - lo)] || carried(q) == 0)
        ++q;
    StoreCounts k = m.counts;
    k[count_parents][static_cast<size_t>(q)] += 1;
    write_store_file(path, make_store_parts(m.trios, k, m.lists, true, 64));
    StoreFile sb;
    ASSERT_TRUE(open_store(path, sb, err)) << err.text;
    for (const int threads : {1, 4}) {
        CarrierLists w;
        Error e;
        EXPECT_FALSE(read_store_lists(sb, lo, hi, w, e, threads, &keep));
        EXPECT_NE(e.text.find("variant " + std::to_string(q + 1) + " carries"),
                  std::string::npos) << e.text;
    }
}

// Entries a writer must never make, behind good checksums: each refused
// with the variant, trio and state.
TEST(StoreFile, ABadCarrierEntryIsNamed)
{
    ScratchDir d;
    const int32_t n = 9;
    struct Case {
        std::vector<uint32_t> trio;
        std::vector<uint8_t> state;
        const char* says;
    };
    // In order: a trio listed twice, trios out of order, a trio past the last of 9, state 0, which
    // means no carrier and is not listed, and a state above the range. Messages number trios from
    // 1, so index 9 is trio 10, but give the state as stored.
    const Case cases[] = {
        {{1, 3, 3}, {4, 5, 6}, "(trio 4, state 6)"},
        {{1, 5, 2}, {4, 5, 6}, "(trio 3, state 6)"},
        {{1, 2, 9}, {4, 5, 6}, "(trio 10, state 6)"},
        {{1, 2, 3}, {4, 0, 6}, "(trio 3, state 0)"},
        {{1, 2, 3}, {4, 5, 27}, "(trio 4, state 27)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        // Variant 1 carries nothing, variant 2 the entries.
        CarrierLists lists;
        lists.n_cols = 2;
        lists.ready = true;
        lists.slabs.resize(1);
        // Column q owns the entries from start[q] up to start[q + 1]: the first column gets 0 to
        // 0, none, and the second 0 to 3. The lists are filled by hand because the entries are
        // ones that must not occur.
        lists.slabs[0].start = {0, 0, 3};
        lists.slabs[0].trio.assign(c.trio.begin(), c.trio.end());
        lists.slabs[0].state.assign(c.state.begin(), c.state.end());
        StoreCounts counts;
        count_from_lists(lists, n, {0, 0}, {0, 0}, counts);
        StoreTrios trios;
        for (int32_t t = 0; t < n; ++t) {
            trios.pheno.push_back(1.0f);
            trios.lines.push_back({"F o p1 p2 1 x", "F p1 0 0 1 -9", "F p2 0 0 2 -9"});
        }
        const std::string path = d.path + "/e.orv";
        write_store_file(path, make_store_parts(trios, counts, lists, true));
        for (const int threads : {1, 2}) {
            CarrierLists w;
            StoreFile s;
            Error e;
            // The store opens, as its checksums are good and the bad entry is inside a block; it
            // is the reading of the lists that has to find it.
            ASSERT_TRUE(open_store(path, s, e)) << e.text;
            EXPECT_FALSE(read_store_lists(s, 0, 2, w, e, threads));
            EXPECT_EQ(e.text, path + ": block 1 (variants 1 to 2): variant 2 has a bad carrier "
                                     "entry " + c.says);
        }
    }
}

} // namespace
