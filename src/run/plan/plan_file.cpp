/*
 * Parses the test plan line by line and then compares its regions with those of the run. The order
 * is fixed: header, masks, bins, regions, where each region line is followed by the member lines
 * it announces. The counter owed carries that promise from one line to the next and decides
 * whether a line is read as a member or as a keyword line. The plan is reset on entry, and a
 * failed read leaves it partly filled.
 */
#include "run/plan/plan_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "base/text/token_reader.h"

namespace {

// Runs of blanks count as one separator, so a line of blanks alone gives no fields and is refused
// as empty.
std::vector<std::string> split_blanks(const std::string& line)
{
    std::vector<std::string> out;
    std::istringstream in(line);
    std::string f;
    while (in >> f)
        out.push_back(f);
    return out;
}

// Digits only, so a sign is refused. At most 18 digits stay below 10^18, which fits int64_t and
// keeps std::stoll from throwing. v is untouched on failure.
bool whole(const std::string& s, int64_t& v)
{
    if (s.empty() || s.size() > 18 || s.find_first_not_of("0123456789") != std::string::npos)
        return false;
    v = std::stoll(s);
    return true;
}

} // namespace

bool read_plan_file(const std::string& path, PlanFile& plan, Error& err)
{
    plan = PlanFile{};
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        set_error(err, path, 0, "cannot open for reading: %s", std::strerror(errno));
        return false;
    }
    std::string line;
    long number = 0;
    size_t owed = 0;  // member lines still to come for the last region
    auto fail = [&](const char* what) {
        set_error(err, path, number, "%s", what);
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        // The header is compared as a whole line, so a CR left by a CRLF line end would make it
        // fail.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (number == 1) {
            if (line != "#orvane-tests 1")
                return fail("not a test plan of this version (first line '#orvane-tests 1')");
            continue;
        }
        const std::vector<std::string> f = split_blanks(line);
        if (f.empty())
            return fail("empty line");
        // Tested before the keywords: while members are owed, a new region line is refused as a
        // bad member line.
        if (owed > 0) {
            PlanRegionTests& r = plan.regions.back();
            int64_t q = 0;
            // With three masks, "12 011" puts variant 12 in the second and third.
            if (f.size() != 2 || !whole(f[0], q) || f[1].size() != plan.masks.size() ||
                f[1].find_first_not_of("01") != std::string::npos)
                return fail("a member line is a variant number and one 0 or 1 per mask");
            // Equality is refused too: after 12, a second 12 fails and 13 passes.
            if (q < r.first || q > r.last || (!r.numbers.empty() && q <= r.numbers.back()))
                return fail("member variant outside its region's bounds or not rising");
            r.numbers.push_back(q);
            r.masks.push_back(f[1]);
            --owed;
            continue;
        }
        if (f[0] == "mask" && f.size() == 3 && plan.bins.empty() && plan.regions.empty()) {
            plan.masks.push_back(f[1]);
        } else if (f[0] == "bin" && f.size() == 3 && plan.regions.empty()) {
            PlanBin b{f[1], 0.0f};
            // The numeric bounds rise; the singleton bin stands apart.
            const PlanBin* last = nullptr;
            // Finds the last numeric bin, so with bins 0.001, singleton, 0.01 the new 0.01 is
            // compared with 0.001.
            for (const PlanBin& e : plan.bins)
                last = e.singleton ? last : &e;
            b.singleton = f[2] == "singleton";
            if (b.singleton) {
                for (const PlanBin& e : plan.bins)
                    if (e.singleton)
                        return fail("the singleton bin is named twice");
            } else if (!parse_float(f[2], b.bound) || !(b.bound > 0.0f && b.bound <= 1.0f) ||
                       (last && !(b.bound > last->bound))) {
                // The comparisons are written negated so that NaN, which compares false with
                // everything, also ends here.
                return fail("a bin bound is a rising frequency above 0 and at most 1");
            }
            plan.bins.push_back(std::move(b));
        } else if (f[0] == "region" && f.size() == 5) {
            PlanRegionTests r;
            r.name = f[1];
            int64_t count = 0;
            if (!whole(f[2], r.first) || !whole(f[3], r.last) || !whole(f[4], count))
                return fail("a region line is region NAME FIRST LAST COUNT");
            if (r.first < 1 || r.last < r.first)
                return fail("a region's bounds are variant numbers from 1, FIRST at most LAST");
            owed = static_cast<size_t>(count);
            plan.regions.push_back(std::move(r));
        } else {
            return fail("expected a mask, bin or region line");
        }
    }
    // The loop can end with members still owed; number is then the last line read.
    if (owed > 0)
        return fail("the last region has fewer member lines than it announces");
    // Also catches an empty file, where the loop never ran and the header was never tested.
    if (plan.masks.empty() || plan.bins.empty()) {
        number = 0;
        return fail("names no mask or no bin");
    }
    return true;
}

// Compares by position, so the same regions in another order do not match.
bool plan_matches_regions(const PlanFile& plan, const RunData& data,
                          const std::string& region_path, Error& err)
{
    // Equal sizes come first because the loop indexes plan.regions by the run's region number.
    if (plan.regions.size() != static_cast<size_t>(data.n_regions)) {
        set_error(err, region_path, 0, "%d regions, but the test plan has %zu", data.n_regions,
                  plan.regions.size());
        return false;
    }
    for (int32_t j = 0; j < data.n_regions; ++j) {
        const Region& g = data.regions[static_cast<size_t>(j)];
        const PlanRegionTests& pr = plan.regions[static_cast<size_t>(j)];
        if (pr.name != g.gene || pr.first != g.start_gene || pr.last != g.end_gene) {
            set_error(err, region_path, j + 1,
                      "region %s %d %d is not the test plan's region %zu (%s %lld %lld)",
                      g.gene.c_str(), g.start_gene, g.end_gene, static_cast<size_t>(j) + 1,
                      pr.name.c_str(), static_cast<long long>(pr.first),
                      static_cast<long long>(pr.last));
            return false;
        }
    }
    return true;
}
