#include "report/mendel_rates.h"

#include <limits>

#include "base/text/text_lines.h"

namespace {

constexpr const char* line_form = "'For marker Q there are K (RATE) mendel errors'";

bool parse_mendel_line(const TextLines& in, MendelRate& out, Error& err)
{
    const auto& f = in.fields;
    static const char* const words[] = {"For", "marker", nullptr, "there", "are",
                                        nullptr, nullptr, "mendel", "errors"};
    bool shape = f.size() == 9;
    for (size_t k = 0; shape && k < 9; ++k)
        shape = !words[k] || f[k] == words[k];
    if (!shape) {
        set_error(err, in.path, in.line, "not a line of a Mendelian error report %s",
                  line_form);
        return false;
    }
    int64_t marker = 0;
    if (!parse_whole(f[2], std::numeric_limits<int32_t>::max(), marker) || marker < 1) {
        set_error(err, in.path, in.line, "marker '%s' is not a variant number",
                  shown_token(f[2]).c_str());
        return false;
    }
    out.marker = static_cast<int32_t>(marker);
    int64_t errors = 0;
    if (!parse_whole(f[5], std::numeric_limits<int64_t>::max(), errors)) {
        set_error(err, in.path, in.line, "'%s' is not a count of errors",
                  shown_token(f[5]).c_str());
        return false;
    }
    out.errors = errors;
    const std::string_view r = f[6];
    if (r.size() < 3 || r.front() != '(' || r.back() != ')' ||
        !parse_double(r.substr(1, r.size() - 2), out.rate) ||
        !(out.rate >= 0 && out.rate <= 1)) {
        set_error(err, in.path, in.line, "'%s' is not an error rate in parentheses",
                  shown_token(r).c_str());
        return false;
    }
    return true;
}

} // namespace

bool read_mendel_report(const std::string& path, std::vector<MendelRate>& rates, Error& err)
{
    TextLines in;
    if (!open_lines(in, path, err))
        return false;
    rates.clear();
    bool ok = true;
    while (ok && next_line(in, err)) {
        MendelRate m;
        ok = parse_mendel_line(in, m, err);
        if (ok)
            rates.push_back(m);
    }
    close_lines(in);
    return ok && !err.failed();
}
