/*
 * Gives the fuzz entry functions a scratch directory, whole-file reads and writes, and
 * deliberately simple reference parsers whose results can be compared with those of the readers
 * under test. Broken properties go through one replaceable handler, while failures of the scratch
 * setup or of write_bytes print the system error and abort at once. The handler and the directory
 * name are process-wide state without locking. The first call that needs a scratch path creates
 * the directory and registers its removal. The parsers work purely on the bytes passed in, and the
 * tokens they return are views into those bytes.
 */
#include "fuzz_support.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void abort_handler(const std::string& what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

FuzzFailHandler fail_handler = abort_handler;

std::string scratch_dir;

void remove_scratch()
{
    // The error_code overload keeps a failed removal from throwing out of an exit handler, which
    // would end in std::terminate.
    if (scratch_dir.empty())
        return;
    std::error_code ec;
    std::filesystem::remove_all(scratch_dir, ec);
}

bool is_space(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

void set_fuzz_fail_handler(FuzzFailHandler handler)
{
    // A null handler restores the aborting default, so fail_handler can always be called.
    fail_handler = handler ? handler : abort_handler;
}

void fuzz_fail(const std::string& what)
{
    fail_handler(what);
}

const std::string& fuzz_dir()
{
    if (scratch_dir.empty()) {
        // A fixed name (the CI stage gives a relative one) keeps the paths in
        // messages, and so the fuzzer's comparison hints, the same from run
        // to run.
        const char* fixed = std::getenv("ORVANE_FUZZ_SCRATCH");
        if (fixed && *fixed) {
            // mkdir also fails when the name already exists, so the removal at exit can only hit a
            // directory that this process made.
            if (::mkdir(fixed, 0755) != 0) {
                std::perror(fixed);
                std::abort();
            }
            scratch_dir = fixed;
        } else {
            const char* base = std::getenv("TMPDIR");
            std::string tmpl = std::string(base && *base ? base : "/tmp") + "/orvane_fuzz_XXXXXX";
            // mkdtemp rewrites the X characters in place, so it needs a writable, NUL-terminated
            // buffer.
            std::vector<char> buf(tmpl.begin(), tmpl.end());
            buf.push_back('\0');
            if (!::mkdtemp(buf.data())) {
                std::perror("mkdtemp");
                std::abort();
            }
            scratch_dir = buf.data();
        }
        std::atexit(remove_scratch);
        if (::mkdir((scratch_dir + "/adir").c_str(), 0755) != 0 ||
            ::mkfifo((scratch_dir + "/afifo").c_str(), 0644) != 0) {
            std::perror("scratch directory");
            std::abort();
        }
    }
    return scratch_dir;
}

std::string fuzz_path(const std::string& name)
{
    return fuzz_dir() + "/" + name;
}

void write_bytes(const std::string& path, std::string_view bytes)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::perror(path.c_str());
        std::abort();
    }
    size_t done = 0;
    // write may store only part of the bytes, so the loop resumes at done; an interrupted call is
    // simply repeated.
    while (done < bytes.size()) {
        ssize_t got = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            std::perror(path.c_str());
            std::abort();
        }
        done += static_cast<size_t>(got);
    }
    ::close(fd);
}

std::string read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void clean_fuzz_dir()
{
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(fuzz_dir(), ec)) {
        const std::string name = e.path().filename().string();
        if (name != "adir" && name != "afifo")
            std::filesystem::remove_all(e.path(), ec);
    }
}

RefTokens ref_tokenize(std::string_view file)
{
    RefTokens r;
    long line = 1;
    size_t i = 0;
    while (i < file.size()) {
        unsigned char c = static_cast<unsigned char>(file[i]);
        if (is_space(c)) {
            line += c == '\n';
            ++i;
            continue;
        }
        size_t j = i;
        while (j < file.size() && !is_space(static_cast<unsigned char>(file[j])))
            ++j;
        // The token points into file, so the caller's buffer must outlive the result.
        r.tokens.push_back({file.substr(i, j - i), line});
        r.longest = j - i > r.longest ? j - i : r.longest;
        i = j;
    }
    // The running counter cannot serve here: after a final LF it is already one past the last
    // line.
    r.last_line = static_cast<long>(ref_line_count(file));
    return r;
}

