#pragma once
// A decoded picture ready to draw: 32-bit pixels in the machine's own order, 0xffRRGGBB per
// pixel (what QImage::Format_RGB32 reads without a copy), rows `stride` bytes apart. The
// camera preview hands these out; anything that shows decoded frames can.
#include <cstdint>
#include <vector>

namespace rb::media {

struct PreviewImage {
    int width = 0, height = 0;
    int stride = 0;     // bytes per row
    int64_t number = 0; // counts the pictures of one connection, from 1
    std::vector<uint8_t> pixels;
};

} // namespace rb::media
