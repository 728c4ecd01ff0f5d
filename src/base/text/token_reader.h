// A forward-only reader of white-space separated tokens (see base/text/fields.h
// for the separators and the numbers) over one large buffer, refilled by
// read(2). Tokens are handed out as views into the
// buffer, valid until the next call. Line numbers are counted as the reader
// passes line ends, so every error can name its line.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/diag/diag.h"
#include "base/text/fields.h"   // the separators and number scanners tokens are read with

struct TokenReader {
    std::string path;
    int fd = -1;
    std::unique_ptr<char[]> buf;
    size_t cap = 0;
    char* pos = nullptr;   // next unread byte
    char* end = nullptr;   // one past the last byte read so far
    bool eof = false;      // read(2) has reported the end of the file
    long line = 1;         // line of pos
    long token_line = 1;   // line on which the last token started
    unsigned char last_byte = '\n';   // last byte read so far ('\n' before any)
    // A reader of one byte range of a descriptor it does not own (see
    // open_token_range) reads with pread(2) from offset and sees the end of
    // the file at range_end; offset -1 reads the own descriptor with read(2).
    int64_t offset = -1;
    int64_t range_end = -1;
    // The most bytes one read may add (0: as many as fit). Smaller reads keep
    // the bytes being parsed in the core's own cache while many readers run;
    // the longest token is still bounded by cap alone.
    size_t read_size = 0;
};

// Once the end of the file is reached: the number of its last line, as the
// line counter counts them (0 for an empty file). A message about a file that
// ends too early points there, not at the line after a final line end.
inline long end_line(const TokenReader& r)
{
    return r.line - (r.last_byte == '\n' ? 1 : 0);
}

constexpr size_t default_token_buffer = size_t{1} << 20;

// Opens path for reading. cap bounds the longest token that next_token can
// return (skip_token has no bound).
bool open_tokens(TokenReader& r, const std::string& path, Error& err,
                 size_t cap = default_token_buffer);
void close_tokens(TokenReader& r);

// A reader of the bytes [begin, range_end) of the open regular file fd,
// which stays open (and may be shared by other readers). begin must be the
// start of line number `line`, so that messages name the right lines. Reads
// at most 128 KiB at a time (see read_size).
void open_token_range(TokenReader& r, const std::string& path, int fd, int64_t begin,
                      int64_t range_end, long line, size_t cap = default_token_buffer);

// Sets tok to the next token and returns true; returns false at the end of
// the file or on a read error or over-long token (then err is set).
bool next_token(TokenReader& r, std::string_view& tok, Error& err);

// Passes over the next token without keeping it; false at the end of the file
// or on a read error.
bool skip_token(TokenReader& r, Error& err);

// Passes the separators before the next line end, which stays unread; true
// when the current line holds no further token (also at the end of the
// file). On a read error returns false with err set.
bool line_ends_here(TokenReader& r, Error& err);
