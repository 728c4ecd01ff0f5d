#include "study/study_output.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

constexpr size_t out_buffer_bytes = size_t{1} << 22;

// Eight characters " a b c d" for each byte of four 2-bit codes.
std::array<std::array<char, 8>, 256> make_code_text()
{
    static const char digit[4] = {'0', '1', '2', '9'};
    std::array<std::array<char, 8>, 256> t{};
    for (int b = 0; b < 256; ++b)
        for (int k = 0; k < 4; ++k) {
            t[static_cast<size_t>(b)][static_cast<size_t>(2 * k)] = ' ';
            t[static_cast<size_t>(b)][static_cast<size_t>(2 * k + 1)] = digit[(b >> (2 * k)) & 3];
        }
    return t;
}

} // namespace

bool make_output_dir(const std::string& dir, Error& err)
{
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec || !std::filesystem::is_directory(dir)) {
        set_error(err, dir, 0, "cannot create the output folder: %s",
                  ec ? ec.message().c_str() : "not a folder");
        return false;
    }
    return true;
}

bool commit_outputs(const std::vector<OutputFile*>& files, Error& err)
{
    bool ok = !err.failed();
    for (OutputFile* f : files)
        ok = ok && finish_output(*f, err);
    for (OutputFile* f : files)
        ok = ok && rename_output(*f, err);
    if (!ok)
        for (OutputFile* f : files)
            discard_output(*f);
    return ok;
}

bool write_trio_file(OutputFile& f, const TrioPlan& plan, const CodeStore& store, Error& err)
{
    static const std::array<std::array<char, 8>, 256> code_text = make_code_text();
    std::vector<char> buf(out_buffer_bytes);
    size_t used = 0;
    auto flush = [&]() {
        const bool ok = write_output_bytes(f, buf.data(), used, err);
        used = 0;
        return ok;
    };
    const int64_t nvar = store.variants;
    const int64_t full_words = nvar / codes_per_word;
    const int tail = static_cast<int>(nvar % codes_per_word);
    constexpr size_t word_chars = 2 * codes_per_word;
    for (size_t t = 0; t < plan.members.size(); ++t)
        for (int role = 0; role < 3; ++role) {
            const std::string& pre = plan.prefixes[t][static_cast<size_t>(role)];
            const int32_t k = plan.members[t][static_cast<size_t>(role)];
            if (pre.size() + 1 > buf.size() - used && !flush())
                return false;
            if (pre.size() + 1 > buf.size())
                buf.resize(pre.size() + 1);
            std::memcpy(buf.data() + used, pre.data(), pre.size());
            used += pre.size();
            for (int64_t w = 0; w < full_words; ++w) {
                if (word_chars > buf.size() - used && !flush())
                    return false;
                uint64_t word = store_word(store, k, w);
                char* out = buf.data() + used;
                for (int b = 0; b < 8; ++b, word >>= 8, out += 8)
                    std::memcpy(out, code_text[word & 0xff].data(), 8);
                used += word_chars;
            }
            if (word_chars + 1 > buf.size() - used && !flush())
                return false;
            if (tail > 0) {
                const uint64_t word = store_word(store, k, full_words);
                for (int q = 0; q < tail; ++q) {
                    buf[used++] = ' ';
                    buf[used++] = "0129"[(word >> (2 * q)) & 3];
                }
            }
            buf[used++] = '\n';
        }
    return flush();
}

bool write_region_file(OutputFile& f, const std::vector<GeneRegion>& regions, Error& err)
{
    std::string text;
    for (const GeneRegion& r : regions) {
        text += r.name;
        text += ' ';
        text += std::to_string(r.first);
        text += ' ';
        text += std::to_string(r.last);
        text += '\n';
    }
    return write_output_bytes(f, text.data(), text.size(), err);
}
