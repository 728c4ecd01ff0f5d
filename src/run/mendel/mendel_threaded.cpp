#include "run/mendel/mendel_threaded.h"

#include <atomic>
#include <cstdint>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "base/io/open_input.h"
#include "base/text/token_reader.h"
#include "base/threads/task_threads.h"
#include "run/mendel/mendel_check.h"

namespace {

constexpr int64_t to_end_of_file = std::numeric_limits<int64_t>::max();

// The bytes [begin, end) of the file, expected to hold trios first to
// last - 1 and to start on line 3 * first + 1.
struct Chunk {
    int64_t begin = 0;
    int64_t end = 0;
    int32_t first = 0;
    int32_t last = 0;
};

long first_line_of(int32_t trio)
{
    return 3 * static_cast<long>(trio) + 1;
}

// One chunk per block of the index: from the first line start in the block
// that begins a trio in the usual layout. Chunks that would begin at or after
// trio n are left out; the last chunk reads on to the end of the file.
std::vector<Chunk> plan_chunks(const LineIndex& index, int32_t n)
{
    std::vector<Chunk> chunks(1);
    int64_t before = 0;   // LFs before the current block
    for (size_t k = 1; k < index.blocks.size(); ++k) {
        before += index.blocks[k - 1].newlines;
        const LineBlock& b = index.blocks[k];
        for (int i = 0; i < 3 && b.first_lf[i] >= 0; ++i) {
            const int64_t lines_before = before + i + 1;
            if (lines_before % 3 != 0)
                continue;
            const int64_t begin = b.first_lf[i] + 1;
            const int64_t trio = lines_before / 3;
            if (trio < n && begin < index.size) {
                Chunk c;
                c.begin = begin;
                c.first = static_cast<int32_t>(trio);
                chunks.push_back(c);
            }
            break;
        }
    }
    for (size_t j = 0; j + 1 < chunks.size(); ++j) {
        chunks[j].end = chunks[j + 1].begin;
        chunks[j].last = chunks[j + 1].first;
    }
    chunks.back().end = to_end_of_file;
    chunks.back().last = n;
    return chunks;
}

// What one thread learned from its chunk.
struct Part {
    bool clean = false;   // read exactly its trios, as the serial reader would
    std::vector<int32_t> complete, errors, parent_alleles;
    CarrierPart carriers;  // its trios' entries in the kept columns
};

struct SharedRead {
    const std::string& path;
    int fd;
    RunData& data;
    const std::vector<Chunk>& chunks;
    std::vector<Part>& parts;
    // The lowest chunk known not to be clean: chunks after it stop early,
    // as the serial reader redoes them anyway.
    std::atomic<size_t> first_unclean;
};

void note_unclean(SharedRead& s, size_t j)
{
    size_t seen = s.first_unclean.load(std::memory_order_relaxed);
    while (j < seen && !s.first_unclean.compare_exchange_weak(seen, j, std::memory_order_relaxed))
        ;
}

void read_chunk(SharedRead& s, size_t j)
{
    const Chunk& c = s.chunks[j];
    Part& part = s.parts[j];
    try {
        const size_t n_variants = static_cast<size_t>(s.data.nall);
        part.complete.assign(n_variants, 0);
        part.errors.assign(n_variants, 0);
        part.parent_alleles.assign(n_variants, 0);
        TrioScratch scratch(s.data);
        begin_carrier_part(part.carriers, c.first);
        const TrioCounts counts{part.complete.data(), part.errors.data(),
                                part.parent_alleles.data(), &part.carriers};
        TokenReader r;
        open_token_range(r, s.path, s.fd, c.begin, c.end, first_line_of(c.first));
        Error e;
        for (int32_t t = c.first; t < c.last; ++t) {
            if (s.first_unclean.load(std::memory_order_relaxed) < j)
                return;
            if (!check_trios(r, s.data, t, t + 1, scratch, counts, false, e)) {
                note_unclean(s, j);
                return;
            }
        }
        // Only white space may follow the trios, up to a line end just before
        // the next chunk, which must start on the line the index said. Then
        // the next chunk starts where the serial reader would, even if the
        // index was not this file's.
        if (j + 1 < s.chunks.size() &&
            (skip_token(r, e) || e.failed() || r.last_byte != '\n' ||
             r.line != first_line_of(c.last))) {
            note_unclean(s, j);
            return;
        }
        part.clean = true;
    } catch (...) {
        // Out of memory, most likely: the serial reader needs less, and
        // whatever else went wrong it meets and reports itself.
        note_unclean(s, j);
    }
}

void add_counts(const std::vector<int32_t>& from, std::vector<int32_t>& to)
{
    for (size_t q = 0; q < to.size(); ++q)
        to[q] += from[q];
}

struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
};

} // namespace

