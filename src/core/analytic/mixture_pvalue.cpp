#include "core/analytic/mixture_pvalue.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/analytic/mixture_tail.h"
#include "core/analytic/saddlepoint.h"

MixturePValue mixture_upper_tail(std::span<const double> lambda, double c,
                                 const MixtureSettings& set)
{
    MixturePValue r;
    r.p = std::nan("");
    r.bound = std::nan("");
    double lmax = 0.0, lmin = 0.0;
    for (double l : lambda) {
        if (!std::isfinite(l))
            return r;
        lmax = std::max(lmax, l);
        lmin = std::min(lmin, l);
    }
    const double scale = std::max(lmax, -lmin);
    if (!std::isfinite(c) || !(scale > 0.0))
        return r;
    // At most m weights, so one small vector per call: the callers make one
    // call per region.
    std::vector<double> l;
    l.reserve(lambda.size());
    bool negative = false, positive = false;
    for (double v : lambda)
        if (std::fabs(v) > 1e-12 * scale) {
            l.push_back(v / scale);
            negative |= v < 0.0;
            positive |= v > 0.0;
        }
    const double x = c / scale;
    r.bound = 0.0;
    r.method = TailMethod::exact;
    if (!negative && x <= 0.0) {
        r.p = 1.0;
        return r;
    }
    if (!positive) {
        // Q <= 0: its upper tail is the lower tail of -Q, a positive mixture.
        if (x >= 0.0) {
            r.p = 0.0;
            return r;
        }
        for (double& v : l)
            v = -v;
        MixturePValue low = mixture_upper_tail(l, -x, set);
        low.p = 1.0 - low.p;
        return low;
    }
    if (l.size() == 1) {
        r.p = std::erfc(std::sqrt(0.5 * x));
        return r;
    }
    r.bound = std::nan("");
    r.method = TailMethod::none;
    double acc = 1e-4;
    for (int pass = 0; pass < 6; ++pass) {
        const MixtureTail d = davies_upper_tail(l, x, acc, set.max_terms);
        if (!d.ok)
            break;
        const double p = std::clamp(d.p, 0.0, 1.0);
        if (d.bound <= set.relative_accuracy * p) {
            r.p = p;
            r.bound = d.bound;
            r.method = TailMethod::davies;
            return r;
        }
        // Ask again for the accuracy that this estimate would need; the
        // estimate less its bound keeps a tail that is really smaller from
        // passing at a loose accuracy.
        const double floor_p = std::max(p - d.bound, 0.0);
        acc = std::min(0.5 * acc, set.relative_accuracy * floor_p * 0.5);
        if (acc < set.absolute_floor)
            break;
    }
    r.p = saddlepoint_upper_tail(l, x);
    r.method = TailMethod::saddlepoint;
    return r;
}
