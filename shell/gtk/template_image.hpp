#pragma once
// A template image keeps only its shape (the alpha channel) and takes the colour of the panel it
// is shown on.
#include <cstdint>
#include <span>
#include <vector>

namespace shell::gtk {

struct Rgba8 {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

// Straight (not premultiplied) RGBA in, straight RGBA out: every pixel takes `colour`, and its
// alpha is the source alpha scaled by the colour's own alpha. A trailing partial pixel is dropped.
std::vector<std::uint8_t> tint_template(std::span<const std::uint8_t> rgba, Rgba8 colour);

}  // namespace shell::gtk
