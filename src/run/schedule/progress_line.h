// A progress line for people watching a terminal: regions done of all,
// percent of the work and the time left, overwritten in place at most four
// times a second and erased at the end. Nothing at all when standard error
// is not a terminal, so that batch logs stay clean.
#pragma once
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

struct ProgressLine {
    bool on = false;
    FILE* f = nullptr;
    int32_t total = 0;
    size_t shown = 0;  // characters on the line now
    std::chrono::steady_clock::time_point start{};
    std::chrono::steady_clock::time_point last{};
};

// "orvane: 120/2500 regions, 5%, about 2 min 10 s left".
std::string progress_text(int32_t done, int32_t total, double fraction, double elapsed_seconds);

// Starts the line on stderr when it is a terminal.
void progress_begin(ProgressLine& p, int32_t total_regions);

// done regions of the total, fraction of the work; shown when a quarter of
// a second has passed since the last showing.
void progress_show(ProgressLine& p, int32_t done, double fraction);

// Erases the line (before an error message, or at the end of the run).
void progress_end(ProgressLine& p);
