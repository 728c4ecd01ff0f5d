// Shared by the fuzz entry functions: a private scratch directory, file
// helpers, an independent tokenizer and number scanners to compare the
// readers with, and the check that reports a broken property.
//
// The entry functions are plain functions so that the fuzz targets and the
// regression test run exactly the same code.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A property that must hold did not: the default handler prints `what` and
// aborts (the fuzzer keeps the input); the regression test installs one that
// throws instead.
using FuzzFailHandler = void (*)(const std::string& what);
void set_fuzz_fail_handler(FuzzFailHandler handler);
void fuzz_fail(const std::string& what);

#define FUZZ_CHECK(cond, what)                                                              \
    do {                                                                                    \
        if (!(cond))                                                                        \
            fuzz_fail(std::string(__FILE__ ":") + std::to_string(__LINE__) + ": " +        \
                      std::string(what) + " [" #cond "]");                                 \
    } while (0)

// A scratch directory for this process, created on first use and removed
// at exit: ORVANE_FUZZ_SCRATCH when set (a name that must not exist yet),
// else a fresh one under TMPDIR. Holds a directory "adir" and a FIFO "afifo" that stay for the
// whole process, for the inputs that are not regular files.
const std::string& fuzz_dir();
std::string fuzz_path(const std::string& name);   // fuzz_dir() + "/" + name

void write_bytes(const std::string& path, std::string_view bytes);
std::string read_bytes(const std::string& path);
// Removes every entry of fuzz_dir() except "adir" and "afifo".
void clean_fuzz_dir();

// Consumes leading setting bytes; 0 once the input is used up.
struct ByteSource {
    const uint8_t* p;
    size_t left;
    uint8_t take()
    {
        if (left == 0)
            return 0;
        --left;
        return *p++;
    }
    std::string_view rest() const
    {
        return std::string_view(reinterpret_cast<const char*>(p), left);
    }
};

// The file as the readers must see it: white-space separated tokens, each
// with the number of the line it starts on (lines end at LF).
struct RefToken {
    std::string_view text;
    long line;
};
struct RefTokens {
    std::vector<RefToken> tokens;
    long last_line = 0;   // the file's last line as the line counter counts (0: empty)
    size_t longest = 0;   // length of the longest token
};
RefTokens ref_tokenize(std::string_view file);

// The line counter's rule: LF bytes, plus one for a last line without one.
int64_t ref_line_count(std::string_view file);

// What follows a token of file, up to its line's LF, for the readers that
// take one record per line: nothing (blank), another token, or first a CR
// that no LF follows (old Mac line ends, refused).
enum class RefRest { blank, token, lone_cr };
RefRest ref_rest_of_line(std::string_view file, const RefToken& after);

// The line of the first CR in file that no LF follows (0 if none).
long ref_lone_cr_line(std::string_view file);

// Whole-token integers: optional sign, decimal digits, within 32 bits.
bool ref_int32(std::string_view tok, int32_t& out);
// Whole-token decimal floats rounded once to single precision, "nan" and
// "inf" included; no hexadecimal.
bool ref_float(std::string_view tok, float& out);
// Same value, NaN equal to NaN.
bool same_float(float a, float b);

// The line number in "PATH line N: ..." (0 when the text has no line), or
// -1 when the text does not begin with "PATH".
long message_line(const std::string& text, const std::string& path);

// True when ORVANE_FUZZ_ONE_THREAD is set (the CI stage sets it): the targets
// then run their threaded paths on one thread, so that coverage, and with it
// the inputs a fixed seed tries, does not depend on thread timing.
bool fuzz_one_thread();

// The first setting byte that asks the line counter target for filler.
constexpr uint8_t pad_mode = 0xA5;

// Filler that moves the fuzzed bytes across a read-block boundary: `mode`
// picks LF or blanks, the size is just below `boundary`.
std::string boundary_padding(uint8_t mode, size_t boundary);
