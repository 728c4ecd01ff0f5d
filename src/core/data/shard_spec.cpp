/*
 * Scans a K/N string once from left to right, then checks size and range; out is written only
 * after every check passes, so a failed parse leaves it unchanged.
 */
#include "core/data/shard_spec.h"

#include <limits>

namespace {

// Digits from s up to the first non-digit; false when there are none or the
// number is beyond int32_t. end is left after the digits.
bool scan_count(const char*& s, int64_t& value, bool& too_big)
{
    const char* p = s;
    value = 0;
    too_big = false;
    for (; *p >= '0' && *p <= '9'; ++p) {
        // Growth stops once past the limit, so value cannot overflow int64_t, yet the remaining
        // digits are still consumed.
        if (!too_big)
            value = value * 10 + (*p - '0');
        too_big = too_big || value > std::numeric_limits<int32_t>::max();
    }
    const bool any = p != s;
    s = p;
    return any;
}

} // namespace

bool parse_shard(const char* s, ShardSpec& out, Error& err)
{
    const char* p = s;
    int64_t k = 0, n = 0;
    bool k_big = false, n_big = false;
    // Short-circuit order matters: ++p runs only once the slash is seen, so "3" stops at its
    // terminator.
    if (!scan_count(p, k, k_big) || *p != '/' || !scan_count(++p, n, n_big) || *p != '\0') {
        set_error(err, "", 0, "--shard: '%s' is not K/N (part K of N, 1 <= K <= N)", s);
        return false;
    }
    // Must precede the range checks, since an oversized value holds only its leading digits.
    if (n_big || k_big) {
        set_error(err, "", 0, "--shard: '%s': %s does not fit a 32-bit integer", s,
                  n_big ? "N" : "K");
        return false;
    }
    if (n < 1) {
        set_error(err, "", 0, "--shard: '%s': N must be at least 1", s);
        return false;
    }
    if (k < 1 || k > n) {
        set_error(err, "", 0, "--shard: '%s': K must be from 1 to %lld", s,
                  static_cast<long long>(n));
        return false;
    }
    out.k = static_cast<int32_t>(k);
    out.n = static_cast<int32_t>(n);
    out.given = true;
    return true;
}
