// A small PNG decoder for the browser tests: 8-bit grey, grey-alpha, RGB or
// RGBA, not interlaced (what a browser screenshot is), through zlib.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct RgbaImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;   // 4 bytes a pixel, rows top to bottom
};

// False (with why set) when the bytes are no PNG of those kinds.
bool decode_png(const std::string& bytes, RgbaImage& out, std::string& why);
