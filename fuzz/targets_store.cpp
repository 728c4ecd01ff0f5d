#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "base/diag/diag.h"
#include "core/qc/trio_state.h"
#include "store/store_reader.h"
#include "targets.h"

#include <xxhash.h>

namespace {

// Lists that a reader accepted: rising starts, trios within the study and
// rising within a column, states of a listed trio.
void check_lists(const CarrierLists& l, int32_t n)
{
    FUZZ_CHECK(l.built(), "lists not built");
    std::vector<uint32_t> trios;
    std::vector<uint8_t> states;
    for (int32_t q = l.col_lo; q < l.col_lo + l.n_cols; ++q) {
        carriers_of(l, q, trios, states);
        for (size_t i = 0; i < trios.size(); ++i) {
            FUZZ_CHECK(trios[i] < static_cast<uint32_t>(n), "trio beyond the study");
            FUZZ_CHECK(i == 0 || trios[i] > trios[i - 1], "trios not rising");
            FUZZ_CHECK(states[i] != cleared_trio_state && states[i] < n_trio_states,
                       "a listed trio with no state");
        }
    }
}

// The input with every checksum that can be made again made again, so the
// fuzzer reaches the checks behind them: the blocks' (in the index), the
// five sections', the header's.
std::string rehashed(const uint8_t* data, size_t size)
{
    std::string b(reinterpret_cast<const char*>(data), size);
    if (size < store_header_bytes)
        return b;
    auto fix = [&](size_t at) {
        uint64_t sec[4];
        std::memcpy(sec, b.data() + at, sizeof sec);
        if (sec[0] <= size && sec[1] <= size - sec[0]) {
            sec[3] = XXH3_64bits(b.data() + sec[0], sec[1]);
            std::memcpy(b.data() + at, sec, sizeof sec);
        }
    };
    uint64_t index[4];
    // The block index is the last of the header's five sections.
    std::memcpy(index, b.data() + 32 + 4 * store_section_bytes, sizeof index);
    if (index[0] <= size && index[1] <= size - index[0])
        for (uint64_t at = index[0]; at + store_section_bytes <= index[0] + index[1];
             at += store_section_bytes)
            fix(static_cast<size_t>(at));
    for (size_t k = 0; k < 5; ++k)
        fix(32 + k * store_section_bytes);
    const uint64_t h = XXH3_64bits(b.data(), store_header_bytes - 8);
    std::memcpy(b.data() + store_header_bytes - 8, &h, 8);
    return b;
}

// One input through memory and through a file.
void check_store(const uint8_t* data, size_t size);

} // namespace

int fuzz_store(const uint8_t* data, size_t size)
{
    check_store(data, size);
    const std::string again = rehashed(data, size);
    check_store(reinterpret_cast<const uint8_t*>(again.data()), again.size());
    return 0;
}

namespace {

void check_store(const uint8_t* data, size_t size)
{
    const std::string path = fuzz_path("trios.orv");
    StoreFile mem;
    CarrierLists all;
    Error err;
    const bool ok = read_store_bytes(path, data, size, mem, all, err);
    if (!ok) {
        FUZZ_CHECK(message_line(err.text, path) == 0, "message does not name the store: " + err.text);
        FUZZ_CHECK(err.text.find('\n') == std::string::npos, "message of more than one line");
    } else {
        check_lists(all, mem.header.n_trios);
    }
    // The same bytes as a file: the same verdict, and any window is the
    // whole lists' slice.
    write_bytes(path, std::string_view(reinterpret_cast<const char*>(data), size));
    StoreFile s;
    Error ferr;
    FUZZ_CHECK(is_store_file(path) == (size >= 8 && looks_like_store(data, size)),
               "magic not told");
    bool fok = open_store(path, s, ferr);
    const int32_t nall = fok ? s.header.n_variants : 0;
    const int32_t lo = nall / 3, hi = nall - nall / 5;
    CarrierLists w;
    std::vector<std::array<std::string, 3>> members;
    fok = fok && read_store_members(s, members, ferr) && read_store_lists(s, 0, nall, w, ferr);
    FUZZ_CHECK(fok == ok, "file and memory disagree: " + ferr.text + " / " + err.text);
    if (fok) {
        std::vector<uint32_t> wt, at;
        std::vector<uint8_t> ws, as;
        for (int32_t q = 0; q < nall; ++q) {
            carriers_of(w, q, wt, ws);
            carriers_of(all, q, at, as);
            FUZZ_CHECK(wt == at && ws == as, "file lists differ");
        }
        FUZZ_CHECK(members == mem.members, "file members differ");
        FUZZ_CHECK(read_store_lists(s, lo, hi, w, ferr), "window refused: " + ferr.text);
        for (int32_t q = lo; q < hi; ++q) {
            carriers_of(w, q, wt, ws);
            carriers_of(all, q, at, as);
            FUZZ_CHECK(wt == at && ws == as, "window lists differ");
        }
    } else if (!ferr.text.empty()) {
        FUZZ_CHECK(message_line(ferr.text, path) == 0, "message does not name the store");
    }
    clean_fuzz_dir();
}

} // namespace
