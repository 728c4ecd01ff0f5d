/*
 * Turns counts into verdicts, and verdicts into table lines and a text summary. judge_trio fills a
 * TrioCheck from the counts and the sex evidence; drop_reason then reads that result, so it has to
 * be called afterwards. The status field is not set by either of them: the writers here only read
 * it, and expect "kept" or "dropped:" with a reason. Shares without a denominator travel as NaN
 * and are printed as NA. In the summary, ids and checks are parallel arrays in the same trio
 * order.
 */
#include "prepare/triocheck/trio_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <numeric>

namespace {

double share(int64_t part, int64_t whole)
{
    return whole > 0 ? static_cast<double>(part) / static_cast<double>(whole) : std::nan("");
}

const char* verdict_text(Verdict v) { return v == Verdict::yes ? "yes" : v == Verdict::no ? "no" : "NA"; }

std::string number(double x)
{
    if (std::isnan(x))
        return "NA";
    char b[32];
    std::snprintf(b, sizeof b, "%.6g", x);
    return b;
}

// The attribute lets the compiler check the arguments against the format: parameter 2 is the
// format and the arguments start at 3.
__attribute__((format(printf, 2, 3))) void add(std::string& t, const char* fmt, ...)
{
    char line[2048];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    t += line;
    t += '\n';
}

std::string trio_name(const TrioIdentity& id)
{
    return id.fid + " " + id.offspring + " (father " + id.father + ", mother " + id.mother + ")";
}

const char* sex_text(Sex s) { return s == Sex::male ? "male" : s == Sex::female ? "female" : "undecided"; }

} // namespace

void judge_trio(const TrioCounts& counts, const SexEvidence* evidence, const int32_t samples[3],
                const std::string& offspring_ped_sex, const TrioCheckRules& rules, TrioCheck& c)
{
    c.counts = counts;
    c.error_rate = share(counts.errors_called, counts.called);
    for (int p = 0; p < 2; ++p) {
        c.ibs0[p] = share(counts.ibs0[p], counts.informative[p]);
        // The number of variants is tested first, so a share from too few of them gives no
        // verdict. With the default rules 5 IBS0 of 600 is 0.0083 and yes, 20 of 1000 is 0.02 and
        // no, and 5 of 400 is na.
        c.parent_ok[p] = counts.informative[p] < rules.min_informative ? Verdict::na
                         : c.ibs0[p] < rules.max_ibs0                 ? Verdict::yes
                                                                      : Verdict::no;
    }
    // Reset before the early return below, so that a trio without X evidence does not keep values
    // from an earlier use of c.
    c.sex_ok = Verdict::na;
    for (int k = 0; k < 3; ++k) {
        c.sex_f[k] = std::nan("");
        c.sex[k] = Sex::unknown;
    }
    if (!evidence || evidence->variants == 0)
        return;
    // An offspring whose PED sex is neither 1 nor 2 has nothing to be compared with; the parents'
    // sexes follow from their roles.
    const Sex expected[3] = {offspring_ped_sex == "1"   ? Sex::male
                             : offspring_ped_sex == "2" ? Sex::female
                                                        : Sex::unknown,
                             Sex::male, Sex::female};
    for (int k = 0; k < 3; ++k) {
        // samples[k] indexes the evidence arrays, so it must be a valid kept-sample index. F is
        // stored even when the sex stays undecided.
        c.sex[k] = inferred_sex(*evidence, static_cast<size_t>(samples[k]), rules.sex, c.sex_f[k]);
        if (c.sex[k] == Sex::unknown || expected[k] == Sex::unknown)
            continue;
        // One mismatch settles the trio: yes replaces only na, so a later member that agrees
        // cannot undo a no. Undecided members count neither way, and three of them leave na.
        if (c.sex[k] != expected[k])
            c.sex_ok = Verdict::no;
        else if (c.sex_ok == Verdict::na)
            c.sex_ok = Verdict::yes;
    }
}

const char* drop_reason(const TrioCheck& c, const TrioCheckRules& rules)
{
    // A negative limit turns the test off. A NaN rate compares false, so a trio without called
    // variants is not dropped here. The error rate is tested first and is the reason given when
    // both rules apply.
    if (rules.max_error_rate >= 0 && c.error_rate > rules.max_error_rate)
        return "error_rate";
    // Only a clear no drops the trio; na keeps it, and a failed sex check plays no part.
    if (rules.drop_failed &&
        (c.parent_ok[pair_father] == Verdict::no || c.parent_ok[pair_mother] == Verdict::no))
        return "parent";
    return nullptr;
}

