/*
 * Draws minus log10 of each region's ranking p-value, by file order or, with a layout, along the
 * genome. The vertical scale is settled first from the data and the Bonferroni line; then markup
 * is appended in painting order, from chromosome bands and axes to points, hover circles and
 * legend. ranking_p supplies the value for the scale, the points and the hover text alike, so
 * these agree. With a layout, its x and chrom entries are read by row index and must match the
 * rows passed in.
 */
#include "report/region_plot.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "report/html_escape.h"
#include "report/region_rank.h"
#include "report/svg_axes.h"
#include "report/svg_points.h"

namespace {

constexpr size_t labelled_regions = 20;

// A p-value of 0 gives +inf, which the plot leaves out of its scale and draws at the top edge.
double minus_log10(double p)
{
    return -std::log10(p);
}

// Per chromosome of the layout, whether a row on it has a p-value to draw.
std::vector<bool> drawn_chromosomes(const std::vector<ResultRow>& rows, const GenomeLayout& layout)
{
    // layout.chrom[r] is used as an index into layout.chroms, so it must be in range for each row
    // that has a p-value.
    std::vector<bool> drawn(layout.chroms.size(), false);
    for (size_t r = 0; r < rows.size(); ++r)
        if (!std::isnan(ranking_p(rows[r]).p))
            drawn[static_cast<size_t>(layout.chrom[r])] = true;
    return drawn;
}

} // namespace

// Shares its test with the plot's "no region" notes, but also lists chromosomes whose band is too
// narrow to carry the note.
std::vector<std::string> empty_chromosomes(const std::vector<ResultRow>& rows,
                                           const GenomeLayout& layout)
{
    const std::vector<bool> drawn = drawn_chromosomes(rows, layout);
    std::vector<std::string> names;
    for (size_t c = 0; c < drawn.size(); ++c)
        if (!drawn[c])
            names.push_back(layout.chroms[c].name);
    return names;
}

