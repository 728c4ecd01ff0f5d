/*
 * Keeps one status line on standard error current by rewriting it after a carriage return.
 * progress_begin must run first, since it decides whether there is a terminal and sets the clock;
 * progress_show then drops calls that come too soon, and progress_end wipes the line using the
 * width remembered from the last showing.
 */
#include "run/schedule/progress_line.h"

#include <unistd.h>

#include <cmath>

namespace {

constexpr auto interval = std::chrono::milliseconds(250);

std::string duration_text(double s)
{
    // Rounded before the unit is chosen, so 59.6 gives 1 min 0 s, not 60 s.
    const long secs = std::lround(s);
    char buf[64];
    if (secs < 60)
        std::snprintf(buf, sizeof buf, "%ld s", secs);
    else if (secs < 3600)
        std::snprintf(buf, sizeof buf, "%ld min %ld s", secs / 60, secs % 60);
    else
        std::snprintf(buf, sizeof buf, "%ld h %ld min", secs / 3600, secs / 60 % 60);
    return buf;
}

} // namespace

std::string progress_text(int32_t done, int32_t total, double fraction, double elapsed_seconds)
{
    // fmax and fmin ignore a NaN, so a fraction of 0/0 counts as 0 here.
    fraction = std::fmin(1.0, std::fmax(0.0, fraction));
    char buf[160];
    std::snprintf(buf, sizeof buf, "orvane: %d/%d regions, %d%%", done, total,
                  static_cast<int>(fraction * 100.0));
    std::string s = buf;
    // Too early to tell: a rate from a sliver of the work misleads.
    if (fraction < 0.01 || elapsed_seconds < 1.0)
        return s + ", estimating the time left";
    // Assumes a steady rate: 7 s spent on a fraction of 0.05 gives 7 * 0.95 / 0.05 = 133 s, shown
    // as 2 min 13 s.
    return s + ", about " + duration_text(elapsed_seconds * (1.0 - fraction) / fraction) +
           " left";
}

void progress_begin(ProgressLine& p, int32_t total_regions)
{
    p.on = ::isatty(STDERR_FILENO) == 1;
    p.f = stderr;
    p.total = total_regions;
    p.shown = 0;
    p.start = std::chrono::steady_clock::now();
    // Set back by one interval so that the first progress_show is not held off.
    p.last = p.start - interval;
}

void progress_show(ProgressLine& p, int32_t done, double fraction)
{
    if (!p.on)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - p.last < interval)
        return;
    p.last = now;
    const double elapsed = std::chrono::duration<double>(now - p.start).count();
    std::string s = progress_text(done, p.total, fraction, elapsed);
    const size_t len = s.size();
    // Blank out what a longer earlier line left.
    if (len < p.shown)
        s.append(p.shown - len, ' ');
    std::fprintf(p.f, "\r%s", s.c_str());
    std::fflush(p.f);
    // Counts the padding too, so progress_end blanks the widest line shown.
    p.shown = s.size();
}

void progress_end(ProgressLine& p)
{
    if (!p.on || p.shown == 0)
        return;
    std::fprintf(p.f, "\r%*s\r", static_cast<int>(p.shown), "");
    std::fflush(p.f);
    p.shown = 0;
}
