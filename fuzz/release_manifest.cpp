// The update service's release answer, as the updater reads it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.hpp"
#include "release_manifest.hpp"
#include "shell/config.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto manifest = shell::detail::parse_release_manifest(input);
    if (!manifest) return 0;
    // A version written out again reads back as the same version.
    const auto text = shell::format_version(manifest->version);
    const auto again = shell::parse_version(text);
    FUZZ_CHECK(again.ok());
    FUZZ_CHECK(shell::compare_versions(*again, manifest->version) == 0);
    FUZZ_CHECK(shell::format_version(*again) == text);
    return 0;
}
