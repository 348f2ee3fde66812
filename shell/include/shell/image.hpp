#pragma once
// PNG decoding to 8-bit RGBA.
#include <cstdint>
#include <span>
#include <vector>

#include "shell/result.hpp"

namespace shell {

struct RgbaImage {
    std::vector<std::uint8_t> pixels;  // row by row, 4 bytes a pixel
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

Result<RgbaImage> decode_image(std::span<const std::uint8_t> png);

}  // namespace shell