bool check_mendel_threaded(const std::string& pedigree_path, RunData& data, int threads,
                           Error& err, const LineIndex* index, ReadSplit* split)
{
    if (split)
        *split = ReadSplit{};
    threads = usable_threads(threads);
    if (threads == 1 || data.n <= 0)
        return check_mendel(pedigree_path, data, err);
    const size_t n_variants = static_cast<size_t>(data.nall);
    data.pheno.assign(static_cast<size_t>(data.n), 0.0f);
    data.complete_trios.assign(n_variants, 0);
    data.mend_errors.assign(n_variants, 0);
    data.parent_alleles.assign(n_variants, 0);

    std::string why;
    const int fd = open_input_file(pedigree_path.c_str(), why);
    if (fd < 0) {
        set_error(err, pedigree_path, 0, "cannot open for reading: %s", why.c_str());
        return false;
    }
    FdCloser closer{fd};
    struct stat st;
    const bool same_size = ::fstat(fd, &st) == 0 && index && st.st_size == index->size;
    LineIndex own;
    const LineIndex* idx = same_size && !index->blocks.empty() ? index : nullptr;
    if (!idx && index_lines(fd, threads, own, why))
        idx = &own;
    // Without an index (a read failed) the serial reader reads it all and
    // reports the failure as it does.
    const std::vector<Chunk> chunks = idx ? plan_chunks(*idx, data.n) : std::vector<Chunk>(1);

    std::vector<Part> parts(chunks.size());
    SharedRead shared{pedigree_path, fd, data, chunks, parts, {chunks.size()}};
    if (chunks.size() > 1)
        run_tasks(static_cast<int>(chunks.size()),
                  [&](int j) { read_chunk(shared, static_cast<size_t>(j)); });

    size_t k = 0;
    std::vector<CarrierPart> carriers;
    while (k < parts.size() && parts[k].clean) {
        add_counts(parts[k].complete, data.complete_trios);
        add_counts(parts[k].errors, data.mend_errors);
        add_counts(parts[k].parent_alleles, data.parent_alleles);
        carriers.push_back(std::move(parts[k].carriers));
        ++k;
    }
    parts.clear();
    if (split && chunks.size() > 1) {
        split->chunks = static_cast<int>(chunks.size());
        split->serial_from = static_cast<int>(k);
    }
    if (k < chunks.size()) {
        // From the first chunk not read cleanly the serial reader reads on,
        // from the state the serial reader would have there.
        TokenReader r;
        open_token_range(r, pedigree_path, fd, chunks[k].begin, to_end_of_file,
                         first_line_of(chunks[k].first));
        TrioScratch scratch(data);
        carriers.emplace_back();
        begin_carrier_part(carriers.back(), chunks[k].first);
        const TrioCounts counts{data.complete_trios.data(), data.mend_errors.data(),
                                data.parent_alleles.data(), &carriers.back()};
        if (!check_trios(r, data, chunks[k].first, data.n, scratch, counts, false, err))
            return false;
    }
    // One part after another becomes its slab and is freed, so the lists
    // never wait beside a second copy of themselves.
    join_carrier_parts(carriers, data.col_lo, data.n_cols(), data.carriers);
    return true;
}
