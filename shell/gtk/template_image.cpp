/*
 * Recolours a template image so that only its alpha shape survives and every pixel takes one
 * colour.
 */
#include "template_image.hpp"

namespace shell::gtk {

std::vector<std::uint8_t> tint_template(std::span<const std::uint8_t> rgba, Rgba8 colour) {
    const std::size_t pixels = rgba.size() / 4;
    std::vector<std::uint8_t> out(pixels * 4);
    for (std::size_t i = 0; i < pixels; ++i) {
        const unsigned alpha = rgba[i * 4 + 3];
        out[i * 4 + 0] = colour.r;
        out[i * 4 + 1] = colour.g;
        out[i * 4 + 2] = colour.b;
        // The +127 rounds to nearest instead of truncating. Source alpha 255 with colour alpha 128
        // gives (32640 + 127) / 255 = 128, and source alpha 1 gives (128 + 127) / 255 = 1.
        out[i * 4 + 3] = static_cast<std::uint8_t>((alpha * colour.a + 127) / 255);
    }
    return out;
}

}  // namespace shell::gtk
