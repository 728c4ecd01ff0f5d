#include "report/mendel_plot.h"

#include <algorithm>
#include <cmath>

#include "report/svg_axes.h"

std::string svg_mendel_histogram(const std::vector<MendelRate>& rates, double cutoff)
{
    if (rates.empty())
        return std::string();
    double max_rate = 0;
    for (const MendelRate& m : rates)
        max_rate = std::max(max_rate, m.rate);
    const double top = nice_ceiling(std::max({max_rate, cutoff * 1.25, 0.01}));
    // About 40 bins, one of whose edges is the cut-off, so that every bin is
    // wholly on one side of it. Bins are closed on the right: a variant at
    // the cut-off is still selected.
    double width = top / 40;
    if (cutoff > 0 && cutoff < top)
        width = cutoff / std::max(1.0, std::round(cutoff / width));
    const size_t bins = static_cast<size_t>(std::ceil(top / width - 1e-9));
    std::vector<long long> count(bins, 0);
    for (const MendelRate& m : rates) {
        const double at = std::ceil(m.rate / width - 1e-9) - 1;
        const size_t b = at < 0 ? 0 : std::min(bins - 1, static_cast<size_t>(at));
        ++count[b];
    }
    const long long most = *std::max_element(count.begin(), count.end());
    // Counts on a log scale (log10 of 1 + count): a few bad variants stay
    // visible beside thousands of clean ones.
    const double y_top = std::ceil(std::log10(1.0 + static_cast<double>(most)) + 1e-9);

    PlotFrame f;
    f.width = 1100;
    f.height = 320;
    const LinearScale x{0, static_cast<double>(bins) * width, f.x0(), f.x1()};
    const LinearScale y{0, y_top, f.y0(), f.y1()};
    std::string s = svg_open(f, "histogram of Mendelian error rates");
    AxesText axes;
    axes.x_label_html = "Mendelian error rate of the variant";
    axes.y_label_html = "variants";
    axes.x_ticks = nice_ticks(0, static_cast<double>(bins) * width, 10);
    Tick zero;
    zero.value = 0;
    zero.label = "0";
    axes.y_ticks.push_back(zero);
    for (int k = 0; k < static_cast<int>(y_top); ++k) {
        Tick t;
        const double c = std::pow(10.0, k);
        t.value = std::log10(1.0 + c);
        t.label = svg_format("%.0f", c);
        axes.y_ticks.push_back(t);
    }
    s += svg_axes(f, x, y, axes);
    for (size_t b = 0; b < bins; ++b) {
        if (count[b] == 0)
            continue;
        const double a = static_cast<double>(b) * width;
        const bool above = cutoff >= 0 && a >= cutoff - width * 1e-6;
        const double h = std::log10(1.0 + static_cast<double>(count[b]));
        s += svg_format("<rect class=\"%s\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\">"
                        "<title>%.4g to %.4g: %lld variant%s</title></rect>\n",
                        above ? "bar above" : "bar", x.at(a) + 0.5, y.at(h),
                        std::max(x.at(a + width) - x.at(a) - 1, 1.0), y.at(0) - y.at(h),
                        b == 0 ? 0.0 : a, a + width, count[b], count[b] == 1 ? "" : "s");
    }
    if (cutoff >= 0 && cutoff <= static_cast<double>(bins) * width) {
        const double px = x.at(cutoff);
        s += svg_format("<line class=\"threshold\" x1=\"%.1f\" x2=\"%.1f\" y1=\"%.1f\" y2=\"%.1f\"/>"
                        "<text class=\"note\" x=\"%.1f\" y=\"%.1f\">cut-off %g</text>\n",
                        px, px, f.y0(), f.y1(), px + 5, f.y1() + 12, cutoff);
    }
    s += svg_legend(f, {{"bar", "at or below the cut-off", true, false},
                        {"bar above", "above the cut-off", true, false}});
    s += svg_close();
    return s;
}
