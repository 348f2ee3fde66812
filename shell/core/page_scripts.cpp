/*
 * Builds the page scripts from byte arrays built into the program. Each accessor in shell::page
 * yields one script's bytes, which become a named PageScript. The returned list keeps the order
 * written below, with core.js first.
 */
#include "shell/page_scripts.hpp"

#include <cstdint>
#include <span>
#include <string>

namespace shell {

namespace page {
std::span<const std::uint8_t> core_js();
std::span<const std::uint8_t> deep_link_js();
std::span<const std::uint8_t> dialog_js();
std::span<const std::uint8_t> fs_js();
std::span<const std::uint8_t> global_shortcut_js();
std::span<const std::uint8_t> opener_js();
std::span<const std::uint8_t> process_js();
std::span<const std::uint8_t> updater_js();
}  // namespace page

namespace {

// Copies the bytes into a std::string, so the PageScript does not depend on the span's storage
// afterwards.
PageScript embedded(std::string name, std::span<const std::uint8_t> bytes) {
    return PageScript{std::move(name), std::string(bytes.begin(), bytes.end())};
}

}  // namespace

std::vector<PageScript> default_page_scripts() {
    // The core script defines window.kestroDesktop; each plugin script adds to it.
    return {
        embedded("core.js", page::core_js()),
        embedded("deep_link.js", page::deep_link_js()),
        embedded("dialog.js", page::dialog_js()),
        embedded("fs.js", page::fs_js()),
        embedded("global_shortcut.js", page::global_shortcut_js()),
        embedded("opener.js", page::opener_js()),
        embedded("process.js", page::process_js()),
        embedded("updater.js", page::updater_js()),
    };
}

}  // namespace shell
