// The search-window-enabled payload reader, checked against a full JSON parser.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fuzz_check.hpp"
#include "search/search_events.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto ours = kestro_lib::parse_json_bool(input);

    const auto json = nlohmann::json::parse(input, nullptr, /*allow_exceptions=*/false);
    std::optional<bool> expected;
    if (!json.is_discarded() && json.is_boolean()) expected = json.get<bool>();
    // Two liberties nlohmann takes that the reader rightly does not: it skips a leading UTF-8
    // byte order mark, and it stops reading at a NUL byte ("true\0junk" is true to it).
    if (input.starts_with("\xEF\xBB\xBF") || input.find('\0') != std::string_view::npos) {
        expected.reset();
    }

    FUZZ_CHECK(ours == expected);
    return 0;
}
