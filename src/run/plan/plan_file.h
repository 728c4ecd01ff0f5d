// Reading DIR/tests.txt, the plan of many tests orvane-prepare writes
// (laid out in docs/tests-format.md).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/diag/diag.h"
#include "core/data/run_data.h"

struct PlanBin {
    std::string name;
    float bound = 1.0f;
    bool singleton = false;  // holds the variants of one parental copy; bound unused
};

struct PlanRegionTests {
    std::string name;
    int64_t first = 0, last = 0;
    std::vector<int64_t> numbers;    // member variants, 1-based, rising
    std::vector<std::string> masks;  // per member: one '0'/'1' per mask
};

struct PlanFile {
    // Every variant of a region is a member of every mask (the plan orvane
    // makes of a study without tests.txt): regions list no members.
    bool all_members = false;
    std::vector<std::string> masks;
    std::vector<PlanBin> bins;
    std::vector<PlanRegionTests> regions;
};

// Refused with FILE line N: a wrong first line, a field missing or not a
// number, a member outside its region's bounds or not rising, a mask column
// of the wrong width, a region with fewer member lines than it announces.
bool read_plan_file(const std::string& path, PlanFile& plan, Error& err);

// Whether the plan's regions are the run's, one for one by name, first and
// last variant; otherwise the message names the first that is not (against
// region_path, the run's region file).
bool plan_matches_regions(const PlanFile& plan, const RunData& data,
                          const std::string& region_path, Error& err);
