#include "base/text/fields.h"

#include <charconv>
#include <cstdlib>

void split_fields(std::string_view text, std::vector<std::string_view>& fields)
{
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_token_space(static_cast<unsigned char>(text[i])))
            ++i;
        const size_t start = i;
        while (i < text.size() && !is_token_space(static_cast<unsigned char>(text[i])))
            ++i;
        if (i > start)
            fields.push_back(text.substr(start, i - start));
    }
}

bool parse_whole(std::string_view tok, int64_t max, int64_t& out)
{
    if (tok.empty())
        return false;
    int64_t v = 0;
    for (char c : tok) {
        if (c < '0' || c > '9')
            return false;
        const int64_t d = c - '0';
        if (v > (max - d) / 10)
            return false;
        v = v * 10 + d;
    }
    out = v;
    return true;
}

bool parse_int32(std::string_view tok, int32_t& out)
{
    size_t i = 0;
    bool neg = false;
    if (i < tok.size() && (tok[i] == '+' || tok[i] == '-')) {
        neg = tok[i] == '-';
        ++i;
    }
    if (i == tok.size())
        return false;
    int64_t v = 0;
    for (; i < tok.size(); ++i) {
        unsigned d = static_cast<unsigned char>(tok[i]) - unsigned{'0'};
        if (d > 9)
            return false;
        v = v * 10 + d;
        if (v > int64_t{INT32_MAX} + 1)
            return false;
    }
    if (neg)
        v = -v;
    if (v > INT32_MAX || v < INT32_MIN)
        return false;
    out = static_cast<int32_t>(v);
    return true;
}

namespace {

// The start of the number from_chars is to read: past one '+', which it does
// not take itself, unless another sign follows. Null when the text cannot be
// a number.
const char* decimal_start(std::string_view tok)
{
    const char* b = tok.data();
    const char* e = b + tok.size();
    if (b < e && *b == '+') {
        ++b;
        if (b == e || *b == '+' || *b == '-')
            return nullptr;
    }
    return b == e ? nullptr : b;
}

} // namespace

bool parse_float(std::string_view tok, float& out)
{
    const char* b = decimal_start(tok);
    const char* e = tok.data() + tok.size();
    if (!b)
        return false;
    // The general format takes no hexadecimal, as wanted.
    auto res = std::from_chars(b, e, out, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        // Beyond the float range: the text is a valid decimal number, so let
        // strtof round it to infinity, zero or a subnormal as it should.
        if (res.ptr != e)
            return false;
        std::string copy(b, e);
        out = std::strtof(copy.c_str(), nullptr);
        return true;
    }
    return res.ec == std::errc() && res.ptr == e;
}

bool parse_double(std::string_view tok, double& out)
{
    const char* b = decimal_start(tok);
    const char* e = tok.data() + tok.size();
    if (!b)
        return false;
    // Out-of-range values come back as an error, taken as such.
    const auto res = std::from_chars(b, e, out, std::chars_format::general);
    return res.ec == std::errc() && res.ptr == e;
}

std::string shown_token(std::string_view tok)
{
    std::string s;
    for (size_t i = 0; i < tok.size() && i < 40; ++i) {
        unsigned char c = static_cast<unsigned char>(tok[i]);
        s += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
    }
    if (tok.size() > 40)
        s += "...";
    return s;
}

size_t find_lone_cr(std::string_view text)
{
    for (size_t at = text.find('\r'); at != std::string_view::npos; at = text.find('\r', at + 1))
        if (at + 1 == text.size() || text[at + 1] != '\n')
            return at;
    return std::string_view::npos;
}
