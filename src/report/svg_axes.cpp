/*
 * Produces the SVG text that frames a plot: round tick values, the opening element, the axes and
 * the legend, each returned as a string for the caller to join. Tick values become pixels through
 * the two scales, while the frame fixes where the lines and labels go. Labels are inserted as they
 * stand, so they must already be valid markup.
 */
#include "report/svg_axes.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

std::string svg_format(const char* fmt, ...)
{
    char small[256];
    va_list ap;
    va_start(ap, fmt);
    // The return value is the full length the text needs, even when it was cut to fit, so it tells
    // whether a second pass is required.
    const int n = std::vsnprintf(small, sizeof small, fmt, ap);
    va_end(ap);
    if (n < 0)
        return std::string();
    // Strictly less, because the NUL needs a byte too: 255 characters fit in the buffer, 256 do
    // not.
    if (static_cast<size_t>(n) < sizeof small)
        return std::string(small, static_cast<size_t>(n));
    std::string big(static_cast<size_t>(n) + 1, '\0');
    // The first vsnprintf used up the argument list, so it must be started again before the
    // second.
    va_start(ap, fmt);
    std::vsnprintf(big.data(), big.size(), fmt, ap);
    va_end(ap);
    big.resize(static_cast<size_t>(n));
    return big;
}

namespace {

// Splits range / target into a power of ten and a factor, and rounds the factor up to 1, 2, 5 or
// 10. A range of 12 with target 5 gives raw 2.4, mag 1 and a step of 5. Rounding up means the
// range spans no more than about target steps.
double nice_step(double range, int target)
{
    // Written as a negation so that NaN is caught as well; a step of 1 keeps the callers from
    // dividing by zero.
    if (!(range > 0) || !std::isfinite(range))
        return 1;
    const double raw = range / (target > 0 ? target : 1);
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / mag;
    const double nice = f <= 1 ? 1 : f <= 2 ? 2 : f <= 5 ? 5 : 10;
    return nice * mag;
}

} // namespace

std::vector<Tick> nice_ticks(double lo, double hi, int target)
{
    std::vector<Tick> ticks;
    if (!std::isfinite(lo) || !std::isfinite(hi) || hi < lo)
        return ticks;
    const double step = nice_step(hi - lo, target);
    // A step of 0.05 has -log10 of about 1.3, hence 2 decimals. The 1e-9 keeps rounding error from
    // adding a decimal to steps such as 0.01.
    const int decimals = step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
    // The first multiple of step at or above lo; the tolerance keeps a lo that is itself a
    // multiple, give or take rounding.
    const double first = std::ceil(lo / step - 1e-9);
    for (double k = first;; k += 1) {
        // Multiplied afresh for each tick, so rounding errors do not pile up as they would by
        // repeated addition.
        const double v = k * step;
        if (v > hi + step * 1e-9 || ticks.size() > 1000)
            break;
        Tick t;
        t.value = v;
        // Replaces a negative zero, which would print as "-0": with lo -0.5 and step 1, ceil
        // yields -0.0.
        t.label = svg_format("%.*f", decimals, v == 0 ? 0.0 : v);
        ticks.push_back(t);
    }
    return ticks;
}

double nice_ceiling(double hi)
{
    if (!(hi > 0) || !std::isfinite(hi))
        return 1;
    // For hi 12 the step is 5 and the result 15; a hi already on a multiple stays there thanks to
    // the tolerance.
    const double step = nice_step(hi, 5);
    return std::ceil(hi / step - 1e-9) * step;
}

std::string svg_open(const PlotFrame& f, const std::string& label_html)
{
    return svg_format("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 %.0f %.0f\" "
                      "role=\"img\" aria-label=\"",
                      f.width, f.height) +
           label_html + "\">\n";
}

