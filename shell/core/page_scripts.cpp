#include "shell/page_scripts.hpp"

#include <cstdint>
#include <span>
#include <string>

namespace shell {

namespace page {
std::span<const std::uint8_t> core_js();
}  // namespace page

namespace {

PageScript embedded(std::string name, std::span<const std::uint8_t> bytes) {
    return PageScript{std::move(name), std::string(bytes.begin(), bytes.end())};
}

}  // namespace

std::vector<PageScript> default_page_scripts() {
    return {embedded("core.js", page::core_js())};
}

}  // namespace shell