RefRest ref_rest_of_line(std::string_view file, const RefToken& after)
{
    // The offset comes from pointer subtraction, so after.text must be a view into this same file.
    size_t i = static_cast<size_t>(after.text.data() - file.data()) + after.text.size();
    for (; i < file.size() && file[i] != '\n'; ++i) {
        const unsigned char c = static_cast<unsigned char>(file[i]);
        // This test comes before the white-space test, which would otherwise skip a lone CR as a
        // blank.
        if (c == '\r' && (i + 1 == file.size() || file[i + 1] != '\n'))
            return RefRest::lone_cr;
        if (!is_space(c))
            return RefRest::token;
    }
    return RefRest::blank;
}

long ref_lone_cr_line(std::string_view file)
{
    long line = 1;
    for (size_t i = 0; i < file.size(); ++i) {
        if (file[i] == '\r' && (i + 1 == file.size() || file[i + 1] != '\n'))
            return line;
        line += file[i] == '\n';
    }
    return 0;
}

int64_t ref_line_count(std::string_view file)
{
    int64_t lf = 0;
    for (char c : file)
        lf += c == '\n';
    // "a\nb" counts 1 LF plus 1 for the open last line, "a\n" counts 1, and empty input counts 0.
    return lf + (!file.empty() && file.back() != '\n');
}

bool ref_int32(std::string_view tok, int32_t& out)
{
    // from_chars takes a '-' but no '+'; a '+' may stand only before a digit.
    if (!tok.empty() && tok[0] == '+') {
        if (tok.size() < 2 || tok[1] < '0' || tok[1] > '9')
            return false;
        tok.remove_prefix(1);
    }
    // The wider type lets 2147483648 parse and then fail the range check; out is written only on
    // success.
    long long v = 0;
    auto res = std::from_chars(tok.data(), tok.data() + tok.size(), v, 10);
    if (res.ec != std::errc() || res.ptr != tok.data() + tok.size())
        return false;
    if (v < INT32_MIN || v > INT32_MAX)
        return false;
    out = static_cast<int32_t>(v);
    return true;
}

bool ref_float(std::string_view tok, float& out)
{
    if (tok.empty())
        return false;
    // strtof also reads hexadecimal floats; those are not decimal numbers.
    size_t s = (tok[0] == '+' || tok[0] == '-') ? 1 : 0;
    if (tok.size() >= s + 2 && tok[s] == '0' && (tok[s + 1] == 'x' || tok[s + 1] == 'X'))
        return false;
    const std::string copy(tok);
    if (copy.find('\0') != std::string::npos)
        return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtof(copy.c_str(), &end);
    return end == copy.c_str() + copy.size();
}

bool same_float(float a, float b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    // Comparing the bits keeps 0.0 and -0.0 apart, which == would treat as equal.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

long message_line(const std::string& text, const std::string& path)
{
    if (text.compare(0, path.size(), path) != 0)
        return -1;
    std::string_view rest(text);
    rest.remove_prefix(path.size());
    if (rest.substr(0, 2) == ": ")
        return 0;
    if (rest.substr(0, 6) != " line ")
        return -1;
    rest.remove_prefix(6);
    long n = -1;
    const char* end = rest.data() + rest.size();
    auto res = std::from_chars(rest.data(), end, n);
    if (res.ec != std::errc() || std::string_view(res.ptr, static_cast<size_t>(end - res.ptr))
                                         .substr(0, 2) != ": ")
        return -1;
    return n;
}

bool fuzz_one_thread()
{
    // The variable is read once, so later changes to the environment have no effect; any non-empty
    // value counts, even "0".
    static const bool one = [] {
        const char* v = std::getenv("ORVANE_FUZZ_ONE_THREAD");
        return v != nullptr && *v != '\0';
    }();
    return one;
}

std::string boundary_padding(uint8_t mode, size_t boundary)
{
    // The low six bits give a shortfall of 0 to 63: mode 0x45 with boundary 4096 yields 4091 LFs.
    const size_t shortfall = mode & 0x3f;
    const size_t len = boundary > shortfall ? boundary - shortfall : 0;
    return std::string(len, (mode & 0x40) ? '\n' : ' ');
}