// The 20 columns must stay in the order in which append_trio_check_line writes them.
std::string trio_check_header()
{
    return "fid\toffspring\tfather\tmother\tmendel_errors\tcalled_variants\terror_rate\t"
           "ibs0_father\tibs0_mother\tfather_ok\tmother_ok\tsex_ok\terrors_father\terrors_mother\t"
           "informative_father\tinformative_mother\tsex_f_offspring\tsex_f_father\tsex_f_mother\t"
           "status\n";
}

void append_trio_check_line(std::string& out, const TrioIdentity& id, const TrioCheck& c)
{
    const TrioCounts& n = c.counts;
    for (const std::string* s : {&id.fid, &id.offspring, &id.father, &id.mother}) {
        out += *s;
        out += '\t';
    }
    char b[256];
    // errors includes those found with a parent missing, while the rate uses errors_called. With 5
    // errors, 4 of them among 100 fully called variants, the line shows 5, 100 and 0.04.
    std::snprintf(b, sizeof b, "%lld\t%lld\t", static_cast<long long>(n.errors),
                  static_cast<long long>(n.called));
    out += b;
    out += number(c.error_rate) + '\t' + number(c.ibs0[0]) + '\t' + number(c.ibs0[1]) + '\t';
    // The std::string makes the + join text; a plain const char* plus a tab character would be
    // pointer arithmetic.
    out += std::string(verdict_text(c.parent_ok[0])) + '\t' + verdict_text(c.parent_ok[1]) + '\t' +
           verdict_text(c.sex_ok) + '\t';
    std::snprintf(b, sizeof b, "%lld\t%lld\t%lld\t%lld\t",
                  static_cast<long long>(n.errors_parent[0]),
                  static_cast<long long>(n.errors_parent[1]),
                  static_cast<long long>(n.informative[0]),
                  static_cast<long long>(n.informative[1]));
    out += b;
    for (int k = 0; k < 3; ++k)
        out += number(c.sex_f[k]) + '\t';
    out += c.status;
    out += '\n';
}

