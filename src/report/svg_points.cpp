/*
 * Reduces scatter points to one per grid cell and writes them as at most two SVG paths, one of
 * dots and one of triangles, so a further point adds path data rather than an element.
 */
#include "report/svg_points.h"

#include <cmath>
#include <cstdint>
#include <unordered_set>

#include "report/svg_axes.h"

std::vector<PixelPoint> thin_points(const std::vector<PixelPoint>& points, double cell)
{
    std::vector<PixelPoint> kept;
    std::unordered_set<uint64_t> seen;
    for (const PixelPoint& p : points) {
        // Pixel coordinates of a plot lie well within 32 bits.
        const auto cx = static_cast<uint32_t>(static_cast<int32_t>(std::floor(p.x / cell)));
        // floor, not truncation, keeps the cells on either side of zero apart: -0.5 falls in cell
        // -1 and 0.5 in cell 0.
        const auto cy = static_cast<uint32_t>(static_cast<int32_t>(std::floor(p.y / cell)));
        // The cell indexes fill the two halves of the key. Flipping the top bit for a clipped
        // point lets it survive beside a dot of the same cell.
        const uint64_t key = (uint64_t{cx} << 32 | cy) ^ (p.clipped ? uint64_t{1} << 63 : 0);
        if (seen.insert(key).second)
            kept.push_back(p);
    }
    return kept;
}

std::string svg_dots(const std::vector<PixelPoint>& points, const std::string& css_class)
{
    std::string dots;
    std::string triangles;
    for (const PixelPoint& p : points) {
        if (p.clipped)
            triangles += svg_format("M%.1f %.1fl4 7h-8z", p.x, p.y);
        else
            dots += svg_format("M%.1f %.1fh0", p.x, p.y);
    }
    std::string s;
    if (!dots.empty())
        s += "<path class=\"dots " + css_class + "\" d=\"" + dots + "\"/>\n";
    if (!triangles.empty())
        s += "<path class=\"clip " + css_class + "\" d=\"" + triangles + "\"/>\n";
    return s;
}