std::string svg_axes(const PlotFrame& f, const LinearScale& x, const LinearScale& y,
                     const AxesText& text)
{
    std::string s = "<g class=\"axes\">\n";
    for (const Tick& t : text.y_ticks) {
        // at() extrapolates and nothing is clipped here, so a tick outside the scale's interval
        // would be drawn outside the plot area.
        const double py = y.at(t.value);
        s += svg_format("<line class=\"grid\" x1=\"%.1f\" x2=\"%.1f\" y1=\"%.1f\" y2=\"%.1f\"/>"
                        "<line class=\"tick\" x1=\"%.1f\" x2=\"%.1f\" y1=\"%.1f\" y2=\"%.1f\"/>"
                        "<text class=\"ticklabel\" x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\" "
                        "dominant-baseline=\"middle\">%s</text>\n",
                        f.x0(), f.x1(), py, py, f.x0() - 5, f.x0(), py, py, f.x0() - 8, py,
                        t.label.c_str());
    }
    for (const Tick& t : text.x_ticks) {
        const double px = x.at(t.value);
        s += svg_format("<line class=\"grid\" x1=\"%.1f\" x2=\"%.1f\" y1=\"%.1f\" y2=\"%.1f\"/>"
                        "<line class=\"tick\" x1=\"%.1f\" x2=\"%.1f\" y1=\"%.1f\" y2=\"%.1f\"/>"
                        "<text class=\"ticklabel\" x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">"
                        "%s</text>\n",
                        px, px, f.y0(), f.y1(), px, px, f.y0(), f.y0() + 5, px, f.y0() + 19,
                        t.label.c_str());
    }
    s += svg_format("<path class=\"axis\" d=\"M%.1f %.1fV%.1fH%.1f\"/>\n", f.x0(), f.y1(),
                    f.y0(), f.x1());
    s += svg_format("<text class=\"axislabel\" x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">",
                    (f.x0() + f.x1()) / 2, f.height - 12) +
         text.x_label_html + "</text>\n";
    s += svg_format("<text class=\"axislabel\" text-anchor=\"middle\" "
                    "transform=\"translate(%.1f %.1f) rotate(-90)\">",
                    18.0, (f.y0() + f.y1()) / 2) +
         text.y_label_html + "</text>\n";
    s += "</g>\n";
    return s;
}

std::string svg_legend(const PlotFrame& f, const std::vector<LegendItem>& items)
{
    // Laid out from the right edge leftwards; the width of a label is
    // estimated from its length, as no text can be measured here.
    std::string s = "<g class=\"legend\">\n";
    double right = f.x1();
    const double y = f.top / 2;
    // Placed from the last item to the first, so the legend reads left to right in the order
    // given.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        size_t chars = 0;
        bool in_entity = false;
        for (char c : it->label_html) {
            if (c == '&')
                in_entity = true;
            if (!in_entity && (static_cast<unsigned char>(c) & 0xC0) != 0x80)
                ++chars;
            if (c == ';')
                in_entity = false;
        }
        const double text_w = 6.6 * static_cast<double>(chars);
        const double text_x = right - text_w;
        s += svg_format("<text class=\"legendlabel\" x=\"%.1f\" y=\"%.1f\" "
                        "dominant-baseline=\"middle\">",
                        text_x, y) +
             it->label_html + "</text>";
        // Ten counted characters with right at 580 put the text at 514 and the mark at 502, and
        // the next label ends at 482.
        const double mx = text_x - 12;
        if (it->band)
            s += svg_format("<rect class=\"%s\" x=\"%.1f\" y=\"%.1f\" width=\"14\" height=\"10\"/>",
                            it->css_class.c_str(), mx - 7, y - 5);
        else if (it->line)
            s += svg_format("<line class=\"%s\" x1=\"%.1f\" x2=\"%.1f\" y1=\"%.1f\" y2=\"%.1f\"/>",
                            it->css_class.c_str(), mx - 9, mx + 7, y, y);
        else
            s += svg_format("<circle class=\"%s\" cx=\"%.1f\" cy=\"%.1f\" r=\"4\"/>",
                            it->css_class.c_str(), mx, y);
        s += "\n";
        right = mx - 20;
    }
    s += "</g>\n";
    return s;
}
