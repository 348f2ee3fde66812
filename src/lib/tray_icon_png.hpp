#pragma once
// The tray icon: a 44x44 black-on-alpha PNG compiled into the program.
#include <cstdint>
#include <span>

namespace kestro_lib {

std::span<const std::uint8_t> tray_icon_png();

}  // namespace kestro_lib
