#include "report/run_settings.h"

#include <cmath>
#include <string_view>

#include "base/text/text_lines.h"

namespace {

// "%f" of a cut-off: optional '-', digits, '.', six digits, at the end of s.
// Returns the length of that tail, 0 when there is none.
size_t fixed_tail(std::string_view s)
{
    if (s.size() < 8)
        return 0;
    const size_t dot = s.size() - 7;
    if (s[dot] != '.')
        return 0;
    for (size_t k = dot + 1; k < s.size(); ++k)
        if (s[k] < '0' || s[k] > '9')
            return 0;
    size_t b = dot;
    while (b > 0 && s[b - 1] >= '0' && s[b - 1] <= '9')
        --b;
    if (b == dot)
        return 0;
    if (b > 0 && s[b - 1] == '-')
        --b;
    return s.size() - b;
}

} // namespace

NamedSettings settings_from_name(const std::string& path)
{
    NamedSettings out;
    std::string_view s = path;
    if (const size_t slash = s.rfind('/'); slash != std::string_view::npos)
        s.remove_prefix(slash + 1);
    if (s.size() < 4 || s.substr(s.size() - 4) != ".txt")
        return out;
    s.remove_suffix(4);
    const size_t u2 = s.rfind('_');
    if (u2 == std::string_view::npos)
        return out;
    int32_t stat_choice = 0;
    if (!parse_int32(s.substr(u2 + 1), stat_choice) || s[u2 + 1] == '+')
        return out;
    s = s.substr(0, u2);
    const size_t mendel_len = fixed_tail(s);
    if (mendel_len == 0 || mendel_len == s.size() || s[s.size() - mendel_len - 1] != '_')
        return out;
    const std::string_view mendel = s.substr(s.size() - mendel_len);
    s = s.substr(0, s.size() - mendel_len - 1);
    // The prefix may end in digits of its own; the longest reading is taken.
    const size_t maf_len = fixed_tail(s);
    if (maf_len == 0)
        return out;
    const std::string_view maf = s.substr(s.size() - maf_len);
    if (!parse_double(maf, out.maf_cutoff) || !parse_double(mendel, out.mendel_cutoff))
        return out;
    out.ro = stat_choice;
    out.found = true;
    return out;
}

long long empirical_denominator(const std::vector<ResultRow>& rows)
{
    double smallest = 2;
    bool any = false;
    for (const ResultRow& r : rows)
        if (r.p_empirical > 0 && r.p_empirical < smallest) {   // false for NaN
            smallest = r.p_empirical;
            any = true;
        }
    if (!any)
        return 0;
    // The smallest value is k/M for a small count k; try the counts in turn.
    // The values carry seven significant digits, so a product must lie
    // within that rounding of a whole number.
    constexpr long long max_denominator = 100000000;
    for (int k = 1; k <= 64; ++k) {
        const double m_guess = std::round(k / smallest);
        if (m_guess < 1 || m_guess > static_cast<double>(max_denominator))
            continue;
        bool fits = true;
        for (const ResultRow& r : rows) {
            if (std::isnan(r.p_empirical))
                continue;
            const double x = r.p_empirical * m_guess;
            if (std::fabs(x - std::round(x)) > 6e-7 * x + 1e-9 || std::round(x) < 1) {
                fits = false;
                break;
            }
        }
        if (fits)
            return static_cast<long long>(m_guess);
    }
    return 0;
}