std::string svg_region_plot(const std::vector<ResultRow>& rows, const GenomeLayout* layout,
                            size_t n_tests, const char* label)
{
    const size_t n = rows.size();
    // 20000 tests give 0.05 / 20000 = 2.5e-6, a line at about 5.6. Zero tests count as one, since
    // a division by zero would send the line to minus infinity.
    const double bonferroni =
        minus_log10(0.05 / static_cast<double>(std::max<size_t>(n_tests, 1)));
    double y_max_data = 0;
    for (const ResultRow& r : rows) {
        // The comparison below is false for NaN as well as for 0, so neither affects the scale.
        const double p = ranking_p(r).p;
        if (p > 0)
            y_max_data = std::max(y_max_data, minus_log10(p));
    }
    // The extra 0.5 leaves room above the threshold line for its caption, even when no point
    // reaches that high.
    const double y_top = nice_ceiling(std::max({y_max_data, bonferroni + 0.5, 1.0}));

    PlotFrame f;
    f.width = 1100;
    f.height = 420;
    f.bottom = layout ? 60 : 56;
    // Without a layout the rows are counted from 1, in step with the axis ticks.
    auto x_of = [&](size_t r) {
        return layout ? layout->x[r] : static_cast<double>(r + 1);
    };
    // One row alone would give the range 1 to 1, which has no width to scale by. The range 0 to 2
    // is used instead and puts that row, at 1, in the middle.
    const LinearScale x = layout ? LinearScale{0, layout->total, f.x0() + 6, f.x1() - 6}
                                 : LinearScale{n > 1 ? 1.0 : 0.0, n > 1 ? static_cast<double>(n)
                                                                        : 2.0,
                                               f.x0() + 6, f.x1() - 6};
    const LinearScale y{0, y_top, f.y0(), f.y1()};

    std::string s = svg_open(f, "region plot of minus log10 p");
    AxesText axes;
    axes.y_label_html = "\xE2\x88\x92log<tspan dy=\"4\" font-size=\"9\">10</tspan>"
                        "<tspan dy=\"-4\"> p</tspan>";
    axes.y_ticks = nice_ticks(0, y_top, 6);
    if (layout) {
        axes.x_label_html = "chromosome and position";
        // Every other chromosome shaded, under the grid.
        for (size_t c = 0; c < layout->chroms.size(); ++c) {
            // Odd indices are shaded; the same parity gives the points on these chromosomes their
            // "alt" class below.
            if (c % 2 == 0)
                continue;
            // The rectangle reaches 2 pixels past the chromosome on either side, hence a - 2 and
            // the 4 added to the width.
            const double a = x.at(layout->chroms[c].start);
            const double b = x.at(layout->chroms[c].end);
            s += svg_format("<rect class=\"chromband\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" "
                            "height=\"%.1f\"/>\n",
                            a - 2, f.y1(), b - a + 4, f.y0() - f.y1());
        }
    } else {
        axes.x_label_html = "region, in the order of the result file";
        if (n > 0)
            axes.x_ticks = nice_ticks(1, static_cast<double>(n), 10);
    }
    s += svg_axes(f, x, y, axes);
    if (layout) {
        // An empty band says so, where it is wide enough for the words.
        const std::vector<bool> drawn = drawn_chromosomes(rows, *layout);
        for (size_t c = 0; c < layout->chroms.size(); ++c) {
            const double a = x.at(layout->chroms[c].start);
            const double b = x.at(layout->chroms[c].end);
            if (drawn[c] || b - a < 48)
                continue;
            s += svg_format("<text class=\"note\" x=\"%.1f\" y=\"%.1f\" "
                            "text-anchor=\"middle\">no region</text>\n",
                            (a + b) / 2, f.y0() - 8);
        }
        // Names where there is room; 7 pixels a character.
        double last_end = -1e9;
        for (const GenomeLayout::Chrom& c : layout->chroms) {
            const double mid = x.at((c.start + c.end) / 2);
            const double half = 3.6 * static_cast<double>(std::min<size_t>(c.name.size(), 20));
            // A name is skipped when it would start less than 4 pixels after the last one drawn.
            // last_end then stays as it was, so a later name can still find room.
            if (mid - half < last_end + 4)
                continue;
            // 19 characters and the ellipsis fill the 20 places that the width estimate above
            // allows for.
            const std::string shown = c.name.size() > 20 ? c.name.substr(0, 19) + "\xE2\x80\xA6"
                                                         : c.name;
            s += svg_format("<text class=\"ticklabel\" x=\"%.1f\" y=\"%.1f\" "
                            "text-anchor=\"middle\">",
                            mid, f.y0() + 18) +
                 escape_html(shown) + "</text>\n";
            last_end = mid + half;
        }
    }

    s += svg_format("<line class=\"threshold\" x1=\"%.1f\" x2=\"%.1f\" y1=\"%.1f\" y2=\"%.1f\"/>"
                    "<text class=\"note\" x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">"
                    "Bonferroni 0.05 / %zu</text>\n",
                    f.x0(), f.x1(), y.at(bonferroni), y.at(bonferroni), f.x1() - 4,
                    y.at(bonferroni) - 5, std::max<size_t>(n_tests, 1));

    // One point per region, its ranking p-value; six point sets: the three
    // kinds it can be times alternating chromosomes.
    std::vector<PixelPoint> sets[6];
    bool used[3] = {false, false, false};
    for (size_t r = 0; r < n; ++r) {
        const int shade = layout ? layout->chrom[r] % 2 : 0;
        const double px = x.at(x_of(r));
        const RankingP rp = ranking_p(rows[r]);
        const std::string_view name = rp.name;
        const int k = name == "p_analytic" ? 0 : name == "p_kurtosis" ? 1 : 2;  // 2: p_exact
        // Leaving before used is set keeps a row without a p-value from adding a legend entry.
        if (std::isnan(rp.p))
            continue;
        used[k] = true;
        const double v = minus_log10(rp.p);
        PixelPoint pt;
        pt.x = px;
        // The negated test holds for +inf, from a p-value of 0, and for NaN; both are drawn on the
        // top edge and marked as clipped.
        pt.clipped = !(v <= y_top);
        pt.y = y.at(pt.clipped ? y_top : v);
        // The index must match the order of classes below: k = 1 on a shaded chromosome gives 2 *
        // 1 + 1 = 3, "pk alt".
        sets[2 * k + shade].push_back(pt);
    }
    static const char* const classes[6] = {"pa", "pa alt", "pk", "pk alt", "ps", "ps alt"};
    // Each set is thinned by itself, so that points of one colour do not count against those of
    // another.
    for (int k = 0; k < 6; ++k)
        s += svg_dots(thin_points(sets[k], 1.5), classes[k]);

    // The strongest regions name themselves on hover.
    const std::vector<size_t> order = rank_regions(rows, labelled_regions);
    for (size_t k = 0; k < order.size(); ++k) {
        const ResultRow& r = rows[order[k]];
        const double p = ranking_p(r).p;
        // rank_regions puts the rows without a p-value last, so the first one met ends the list.
        if (std::isnan(p))
            break;
        // Capped like the clipped points, so the hover circle lies on its dot; the title still
        // gives the uncapped p-value.
        const double v = std::min(minus_log10(p), y_top);
        s += svg_format("<circle class=\"hit\" cx=\"%.1f\" cy=\"%.1f\" r=\"5\"><title>",
                        x.at(x_of(order[k])), y.at(v)) +
             escape_html(r.name) + svg_format(" (%d\xE2\x80\x93%d): p = %.3e</title></circle>\n",
                                              r.first, r.last, p);
    }
    // The kinds drawn, each region by one of them (see region_rank.h).
    std::vector<LegendItem> legend;
    static const char* const kinds[3][2] = {
        {"pa", "p_analytic"}, {"pk", "p_kurtosis"}, {"ps", "p_exact"}};
    for (int k = 0; k < 3; ++k)
        if (used[k])
            legend.push_back({kinds[k][0], k == 0 && label ? label : kinds[k][1], false, false});
    legend.push_back({"threshold", "Bonferroni", false, true});
    s += svg_legend(f, legend);
    s += svg_close();
    return s;
}
