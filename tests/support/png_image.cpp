/*
 * Turns PNG bytes into RGBA pixels in one pass over the chunks and three steps after it: inflate
 * the joined image data, undo each row's filter, widen each pixel to four bytes. The header must
 * come first in effect, since its channel count fixes the row length and so the exact size the
 * data must inflate to. The output may be partly filled on failure, so it is meaningful only when
 * true is returned.
 */
#include "support/png_image.h"

#include <cstdlib>
#include <cstring>

#include <zlib.h>

namespace {

// PNG stores numbers with the high byte first: 00 00 01 02 is 258. Each byte is widened before the
// shift so that a high byte of 0x80 or more does not overflow an int.
uint32_t be32(const unsigned char* p)
{
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// Picks the neighbour closest to a + b - c, with ties going to a, then b. For a=8, b=11, c=10 the
// estimate is 9, the distances are 1, 2 and 1, and a wins.
int paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

} // namespace

bool decode_png(const std::string& bytes, RgbaImage& out, std::string& why)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() < 8 || std::memcmp(b, signature, 8) != 0) {
        why = "no PNG signature";
        return false;
    }
    size_t at = 8;
    int channels = 0;
    std::string idat;
    bool header = false;
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum, so 12 bytes is
    // the smallest.
    while (at + 12 <= bytes.size()) {
        const uint32_t len = be32(b + at);
        const std::string type(bytes, at + 4, 4);
        if (at + 12 + len > bytes.size()) {
            why = "truncated chunk " + type;
            return false;
        }
        const unsigned char* data = b + at + 8;
        if (type == "IHDR") {
            out.width = be32(data);
            out.height = be32(data + 4);
            const int depth = data[8], colour = data[9], interlace = data[12];
            // Any other colour type, such as 3 for a palette, gives 0 and is refused below.
            channels = colour == 0 ? 1 : colour == 4 ? 2 : colour == 2 ? 3 : colour == 6 ? 4 : 0;
            if (depth != 8 || channels == 0 || interlace != 0) {
                why = "unsupported PNG kind";
                return false;
            }
            header = true;
        } else if (type == "IDAT") {
            // The IDAT chunks are pieces of a single zlib stream and can only be inflated once
            // joined.
            idat.append(reinterpret_cast<const char*>(data), len);
        } else if (type == "IEND") {
            break;
        }
        at += 12 + len;
    }
    if (!header || out.width == 0 || out.height == 0) {
        why = "no image header";
        return false;
    }
    const size_t stride = size_t{out.width} * static_cast<size_t>(channels);
    // Each row has one filter byte in front: 2 by 3 pixels of RGB need (6 + 1) * 3 = 21 bytes.
    std::vector<unsigned char> raw((stride + 1) * out.height);
    uLongf raw_len = static_cast<uLongf>(raw.size());
    // Too much data makes uncompress fail, and too little leaves raw_len short, so both are
    // refused.
    if (uncompress(raw.data(), &raw_len, reinterpret_cast<const Bytef*>(idat.data()),
                   static_cast<uLong>(idat.size())) != Z_OK ||
        raw_len != raw.size()) {
        why = "image data does not inflate to its size";
        return false;
    }
    std::vector<unsigned char> pix(stride * out.height);
    for (size_t y = 0; y < out.height; ++y) {
        const unsigned char filter = raw[y * (stride + 1)];
        const unsigned char* src = &raw[y * (stride + 1) + 1];
        unsigned char* row = &pix[y * stride];
        const unsigned char* up = y ? &pix[(y - 1) * stride] : nullptr;
        for (size_t x = 0; x < stride; ++x) {
            // The left neighbour is the same sample one pixel back, already decoded; outside the
            // image neighbours count as 0.
            const int a = x >= static_cast<size_t>(channels) ? row[x - static_cast<size_t>(channels)] : 0;
            const int u = up ? up[x] : 0;
            const int c = up && x >= static_cast<size_t>(channels) ? up[x - static_cast<size_t>(channels)] : 0;
            int v = src[x];
            switch (filter) {
            case 0: break;
            case 1: v += a; break;
            case 2: v += u; break;
            // The sum is taken in int: 200 and 100 average to 150, where a byte sum would wrap.
            case 3: v += (a + u) / 2; break;
            case 4: v += paeth(a, u, c); break;
            default: why = "bad filter type"; return false;
            }
            // Filters work modulo 256, so 250 + 10 is stored as 4.
            row[x] = static_cast<unsigned char>(v);
        }
    }
    out.rgba.resize(size_t{out.width} * out.height * 4);
    for (size_t k = 0; k < size_t{out.width} * out.height; ++k) {
        const unsigned char* p = &pix[k * static_cast<size_t>(channels)];
        unsigned char* q = &out.rgba[k * 4];
        if (channels <= 2) {
            q[0] = q[1] = q[2] = p[0];
            q[3] = channels == 2 ? p[1] : 255;
        } else {
            q[0] = p[0];
            q[1] = p[1];
            q[2] = p[2];
            q[3] = channels == 4 ? p[3] : 255;
        }
    }
    return true;
}
