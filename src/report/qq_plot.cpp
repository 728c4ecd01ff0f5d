/*
 * Turns one p-value column into an SVG quantile-quantile plot. qq_input takes the column and the
 * region names out of the rows; svg_qq_plot drops the undefined values, sorts the rest and sets
 * each against the value expected at its rank. Markup is appended in painting order, so the hover
 * circles lie above the dots, and the dots above the band. Band and dots are both walked from rank
 * n down to 1, which is left to right on the page.
 */
#include "report/qq_plot.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "report/html_escape.h"
#include "report/qq_stats.h"
#include "report/svg_axes.h"
#include "report/svg_points.h"

namespace {

constexpr size_t labelled_points = 10;   // smallest p-values that name their region on hover

double minus_log10(double p)
{
    return -std::log10(p);   // +inf for 0
}

} // namespace

// The member pointer picks the column, so the same code serves any double field of a row.
// css_class and lambda keep their defaults here and are left for the caller to set.
QqInput qq_input(const std::vector<ResultRow>& rows, double ResultRow::*column)
{
    QqInput in;
    in.p.reserve(rows.size());
    in.names.reserve(rows.size());
    for (const ResultRow& r : rows) {
        in.p.push_back(r.*column);
        in.names.push_back(r.name);
    }
    return in;
}

std::string svg_qq_plot(const QqInput& in)
{
    // (p, index) of the defined p-values, ascending; ties in file order.
    std::vector<std::pair<double, size_t>> sorted;
    // NaN has to go before the sort, because it has no place in an ordering. The kept index leads
    // back to the region's name afterwards.
    for (size_t k = 0; k < in.p.size(); ++k)
        if (!std::isnan(in.p[k]))
            sorted.emplace_back(in.p[k], k);
    const size_t n = sorted.size();
    if (n == 0)
        return std::string();
    std::sort(sorted.begin(), sorted.end());

    // Rank i (1-based) of the i-th smallest p-value is expected at i / (n + 1).
    auto expected = [&](size_t i) {
        // With n = 9 the smallest p-value is expected at 1/10, drawn at 1, and the largest at
        // 9/10, drawn at about 0.046.
        return minus_log10(static_cast<double>(i) / static_cast<double>(n + 1));
    };
    const double x_max_data = expected(1);
    double y_max_data = 0;
    // A p-value of 0 would make the axis infinite, so it has no say in the scale and is clipped to
    // the top edge later.
    for (const auto& [p, row] : sorted)
        if (p > 0)
            y_max_data = std::max(y_max_data, minus_log10(p));
    const double x_top = nice_ceiling(std::max(x_max_data, 1.0));
    const double y_top = nice_ceiling(std::max({y_max_data, x_max_data, 1.0}));

    PlotFrame f;
    f.width = 540;
    f.height = 460;
    const LinearScale x{0, x_top, f.x0(), f.x1()};
    const LinearScale y{0, y_top, f.y0(), f.y1()};

    std::string s = svg_open(f, "quantile-quantile plot");
    AxesText axes;
    axes.x_label_html = "expected \xE2\x88\x92log<tspan dy=\"4\" font-size=\"9\">10</tspan>"
                        "<tspan dy=\"-4\"> p</tspan>";
    axes.y_label_html = "observed \xE2\x88\x92log<tspan dy=\"4\" font-size=\"9\">10</tspan>"
                        "<tspan dy=\"-4\"> p</tspan>";
    axes.x_ticks = nice_ticks(0, x_top, 6);
    axes.y_ticks = nice_ticks(0, y_top, 6);
    s += svg_axes(f, x, y, axes);

    // The band, sampled where the expected value moves by a pixel or more:
    // the dense upper ranks all fall on a few pixels near the origin.
    std::vector<size_t> band_ranks;
    double last_px = -1e9;
    // The index is unsigned: the loop ends when it reaches 0. Rank 1 is taken whatever its
    // distance, so that the band extends to the strongest point.
    for (size_t i = n; i >= 1; --i) {
        const double px = x.at(expected(i));
        if (px - last_px >= 1.5 || i == 1) {
            band_ranks.push_back(i);
            last_px = px;
        }
    }
    std::vector<OrderBand> bands;
    bands.reserve(band_ranks.size());
    for (size_t i : band_ranks)
        bands.push_back(order_band(i, n));
    // Smaller p is higher up: the lower quantile is the upper edge.
    std::string edge;
    for (size_t k = 0; k < band_ranks.size(); ++k)
        edge += svg_format("%s%.1f %.1f", k == 0 ? "M" : "L", x.at(expected(band_ranks[k])),
                           y.at(std::min(minus_log10(bands[k].lower), y_top)));
    // The lower edge runs back from right to left, so that Z closes the outline into one area.
    // Testing k before the decrement lets the unsigned index reach 0 and stop.
    for (size_t k = band_ranks.size(); k-- > 0;)
        edge += svg_format("L%.1f %.1f", x.at(expected(band_ranks[k])),
                           y.at(std::min(minus_log10(bands[k].upper), y_top)));
    s += "<path class=\"band\" d=\"" + edge + "Z\"/>\n";
    // Ending at the shorter axis keeps the line inside the frame.
    const double diag = std::min(x_top, y_top);
    s += svg_format("<line class=\"diagonal\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>\n",
                    x.at(0), y.at(0), x.at(diag), y.at(diag));

    std::vector<PixelPoint> points;
    points.reserve(n);
    // Rank n is stored first, so rank i sits at points[n - i]; the hover loop below relies on
    // this.
    for (size_t i = n; i >= 1; --i) {
        const double v = minus_log10(sorted[i - 1].first);
        PixelPoint pt;
        pt.x = x.at(expected(i));
        // The negated test also catches a value that is not a number, which a plain v > y_top
        // would let through.
        pt.clipped = !(v <= y_top);
        pt.y = y.at(pt.clipped ? y_top : v);
        points.push_back(pt);
    }
    s += svg_dots(thin_points(points, 1.5), in.css_class);

    // The strongest regions name themselves on hover.
    for (size_t i = 1; i <= std::min(n, labelled_points); ++i) {
        const auto& [p, row] = sorted[i - 1];
        const PixelPoint& pt = points[n - i];
        s += svg_format("<circle class=\"hit\" cx=\"%.1f\" cy=\"%.1f\" r=\"5\"><title>", pt.x,
                        pt.y) +
             escape_html(in.names[row]) + svg_format(": p = %.3e</title></circle>\n", p);
    }

    s += svg_format("<text class=\"lambda\" x=\"%.1f\" y=\"%.1f\">\xCE\xBB = %.3f</text>\n",
                    f.x0() + 12, f.y1() + 22, in.lambda);
    // n counts the defined p-values, so it can be smaller than the number of rows.
    s += svg_format("<text class=\"note\" x=\"%.1f\" y=\"%.1f\">%zu region%s</text>\n",
                    f.x0() + 12, f.y1() + 40, n, n == 1 ? "" : "s");
    s += svg_legend(f, {{in.css_class, "observed", false, false},
                        {"band", "95 % band", true, false},
                        {"diagonal", "expected", false, true}});
    s += svg_close();
    return s;
}
