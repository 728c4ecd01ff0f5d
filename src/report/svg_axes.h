// The frame of every plot: a linear scale per axis, round tick values, and
// the axes with their ticks, grid lines and labels, written as SVG text.
#pragma once
#include <string>
#include <vector>

// Maps the data interval [d0, d1] onto the pixel interval [r0, r1].
struct LinearScale {
    double d0 = 0, d1 = 1, r0 = 0, r1 = 1;
    double at(double v) const { return r0 + (v - d0) / (d1 - d0) * (r1 - r0); }
};

// Where a plot's drawing area lies inside its SVG.
struct PlotFrame {
    double width = 600, height = 400;           // the whole SVG
    double left = 64, right = 20, top = 34, bottom = 56;   // margins
    double x0() const { return left; }
    double x1() const { return width - right; }
    double y0() const { return height - bottom; }   // bottom edge (pixel y grows down)
    double y1() const { return top; }
};

struct Tick {
    double value = 0;
    std::string label;
};

// About `target` round values (1, 2 or 5 times a power of ten) covering
// [lo, hi], labelled with as many decimals as the step needs.
std::vector<Tick> nice_ticks(double lo, double hi, int target);

// Rounds hi up to a round value, so that the top tick closes the axis.
double nice_ceiling(double hi);

// printf into a std::string; SVG text is written with this throughout.
std::string svg_format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Opens an SVG element of the frame's size that scales with its container.
std::string svg_open(const PlotFrame& f, const std::string& label_html);
inline std::string svg_close() { return "</svg>\n"; }

struct AxesText {
    std::string x_label_html;
    std::string y_label_html;
    std::vector<Tick> x_ticks;   // may be empty (the caller labels the axis itself)
    std::vector<Tick> y_ticks;
};

// Grid lines, the two axis lines, ticks and labels.
std::string svg_axes(const PlotFrame& f, const LinearScale& x, const LinearScale& y,
                     const AxesText& text);

// One legend entry per (css class, label) pair, in a row at the top right.
struct LegendItem {
    std::string css_class;   // a class that sets fill of a dot
    std::string label_html;
    bool band = false;        // a shaded box instead of a dot
    bool line = false;        // a dashed line instead of a dot
};
std::string svg_legend(const PlotFrame& f, const std::vector<LegendItem>& items);
