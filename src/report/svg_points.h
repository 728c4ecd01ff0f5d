// Scatter points in SVG: thinned to one point per small pixel cell, so that
// twenty thousand regions make a page of kilobytes, not megabytes, and
// drawn as round-capped zero-length strokes (a few bytes a point).
#pragma once
#include <string>
#include <vector>

struct PixelPoint {
    double x = 0;
    double y = 0;
    bool clipped = false;   // beyond the top of the axis: drawn as a triangle there
};

// Keeps the first point of each cell x cell square, in the given order:
// what is dropped would be hidden under a point kept (dots are wider than
// a cell).
std::vector<PixelPoint> thin_points(const std::vector<PixelPoint>& points, double cell);

// One path of dots of the given css class (its stroke colour and width set
// by the page's style), with triangles for clipped points.
std::string svg_dots(const std::vector<PixelPoint>& points, const std::string& css_class);
