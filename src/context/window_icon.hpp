#pragma once
// The default window icon: 32x32 pixels, 8-bit RGBA, row by row.
#include <cstdint>
#include <span>

namespace kestro_lib {

std::span<const std::uint8_t> default_window_icon();

}  // namespace kestro_lib
