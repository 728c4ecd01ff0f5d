/*
 * Holds the help text and turns the command line into a TadaSettings. parse_tada_args walks the
 * arguments in option and value pairs, stops at the first error, and checks for missing options
 * only after the last pair. The caller gets run only when both inputs, the output and all three
 * sizes were given.
 */
#include "run/tada/tada_settings.h"

#include <cmath>
#include <cstring>

#include "base/text/fields.h"

const char* tada_usage()
{
    // The default shown for --pi0 repeats the initial value in TadaSettings; change both together.
    return "Usage: orvane-tada --counts FILE --hyper FILE --n-dn N --n-case N --n-ctrl N [--pi0 P] --out FILE\n"
           "\n"
           "TADA Bayes factors and Bayesian FDR q-values of genes from a count table: per\n"
           "class of variants the de novo count and the case and control (or transmitted\n"
           "and untransmitted) counts, against the gene's mutation rate.\n"
           "\n"
           "  --counts FILE   the count table, comma- or tab-separated: columns Gene,\n"
           "                  mut.rate and, per class C, dn.C, case.C, ctrl.C (others ignored)\n"
           "  --hyper FILE    the priors, one line per class: class, mu.frac, gamma.mean.dn,\n"
           "                  beta.dn, gamma.mean.CC, beta.CC, rho1, nu1, rho0, nu0\n"
           "  --n-dn N        trios behind the de novo counts\n"
           "  --n-case N      cases (with transmitted counts: cases plus transmitting families)\n"
           "  --n-ctrl N      controls (with untransmitted counts: controls plus those families)\n"
           "  --pi0 P         the share of genes without risk, for the q-values [0.94]\n"
           "  --out FILE      the gene table, tab-separated, largest Bayes factor first\n"
           "  --help          this text\n"
           "  --version       the version\n";
}

namespace {

bool take_size(const char* opt, const char* text, double& out, Error& err)
{
    int64_t v = 0;
    // The upper limit 2^40 = 1099511627776 is far below 2^53, so the conversion to double is
    // exact.
    if (!parse_whole(text, int64_t{1} << 40, v)) {
        set_error(err, "", 0, "%s '%s' is not a whole number, 0 or more", opt, shown_token(text).c_str());
        return false;
    }
    out = static_cast<double>(v);
    return true;
}

} // namespace

TadaParse parse_tada_args(int argc, char** argv, TadaSettings& s, Error& err)
{
    // 0 is a valid size, so the value cannot show whether the option was given; these flags do.
    // The paths need none, as an empty path counts as missing.
    bool seen_dn = false, seen_case = false, seen_ctrl = false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        // Help and version return at once, even with required options missing. An error in an
        // earlier argument still comes first: "--pi0 2 --help" is refused.
        if (!std::strcmp(a, "--help"))
            return TadaParse::help;
        if (!std::strcmp(a, "--version"))
            return TadaParse::version;
        // The position in this list is the case number in the switch below, and the loop bound 7
        // is its length. A new option needs all three changed.
        const char* names[] = {"--counts", "--hyper", "--out", "--n-dn", "--n-case", "--n-ctrl", "--pi0"};
        int k = -1;
        for (int j = 0; j < 7; ++j)
            if (!std::strcmp(a, names[j]))
                k = j;
        if (k < 0) {
            set_error(err, "", 0, "unknown option '%s' (see --help)", shown_token(a).c_str());
            return TadaParse::error;
        }
        if (i + 1 >= argc) {
            set_error(err, "", 0, "%s needs a value", a);
            return TadaParse::error;
        }
        // The next argument is taken as the value whatever it looks like, so "--out --help" names
        // a file "--help". A repeated option overwrites the earlier value.
        const char* v = argv[++i];
        bool ok = true;
        switch (k) {
        case 0: s.counts_path = v; break;
        case 1: s.hyper_path = v; break;
        case 2: s.out_path = v; break;
        case 3: ok = take_size(a, v, s.sizes.n_dn, err); seen_dn = true; break;
        case 4: ok = take_size(a, v, s.sizes.n_case, err); seen_case = true; break;
        case 5: ok = take_size(a, v, s.sizes.n_ctrl, err); seen_ctrl = true; break;
        default:
            // The range test is written as a negated "inside", so that NaN, which fails both
            // comparisons, is refused too.
            if (!parse_double(v, s.pi0) || !(s.pi0 > 0 && s.pi0 < 1)) {
                set_error(err, "", 0, "--pi0 '%s' is not a number between 0 and 1 (both excluded)",
                          shown_token(v).c_str());
                ok = false;
            }
        }
        if (!ok)
            return TadaParse::error;
    }
    // Only the first missing option is named, in this order: with neither --hyper nor --out the
    // message is about --hyper.
    const char* missing = s.counts_path.empty() ? "--counts"
                          : s.hyper_path.empty() ? "--hyper"
                          : !seen_dn              ? "--n-dn"
                          : !seen_case            ? "--n-case"
                          : !seen_ctrl            ? "--n-ctrl"
                          : s.out_path.empty()    ? "--out"
                                                  : nullptr;
    if (missing) {
        set_error(err, "", 0, "%s is required (see --help)", missing);
        return TadaParse::error;
    }
    return TadaParse::run;
}