std::string trio_check_summary(const std::vector<TrioIdentity>& ids,
                               const std::vector<TrioCheck>& checks, const TrioCheckScope& scope,
                               const TrioCheckRules& rules, size_t list_limit)
{
    std::string t;
    const size_t n = checks.size();
    add(t, "trio checks (trio_checks.tsv): %zu trios, from all %lld variants read, before any mask",
        n, static_cast<long long>(scope.variants));
    add(t, "  Mendelian errors on the %lld variants of the autosomes and the PAR; error rate = "
           "errors / variants at which all three are called",
        static_cast<long long>(scope.mendel));
    // Indices are sorted instead of the checks, so that each still finds its trio in ids.
    std::vector<size_t> by_rate(n);
    std::iota(by_rate.begin(), by_rate.end(), size_t{0});
    std::stable_sort(by_rate.begin(), by_rate.end(), [&](size_t a, size_t b) {
        // NaN would break the strict ordering the sort requires; as -1 these trios come last.
        // Equal rates keep the trio order.
        const double ra = std::isnan(checks[a].error_rate) ? -1 : checks[a].error_rate;
        const double rb = std::isnan(checks[b].error_rate) ? -1 : checks[b].error_rate;
        return ra > rb;
    });
    // At most 5 trios are named, even when list_limit is larger.
    for (size_t i = 0; i < by_rate.size() && i < std::min<size_t>(list_limit, 5); ++i) {
        const TrioCheck& c = checks[by_rate[i]];
        add(t, "    highest error rate: %s: %s (%lld of %lld)", trio_name(ids[by_rate[i]]).c_str(),
            number(c.error_rate).c_str(), static_cast<long long>(c.counts.errors_called),
            static_cast<long long>(c.counts.called));
    }
    if (rules.max_error_rate >= 0) {
        size_t above = 0;
        // The same comparison as in drop_reason, so a NaN rate is not counted as above.
        for (const TrioCheck& c : checks)
            above += c.error_rate > rules.max_error_rate;
        add(t, "  trios above --max-trio-error %g: %zu", rules.max_error_rate, above);
    }
    add(t, "  parent-offspring call: IBS0 share (opposite homozygotes) below %g over at least %lld "
           "variants where both are called; IBS0 counted on the %lld autosomal and PAR variants "
           "whose rarer allele has a frequency of at least %g in the study",
        rules.max_ibs0, static_cast<long long>(rules.min_informative),
        static_cast<long long>(scope.ibs), rules.ibs_min_maf);
    const char* role[2] = {"father", "mother"};
    for (int p = 0; p < 2; ++p) {
        size_t fail = 0, undecided = 0;
        for (const TrioCheck& c : checks) {
            fail += c.parent_ok[p] == Verdict::no;
            undecided += c.parent_ok[p] == Verdict::na;
        }
        add(t, "  %ss failing the call: %zu; undecided (too few variants): %zu", role[p], fail,
            undecided);
        // fail counts every failing trio, listed only those named: 12 failures with a list_limit
        // of 10 give 10 lines and "and 2 more".
        size_t listed = 0;
        for (size_t i = 0; i < n && listed < list_limit; ++i)
            if (checks[i].parent_ok[p] == Verdict::no) {
                add(t, "    %s not the %s of %s: IBS0 %s over %lld variants",
                    (p == 0 ? ids[i].father : ids[i].mother).c_str(), role[p],
                    trio_name(ids[i]).c_str(), number(checks[i].ibs0[p]).c_str(),
                    static_cast<long long>(checks[i].counts.informative[p]));
                ++listed;
            }
        if (fail > listed)
            add(t, "    ... and %zu more (all in trio_checks.tsv)", fail - listed);
    }
    // Without X variants every sex_ok is na; one line says so instead of reporting all trios as
    // undecided.
    if (scope.x == 0) {
        add(t, "  sex check: no variant on X outside the PAR; not done");
    } else {
        size_t fail = 0, undecided = 0;
        for (const TrioCheck& c : checks) {
            fail += c.sex_ok == Verdict::no;
            undecided += c.sex_ok == Verdict::na;
        }
        add(t, "  sex check on %lld variants of X outside the PAR: F = 1 - observed/expected "
               "heterozygous calls, female below %g, male above %g, undecided with fewer than %g "
               "expected; the offspring against its PED sex, the father male, the mother female",
            static_cast<long long>(scope.x), rules.sex.female_below, rules.sex.male_above,
            rules.sex.min_expected);
        add(t, "  trios failing the sex check: %zu; undecided: %zu", fail, undecided);
        size_t listed = 0;
        // The order of sex and sex_f in TrioCheck, as in trio_member.
        const char* member[3] = {"offspring", "father", "mother"};
        for (size_t i = 0; i < n && listed < list_limit; ++i) {
            if (checks[i].sex_ok != Verdict::no)
                continue;
            std::string what;
            // All three members are named, also those that agree, so that the reader can tell a
            // swap from a single odd sample.
            for (int k = 0; k < 3; ++k) {
                what += k ? ", " : "";
                what += std::string(member[k]) + " " + sex_text(checks[i].sex[k]) + " (F " +
                        number(checks[i].sex_f[k]) + ")";
            }
            add(t, "    %s: %s; PED sex of the offspring %s", trio_name(ids[i]).c_str(),
                what.c_str(), ids[i].ped_sex.c_str());
            ++listed;
        }
        if (fail > listed)
            add(t, "    ... and %zu more (all in trio_checks.tsv)", fail - listed);
    }
    size_t dropped = 0;
    // Any status other than "kept" counts as dropped.
    for (const TrioCheck& c : checks)
        dropped += c.status != "kept";
    add(t, "  trios dropped: %zu", dropped);
    size_t listed = 0;
    for (size_t i = 0; i < n && listed < list_limit; ++i)
        if (checks[i].status != "kept") {
            // Skips the 8 characters of "dropped:", so "dropped:parent" prints as parent. A
            // shorter status would make this point past its end.
            add(t, "    dropped %s: %s", trio_name(ids[i]).c_str(), checks[i].status.c_str() + 8);
            ++listed;
        }
    if (dropped > listed)
        add(t, "    ... and %zu more (all in trio_checks.tsv)", dropped - listed);
    return t;
}
